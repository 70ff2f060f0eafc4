/** @file The messenger's windows: the mailbox, the write, compose, read and description windows, the address book and the recipient picker, with the pending mail request that decides what opens when a mail body arrives. */
#pragma once

#include "client/gumps/framework/html_gump.h"
#include "client/world/messenger_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class HTMLBox;
class CMessageListBox;
class CAddressListBox;
struct DesktopRecord;

/** The message-line command types the messenger windows send. */
namespace messenger_window {
constexpr int kSetDescription = 3;
constexpr int kRemoveAddress = 5;
constexpr int kFetchBody = 6;
constexpr int kSendMail = 7;
constexpr int kDeleteMessage = 8;
constexpr int kMessageList = 9;
constexpr int kLeftMailbox = 13;
constexpr int kMarkRead = 14;

/** Question kinds the windows ask and answer. */
constexpr int kDiscardQuestion = 4;
constexpr int kDeleteQuestion = 8;
constexpr int kGreetingCardQuestion = 9;
constexpr int kEditDescription = 11;
constexpr int kDeleteRangeQuestion = 47;
constexpr int kGreetingCardRangeQuestion = 48;
/** The picker's answer (and the id a recipient box's press reaches its window with). */
constexpr int kRecipientChosen = 50;

/** Pending request modes. */
constexpr int kModeNone = -1;
constexpr int kModeReply = 7;
constexpr int kModeForward = 10;
constexpr int kModeRead = 49;

/** Question texts are cut to this many units, address lines to this many. */
constexpr size_t kQuestionUnits = 256;
constexpr size_t kAddressLineUnits = 768;

constexpr std::u16string_view kRecipientPlaceholder = u"[Click here to select recipient.]";
constexpr std::u16string_view kSubjectPlaceholder = u"[Enter message subject here.]";
constexpr std::u16string_view kNewBodyPlaceholder = u"[Enter message body here.]\n";
constexpr std::u16string_view kQuotedBodyPlaceholder = u"[Enter message body here.]\n\n";
constexpr std::u16string_view kComposeBodyPlaceholder = u"[Enter message body here.]";
} // namespace messenger_window

/**
 * The one mail request waiting for a body: which window asked (mailbox or read window) and for
 * what (reply, forward, read). Using it does not reset it; the mailbox resets it when it opens and
 * goes, the read window clears its own flag when it opens and goes.
 */
struct PendingMailRequest {
    uint8_t mailbox = 0;
    uint8_t readWindow = 0;
    int32_t mode = messenger_window::kModeNone;

    bool operator==(const PendingMailRequest&) const = default;
};
PendingMailRequest& PendingMail();
void ResetPendingMail();

/** Where an entry a window holds stands in the address table now (by its address and name); -1 for none or gone. */
int IndexOfEntry(const std::optional<AddressEntry>& entry);
/** `<address> "name" (extra)`: how the windows name an address entry to the service; cut to 768 units. */
std::u16string AddressLine(const AddressEntry& entry);
/** The entry's name, then " (extra)" when the extra text is not empty and starts above unit 5. */
std::u16string RecipientText(const AddressEntry& entry);
/**
 * The FROM value: the account name for a marked recipient entry, otherwise the character (or the
 * player) " of " the shard (or "Nowhere"). A recipient index outside the table takes the second form.
 */
std::u16string SenderText(int recipientIndex);

/**
 * What the write and compose windows share: the recipient (an address entry, found again by its
 * address and name), the recipient, subject and body boxes, Send (enabled with a recipient and a
 * body that is not the placeholder), Cancel with its question, the picker the recipient box opens,
 * and Tab from the subject to the body. Only one of them is open at a time.
 */
class CMailEditorGump : public HTMLGump {
public:
    ~CMailEditorGump() override;

    /** Where the recipient's entry stands in the address table now; -1 while none is chosen or it is gone. */
    int Recipient() const;
    /**
     * The address table changed: the TO line shows the recipient's entry as it is now, or the
     * placeholder (and Send waits) while the recipient is not in the table.
     */
    void AddressesChanged();
    HTMLBox* RecipientBox() const { return recipientBox_; }
    HTMLBox* SubjectBox() const { return subjectBox_; }
    HTMLBox* BodyBox() const { return bodyBox_; }

