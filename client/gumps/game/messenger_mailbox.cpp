/** @file The mailbox window, the address book and the recipient picker. */
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/open_windows.h"

#include "client/core/main_loop.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/game/messenger_lists.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/render/text_manager.h"
#include "client/world/world_services.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace messenger_window;

/** The mailbox's buttons by kind (their art follows the kind). */
constexpr int kResize = 0;
// The numbers are button kinds that HandleButtonPress switches on, and the second AddButton
// argument is given separately, so kind and place are independent.
constexpr int kMinimize = 1;
constexpr int kClose = 2;
constexpr int kNewMessage = 12;
constexpr int kReply = 7;
constexpr int kDeleteCard = 9;
constexpr int kForward = 10;
constexpr int kDelete = 8;
constexpr int kAddressBook = 13;
// A press that arrives with the message list's open-selected id is handled like a button and opens
// the selected message for reading.
constexpr int kReadSelected = messenger_list::kOpenSelectedMessage;
/** The address windows' buttons. */
constexpr int kChoose = 3;
constexpr int kCancel = 4;
constexpr int kWriteTo = 6;

// Played once by the mailbox constructor, each time a new mailbox window is made (not when an open
// one is only raised).
constexpr int32_t kOpenSound = 0x51;
// Minimum sizes handed to SetMinimumSize; the mailbox and the address book are held at 400 x 300
// and 400 x 400, the picker at 400 x 200.
constexpr int kMailboxMinWidth = 400, kMailboxMinHeight = 300;
constexpr int kAddressMinWidth = 400, kAddressBookMinHeight = 400, kPickerMinHeight = 200;
// Where OpenMailboxGump puts a mailbox the desktop did not remember: x 120, a y near 90 adjusted
// to the game area, and 400 x 400.
constexpr int kDefaultMailboxX = 120, kDefaultMailboxY = 90, kDefaultMailboxSize = 400;

// Appended to every greeting-card question; questionText then cuts the whole question, so a long
// name can push this tail past the cut.
constexpr std::u16string_view kAskSure = u". Are you sure you want to do this?";
constexpr std::u16string_view kGaveCard = u"This will permanently delete the greeting card you gave ";

/** A window that is being closed counts as gone. */
template <class T>
T* live(T* window)
{
    // Every Open*Window getter goes through here, so a window already marked closing but not yet
    // destroyed is reported as null and gets no new work.
    return window != nullptr && !window->closing ? window : nullptr;
}

// Ids and the user number go to the service as decimal text; the ASCII digits widen one unit each,
// so 42 becomes u"42".
std::u16string decimal(uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string questionText(std::u16string text)
{
    // Cuts to kQuestionUnits (256); shorter texts pass unchanged.
    if (text.size() > kQuestionUnits)
        text.resize(kQuestionUnits);
    return text;
}

void setDisabled(const HTMLGump& window, int kind, bool disabled)
{
    // A window without a button of that kind is left alone.
    if (CButtonGump* button = window.Button(kind))
        button->disabled = disabled ? 1 : 0;
}

/**
 * The greeting card of a message goes: the first address entry whose address is the message's
 * from-address (exact units) is named to the service and removed.
 */
void removeCardEntryOf(const MessageHeader& message)
{
    // The count is read once; this is sound only because the loop returns right after the single
    // removal, before the shifted indexes could be used.
    const int count = Messenger::AddressCount();
    for (int j = 0; j < count; ++j) {
        const std::optional<AddressEntry> entry = Messenger::AddressAt(j);
        if (!entry || entry->address != message.fromAddress)
            continue;
        // The service gets the entry's address line, built from the copy taken above, and then the
        // store drops it at the same index.
        SendGMSCommand(kRemoveAddress, AddressLine(*entry));
        Messenger::RemoveAddress(j);
        return;
    }
}

/** Deletes the stored message at index (told to the service first); false when none is stored there. */
bool deleteMessageAt(int index, bool withCard)
{
    // An index with no stored message, such as -1 from FindMessage for an id that is gone, yields
    // none and nothing is sent.
    const std::optional<MessageHeader> message = Messenger::MessageAt(index);
    if (!message)
        return false;
    // With a card, only the remove-address command goes out, not the delete-message command; the
    // message leaves the local store in both cases.
    if (withCard)
        removeCardEntryOf(*message);
    else
        SendGMSCommand(kDeleteMessage, decimal(message->id));
    Messenger::RemoveMessage(index);
    // RefreshWindows relays out the open windows and lists, so a read window whose message was
    // just removed is told.
    Messenger::RefreshWindows();
    return true;
}

/** Closes the children of a window that match: a new question or edit window takes their place. */
template <class Match>
void closeChildrenOf(CGump& window, Match match)
{
    // Matches are gathered first and destroyed afterwards, so the walk over the sibling chain
    // never runs while children are being destroyed.
    std::vector<CGump*> closing;
    for (CGump* child = window.FirstChild(); child != nullptr; child = child->NextSibling())
        if (match(child))
            closing.push_back(child);
    for (CGump* child : closing)
        CGumpManager::DestroyGump(child);
}

void closeQuestionsOf(CGump& window)
{
    // Only question boxes are closed; other children, such as an open edit-description window,
    // stay.
    closeChildrenOf(window, [](CGump* child) {
        const auto* box = dynamic_cast<CMessengerBoxGump*>(child);
        return box != nullptr && box->IsQuestion();
    });
}

} // namespace

