/** @file The write, compose, read and edit description windows of the messenger, and the pending mail request. */
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/open_windows.h"
#include "client/gumps/game/window_requests.h"

#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/game/messenger_mail.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/render/text_manager.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

using namespace messenger_window;

/** The message line took nothing of a mail: its window stays open with what was written. */
void mailNotTaken()
{
    TextManager::AddSystemMessage(0, 3, "The message could not be sent (too long, or the message service is busy): it stays open.");
}

/** Box creation flags of the header boxes and the bodies. */
constexpr uint32_t kRecipientBoxFlags = 0x337;
// Used for the write window's subject and for a compose subject that may be edited. The edit
// description box uses the same value under its own name.
constexpr uint32_t kSubjectBoxFlags = 0x135;
// Used for the compose window's subject only when the caller passes editSubject as false.
constexpr uint32_t kFixedSubjectBoxFlags = 0x137;
// Body flags of a write window, except for a quoted body whose source message has a To name, which
// gets 0 instead.
constexpr uint32_t kNewBodyFlags = 0x40;
// Used for a compose body that may not be edited, and for a read body whose message has no To
// name.
constexpr uint32_t kFixedBodyFlags = 0x2;
constexpr uint32_t kAddressedReadBodyFlags = 0x42;
constexpr uint32_t kDescriptionBoxFlags = 0x135;
// Every SetText call in this file passes this colour, so all the windows' boxes share one text
// colour.
constexpr int32_t kTextColour = 1;
// The left edge of the recipient and subject boxes, and also the least right edge they are given.
constexpr int kHeaderBoxX = 120;
/** The edit description window's box stands this much lower under a caption. */
constexpr int kCaptionDrop = 31;

/** Picture buttons, by kind. */
constexpr int kResizeButton = 0;
// Each value is both the kind passed to AddButton and the key that Button(kind) and
// HandleButtonPress use.
constexpr int kMinimizeButton = 1;
constexpr int kCloseButton = 2;
constexpr int kOkButton = 3;
constexpr int kCancelButton = 4;
constexpr int kSendButton = 6;
constexpr int kReplyButton = 7;
constexpr int kDeleteButton = 8;
constexpr int kGreetingCardButton = 9;
constexpr int kForwardButton = 10;
// This kind lies outside the 3 to 13 range that the UpdateButtonStates loops walk, so its enabled
// state is never set there.
constexpr int kIncludeQuoteBox = 14;

constexpr std::u16string_view kDiscardText = u"You have not sent this message. Are you sure you want to discard it?";
constexpr std::u16string_view kDeleteText = u"Are you sure you want to delete this message?";
// Joined with the sender's name and kAreYouSure, then cut to kQuestionUnits code units before it
// is shown.
constexpr std::u16string_view kGreetingCardText = u"This will permanently delete the greeting card you gave ";
constexpr std::u16string_view kAreYouSure = u". Are you sure you want to do this?";

