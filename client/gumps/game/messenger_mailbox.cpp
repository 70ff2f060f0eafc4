/** @file The mailbox window, the address book and the recipient picker. */
#include "client/gumps/game/messenger_windows.h"

#include "client/core/main_loop.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/game/messenger_lists.h"
#include "client/net/client_sock.h"
#include "client/net/message_line.h"
#include "client/world/world_services.h"

#include <algorithm>
#include <string>

namespace {

CMailboxGump* g_mailbox = nullptr;
CAddressBookGump* g_addressBook = nullptr;
CAddressPickerGump* g_picker = nullptr;

using namespace messenger_window;

/** The mailbox's buttons by kind (their art follows the kind). */
constexpr int kResize = 0;
constexpr int kMinimize = 1;
constexpr int kClose = 2;
constexpr int kNewMessage = 12;
constexpr int kReply = 7;
constexpr int kDeleteCard = 9;
constexpr int kForward = 10;
constexpr int kDelete = 8;
constexpr int kAddressBook = 13;
constexpr int kReadSelected = messenger_list::kOpenSelectedMessage;
/** The address windows' buttons. */
constexpr int kChoose = 3;
constexpr int kCancel = 4;
constexpr int kWriteTo = 6;

constexpr int32_t kOpenSound = 0x51;
constexpr int kMailboxMinWidth = 400, kMailboxMinHeight = 300;
constexpr int kAddressMinWidth = 400, kAddressBookMinHeight = 400, kPickerMinHeight = 200;
constexpr int kDefaultMailboxX = 120, kDefaultMailboxY = 90, kDefaultMailboxSize = 400;

constexpr std::u16string_view kAskSure = u". Are you sure you want to do this?";
constexpr std::u16string_view kGaveCard = u"This will permanently delete the greeting card you gave ";

/** A window that is being closed counts as gone. */
template <class T>
T* live(T* window)
{
    return window != nullptr && !window->closing ? window : nullptr;
}

std::u16string decimal(uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string questionText(std::u16string text)
{
    if (text.size() > kQuestionUnits)
        text.resize(kQuestionUnits);
    return text;
}

void setDisabled(const HTMLGump& window, int kind, bool disabled)
{
    if (CButtonGump* button = window.Button(kind))
        button->disabled = disabled ? 1 : 0;
}

/**
 * The greeting card of a message goes: the first address entry whose address is the message's
 * from-address (exact units) is named to the service and removed.
 */
void removeCardEntryOf(const MessageHeader& message)
{
    const int count = Messenger::AddressCount();
    for (int j = 0; j < count; ++j) {
        const std::optional<AddressEntry> entry = Messenger::AddressAt(j);
        if (!entry || entry->address != message.fromAddress)
            continue;
        SendGMSCommand(kRemoveAddress, AddressLine(*entry));
        Messenger::RemoveAddress(j);
        return;
    }
}

/** Deletes the stored message at index (told to the service first); false when none is stored there. */
bool deleteMessageAt(int index, bool withCard)
{
    const std::optional<MessageHeader> message = Messenger::MessageAt(index);
    if (!message)
        return false;
    if (withCard)
        removeCardEntryOf(*message);
    else
        SendGMSCommand(kDeleteMessage, decimal(message->id));
    Messenger::RemoveMessage(index);
    Messenger::RefreshWindows();
    return true;
}

} // namespace

CMailboxGump* OpenMailboxWindow()
{
    return live(g_mailbox);
}

CAddressBookGump* OpenAddressBookWindow()
{
    return live(g_addressBook);
}

CAddressPickerGump* OpenAddressPickerWindow()
{
    return live(g_picker);
}

CMailboxGump* OpenMailboxGump()
{
    SendGMSCommand(kMessageList, u"");
    if (CMailboxGump* open = OpenMailboxWindow()) {
        if (open->minimized != 0) {
            open->Restore();
            open->Relayout();
        }
        open->BringToFront(false);
        return open;
    }
    // The remembered window: x, y, width, height, minimized, open.
    const std::array<int32_t, 6>& saved = Desktop().mailbox;
    const bool remembered = saved[2] > 0 && saved[3] > 0;
    auto* mailbox = remembered ? new CMailboxGump(saved[0], saved[1], saved[2], saved[3])
                               : new CMailboxGump(kDefaultMailboxX, kDefaultMailboxY, kDefaultMailboxSize,
                                                  kDefaultMailboxSize);
    if (remembered && saved[4] == 1)
        mailbox->Minimize();
    return mailbox;
}

void MailBodyArrived(int index)
{
    CMailboxGump* mailbox = OpenMailboxWindow();
    if (mailbox == nullptr || index < 0 || index >= Messenger::MessageCount())
        return;
    const PendingMailRequest request = PendingMail();
    switch (request.mode) {
    case kModeRead:
        if (request.mailbox != 0)
            new CReadMessageGump(mailbox, 0, 0, mailbox->width, mailbox->height, index);
        return;
    case kModeReply:
    case kModeForward: {
        HTMLGump* owner = nullptr;
        if (request.mailbox != 0)
            owner = mailbox;
        else if (request.readWindow != 0)
            owner = OpenReadWindow();
        if (owner == nullptr)
            return;
        const bool reply = request.mode == kModeReply;
        new CWriteMessageGump(owner, 0, 0, owner->width, owner->height, -1, reply ? index : -1, reply ? -1 : index);
        return;
    }
    default: return;
    }
}

bool DescribeMessengerWindow(CGump* gump, DesktopRecord& record)
{
    if (gump == nullptr || gump != OpenMailboxWindow())
        return false;
    const bool small = gump->minimized != 0;
    record.kind = 14;
    record.v = {small ? gump->normalX : gump->x, small ? gump->normalY : gump->y, gump->width, gump->height,
                small ? 1 : 0, 1, 0, 0};
    return true;
}

// ---- Mailbox ----------------------------------------------------------------------------------

CMailboxGump::CMailboxGump(int nx, int ny, int w, int h) : HTMLGump(nx, ny, w, h, 0)
{
    name = "CMailboxGump";
    g_mailbox = this;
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
    Resize(std::max(w, 1), std::max(h, 1), 0);
    worldSound().PlaySound(kOpenSound);
}

CMailboxGump::~CMailboxGump()
{
    // A mailbox replaced while it waited to be deleted leaves the new one's windows alone.
    if (g_mailbox != this)
        return;
    g_mailbox = nullptr;
    ResetPendingMail();
    CGumpManager::DestroyGump(OpenWriteWindow());
    CGumpManager::DestroyGump(OpenReadWindow());
    CGumpManager::DestroyGump(OpenAddressBookWindow());
    CGumpManager::DestroyGump(OpenAddressPickerWindow());
    if (ShuttingDown == 0)
        SendGMSCommand(kLeftMailbox, u"");
}

int CMailboxGump::SelectedMessage() const
{
    if (list_ == nullptr)
        return -1;
    const int i = list_->SelectionStart();
    return i >= 0 && i < Messenger::MessageCount() ? i : -1;
}

bool CMailboxGump::RangeSelected() const
{
    const int i = SelectedMessage();
    return i >= 0 && i != list_->SelectionEnd();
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
    case kNewMessage: new CWriteMessageGump(this, 5, 5, width, height, -1, -1, -1); return;
    case kReply: openSelected(kModeReply); return;
    case kForward: openSelected(kModeForward); return;
    case kReadSelected: openSelected(kModeRead); return;
    case kDelete:
        if (RangeSelected())
            OpenChildQuestionBox(this, kDeleteRangeQuestion, u"Are you sure you want to delete these messages?");
        else
            OpenChildQuestionBox(this, kDeleteQuestion, u"Are you sure you want to delete this message?");
        return;
    case kDeleteCard: {
        if (RangeSelected()) {
            OpenChildQuestionBox(this, kGreetingCardRangeQuestion,
                                 questionText(u"This will permanently delete all of these greeting cards" +
                                              std::u16string(kAskSure)));
            return;
        }
        std::u16string text(kGaveCard);
        if (const std::optional<MessageHeader> message = Messenger::MessageAt(SelectedMessage()))
            text += message->fromName;
        text += kAskSure;
        OpenChildQuestionBox(this, kGreetingCardQuestion, questionText(std::move(text)));
        return;
    }
    case kAddressBook: new CAddressBookGump(this, width / 4, height / 4, width / 2, height / 2); return;
    default: HTMLGump::HandleButtonPress(buttonId); return;
    }
}

