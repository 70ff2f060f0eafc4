/** @file The write, compose, read and edit description windows of the messenger, and the pending mail request. */
#include "client/gumps/game/messenger_windows.h"

#include "client/gumps/framework/html_box.h"

namespace {
CWriteMessageGump* g_write = nullptr;
CReadMessageGump* g_read = nullptr;
} // namespace

PendingMailRequest& PendingMail()
{
    static PendingMailRequest request;
    return request;
}

void ResetPendingMail()
{
    PendingMail() = PendingMailRequest{};
}

std::u16string AddressLine(const AddressEntry& entry)
{
    return u"<" + entry.address + u"> \"" + entry.name + u"\" (" + entry.extra + u")";
}

std::u16string RecipientText(const AddressEntry& entry)
{
    return entry.name;
}

std::u16string SenderText(int)
{
    return u"Nowhere";
}

HTMLGump* OpenWriteWindow()
{
    return g_write;
}

CReadMessageGump* OpenReadWindow()
{
    return g_read;
}

// ---- Write ------------------------------------------------------------------------------------
CWriteMessageGump::CWriteMessageGump(CGump*, int nx, int ny, int w, int h, int recipient, int, int)
    : HTMLGump(nx, ny, w, h, recipient), recipient_(recipient)
{
}
CWriteMessageGump::~CWriteMessageGump() = default;
void CWriteMessageGump::HandleButtonPress(int buttonId) { HTMLGump::HandleButtonPress(buttonId); }
bool CWriteMessageGump::QuestionAnswered(int, int, int) { return true; }
void CWriteMessageGump::UpdateButtonStates() {}
void CWriteMessageGump::OnChildTab() {}
void CWriteMessageGump::LayoutContent(const GumpRect&) {}
CGump* CWriteMessageGump::ContentWidget() const { return bodyBox_; }

// ---- Compose ----------------------------------------------------------------------------------
CComposeGump::CComposeGump(CGump*, int nx, int ny, int w, int h, bool, std::u16string_view toAddress,
                           std::u16string_view toName, bool, bool, std::u16string_view, bool, std::u16string_view,
                           std::u16string_view)
    : HTMLGump(nx, ny, w, h, -1), toAddress_(toAddress), toName_(toName)
{
}
CComposeGump::~CComposeGump() = default;
void CComposeGump::HandleButtonPress(int buttonId) { HTMLGump::HandleButtonPress(buttonId); }
bool CComposeGump::QuestionAnswered(int, int, int) { return true; }
void CComposeGump::UpdateButtonStates() {}
void CComposeGump::OnChildTab() {}
void CComposeGump::LayoutContent(const GumpRect&) {}
CGump* CComposeGump::ContentWidget() const { return bodyBox_; }

// ---- Read -------------------------------------------------------------------------------------
CReadMessageGump::CReadMessageGump(CGump*, int nx, int ny, int w, int h, int message)
    : HTMLGump(nx, ny, w, h, message), message_(message)
{
}
CReadMessageGump::~CReadMessageGump() = default;
void CReadMessageGump::HandleButtonPress(int buttonId) { HTMLGump::HandleButtonPress(buttonId); }
bool CReadMessageGump::QuestionAnswered(int, int, int) { return true; }
void CReadMessageGump::UpdateButtonStates() {}
void CReadMessageGump::LayoutContent(const GumpRect&) {}
CGump* CReadMessageGump::ContentWidget() const { return bodyBox_; }

// ---- Edit description -------------------------------------------------------------------------
CEditDescriptionGump::CEditDescriptionGump(HTMLGump* owner, int nx, int ny, int w, int h, int kind,
                                           std::u16string_view, std::u16string_view)
    : HTMLGump(nx, ny, w, h, kind), owner_(owner)
{
}
void CEditDescriptionGump::HandleButtonPress(int buttonId) { HTMLGump::HandleButtonPress(buttonId); }
void CEditDescriptionGump::ForgetGump(CGump* dying)
{
    if (dying == owner_)
        owner_ = nullptr;
}
void CEditDescriptionGump::LayoutContent(const GumpRect&) {}
CGump* CEditDescriptionGump::ContentWidget() const { return box_; }