std::u16string decimal(int64_t value)
{
    // Every character std::to_string can produce (digits and '-') is ASCII, so widening each char
    // to char16_t keeps the text: -42 becomes u"-42".
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

/**
 * Whether a body's first element is the placeholder in any of its forms (the write window's with
 * one or two newlines, the compose window's without): a placeholder is never mailed.
 */
bool isBodyPlaceholder(std::u16string_view text)
{
    // Only trailing newlines are dropped: "placeholder\n\n" matches, but leading spaces or text
    // after the placeholder do not.
    while (!text.empty() && text.back() == u'\n')
        text.remove_suffix(1);
    return text == kComposeBodyPlaceholder;
}

/** The text of a box's first element; none when the box has no element. */
std::optional<std::u16string> firstElement(const HTMLBox* box)
{
    // Callers dereference the result for the body only after canSend has shown that it holds a
    // value.
    if (box == nullptr || box->Document().elements.empty())
        return std::nullopt;
    return box->Document().elements.front().text;
}

/** A box with its text in the windows' text colour; clear-on-first-edit only for a placeholder. */
HTMLBox* makeBox(HTMLGump* window, int id, uint32_t flags, bool tabToParent, std::u16string_view text,
                 bool placeholder)
{
    auto* box = new HTMLBox(window, id, flags, tabToParent, true);
    box->SetText(text, kTextColour);
    // Only a placeholder is cleared by the first edit; real text such as a "Re:" subject or a
    // given body is kept.
    box->clearOnFirstEdit = placeholder ? 1 : 0;
    return box;
}

/** A header box at x 120 on its header line, one text line plus its frame high, to the right border. */
void placeHeaderBox(const HTMLGump& window, HTMLBox* box, int line, const GumpRect& content)
{
    const int lineY = window.HeaderLineY(line);
    // A negative line Y leaves the box where it was, with no resize.
    if (box == nullptr || lineY < 0)
        return;
    // The height of the chosen art piece is used as the frame thickness above and below the text
    // line. A negative height counts as 0.
    const int art = (box->Flags() & 0x2001) != 0 ? 3000 : 3500;
    const int border = std::max(GumpArtExtent(art).h, 0);
    const int top = lineY - border;
    // With lineY 50 and a border of 4, the box runs from y 46 to 54 plus kLineHeight. A right edge
    // of at least 121 keeps the box at least 1 wide on narrow content.
    box->ResizeTo({kHeaderBoxX, top, std::max(content.right, kHeaderBoxX + 1), top + HTMLBox::kLineHeight + 2 * border});
}

void relayout(HTMLGump* window)
{
    // A window already being destroyed is skipped, so no layout runs on it.
    if (window != nullptr && !window->closing)
        window->Relayout();
}

/** The windows whose buttons follow the write window: the mailbox, read window, address book and picker. */
void relayoutWindowsOfTheWriter()
{
    // The read window's Reply and Forward buttons depend on whether a writer is open, so these
    // windows lay out again when one opens.
    relayout(OpenMailboxWindow());
    relayout(OpenReadWindow());
    relayout(OpenAddressBookWindow());
    relayout(OpenAddressPickerWindow());
}

/** Closes the open write or compose window (other than the one opening) and makes the opening one the writer. */
void becomeTheWriter(HTMLGump* window)
{
    // At most one write or compose window is kept. A second one destroys the first, and the
    // first's destructor then finds the pointer already moved on.
    if (OpenGameWindows().writeMessage != nullptr && OpenGameWindows().writeMessage != window)
        CGumpManager::DestroyGump(OpenGameWindows().writeMessage);
    OpenGameWindows().writeMessage = window;
}

/**
 * The recipient box opens the picker before its press reaches the window, which then comes to the
 * front: the picker goes back in front of the window that asks for it.
 */
void raisePickerOf(const HTMLGump* window)
{
    // A picker owned by another window is left where it is.
    if (CAddressPickerGump* picker = OpenAddressPickerWindow(); picker != nullptr && picker->Owner() == window)
        picker->BringToFront(false);
}

/** What a write or compose window does as it goes: the writer pointer, the picker, the other windows' buttons. */
void writerGone(HTMLGump* window)
{
    // The pointer is cleared only if it is still this window, so a newer writer that replaced it
    // keeps its place.
    if (OpenGameWindows().writeMessage == window)
        OpenGameWindows().writeMessage = nullptr;
    // Any open picker is destroyed, whichever window owns it.
    if (CAddressPickerGump* picker = OpenAddressPickerWindow())
        CGumpManager::DestroyGump(picker);
    // Marking their rectangles dirty repaints these windows' buttons, which no longer see a
    // writer.
    for (HTMLGump* other : {static_cast<HTMLGump*>(OpenMailboxWindow()), static_cast<HTMLGump*>(OpenReadWindow()),
                            static_cast<HTMLGump*>(OpenAddressBookWindow())})
        if (other != nullptr)
            CGumpManager::AddDirty(other->TreeRect());
}

/** The address entry at index, none outside the table as it is now. */
std::optional<AddressEntry> entryAt(int index)
{
    // A negative index, used for "no entry", gives none without asking the table.
    return index >= 0 ? Messenger::AddressAt(index) : std::nullopt;
}

std::optional<MessageHeader> messageAt(int index)
{
    return index >= 0 ? Messenger::MessageAt(index) : std::nullopt;
}

/** Marks a message read here and at the service. */
void markRead(int index, const MessageHeader& message)
{
    Messenger::MarkRead(index);
    // The service gets the message id followed by " 1": id 42 sends u"42 1".
    SendGMSCommand(kMarkRead, decimal(message.id) + u" 1");
}

/**
 * The mail text of the write and compose windows: the To line with the recipient's third part,
 * the From line with the player's number and the sender shown, the subject unless it is still
 * the placeholder, an empty line and the body.
 */
std::u16string mailText(std::u16string_view address, std::u16string_view name, std::u16string_view third,
                        std::u16string_view from, const std::optional<std::u16string>& subject, std::u16string_view body)
{
    std::u16string text;
    // The extra 128 units cover the fixed header words, the player's number and the domain.
    text.reserve(address.size() + name.size() + third.size() + from.size() + body.size() + 128);
    text += u"To: <";
    text += address;
    text += u"> \"";
    text += name;
    text += u"\" (";
    text += third;
    // The third part is written as given; the compose window passes a fixed word when it has no
    // entry.
    text += u")\r\nFrom: <";
    text += decimal(MessageLine().userNumber);
    text += u'@';
    text += kMessengerMailDomain;
    text += u"> \"";
    text += from;
    text += u"\"\r\nSubject: ";
    // With no subject box, or the placeholder still in it, an empty "Subject: " line is still
    // written.
    if (subject && *subject != kSubjectPlaceholder)
        text += *subject;
    // A blank CRLF line separates the headers from the body.
    text += u"\r\n\r\n";
    text += body;
    return text;
}

std::u16string accountName()
{
    return CurrentMailSender(true, std::nullopt).accountName;
}

/** What a confirmed edit description window answers with, while its owner reads it. */
std::u16string& answeredText()
{
    // Set only while CEditDescriptionGump::HandleButtonPress calls the owner's QuestionAnswered,
    // and cleared right after, so outside that call it is empty.
    static std::u16string text;
    return text;
}

} // namespace

