/** @file The chat window: conferences, users, the typed lines and their command letters, the drop-down menus and dialogs. */
#pragma once

#include "client/gumps/framework/chat_widgets.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CButtonGump;

/** A composed chat line keeps at most this many units. */
constexpr size_t kChatLineUnits = 2047;

/** Chat text n of the "chat" section in the user's language; empty when there is none. */
std::u16string ChatText(int number);

/**
 * A chat text with its placeholders filled: "%1" takes the first string, '%' with any other
 * character the second; a '%' that ends the text stays as it is. The result is cut at
 * kChatLineUnits; the units the first string filled are given in *start..*end (both included,
 * -1 when it filled none) when asked for.
 */
std::u16string FillChatText(const std::u16string& pattern, const std::u16string& first, const std::u16string& second,
                            int* start = nullptr, int* end = nullptr);

/**
 * The command letter of a typed line: the first command word (chat texts 65-90, 92, 93, less their
 * last character) the line starts with, ignoring the case of A-Z, gives its letter and the rest of
 * the line (less one blank after the word) is the argument; otherwise the letter is 'a' and the
 * whole line the argument. An empty command word matches nothing.
 */
std::pair<char16_t, std::u16string> MatchChatCommand(const std::u16string& line);

/** The text and name colours of a speaker mode (1 and 3 moderators, 2 muted, 4 self, 5 system). */
std::pair<uint16_t, uint16_t> ChatModeColours(int mode);

/** Sends 0xB3 with the user's language, the letter and its argument (nothing without a game connection). */
void SendChatCommand(char16_t letter, const std::u16string& argument);

/**
 * The single chat window. It shows the conference line and a second header line with their
 * drop-down menus, the text area, the user list and the input line, with a split handle that
 * shares the room between them and a resize handle. Closing it tells the server the player left
 * chat (letter 'X'), while in the world.
 */
class ChatGump : public CChatFrameGump {
public:
    static constexpr int kDefaultWidthReserve = 200, kDefaultHeightReserve = 120;
    enum Button { kMinimize = 1, kClose = 2, kConferenceButton = 3, kCommandButton = 4 };

    struct Conference {
        std::u16string name;
        std::u16string command;
    };
    struct Command {
        int label;
        int command;
    };
    static const std::array<Command, 10> kCommands;

    ChatGump(int x, int y, int width, int height, const std::u16string& chatName);
    ~ChatGump() override;

    const std::u16string& ChatName() const { return chatName_; }
    ChatTextBox* TextArea() const { return text_; }
    ChatTextBox* InputLine() const { return input_; }
    ChatTextBox* UserList() const { return users_; }
    ChatTextBox* ConferenceLine() const { return conferenceLine_; }
    ChatScrollBar* TextScrollBar() const { return textBar_; }
    const std::vector<Conference>& Conferences() const { return conferences_; }
    ChatMenu* OpenMenu() const;
    int WidthReserve() const { return widthReserve_; }
    int HeightReserve() const { return heightReserve_; }
    void SetReserves(int widthReserve, int heightReserve);
    bool FirstLineArtDrawn() const { return firstLineArt_; }

    /**
     * Adds a conference (or changes the password mark of a listed one); its index. The list holds
     * at most the menu's rows, the new conference among them: past them a conference is refused
     * (one logged line until one goes) and the index is the list's size.
     */
    size_t AddConference(const std::u16string& name, bool password);
    /** Removes a listed conference (never entry 0); false when it is not listed. */
    bool RemoveConference(const std::u16string& name);
    /** A numbered notice (types 1-36, 40, 41): chat text type + 20 with its placeholders filled. */
    void AddNotice(int type, const std::u16string& first, const std::u16string& second);
    /**
     * A user's line (types 37-39): first = mode digit and name, second = the text. With automatic
     * translation on and the line in another language than the user's, the text goes to the
     * translation helper and the line ("name: translation") is added when the answer comes; it is
     * added at once when the helper refuses the request.
     */
    void AddUserLine(int type, const std::u16string& first, const std::u16string& second, const char* language);
    /**
     * Manual translation: the text area's line at this index (from the oldest) goes to the
     * translation helper from its tagged language, as a user line does. False when nothing was asked.
     */
    bool TranslateLine(int index);
    /** Tells this window from a later one: a translation answered after it closed is dropped. */
    uint32_t Generation() const { return generation_; }
    /** A plain line in the colours of a speaker mode. */
    void AddModeLine(int mode, const std::u16string& text);
    /** A user list entry from a mode digit and name; removal by the name as sent. */
    void SetUser(const std::u16string& modeAndName);
    void RemoveUser(const std::u16string& name);
    void ClearUsers();
    void SetConferenceLine(const std::u16string& text);
    /** Opens or closes one of the two drop-down menus. */
    void ToggleMenu(bool conferences);
    /** Lays the parts out for the window's size and reserves. */
    void Layout();

    void Resize(int width, int height, int flag) override;
    /** Minimized, the window is a small picture: its parts are neither drawn nor hit, and a double click restores it. */
    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    CGump* GetGumpAt(int x, int y, CGump* excluded) override;
    void OnLButtonDown(int x, int y) override;
    void HandleButtonPress(int buttonId) override;
    void LineChosen(const std::u16string& text, ChatTextBox* box) override;
    void ScrollChanged(int position, int total, int notify) override;
    bool Submit(const std::u16string& text, ChatTextBox* box) override;
    void ScrollBarMoved(int position, int range, ChatScrollBar* bar) override;
    void ScrollBarStep(bool down, ChatScrollBar* bar) override;
    void DialogDone(ChatDialog* dialog, const std::u16string& first, const std::u16string* second) override;
    GumpTraits Traits() const override { return {GumpKind::Chat, GumpFlag::ChatFramed}; }

private:
    void drawBackground(int art);
    CButtonGump* addButton(int id, int normal, int pressed);

    std::u16string chatName_;
    uint32_t generation_ = 0;
    int widthReserve_ = kDefaultWidthReserve;
    int heightReserve_ = kDefaultHeightReserve;
    std::vector<Conference> conferences_;
    bool conferencesFullSaid_ = false;
    std::vector<CButtonGump*> buttons_;
    std::vector<ChatBorder*> borders_;
    ChatTextBox* conferenceLine_ = nullptr;
    ChatTextBox* header_ = nullptr;
    ChatTextBox* text_ = nullptr;
    ChatTextBox* input_ = nullptr;
    ChatTextBox* users_ = nullptr;
    ChatScrollBar* textBar_ = nullptr;
    ChatScrollBar* userBar_ = nullptr;
    CGump* resizeHandle_ = nullptr;
    CGump* splitHandle_ = nullptr;
    GumpRef<ChatMenu> conferenceMenu_;
    GumpRef<ChatMenu> commandMenu_;
    bool firstLineArt_ = false;
};

/** The chat window, or null. */
ChatGump* FindChatGump();
/**
 * Opens the chat window for the chat name: at the remembered rectangle when the desktop holds one
 * (minimized when it was), else at 0, 0 with 640 x 480. An open window is kept and raised.
 */
ChatGump* OpenChatGump(const std::u16string& chatName);
/**
 * The chat name prompt (type 1003): a dialog without a window; OK sends 0xB5 with the typed name.
 * One at a time: a request while one is open raises that one.
 */
ChatDialog* OpenChatNamePrompt();
/** Sends 0xB5 with the name (nothing without a game connection). */
void SendOpenChat(const std::u16string& name);
/** The chat button and the macro: an open chat window comes to the front, else 0xB5 with no name is sent. */
void RequestChat();
