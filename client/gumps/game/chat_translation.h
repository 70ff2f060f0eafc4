/** @file Chat lines handed to the translation helper, and the text areas their answers go to. */
#pragma once

#include <cstdint>
#include <string>

class CGump;
class ChatTextBox;

/**
 * Makes `area` of `window` a place for translated lines and returns its key. A key is never
 * reused, so an answer that comes after its window closed finds nothing and is dropped.
 */
uint32_t AddChatTranslationTarget(CGump* window, ChatTextBox* area);
/** The window is going: its key stops resolving and the requests still waiting for it are forgotten. */
void RemoveChatTranslationTarget(uint32_t key);
/**
 * Hands `text` in `language` to the translation helper for the target `key`. The answer is added
 * to the target's text area as the name, a colon, a blank and the translated text (the text alone
 * without a name), the name in the second colour. False when the helper refuses.
 */
bool RequestChatTranslation(uint32_t key, const char* language, const std::u16string& name, const std::u16string& text,
                            uint16_t textColour, uint16_t nameColour);
/**
 * Manual translation: the target's line at `index` (from the oldest) goes to the helper from its
 * tagged language. The name is the line's second-colour range; the text is what follows it.
 * False when nothing was asked (no such line, no tag, or a refusal).
 */
bool TranslateChatLine(uint32_t key, int index);
/**
 * A press at (px, py) in the window's coordinates: with manual translation on (and automatic off)
 * and the press inside the target's text area, that line asks for its translation.
 */
void TranslateChatLineAt(uint32_t key, int px, int py);

/**
 * Forgets every target and every request still waiting (a log-out: the chat windows are closed).
 * The keys and request values run on: what the helper answers later for a forgotten request
 * finds nothing.
 */
void ResetChatTranslations();
/** No target and no request waiting: as at start-up. */
bool ChatTranslationsFresh();