PendingMailRequest& PendingMail()
{
    // The pending request lives in the shared window request state, not in any window, so it
    // outlives the read window that sets it.
    return GameWindowRequestState().mail;
}

void ResetPendingMail()
{
    // Resets every field to its value-initialised default.
    PendingMail() = PendingMailRequest{};
}

int IndexOfEntry(const std::optional<AddressEntry>& entry)
{
    // Looked up by address and name on each call, so an entry that moved in the table is found
    // again, and a removed one gives -1.
    return entry ? Messenger::FindAddress(entry->address, entry->name) : -1;
}

std::u16string AddressLine(const AddressEntry& entry)
{
    // Cut to kAddressLineUnits code units, which can drop the closing parenthesis of a long line.
    std::u16string line = u"<" + entry.address + u"> \"" + entry.name + u"\" (" + entry.extra + u")";
    if (line.size() > kAddressLineUnits)
        line.resize(kAddressLineUnits);
    return line;
}

std::u16string RecipientText(const AddressEntry& entry)
{
    // The name is cut to kMaxText. An empty extra, or one whose first code unit is 5 or below,
    // adds nothing to the text.
    std::u16string text = entry.name.substr(0, HTMLGump::kMaxText);
    if (!entry.extra.empty() && entry.extra.front() > 5)
        text += u" (" + entry.extra + u")";
    return text;
}

std::u16string SenderText(int recipientIndex)
{
    const std::optional<AddressEntry> entry = entryAt(recipientIndex);
    // The recipient's marked flag is passed on; an index of -1 or one outside the table passes
    // false.
    const MailSender sender = CurrentMailSender(entry && entry->marked != 0, std::nullopt);
    if (sender.useAccountName)
        return sender.accountName;
    // When the sender has no character name, the player name is used. A missing shard name gives
    // "Nowhere": "Ann of Nowhere".
    std::u16string text = sender.characterName.empty() ? sender.playerName : sender.characterName;
    text += u" of ";
    text += sender.shardName.empty() ? std::u16string(u"Nowhere") : sender.shardName;
    return text;
}

HTMLGump* OpenWriteWindow()
{
    auto* window = OpenGameWindows().writeMessage;
    // A window already closing counts as not open, so its callers treat it as gone.
    return window != nullptr && !window->closing ? window : nullptr;
}

CReadMessageGump* OpenReadWindow()
{
    auto* window = OpenGameWindows().readMessage;
    return window != nullptr && !window->closing ? window : nullptr;
}

void MessengerTablesChanged()
{
    // A read window closed here goes once the pass that changed the store is over.
    CGumpManager::PassGuard pass;
    // A read window whose message id is no longer in the store (Message() is -1) is destroyed.
    if (CReadMessageGump* read = OpenReadWindow(); read != nullptr && read->Message() < 0)
        CGumpManager::DestroyGump(read);
    // dynamic_cast yields null when no writer is open or the open one is not an editor, and then
    // nothing is updated.
    if (auto* editor = dynamic_cast<CMailEditorGump*>(OpenWriteWindow()))
        editor->AddressesChanged();
}