CMailboxGump* OpenMailboxWindow()
{
    return live(OpenGameWindows().mailbox);
}

CAddressBookGump* OpenAddressBookWindow()
{
    return live(OpenGameWindows().addressBook);
}

CAddressPickerGump* OpenAddressPickerWindow()
{
    return live(OpenGameWindows().addressPicker);
}

CMailboxGump* OpenMailboxGump()
{
    // The list is requested on every open, including when a mailbox is already showing, so the
    // open one is refreshed as well.
    SendGMSCommand(kMessageList, u"");
    if (CMailboxGump* open = OpenMailboxWindow()) {
        // A minimized mailbox is restored and laid out again before it is raised.
        if (open->minimized != 0) {
            open->Restore();
            open->Relayout();
        }
        open->BringToFront(false);
        return open;
    }
    // The remembered window: x, y, width, height, minimized, open.
    const std::array<int32_t, 6>& saved = Desktop().mailbox;
    // Only a positive saved width and height count as remembered; then x and y come from the first
    // two values and a fifth value of 1 minimizes the new window.
    const bool remembered = saved[2] > 0 && saved[3] > 0;
    // Not remembered: at its usual place, raised as far as it takes to end inside the game area.
    const GumpRect area = CGumpManager::GameArea();
    // The default y is 90, lowered to bottom - 400 when needed, but never above the top: bottom
    // 450 gives min(90, 50) = 50; bottom 300 gives -100, clamped to top 0.
    const int defaultY = std::max(std::min(kDefaultMailboxY, area.bottom - kDefaultMailboxSize), area.top);
    auto* mailbox = remembered ? new CMailboxGump(saved[0], saved[1], saved[2], saved[3])
                               : new CMailboxGump(kDefaultMailboxX, defaultY, kDefaultMailboxSize, kDefaultMailboxSize);
    if (remembered && saved[4] == 1)
        mailbox->Minimize();
    return mailbox;
}

void MailBodyArrived(int index)
{
    CMailboxGump* mailbox = OpenMailboxWindow();
    // Bodies for an index outside the message table, or with no open mailbox, open nothing.
    if (mailbox == nullptr || index < 0 || index >= Messenger::MessageCount())
        return;
    // The request is copied and not reset here, so a later body with the same request opens
    // another window.
    const PendingMailRequest request = PendingMail();
    switch (request.mode) {
    case kModeRead:
        // A read opens only for a request the mailbox made; a read window's read request opens
        // nothing.
        if (request.mailbox != 0)
            new CReadMessageGump(mailbox, 0, 0, mailbox->width, mailbox->height, index);
        return;
    case kModeReply:
    case kModeForward: {
        // A write or compose window already open holds what the player is writing: a reply or
        // forward asked for earlier does not close it (one writer at a time).
        if (OpenWriteWindow() != nullptr) {
            TextManager::AddSystemMessage(0, 3, "Finish or cancel the message you are writing to reply or forward.");
            return;
        }
        HTMLGump* owner = nullptr;
        // The mailbox flag wins over the read-window flag; with neither, or no open read window,
        // nothing opens.
        if (request.mailbox != 0)
            owner = mailbox;
        else if (request.readWindow != 0)
            owner = OpenReadWindow();
        if (owner == nullptr)
            return;
        const bool reply = request.mode == kModeReply;
        // Exactly one of reply and forward carries the index; the recipient is -1, so the write
        // window starts with none chosen.
        new CWriteMessageGump(owner, 0, 0, owner->width, owner->height, -1, reply ? index : -1, reply ? -1 : index);
        return;
    }
    default: return;
    }
}

