/** @file The game-master chat window: one session with a game master over the message line. */
#pragma once

#include "client/gumps/framework/chat_widgets.h"

#include <cstdint>
#include <string>
#include <vector>

class CButtonGump;

/** The session a game master asked for ("/i"): its id and the game master's name. */
struct GmChatSession {
    uint32_t id = 0;
    std::u16string name;

    bool operator==(const GmChatSession&) const = default;
};
GmChatSession& GmChat();

/**
 * The single game-master chat window: a title line, the text area with its scroll bar, the input
 * line and a resize handle inside border strips, over tiled art 2642. Its construction sends the
 * join command (type 10: the session id, a blank and the name) and its destruction the end
 * command (type 11, the same text). A line typed into the input (Enter) goes out as type 12 (id,
 * name, then the text). With manual translation a press on a tagged line of the text area asks
 * for its translation, which is added to the text area when it comes back.
 */
class CGMChatGump : public CChatFrameGump {
public:
    static constexpr int kHeightReserve = 120;
    static constexpr size_t kMaxName = 256;
    enum Button { kMinimize = 1, kClose = 2 };

    CGMChatGump(int x, int y, int width, int height);
    ~CGMChatGump() override;

    uint32_t SessionId() const { return session_; }
    const std::u16string& GmName() const { return name_; }
    ChatTextBox* TitleLine() const { return title_; }
    ChatTextBox* TextArea() const { return text_; }
    ChatTextBox* InputLine() const { return input_; }
    /** A received line's text, appended to the text area in the Text and Name colours. */
    void AddLine(const std::u16string& text);
    /** The session's text of the join, end and line commands: the id in decimal, a blank and the name. */
    std::u16string SessionText() const;
    void Layout();

    void Resize(int width, int height, int flag) override;
    void Draw(const GumpCanvas& canvas) override;
    bool HitTest(int x, int y) override;
    CGump* GetGumpAt(int x, int y, CGump* excluded) override;
    void OnLButtonDown(int x, int y) override;
    void HandleButtonPress(int buttonId) override;
    bool Submit(const std::u16string& text, ChatTextBox* box) override;
    void ScrollChanged(int position, int total, int notify) override;
    void ScrollBarMoved(int position, int range, ChatScrollBar* bar) override;
    void ScrollBarStep(bool down, ChatScrollBar* bar) override;
    GumpTraits Traits() const override { return {GumpKind::Plain, GumpFlag::ChatFramed}; }

private:
    void drawBackground();

    uint32_t session_ = 0;
    uint32_t translations_ = 0; // this window's key for translated lines
    std::u16string name_;
    std::vector<CButtonGump*> buttons_;
    std::vector<ChatBorder*> borders_;
    ChatTextBox* title_ = nullptr;
    ChatTextBox* text_ = nullptr;
    ChatTextBox* input_ = nullptr;
    ChatScrollBar* bar_ = nullptr;
    CGump* resizeHandle_ = nullptr;
};

/** The game-master chat window, or null. */
CGMChatGump* FindGMChatGump();
/**
 * Opens the game-master chat window for the recorded session: an open window comes to the front;
 * without a message socket that holds an open socket nothing opens (null). Otherwise the window
 * opens at the remembered rectangle (minimized again when it was) or at 0, 0 with 640 x 480, and
 * the join command goes out once more after it.
 */
CGMChatGump* OpenGMChatGump();