// ---- Write and compose ------------------------------------------------------------------------
CMailEditorGump::CMailEditorGump(int nx, int ny, int w, int h, int recipient) : HTMLGump(nx, ny, w, h, recipient)
{
    // An index of -1 leaves recipient_ empty, which canSend reads as "no recipient" unless the
    // recipient is fixed.
    chooseRecipient(recipient);
    becomeTheWriter(this);
    // The window cannot be resized below 450 by 300.
    SetMinimumSize(450, 300);
}

int CMailEditorGump::Recipient() const
{
    // The index is recomputed from the stored entry on each call, so table changes never leave it
    // pointing at another entry.
    return IndexOfEntry(recipient_);
}

void CMailEditorGump::chooseRecipient(int index)
{
    recipient_ = entryAt(index);
}

void CMailEditorGump::AddressesChanged()
{
    // A fixed recipient's To header was set once by the compose constructor and is left as it is.
    if (fixedRecipient_)
        return;
    showRecipient();
    Relayout();
}

CMailEditorGump::~CMailEditorGump()
{
    writerGone(this);
}

void CMailEditorGump::showRecipient()
{
    const std::optional<AddressEntry> entry = entryAt(Recipient());
    const std::u16string text = entry ? RecipientText(*entry) : std::u16string(kRecipientPlaceholder);
    // With a recipient box, the text goes into the box and the To header is emptied. The
    // placeholder is cleared by the first edit only when no entry is chosen.
    if (recipientBox_ != nullptr) {
        recipientBox_->SetText(text, kTextColour);
        recipientBox_->clearOnFirstEdit = entry ? 0 : 1;
        SetHeader(kTo, true, u"");
    } else if (!fixedRecipient_) {
        SetHeader(kTo, true, text);
    }
    // The sender text depends on the recipient's marked flag, so it is worked out again each time
    // the recipient changes.
    from_ = SenderText(Recipient());
    SetHeader(kFrom, true, from_);
}

bool CMailEditorGump::canSend() const
{
    // A fixed recipient needs no address book entry; any other needs its entry still in the table.
    if (!fixedRecipient_ && !entryAt(Recipient()))
        return false;
    const std::optional<std::u16string> body = firstElement(bodyBox_);
    // The subject is not checked: an empty or placeholder subject still allows sending.
    return body && !isBodyPlaceholder(*body);
}

void CMailEditorGump::HandleButtonPress(int buttonId)
{
    switch (buttonId) {
    case kRecipientChosen:
        // The picker is opened only for windows with a recipient box, centred at half the window's
        // size: on 800 by 600 it sits at 200,150 and is 400 by 300.
        if (recipientBox_ != nullptr)
            new CAddressPickerGump(this, width / 4, height / 4, width / 2, height / 2);
        return;
    case kSendButton:
        send();
        return;
    case kCancelButton:
        // The answer comes back through QuestionAnswered with kDiscardQuestion.
        OpenChildQuestionBox(this, kDiscardQuestion, kDiscardText);
        return;
    default:
        HTMLGump::HandleButtonPress(buttonId);
        return;
    }
}

bool CMailEditorGump::QuestionAnswered(int kind, int, int index)
{
    // Returns false once this window has been destroyed.
    if (kind == kDiscardQuestion) {
        // Deleted once the answer is over: the asking box is a child of this window.
        CGumpManager::DestroyGump(this);
        return false;
    }
    // The picker answers with kRecipientChosen and an index; an index outside the address table
    // changes nothing.
    if (kind == kRecipientChosen && entryAt(index)) {
        chooseRecipient(index);
        showRecipient();
    }
    return true;
}

void CMailEditorGump::UpdateButtonStates()
{
    // Send is disabled while canSend fails; every other button in 3 to 13 is enabled.
    for (int kind = 3; kind <= 13; ++kind)
        if (CButtonGump* button = Button(kind))
            button->disabled = kind == kSendButton && !canSend() ? 1 : 0;
}

void CMailEditorGump::OnLButtonDown(int px, int py)
{
    // The base class handles the press first and brings this window forward; only then is this
    // window's picker raised above it.
    HTMLGump::OnLButtonDown(px, py);
    raisePickerOf(this);
}

void CMailEditorGump::OnChildTab()
{
    // A body the game server fixed is not edited, nor its placeholder emptied.
    if (bodyBox_ != nullptr && (bodyBox_->Flags() & html_flags::ReadOnly) == 0)
        bodyBox_->BeginEdit();
}