bool DescribeMessengerWindow(CGump* gump, DesktopRecord& record)
{
    // Only the live mailbox is described; a closing one gives null from OpenMailboxWindow and no
    // record.
    if (gump == nullptr || gump != OpenMailboxWindow())
        return false;
    const bool small = gump->minimized != 0;
    record.kind = 14;
    // A minimized mailbox saves its normal position, so the next open restores it there; the order
    // matches what OpenMailboxGump reads: x, y, width, height, minimized, open.
    record.v = {small ? gump->normalX : gump->x, small ? gump->normalY : gump->y, gump->width, gump->height,
                small ? 1 : 0, 1, 0, 0};
    return true;
}

// ---- Mailbox ----------------------------------------------------------------------------------

CMailboxGump::CMailboxGump(int nx, int ny, int w, int h) : HTMLGump(nx, ny, w, h, 0)
{
    name = "CMailboxGump";
    // Registration comes first so OpenMailboxWindow already finds this window during the rest of
    // construction.
    OpenGameWindows().mailbox = this;
    // A request left by an earlier mailbox must not open windows in this one.
    ResetPendingMail();
    SetMinimumSize(kMailboxMinWidth, kMailboxMinHeight);
    SetTitle(u"Messages", false);
    list_ = new CMessageListBox(this);
    AddButton(kMinimize, 0);
    AddButton(kClose, 0);
    AddButton(kResize, 0);
    AddButton(kNewMessage, 1);
    AddButton(kReply, 6);
    AddButton(kDeleteCard, 7);
    AddButton(kForward, 8);
    AddButton(kDelete, 9);
    AddButton(kAddressBook, 5);
    // A width or height under 1 is raised to 1 for the first layout.
    Resize(std::max(w, 1), std::max(h, 1), 0);
    worldSound().PlaySound(kOpenSound);
}

CMailboxGump::~CMailboxGump()
{
    // A mailbox replaced while it waited to be deleted leaves the new one's windows alone.
    if (OpenGameWindows().mailbox != this)
        return;
    // Unregistering before the children go keeps the live getters from handing back this dying
    // mailbox meanwhile.
    OpenGameWindows().mailbox = nullptr;
    ResetPendingMail();
    CGumpManager::DestroyGump(OpenWriteWindow());
    CGumpManager::DestroyGump(OpenReadWindow());
    CGumpManager::DestroyGump(OpenAddressBookWindow());
    CGumpManager::DestroyGump(OpenAddressPickerWindow());
    // While the client shuts down, the service is not told that the mailbox was left.
    if (ShuttingDown == 0)
        SendGMSCommand(kLeftMailbox, u"");
}

int CMailboxGump::SelectedMessage() const
{
    if (list_ == nullptr)
        return -1;
    const int i = list_->SelectionStart();
    // A list selection left over from before a removal is checked against the store, so a start
    // past the table gives -1.
    return i >= 0 && i < Messenger::MessageCount() ? i : -1;
}

bool CMailboxGump::RangeSelected() const
{
    if (list_ == nullptr)
        return false;
    const auto [start, end] = list_->SelectedRange();
    // A range needs a valid start and an end other than the start; start 3 with end 3 counts as a
    // single message.
    return start >= 0 && end != start;
}

void CMailboxGump::ask(int kind, std::u16string_view text, std::vector<uint32_t> ids)
{
    // Any earlier question is closed, so the stored kind and ids always belong to the one question
    // showing.
    closeQuestionsOf(*this);
    askedKind_ = kind;
    // Ids are kept rather than indexes because a new list or a removal may reorder the table
    // before the answer.
    askedIds_ = std::move(ids);
    OpenChildQuestionBox(this, kind, text);
}

