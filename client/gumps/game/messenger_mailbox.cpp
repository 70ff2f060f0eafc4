/** @file The mailbox window, the address book and the recipient picker. */
#include "client/gumps/game/messenger_windows.h"

#include "client/gumps/framework/desktop.h"
#include "client/gumps/game/messenger_lists.h"

namespace {
CMailboxGump* g_mailbox = nullptr;
CAddressBookGump* g_addressBook = nullptr;
CAddressPickerGump* g_picker = nullptr;
} // namespace

CMailboxGump* OpenMailboxWindow()
{
    return g_mailbox;
}

CAddressBookGump* OpenAddressBookWindow()
{
    return g_addressBook;
}

CAddressPickerGump* OpenAddressPickerWindow()
{
    return g_picker;
}

CMailboxGump* OpenMailboxGump()
{
    return g_mailbox;
}

void MailBodyArrived(int) {}

bool DescribeMessengerWindow(CGump*, DesktopRecord&)
{
    return false;
}

// ---- Mailbox ----------------------------------------------------------------------------------
CMailboxGump::CMailboxGump(int nx, int ny, int w, int h) : HTMLGump(nx, ny, w, h, 0) {}
CMailboxGump::~CMailboxGump() = default;
int CMailboxGump::SelectedMessage() const { return -1; }
bool CMailboxGump::RangeSelected() const { return false; }
void CMailboxGump::HandleButtonPress(int buttonId) { HTMLGump::HandleButtonPress(buttonId); }
bool CMailboxGump::QuestionAnswered(int, int, int) { return true; }
void CMailboxGump::UpdateButtonStates() {}
void CMailboxGump::LayoutContent(const GumpRect&) {}
CGump* CMailboxGump::ContentWidget() const { return list_; }

// ---- Address book -----------------------------------------------------------------------------
CAddressBookGump::CAddressBookGump(CGump*, int nx, int ny, int w, int h) : HTMLGump(nx, ny, w, h, 0) {}
CAddressBookGump::~CAddressBookGump() = default;
int CAddressBookGump::SelectedEntry() const { return -1; }
void CAddressBookGump::HandleButtonPress(int buttonId) { HTMLGump::HandleButtonPress(buttonId); }
bool CAddressBookGump::QuestionAnswered(int, int, int) { return true; }
void CAddressBookGump::UpdateButtonStates() {}
void CAddressBookGump::LayoutContent(const GumpRect&) {}
CGump* CAddressBookGump::ContentWidget() const { return list_; }

// ---- Picker -----------------------------------------------------------------------------------
CAddressPickerGump::CAddressPickerGump(HTMLGump* owner, int nx, int ny, int w, int h)
    : HTMLGump(nx, ny, w, h, 0), owner_(owner)
{
}
CAddressPickerGump::~CAddressPickerGump() = default;
void CAddressPickerGump::HandleButtonPress(int buttonId) { HTMLGump::HandleButtonPress(buttonId); }
void CAddressPickerGump::ForgetGump(CGump* dying)
{
    if (dying == owner_)
        owner_ = nullptr;
}
void CAddressPickerGump::LayoutContent(const GumpRect&) {}
CGump* CAddressPickerGump::ContentWidget() const { return list_; }