void CMailEditorGump::LayoutContent(const GumpRect& content)
{
    // The header boxes are laid over their header lines, while the body fills the whole content
    // rectangle.
    placeHeaderBox(*this, recipientBox_, kTo, content);
    placeHeaderBox(*this, subjectBox_, kSubject, content);
    if (bodyBox_ != nullptr)
        bodyBox_->ResizeTo(content);
}

CGump* CMailEditorGump::ContentWidget() const
{
    return bodyBox_;
}

// ---- Write ------------------------------------------------------------------------------------
CWriteMessageGump::CWriteMessageGump(CGump* owner, int nx, int ny, int w, int h, int recipient, int reply, int forward)
    : CMailEditorGump(nx, ny, w, h, recipient)
{
    name = "CWriteMessageGump";
    // This window is already the writer, so the other windows can now disable their Reply and
    // Forward buttons.
    relayoutWindowsOfTheWriter();

    // When both indexes are given, the reply wins and the forward index is ignored.
    const bool replying = reply >= 0;
    const bool forwarding = !replying && forward >= 0;
    const int sourceIndex = replying ? reply : forward;
    // An index outside the table leaves source empty, but the title and "Re: " or "Fwd: " still
    // follow the mode.
    const std::optional<MessageHeader> source = replying || forwarding ? messageAt(sourceIndex) : std::nullopt;
    // With no entry matching both the sender's address and name, recipient_ keeps what
    // chooseRecipient gave it.
    if (replying && source) {
        // The sender's own entry, known by both address and name.
        const std::vector<AddressEntry> entries = Messenger::Addresses();
        for (const AddressEntry& entry : entries)
            if (entry.address == source->fromAddress && entry.name == source->fromName) {
                recipient_ = entry;
                break;
            }
    }

    SetTitle(replying ? u"Reply To Message" : forwarding ? u"Forward Message" : u"Send Message", false);
    // Only new mail and forwards get a recipient box and picker; a reply's recipient is shown in
    // the To header.
    if (!replying)
        recipientBox_ = makeBox(this, kRecipientChosen, kRecipientBoxFlags, false, kRecipientPlaceholder, true);
    std::u16string subject(kSubjectPlaceholder);
    // A reply to a missing message gets the subject "Re: " with nothing after it.
    if (replying || forwarding)
        subject = (replying ? u"Re: " : u"Fwd: ") + (source ? source->subject : std::u16string());
    subjectBox_ = makeBox(this, 0, kSubjectBoxFlags, true, subject, !(replying || forwarding));

    // Quoting also needs an owner window. The quoted text follows the placeholder as one <BQ>
    // block, so it becomes a later element of the body.
    const bool quoting = (replying || forwarding) && owner != nullptr;
    std::u16string body(quoting ? kQuotedBodyPlaceholder : kNewBodyPlaceholder);
    if (quoting && source)
        body += u"<BQ>" + source->body + u"\n</BQ>";
    const uint32_t bodyFlags = quoting && source && !source->toName.empty() ? 0 : kNewBodyFlags;
    bodyBox_ = makeBox(this, 0, bodyFlags, false, body, true);

    // Both replies and forwards start with quoting on, but only a reply gets the check box that
    // turns it off.
    includeQuote_ = replying || forwarding ? 1 : 0;
    AddButton(kMinimizeButton, 0);
    AddButton(kCloseButton, 0);
    AddButton(kResizeButton, 0);
    if (replying) {
        SetCheckBoxLabel(u"Include Original Message");
        AddButton(kIncludeQuoteBox, 1);
        AddButton(kSendButton, 4);
    } else {
        AddButton(kSendButton, 1);
    }
    AddButton(kCancelButton, 5);
    // The To and Subject headers are emptied because the boxes show that text.
    SetHeader(kSubject, true, u"");
    showRecipient();
    Resize(w, h, 0);

    // The source is marked read in the store and at the service. A forward refreshes all messenger
    // windows, while a reply only lays out the mailbox and read window again.
    if (source) {
        markRead(sourceIndex, *source);
        if (replying) {
            relayout(OpenMailboxWindow());
            relayout(OpenReadWindow());
        } else {
            Messenger::RefreshWindows();
        }
    }
}