    void HandleButtonPress(int buttonId) override;
    bool QuestionAnswered(int kind, int value, int index) override;
    void UpdateButtonStates() override;
    /** Tab in the subject box moves to the body (unless the body is fixed). */
    void OnChildTab() override;
    /** A press raises the window and, over it, the picker it opened. */
    void OnLButtonDown(int x, int y) override;
    GumpTraits Traits() const override { return {GumpKind::Messenger, GumpFlag::ChatFramed}; }

protected:
    /** recipient: an index of the address table as it is now (-1 or outside it: none). */
    CMailEditorGump(int x, int y, int width, int height, int recipient);
    void LayoutContent(const GumpRect& content) override;
    CGump* ContentWidget() const override;
    /** Whether Send may go: a recipient (in the table, unless it is fixed) and a body that is not the placeholder. */
    bool canSend() const;
    /** Builds and sends the mail text, then closes the window. */
    virtual void send() = 0;
    /** Shows the recipient (or the placeholder) and the sender that goes with it. */
    void showRecipient();
    /** The recipient becomes the entry at this index of the table now (none outside it). */
    void chooseRecipient(int index);

    /** The recipient's entry as it was chosen (found again by its address and name); none while none is chosen. */
    std::optional<AddressEntry> recipient_;
    /** The TO line names an address the window was given (the game server's), not an entry of the table. */
    bool fixedRecipient_ = false;
    std::u16string from_;
    HTMLBox* recipientBox_ = nullptr;
    HTMLBox* subjectBox_ = nullptr;
    HTMLBox* bodyBox_ = nullptr;
};

/**
 * The write window: a new message, a reply or a forward. The frame's opener value is the
 * recipient index it opened with (-1: none chosen yet); the reply and forward indexes name the
 * message quoted, read at once.
 */
class CWriteMessageGump : public CMailEditorGump {
public:
    CWriteMessageGump(CGump* owner, int x, int y, int width, int height, int recipient, int reply, int forward);

    bool IncludeQuote() const { return includeQuote_ != 0; }

    void HandleButtonPress(int buttonId) override;

private:
    void send() override;

    uint8_t includeQuote_ = 0;
};

/** The compose window: a mail the game server asked for, prefilled, opened by SendMessengerMail. */
class CComposeGump : public CMailEditorGump {
public:
    CComposeGump(CGump* owner, int x, int y, int width, int height, bool pickRecipient, std::u16string_view toAddress,
                 std::u16string_view toName, bool useAccountName, bool editSubject, std::u16string_view subject,
                 bool editBody, std::u16string_view body, std::u16string_view title);

    const std::u16string& ToAddress() const { return toAddress_; }

private:
    void send() override;

    std::u16string toAddress_;
    std::u16string toName_;
};

/**
 * The read window: one stored message, held by its id, with its headers and body; reply, forward
 * and deletion act on that message. It closes when its message is no longer in the store.
 */
class CReadMessageGump : public HTMLGump {
public:
    /** message: an index of the message table as it is now. */
    CReadMessageGump(CGump* owner, int x, int y, int width, int height, int message);
    ~CReadMessageGump() override;

    /** Where the message stands in the store now; -1 when it is gone. */
    int Message() const;
    uint32_t MessageId() const { return messageId_; }
    HTMLBox* BodyBox() const { return bodyBox_; }

    void HandleButtonPress(int buttonId) override;
    bool QuestionAnswered(int kind, int value, int index) override;
    void UpdateButtonStates() override;
    GumpTraits Traits() const override { return {GumpKind::Messenger, GumpFlag::ChatFramed}; }

protected:
    void LayoutContent(const GumpRect& content) override;
    CGump* ContentWidget() const override;

private:
    /** The message shown; 0: none. */
    uint32_t messageId_ = 0;
    HTMLBox* bodyBox_ = nullptr;
};

/** A one-line editor of an address entry's description, a child of the window that asks. */
class CEditDescriptionGump : public HTMLGump {
public:
    CEditDescriptionGump(HTMLGump* owner, int x, int y, int width, int height, int kind, std::u16string_view caption,
                         std::u16string_view text);

    HTMLBox* DescriptionBox() const { return box_; }
    /**
     * The text an edit description window confirms: its owner reads it while its
     * QuestionAnswered(kind, 0, 0) runs; empty at any other time.
     */
    static const std::u16string& AnsweredText();

    void HandleButtonPress(int buttonId) override;
    GumpTraits Traits() const override { return {GumpKind::Messenger, GumpFlag::ChatFramed}; }

protected:
    void LayoutContent(const GumpRect& content) override;
    CGump* ContentWidget() const override;

private:
    HTMLBox* box_ = nullptr;
    GumpRef<HTMLGump> owner_;
};