std::vector<uint32_t> CMailboxGump::selectedId() const
{
    const std::optional<MessageHeader> message = Messenger::MessageAt(SelectedMessage());
    // Without a selection the question names no message and its yes deletes nothing.
    return message ? std::vector<uint32_t>{message->id} : std::vector<uint32_t>{};
}

void CMailboxGump::openSelected(int mode)
{
    const int i = SelectedMessage();
    const std::optional<MessageHeader> message = Messenger::MessageAt(i);
    if (!message)
        return;
    if (message->bodyLoaded == 0) {
        // The window opens when the body arrives.
        PendingMail() = PendingMailRequest{1, 0, mode};
        SendGMSCommand(kFetchBody, decimal(message->id));
        return;
    }
    if (mode == kModeRead)
        new CReadMessageGump(this, 0, 0, width, height, i);
    else
        new CWriteMessageGump(this, 5, 5, width, height, -1, mode == kModeReply ? i : -1, mode == kModeForward ? i : -1);
}

void CMailboxGump::HandleButtonPress(int buttonId)
{
    switch (buttonId) {
    // Pressing this while a writer is open is prevented only by UpdateButtonStates disabling it.
    case kNewMessage: new CWriteMessageGump(this, 5, 5, width, height, -1, -1, -1); return;
    case kReply: openSelected(kModeReply); return;
    case kForward: openSelected(kModeForward); return;
    case kReadSelected: openSelected(kModeRead); return;
    case kDelete:
        // A range names all selected ids; otherwise only the selected message's id.
        if (RangeSelected())
            ask(kDeleteRangeQuestion, u"Are you sure you want to delete these messages?", list_->SelectedIds());
        else
            ask(kDeleteQuestion, u"Are you sure you want to delete this message?", selectedId());
        return;
    case kDeleteCard: {
        if (RangeSelected()) {
            ask(kGreetingCardRangeQuestion,
                questionText(u"This will permanently delete all of these greeting cards" + std::u16string(kAskSure)),
                list_->SelectedIds());
            return;
        }
        std::u16string text(kGaveCard);
        // Without a selection the question carries no name, and selectedId gives no ids, so a yes
        // deletes nothing.
        if (const std::optional<MessageHeader> message = Messenger::MessageAt(SelectedMessage()))
            text += message->fromName;
        text += kAskSure;
        ask(kGreetingCardQuestion, questionText(std::move(text)), selectedId());
        return;
    }
    // Placed at a quarter and sized at half the mailbox: a 400 x 400 mailbox asks for a book at
    // 100,100 with 200 x 200.
    case kAddressBook: new CAddressBookGump(this, width / 4, height / 4, width / 2, height / 2); return;
    default: HTMLGump::HandleButtonPress(buttonId); return;
    }
}

bool CMailboxGump::QuestionAnswered(int kind, int, int)
{
    if (kind != kDeleteQuestion && kind != kGreetingCardQuestion && kind != kDeleteRangeQuestion &&
        kind != kGreetingCardRangeQuestion)
        return true;
    // The yes acts on the messages the question named, wherever new lists and removals have put
    // them since; one gone meanwhile is left out.
    std::vector<uint32_t> ids;
    // The ids are used only when the answer's kind is the kind asked last; either way the stored
    // question is cleared, so it is not acted on twice.
    if (kind == askedKind_)
        ids.swap(askedIds_);
    askedKind_ = 0;
    askedIds_.clear();
    const bool cards = kind == kGreetingCardQuestion || kind == kGreetingCardRangeQuestion;
    bool any = false;
    for (uint32_t id : ids)
        any = deleteMessageAt(Messenger::FindMessage(id), cards) || any;
    if (cards && any)
        SendGMSCommand(kMessageList, u"");
    Relayout();
    return true;
}

void CMailboxGump::UpdateButtonStates()
{
    const bool writing = OpenWriteWindow() != nullptr;
    const bool selected = SelectedMessage() >= 0;
    // Reply and forward wait while a writer is open, since only one write or compose window may be
    // open.
    setDisabled(*this, kReply, writing || !selected);
    setDisabled(*this, kForward, writing || !selected);
    setDisabled(*this, kDelete, !selected);
    setDisabled(*this, kDeleteCard, !selected);
    setDisabled(*this, kNewMessage, writing);
    // The address book button is always enabled.
    setDisabled(*this, kAddressBook, false);
}