void CWriteMessageGump::send()
{
    // canSend has checked that the recipient entry and the body's first element exist, so both are
    // dereferenced below.
    if (!canSend())
        return;
    // The recipient's entry as the table holds it now, found by its address and name.
    const AddressEntry entry = *entryAt(Recipient());
    std::u16string text =
        mailText(entry.address, entry.name, entry.extra, from_, firstElement(subjectBox_), *firstElement(bodyBox_));
    // Each element after the first is quoted text, sent inside its own block: body elements "hi"
    // and "old" send "hi<BQ>old\n</BQ>".
    if (includeQuote_ != 0) {
        const std::vector<HtmlElement>& elements = bodyBox_->Document().elements;
        for (size_t i = 1; i < elements.size(); ++i)
            text += u"<BQ>" + elements[i].text + u"\n</BQ>";
    }
    // A result of 0 means the message line took nothing, so the window stays open with its text.
    if (SendGMSCommand(kSendMail, text) == 0) {
        mailNotTaken();
        return;
    }
    CGumpManager::DestroyGump(this);
}

void CWriteMessageGump::HandleButtonPress(int buttonId)
{
    if (buttonId != kIncludeQuoteBox) {
        CMailEditorGump::HandleButtonPress(buttonId);
        return;
    }
    // Turning quoting off shows only the first element, so the quoted text is hidden and is not
    // sent.
    includeQuote_ = includeQuote_ != 0 ? 0 : 1;
    if (bodyBox_ != nullptr)
        bodyBox_->SetFirstElementOnly(includeQuote_ == 0);
    Relayout();
}

// ---- Compose ----------------------------------------------------------------------------------
CComposeGump::CComposeGump(CGump*, int nx, int ny, int w, int h, bool pickRecipient, std::u16string_view toAddress,
                           std::u16string_view toName, bool useAccountName, bool editSubject,
                           std::u16string_view subject, bool editBody, std::u16string_view body,
                           std::u16string_view title)
    : CMailEditorGump(nx, ny, w, h, -1), toAddress_(toAddress.substr(0, HTMLGump::kMaxText)),
      toName_(toName.substr(0, HTMLGump::kMaxText))
{
    name = "CComposeGump";
    // Without a picker, the recipient is the given address and name, and canSend skips the entry
    // check.
    fixedRecipient_ = !pickRecipient;
    SetTitle(title.empty() ? std::u16string_view(u"Send Message") : title, false);
    if (pickRecipient) {
        recipientBox_ = makeBox(this, kRecipientChosen, kRecipientBoxFlags, false, kRecipientPlaceholder, true);
        SetHeader(kTo, true, u"");
    } else {
        SetHeader(kTo, true, toName_);
    }
    // With -1 there is no entry, so SenderText passes false for the marked flag.
    from_ = useAccountName ? accountName() : SenderText(-1);
    SetHeader(kFrom, true, from_);
    subjectBox_ = makeBox(this, 0, editSubject ? kSubjectBoxFlags : kFixedSubjectBoxFlags, true,
                          subject.empty() ? kSubjectPlaceholder : subject, subject.empty());
    SetHeader(kSubject, true, u"");
    // A body given as the placeholder is the placeholder: the first click empties it.
    bodyBox_ = makeBox(this, 0, editBody ? 0 : kFixedBodyFlags, false, body.empty() ? kComposeBodyPlaceholder : body,
                       body.empty() || isBodyPlaceholder(body));
    AddButton(kMinimizeButton, 0);
    AddButton(kCloseButton, 0);
    AddButton(kResizeButton, 0);
    AddButton(kSendButton, 1);
    AddButton(kCancelButton, 5);
    Resize(w, h, 0);
}

void CComposeGump::send()
{
    if (!canSend())
        return;
    const std::u16string body = *firstElement(bodyBox_);
    std::u16string text;
    if (!fixedRecipient_) {
        const AddressEntry entry = *entryAt(Recipient());
        text = mailText(entry.address, entry.name, entry.extra, from_, firstElement(subjectBox_), body);
    } else {
        // A fixed recipient has no entry, so a fixed word stands in the third part of the To line.
        text = mailText(toAddress_, toName_, u"dummy", from_, firstElement(subjectBox_), body);
    }
    if (SendGMSCommand(kSendMail, text) == 0) {
        mailNotTaken();
        return;
    }
    CGumpManager::DestroyGump(this);
}

