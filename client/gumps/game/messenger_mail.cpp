/** @file The sender of a messenger mail and the mail sent at once. */
#include "client/gumps/game/messenger_mail.h"

#include "client/core/config_store.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/messenger_lists.h"
#include "client/gumps/game/messenger_windows.h"
#include "client/gumps/game/paperdoll_gump.h"
#include "client/gumps/login/login_state.h"
#include "client/net/client_sock.h"
#include "client/net/server_sessions.h"
#include "client/net/message_line.h"

namespace {

/** A zero-terminated 8-bit text widened one unit per byte, within its buffer. */
std::u16string widen(const char* text, size_t capacity)
{
    std::u16string out;
    for (size_t i = 0; i < capacity && text[i] != '\0'; ++i)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    return out;
}

class WindowsOfTheMessenger final : public MessengerHost {
public:
    bool LineUp() override { return MessageLine().socket != nullptr && MessageLine().socket->HasSocket(); }
    size_t SendCommand(int type, std::u16string_view text) override
    {
        return SendGMSCommand(type, text);
    }
    void MessagesArrived() override
    {
        MessengerTablesChanged();
        CMessageListBox::RedrawOpenLists();
    }
    void AddressesArrived() override
    {
        MessengerTablesChanged();
        CAddressListBox::RedrawOpenLists();
    }
    void RefreshWindows() override
    {
        // The open messenger windows are laid out again over what the store holds now.
        MessengerTablesChanged();
        for (HTMLGump* window : {static_cast<HTMLGump*>(OpenMailboxWindow()), OpenWriteWindow(),
                                 static_cast<HTMLGump*>(OpenReadWindow()), static_cast<HTMLGump*>(OpenAddressBookWindow()),
                                 static_cast<HTMLGump*>(OpenAddressPickerWindow())})
            if (window != nullptr)
                window->Relayout();
        CMessageListBox::RedrawOpenLists();
        CAddressListBox::RedrawOpenLists();
        // The paperdolls' mailbags follow the unread count.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsPaperdollGump() != 0 && !g->closing) {
                static_cast<CPaperdollGump*>(g)->SetNeedsRedraw();
                CGumpManager::AddDirty(g->ScreenRect());
            }
    }
};

/** The message line's messenger lines, kept by the store. */
class StoreOfTheMessenger final : public MessengerSink {
public:
    void SetState(int state) override { Messenger::SetState(state); }
    void AddressBook(std::u16string_view text) override
    {
        Messenger::ClearAddresses();
        Messenger::ParseAddressBook(text);
    }
    int MessageList(std::u16string_view text) override
    {
        Messenger::ClearMessages();
        Messenger::ParseMessageList(text);
        Messenger::SetState(Messenger::kListed);
        Messenger::RefreshWindows();
        return Messenger::CountUnread();
    }
    void MailText(std::u16string_view text) override
    {
        // A body is kept only while the mailbox is open; it then opens what the mailbox's pending request asked for.
        if (OpenMailboxWindow() == nullptr)
            return;
        if (const int index = Messenger::StoreBody(text); index >= 0)
            MailBodyArrived(index);
    }
    int UnreadCount() override { return Messenger::CountUnread(); }
};

/** The mailbag of the player's paperdoll. */
class MailbagOfTheMessenger final : public MailbagServices {
public:
    int UnreadCount() override { return Messenger::CountUnread(); }
    void OpenMailbox() override { OpenMailboxGump(); }
};

} // namespace

MailbagServices& MessengerMailbag()
{
    static MailbagOfTheMessenger mailbag;
    return mailbag;
}

MessengerSink& MessengerStoreSink()
{
    static StoreOfTheMessenger sink;
    return sink;
}

MessengerHost& MessengerWindowsHost()
{
    static WindowsOfTheMessenger host;
    return host;
}

MailSender CurrentMailSender(bool useAccountName, const std::optional<std::u16string>& number)
{
    MailSender sender;
    if (number)
        sender.number = *number;
    sender.messengerNumber = MessageLine().userNumber;
    sender.useAccountName = useAccountName;
    const LoginState& login = loginState();
    sender.accountName = widen(login.accountName, sizeof login.accountName);
    sender.characterName = widen(login.characterName, sizeof login.characterName);
    sender.playerName = widen(PlayerName, sizeof PlayerName);
    // The shard played: after a switch the one switched to, whose character she plays.
    const std::string shard = PlayedShardName();
    sender.shardName = widen(shard.c_str(), shard.size() + 1);
    return sender;
}

size_t SendMessengerMail(const MessengerMailArguments& mail)
{
    // The compose window takes a mail that is still to be edited; nothing goes out from here. It
    // covers the open mailbox, or stands where a new mailbox would, at its smallest.
    if (mail.editRecipient || mail.editSubject || mail.editBody) {
        CMailboxGump* mailbox = OpenMailboxWindow();
        const int x = mailbox != nullptr ? 0 : 120, y = mailbox != nullptr ? 0 : 90;
        const int w = mailbox != nullptr ? mailbox->width : 0, h = mailbox != nullptr ? mailbox->height : 0;
        new CComposeGump(mailbox, x, y, w, h, mail.editRecipient, mail.toAddress, mail.toName, mail.useAccountName,
                         mail.editSubject, mail.subject, mail.editBody, mail.body, mail.title);
        return 0;
    }
    const MailSender sender = CurrentMailSender(mail.useAccountName, mail.senderNumber);
    return SendMailText(BuildMailText(mail.toAddress, mail.toName, sender, mail.subject, mail.body));
}