void CMailboxGump::LayoutContent(const GumpRect& content)
{
    if (list_ != nullptr)
        list_->Place(content.left, content.top, content.right, content.bottom);
}

CGump* CMailboxGump::ContentWidget() const
{
    return list_;
}

// ---- Address book -----------------------------------------------------------------------------

CAddressBookGump::CAddressBookGump(CGump*, int nx, int ny, int w, int h) : HTMLGump(nx, ny, w, h, 0)
{
    name = "CAddressBookGump";
    // One address book: an open one goes before this one takes its place.
    CGumpManager::DestroyGump(OpenAddressBookWindow());
    OpenGameWindows().addressBook = this;
    SetMinimumSize(kAddressMinWidth, kAddressBookMinHeight);
    SetTitle(u"Addresses", false);
    list_ = new CAddressListBox(this);
    AddButton(kClose, 0);
    AddButton(kResize, 0);
    AddButton(kWriteTo, 1);
    AddButton(kDeleteCard, 2);
    // The same value 11 serves as this button's kind and as the question kind the edit window
    // answers with.
    AddButton(kEditDescription, 5);
    Resize(std::max(w, 1), std::max(h, 1), 0);
}

CAddressBookGump::~CAddressBookGump()
{
    if (OpenGameWindows().addressBook == this)
        OpenGameWindows().addressBook = nullptr;
}

int CAddressBookGump::SelectedEntry() const
{
    return list_ != nullptr ? list_->SelectedAddress() : -1;
}

void CAddressBookGump::HandleButtonPress(int buttonId)
{
    const int i = SelectedEntry();
    // The entry is read before the switch; with no selection the index is -1 and no entry results.
    const std::optional<AddressEntry> entry = Messenger::AddressAt(i);
    switch (buttonId) {
    case kWriteTo:
        if (entry)
            new CWriteMessageGump(this, 5, 5, width, height, i, -1, -1);
        return;
    case kDeleteCard: {
        std::u16string text(kGaveCard);
        if (entry)
            text += AddressRowText(entry->name, entry->extra, entry->marked != 0);
        text += kAskSure;
        closeQuestionsOf(*this);
        // A copy is kept so the answer can find the entry again by address and name; with no
        // selection it is none and a yes removes nothing.
        cardEntry_ = entry;
        OpenChildQuestionBox(this, kGreetingCardQuestion, questionText(std::move(text)));
        return;
    }
    case kEditDescription:
        if (entry) {
            // One edit window: a new one takes the place of one still open.
            closeChildrenOf(*this, [](CGump* child) { return dynamic_cast<CEditDescriptionGump*>(child) != nullptr; });
            editedEntry_ = entry;
            // The edit window is centered at 250 x 150: in a 400 x 400 book it stands at 75,125.
            new CEditDescriptionGump(this, width / 2 - 125, height / 2 - 75, 250, 150, kEditDescription, entry->name,
                                     entry->extra);
        }
        return;
    default: HTMLGump::HandleButtonPress(buttonId); return;
    }
}

void CAddressBookGump::DescriptionEdited(std::u16string_view text)
{
    // This path takes the current selection, while the edit window's answer takes editedEntry_,
    // the entry it was opened for.
    describe(Messenger::AddressAt(SelectedEntry()), text);
}

void CAddressBookGump::describe(const std::optional<AddressEntry>& described, std::u16string_view text)
{
    const int i = IndexOfEntry(described);
    // An entry that is none or no longer in the table leaves the store and the service untouched.
    if (i < 0)
        return;
    Messenger::SetAddressExtra(i, text);
    // The entry is read again after the change so the line sent carries the new extra text.
    const std::optional<AddressEntry> entry = Messenger::AddressAt(i);
    if (!entry)
        return;
#if defined(__GNUC__) && !defined(__clang__)
    // GCC 12 at -O3 takes the concatenation's inlined copies for copies of more than 2^63 bytes
    // that may overlap (-Wrestrict inside basic_string): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    // The command names the player's own messenger address, its number before the domain in angle
    // brackets, then the entry's line.
    std::u16string command = u"<" + decimal(static_cast<uint32_t>(MessageLine().userNumber)) + u"@" +
                             std::u16string(kMessengerMailDomain) + u"> " + AddressLine(*entry);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // Cut to kAddressLineUnits (768).
    if (command.size() > kAddressLineUnits)
        command.resize(kAddressLineUnits);
    SendGMSCommand(kSetDescription, command);
}