// ---- Read -------------------------------------------------------------------------------------
CReadMessageGump::CReadMessageGump(CGump*, int nx, int ny, int w, int h, int message)
    : HTMLGump(nx, ny, w, h, message)
{
    name = "CReadMessageGump";
    // At most one read window is kept: an older one is destroyed when another opens.
    if (OpenGameWindows().readMessage != nullptr && OpenGameWindows().readMessage != this)
        CGumpManager::DestroyGump(OpenGameWindows().readMessage);
    OpenGameWindows().readMessage = this;
    // Opening a read window resets the pending request's readWindow field to 0.
    PendingMail().readWindow = 0;
    SetMinimumSize(450, 300);
    SetTitle(u"Read Message", false);

    const std::optional<MessageHeader> shown = messageAt(message);
    // The id is kept instead of the index, so Message() finds the message again after the table
    // changes. An id of 0 means none.
    messageId_ = shown ? shown->id : 0;
    const bool addressed = shown && !shown->toName.empty();
    bodyBox_ = new HTMLBox(this, 0, addressed ? kAddressedReadBodyFlags : kFixedBodyFlags, false, true);
    // This size holds only until the Resize at the end of the constructor lays the body out again.
    bodyBox_->ResizeTo({0, 0, 450, 300});
    bodyBox_->SetText(shown ? std::u16string_view(shown->body) : std::u16string_view(), kTextColour);
    bodyBox_->clearOnFirstEdit = 0;
    if (shown) {
        // A message with no To name shows the account name in the To header.
        SetHeader(kTo, true, addressed ? std::u16string_view(shown->toName).substr(0, kMaxText) : accountName());
        SetHeader(kFrom, true, shown->fromName);
        SetHeader(kDate, true, shown->displayDate);
        SetHeader(kSubject, true, shown->subject);
    } else {
        for (int line : {kTo, kFrom, kDate, kSubject})
            SetHeader(line, true, u"");
    }
    AddButton(kMinimizeButton, 0);
    AddButton(kCloseButton, 0);
    AddButton(kResizeButton, 0);
    AddButton(kReplyButton, 1);
    AddButton(kForwardButton, 3);
    AddButton(kDeleteButton, 4);
    AddButton(kGreetingCardButton, 5);
    Resize(w, h, 0);

    if (shown) {
        // Opening the message marks it read here and at the service, then refreshes the windows so
        // they show it as read.
        markRead(message, *shown);
        Messenger::RefreshWindows();
    }
}

CReadMessageGump::~CReadMessageGump()
{
    if (OpenGameWindows().readMessage == this)
        OpenGameWindows().readMessage = nullptr;
    PendingMail().readWindow = 0;
}

int CReadMessageGump::Message() const
{
    // The result is -1 when there was no message or it has left the store; MessengerTablesChanged
    // then destroys this window.
    return messageId_ != 0 ? Messenger::FindMessage(messageId_) : -1;
}

void CReadMessageGump::HandleButtonPress(int buttonId)
{
    switch (buttonId) {
    case kReplyButton:
    case kForwardButton: {
        const int index = Message();
        const std::optional<MessageHeader> shown = messageAt(index);
        if (!shown)
            return;
        // With the body already loaded, the write window opens at 5,5 with this window's size.
        // Otherwise the mode is stored in the pending request and the body is fetched from the
        // service.
        if (shown->bodyLoaded != 0) {
            const bool reply = buttonId == kReplyButton;
            new CWriteMessageGump(this, 5, 5, width, height, -1, reply ? index : -1, reply ? -1 : index);
            return;
        }
        PendingMail() = PendingMailRequest{0, 1, buttonId == kReplyButton ? kModeReply : kModeForward};
        SendGMSCommand(kFetchBody, decimal(shown->id));
        return;
    }
    case kDeleteButton:
        OpenChildQuestionBox(this, kDeleteQuestion, kDeleteText);
        return;
    case kGreetingCardButton: {
        std::u16string text(kGreetingCardText);
        // When the message is gone, the question is asked without a name.
        if (const std::optional<MessageHeader> shown = messageAt(Message()))
            text += shown->fromName;
        text += kAreYouSure;
        OpenChildQuestionBox(this, kGreetingCardQuestion, std::u16string_view(text).substr(0, kQuestionUnits));
        return;
    }
    default:
        HTMLGump::HandleButtonPress(buttonId);
        return;
    }
}