/** The mailbox: the message list and the buttons that act on its selection. At most one. */
class CMailboxGump : public HTMLGump {
public:
    CMailboxGump(int x, int y, int width, int height);
    ~CMailboxGump() override;

    CMessageListBox* List() const { return list_; }
    /** The selected message index, -1 when none is selected (checked against the store now). */
    int SelectedMessage() const;
    /** Whether a range of more than one message is selected. */
    bool RangeSelected() const;

    void HandleButtonPress(int buttonId) override;
    bool QuestionAnswered(int kind, int value, int index) override;
    void UpdateButtonStates() override;
    GumpTraits Traits() const override { return {GumpKind::Messenger, GumpFlag::ChatFramed}; }

protected:
    void LayoutContent(const GumpRect& content) override;
    CGump* ContentWidget() const override;

private:
    /** Reply, forward or read the selected message: at once when its body is loaded, else once it arrives. */
    void openSelected(int mode);
    /** The id of the selected message alone; empty without a selection. */
    std::vector<uint32_t> selectedId() const;
    /** Asks a question about these messages; its yes acts on them, wherever they stand then. */
    void ask(int kind, std::u16string_view text, std::vector<uint32_t> ids);

    CMessageListBox* list_ = nullptr;
    /** The kind of the question asked last and the ids of the messages it names. */
    int askedKind_ = 0;
    std::vector<uint32_t> askedIds_;
};

/** The address book: the address list, a message to an entry, its greeting card and its description. */
class CAddressBookGump : public HTMLGump {
public:
    CAddressBookGump(CGump* owner, int x, int y, int width, int height);
    ~CAddressBookGump() override;

    CAddressListBox* List() const { return list_; }
    int SelectedEntry() const;
    /**
     * The edited description of the selected entry: its extra text in the store becomes the text,
     * and the service is told the entry's new line (command 3). The edit window's answer (kind 11)
     * does the same for the entry the window was opened for.
     */
    void DescriptionEdited(std::u16string_view text);

    void HandleButtonPress(int buttonId) override;
    bool QuestionAnswered(int kind, int value, int index) override;
    void UpdateButtonStates() override;
    GumpTraits Traits() const override { return {GumpKind::Messenger, GumpFlag::ChatFramed}; }

protected:
    void LayoutContent(const GumpRect& content) override;
    CGump* ContentWidget() const override;

private:
    /** Sets the extra text of this entry (where it stands now), and tells the service. */
    void describe(const std::optional<AddressEntry>& entry, std::u16string_view text);

    CAddressListBox* list_ = nullptr;
    /** The entries the open greeting-card question and edit window name. */
    std::optional<AddressEntry> cardEntry_;
    std::optional<AddressEntry> editedEntry_;
};

/** The recipient picker of the write and compose windows: the choice goes to its owner as kind 50. */
class CAddressPickerGump : public HTMLGump {
public:
    CAddressPickerGump(HTMLGump* owner, int x, int y, int width, int height);
    ~CAddressPickerGump() override;

    CAddressListBox* List() const { return list_; }
    HTMLGump* Owner() const { return owner_; }

    void HandleButtonPress(int buttonId) override;
    GumpTraits Traits() const override { return {GumpKind::Messenger, GumpFlag::ChatFramed}; }

protected:
    void LayoutContent(const GumpRect& content) override;
    CGump* ContentWidget() const override;

private:
    CAddressListBox* list_ = nullptr;
    GumpRef<HTMLGump> owner_;
};

// ---- The single windows (null while closed) ----------------------------------------------------
CMailboxGump* OpenMailboxWindow();
/** The open write or compose window. */
HTMLGump* OpenWriteWindow();
CReadMessageGump* OpenReadWindow();
CAddressBookGump* OpenAddressBookWindow();
CAddressPickerGump* OpenAddressPickerWindow();

/**
 * Opens the mailbox (the mailbag, the "Mail" macro, the desktop): asks for the message list, then
 * restores and raises the open mailbox, or makes one at the place the desktop kept (or at 120, 90
 * with 400 x 400), minimized when it was saved so.
 */
CMailboxGump* OpenMailboxGump();
/**
 * A mail body arrived for message index (the "/r" line, while a mailbox is open): opens what the
 * pending request asks for.
 */
void MailBodyArrived(int index);
/**
 * The store's tables changed (a new list or address book, a removal): a read window whose message
 * is gone closes, and the write or compose window shows its recipient's entry as it is now.
 */
void MessengerTablesChanged();
/** The desktop record of the mailbox (kind 14); false for any other window. */
bool DescribeMessengerWindow(CGump* gump, DesktopRecord& record);