bool CAddressBookGump::QuestionAnswered(int kind, int, int)
{
    switch (kind) {
    case kGreetingCardQuestion: {
        // The entry the question named, wherever a new address book has put it (none when it is gone).
        const int i = IndexOfEntry(std::exchange(cardEntry_, std::nullopt));
        if (const std::optional<AddressEntry> entry = i >= 0 ? Messenger::AddressAt(i) : std::nullopt) {
            SendGMSCommand(kRemoveAddress, AddressLine(*entry));
            Messenger::RemoveAddress(i);
            Messenger::RefreshWindows();
            // The message list is asked for again after a card is removed.
            SendGMSCommand(kMessageList, u"");
        }
        break;
    }
    case kEditDescription:
        // The edit window asking hands its text over for the length of the call; it edits the
        // entry it was opened for.
        describe(editedEntry_, CEditDescriptionGump::AnsweredText());
        break;
    default: return true;
    }
    // Both handled kinds relay the window out.
    Relayout();
    return true;
}

void CAddressBookGump::UpdateButtonStates()
{
    const std::optional<AddressEntry> entry = Messenger::AddressAt(SelectedEntry());
    // A marked entry can still be written to, but its card cannot be deleted nor its description
    // edited.
    const bool usable = entry && entry->marked == 0;
    setDisabled(*this, kWriteTo, OpenWriteWindow() != nullptr || !entry);
    setDisabled(*this, kDeleteCard, !usable);
    setDisabled(*this, kEditDescription, !usable);
}

void CAddressBookGump::LayoutContent(const GumpRect& content)
{
    if (list_ != nullptr)
        list_->Place(content.left, content.top, content.right, content.bottom);
}

CGump* CAddressBookGump::ContentWidget() const
{
    return list_;
}

// ---- Picker -----------------------------------------------------------------------------------

CAddressPickerGump::CAddressPickerGump(HTMLGump* owner, int nx, int ny, int w, int h)
    : HTMLGump(nx, ny, w, h, 0), owner_(owner)
{
    name = "CAddressPickerGump";
    // Only one picker: an open one is destroyed before this one registers.
    CGumpManager::DestroyGump(OpenAddressPickerWindow());
    OpenGameWindows().addressPicker = this;
    SetMinimumSize(kAddressMinWidth, kPickerMinHeight);
    SetTitle(u"Addresses", false);
    list_ = new CAddressListBox(this);
    AddButton(kClose, 0);
    AddButton(kResize, 0);
    AddButton(kChoose, 1);
    AddButton(kCancel, 5);
    Resize(std::max(w, 1), std::max(h, 1), 0);
}

CAddressPickerGump::~CAddressPickerGump()
{
    if (OpenGameWindows().addressPicker == this)
        OpenGameWindows().addressPicker = nullptr;
}

void CAddressPickerGump::HandleButtonPress(int buttonId)
{
    switch (buttonId) {
    case kChoose: {
        // The picker goes first; its owner then hears the choice from values kept here.
        HTMLGump* owner = owner_;
        // An owner that is closing is treated as gone and hears nothing.
        if (owner != nullptr && owner->closing)
            owner = nullptr;
        const int chosen = list_ != nullptr ? list_->SelectedAddress() : -1;
        CGumpManager::DestroyGump(this);
        // No selection gives -1, and the owner is not told; the chosen index travels as the
        // answer's third argument.
        if (owner != nullptr && chosen >= 0)
            owner->QuestionAnswered(kRecipientChosen, 0, chosen);
        return;
    }
    // Cancel closes the picker without telling its owner.
    case kCancel: CGumpManager::DestroyGump(this); return;
    default: HTMLGump::HandleButtonPress(buttonId); return;
    }
}

void CAddressPickerGump::LayoutContent(const GumpRect& content)
{
    if (list_ != nullptr)
        list_->Place(content.left, content.top, content.right, content.bottom);
}

CGump* CAddressPickerGump::ContentWidget() const
{
    return list_;
}