bool CReadMessageGump::QuestionAnswered(int kind, int, int)
{
    // Other kinds are not handled here and leave the window open.
    if (kind != kDeleteQuestion && kind != kGreetingCardQuestion)
        return true;
    // The window goes once the answer is over, also when the store's change closes it first.
    CGumpManager::PassGuard pass;
    const int index = Message();
    // If the message has left the store, nothing is sent, but the window is still destroyed below.
    if (const std::optional<MessageHeader> shown = messageAt(index)) {
        if (kind == kDeleteQuestion) {
            // The message is deleted at the service first, then removed from the local store and
            // the windows refreshed.
            SendGMSCommand(kDeleteMessage, decimal(shown->id));
            Messenger::RemoveMessage(index);
            Messenger::RefreshWindows();
        } else {
            // The card was given to the entry of the sender's address, whatever name it goes by.
            const std::vector<AddressEntry> entries = Messenger::Addresses();
            // Only the first entry with the sender's address is removed, whatever its name; the
            // service gets its address line.
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].address == shown->fromAddress) {
                    SendGMSCommand(kRemoveAddress, AddressLine(entries[i]));
                    Messenger::RemoveAddress(static_cast<int>(i));
                    break;
                }
            // The index is taken afresh from the message id rather than reusing the one found
            // before the address was removed.
            Messenger::RemoveMessage(Messenger::FindMessage(shown->id));
            Messenger::RefreshWindows();
            // An empty list command asks the service for the message list again.
            SendGMSCommand(kMessageList, u"");
        }
    }
    relayout(OpenMailboxWindow());
    // Deleted once the answer is over: the asking box is a child of this window.
    CGumpManager::DestroyGump(this);
    return false;
}

void CReadMessageGump::UpdateButtonStates()
{
    // Reply and Forward open a write window, which would replace the open writer, so both stay
    // disabled while one is open.
    const bool writing = OpenWriteWindow() != nullptr;
    for (int kind = 3; kind <= 13; ++kind)
        if (CButtonGump* button = Button(kind))
            button->disabled = writing && (kind == kReplyButton || kind == kForwardButton) ? 1 : 0;
}

void CReadMessageGump::LayoutContent(const GumpRect& content)
{
    if (bodyBox_ != nullptr)
        bodyBox_->ResizeTo(content);
}

CGump* CReadMessageGump::ContentWidget() const
{
    return bodyBox_;
}

// ---- Edit description -------------------------------------------------------------------------
CEditDescriptionGump::CEditDescriptionGump(HTMLGump* owner, int nx, int ny, int w, int h, int kind,
                                           std::u16string_view caption, std::u16string_view text)
    : HTMLGump(nx, ny, w, h, kind), owner_(owner)
{
    name = "CEditDescriptionGump";
    SetMinimumSize(150, 75);
    SetTitle(u"Edit Description", true);
    // The caption is cut to kMaxText; an empty one keeps the box at the top of the content.
    SetCaption(caption.substr(0, kMaxText));
    box_ = makeBox(this, 0, kDescriptionBoxFlags, false, text, false);
    AddButton(kOkButton, 1);
    AddButton(kCancelButton, 5);
    Resize(w, h, 0);
    if (owner != nullptr) {
        // Attached as a child of its owner, which gets the answer through QuestionAnswered with
        // this window's kind.
        AttachToParent(owner);
        CGumpManager::AddDirty(TreeRect());
    }
}

const std::u16string& CEditDescriptionGump::AnsweredText()
{
    return answeredText();
}

void CEditDescriptionGump::HandleButtonPress(int buttonId)
{
    if (buttonId != kOkButton && buttonId != kCancelButton) {
        HTMLGump::HandleButtonPress(buttonId);
        return;
    }
    // Whatever the owner does with the answer, this window goes once it is over.
    CGumpManager::PassGuard pass;
    // owner_ is copied to a local before the owner's handler runs.
    HTMLGump* owner = owner_;
    if (buttonId == kOkButton && owner != nullptr) {
        // Cancel, a missing owner or a box with no element only closes the window, with no answer
        // sent.
        if (const std::optional<std::u16string> text = firstElement(box_)) {
            answeredText() = *text;
            // The owner reads the text through AnsweredText only during this call; it is emptied
            // right after.
            owner->QuestionAnswered(Kind(), 0, 0);
            answeredText().clear();
        }
    }
    CGumpManager::DestroyGump(this);
}

void CEditDescriptionGump::LayoutContent(const GumpRect& content)
{
    if (box_ == nullptr)
        return;
    // The border comes from the same art lookup as placeHeaderBox, so this box matches the header
    // boxes' height.
    const int art = (box_->Flags() & 0x2001) != 0 ? 3000 : 3500;
    const int border = std::max(GumpArtExtent(art).h, 0);
    // With content.top at 40, a caption puts the box top at 71; without one it stays at 40.
    const int top = content.top + (Caption().empty() ? 0 : kCaptionDrop);
    box_->ResizeTo({content.left, top, content.right, top + HTMLBox::kLineHeight + 2 * border});
}

CGump* CEditDescriptionGump::ContentWidget() const
{
    return box_;
}
