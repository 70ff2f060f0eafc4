/** @file The party chat window: the party's messages in a chat-framed text box. */
#pragma once

#include "client/gumps/framework/chat_widgets.h"

#include <string>

/**
 * The single party chat window, titled "Party Chat": a text box with a scroll bar inside four
 * border strips (arts 2700, 2701) and a close button (art 2703) at the lower right corner. Lines
 * are drawn in the text colour of the PartyMessageColor hue.
 */
class PartyChatGump : public CChatFrameGump {
public:
    static constexpr int kWidth = 200, kHeight = 100;
    enum Button { kClose = 1 };

    PartyChatGump();
    ~PartyChatGump() override;

    /** Appends a line in the party message colour and shows the newest line. */
    void AppendText(const std::u16string& text);
    ChatTextBox* Text() const { return text_; }

    void Resize(int width, int height, int flag) override;
    void HandleButtonPress(int buttonId) override;
    /** Closes the window, as its close button does. */
    void OnRButtonUp(int x, int y) override;
    void ScrollChanged(int position, int total, int notify) override;
    void ScrollBarMoved(int position, int range, ChatScrollBar* bar) override;
    void ScrollBarStep(bool down, ChatScrollBar* bar) override;

private:
    void layout();
    ChatTextBox* title_ = nullptr;
    ChatTextBox* text_ = nullptr;
    ChatScrollBar* bar_ = nullptr;
    ChatBorder* borders_[4] = {};
    CGump* close_ = nullptr;
};

/** The party chat window, or null. */
PartyChatGump* FindPartyChatGump();
/** Raises the party chat window, or opens it while the player is in the party; null otherwise. */
PartyChatGump* OpenPartyChatGump();
/**
 * A party message: composed as "[name]: text" when the sender is a member (the plain text
 * otherwise); while the player is in the party the party chat window is opened when none is and
 * takes the line; the line is also shown as a system text in the party colour.
 */
void ShowPartyMessage(uint32_t sender, const std::u16string& text);