bool CMailboxGump::QuestionAnswered(int kind, int, int)
{
    switch (kind) {
    case kDeleteQuestion:
        deleteMessageAt(SelectedMessage(), false);
        break;
    case kGreetingCardQuestion:
        if (deleteMessageAt(SelectedMessage(), true))
            SendGMSCommand(kMessageList, u"");
        break;
    case kDeleteRangeQuestion:
    case kGreetingCardRangeQuestion: {
        if (SelectedMessage() < 0)
            break;
        const int lo = std::min(list_->SelectionStart(), list_->SelectionEnd());
        const int hi = std::max(list_->SelectionStart(), list_->SelectionEnd());
        // The store closes the gap after each removal: the same index meets each message in turn.
        const bool cards = kind == kGreetingCardRangeQuestion;
        bool any = false;
        for (int n = lo; n <= hi && deleteMessageAt(lo, cards); ++n)
            any = true;
        if (cards && any)
            SendGMSCommand(kMessageList, u"");
        break;
    }
    default: return true;
    }
    Relayout();
    return true;
}

void CMailboxGump::UpdateButtonStates()
{
    const bool writing = OpenWriteWindow() != nullptr;
    const bool selected = SelectedMessage() >= 0;
    setDisabled(*this, kReply, writing || !selected);
    setDisabled(*this, kForward, writing || !selected);
    setDisabled(*this, kDelete, !selected);
    setDisabled(*this, kDeleteCard, !selected);
    setDisabled(*this, kNewMessage, writing);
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
    g_addressBook = this;
    SetMinimumSize(kAddressMinWidth, kAddressBookMinHeight);
    SetTitle(u"Addresses", false);
    list_ = new CAddressListBox(this);
    AddButton(kClose, 0);
    AddButton(kResize, 0);
    AddButton(kWriteTo, 1);
    AddButton(kDeleteCard, 2);
    AddButton(kEditDescription, 5);
    Resize(std::max(w, 1), std::max(h, 1), 0);
}

