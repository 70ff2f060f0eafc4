/** @file The popup help text window: a server's help text for an object in a small movable window. */
#pragma once

#include "client/gumps/framework/chat_widgets.h"

#include <cstdint>
#include <string>

/**
 * The help text window: one wrapped line of text in the popup help font and colour, with a scroll
 * bar inside four border strips. Dragged, it remembers where it went (the sticky place the next
 * window opens at when PopupHelpSticky is on). At most one is open (CGumpManager::helpTextGump).
 */
class CObjectTextGump : public CChatFrameGump {
public:
    static constexpr int kWidth = 160, kHeight = 100;

    CObjectTextGump(int x, int y, int width, int height, const std::u16string& text);
    ~CObjectTextGump() override;

    ChatTextBox* Text() const { return text_; }

    void OnDrag(int x, int y) override;
    void ScrollChanged(int position, int total, int notify) override;
    void ScrollBarMoved(int position, int range, ChatScrollBar* bar) override;
    void ScrollBarStep(bool down, ChatScrollBar* bar) override;

private:
    ChatTextBox* text_ = nullptr;
    ChatScrollBar* bar_ = nullptr;
};

/**
 * Once a run: unless the configuration set PopupHelpEnabled, help texts show in the window only for
 * a client whose language is not English. Later calls do nothing.
 */
void CheckClientLanguage();
/** The language rule for a language name (compared with "english", ignoring case). */
void ApplyClientLanguage(const char* languageName);
/** Lets the next CheckClientLanguage run again (tests). */
void ResetClientLanguageCheck();

/**
 * A help text arrived for an existing object: with popup help on, it opens in a new window at the
 * pointer (centred on it unless PopupHelpSticky, which opens it at the remembered place). An open
 * window is kept, and the text dropped, while PopupHelpPersistant is on; otherwise it is replaced.
 */
void ShowHelpText(const std::u16string& text);