CAddressBookGump::~CAddressBookGump()
{
    if (g_addressBook == this)
        g_addressBook = nullptr;
}

int CAddressBookGump::SelectedEntry() const
{
    return list_ != nullptr ? list_->SelectedAddress() : -1;
}

void CAddressBookGump::HandleButtonPress(int buttonId)
{
    const int i = SelectedEntry();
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
        OpenChildQuestionBox(this, kGreetingCardQuestion, questionText(std::move(text)));
        return;
    }
    case kEditDescription:
        if (entry)
            new CEditDescriptionGump(this, width / 2 - 125, height / 2 - 75, 250, 150, kEditDescription, entry->name,
                                     entry->extra);
        return;
    default: HTMLGump::HandleButtonPress(buttonId); return;
    }
}

void CAddressBookGump::DescriptionEdited(std::u16string_view text)
{
    const int i = SelectedEntry();
    if (i < 0)
        return;
    Messenger::SetAddressExtra(i, text);
    const std::optional<AddressEntry> entry = Messenger::AddressAt(i);
    if (!entry)
        return;
    std::u16string command = u"<" + decimal(static_cast<uint32_t>(MessengerUserNumber)) + u"@" +
                             std::u16string(kMessengerMailDomain) + u"> " + AddressLine(*entry);
    if (command.size() > kAddressLineUnits)
        command.resize(kAddressLineUnits);
    SendGMSCommand(kSetDescription, command);
}

bool CAddressBookGump::QuestionAnswered(int kind, int, int)
{
    switch (kind) {
    case kGreetingCardQuestion: {
        const int i = SelectedEntry();
        if (const std::optional<AddressEntry> entry = Messenger::AddressAt(i)) {
            SendGMSCommand(kRemoveAddress, AddressLine(*entry));
            Messenger::RemoveAddress(i);
            SendGMSCommand(kMessageList, u"");
        }
        break;
    }
    case kEditDescription:
        // The edit window asking hands its text over for the length of the call.
        DescriptionEdited(CEditDescriptionGump::AnsweredText());
        break;
    default: return true;
    }
    Relayout();
    return true;
}

void CAddressBookGump::UpdateButtonStates()
{
    const std::optional<AddressEntry> entry = Messenger::AddressAt(SelectedEntry());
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
    CGumpManager::DestroyGump(OpenAddressPickerWindow());
    g_picker = this;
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
    if (g_picker == this)
        g_picker = nullptr;
}

void CAddressPickerGump::HandleButtonPress(int buttonId)
{
    switch (buttonId) {
    case kChoose: {
        // The picker goes first; its owner then hears the choice from values kept here.
        HTMLGump* owner = owner_;
        if (owner != nullptr && owner->closing)
            owner = nullptr;
        const int chosen = list_ != nullptr ? list_->SelectedAddress() : -1;
        CGumpManager::DestroyGump(this);
        if (owner != nullptr && chosen >= 0)
            owner->QuestionAnswered(kRecipientChosen, 0, chosen);
        return;
    }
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
