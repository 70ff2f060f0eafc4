/** @file The popup help text window and the rules that decide whether a help text shows. */
#include "client/gumps/game/object_text_gump.h"

#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/data/gump_art.h"
#include "client/data/language_manager.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// Set by the first CheckClientLanguage so the language rule runs once; ResetClientLanguageCheck
// clears it.
bool g_languageChecked = false;

} // namespace

CObjectTextGump::CObjectTextGump(int nx, int ny, int w, int h, const std::u16string& text)
{
    // Held for the whole constructor, as in the scroll handlers, so the line added and laid out
    // here uses the same font settings as later scrolling.
    HelpTextFontScope font;
    name = "CObjectTextGump";
    x = nx;
    y = ny;
    // The window is never smaller than 40 by 40, whatever size the caller passes.
    width = std::max(w, 40);
    height = std::max(h, 40);
    text_ = new ChatTextBox(this, true, false, 1, 0, 0);
    // Both colour arguments take the configured colour masked to its low 15 bits.
    text_->AddLine(text, static_cast<uint16_t>(PopupHelpTextColor & 0x7FFF), static_cast<uint16_t>(PopupHelpTextColor & 0x7FFF),
                   -1, -1, nullptr);
    // Border sizes are floored at 1 so the strip and text rectangles below stay positive even when
    // the art reports no size.
    const int side = std::max(GumpArtWidth(2701), 1), edge = std::max(GumpArtHeight(2700), 1);
    new ChatBorder(this, false, 2700, 0, 0, width);
    new ChatBorder(this, false, 2700, 0, height - edge, width);
    new ChatBorder(this, true, 2701, 0, edge, height - 2 * edge);
    new ChatBorder(this, true, 2701, width - side, edge, height - 2 * edge);
    bar_ = new ChatScrollBar(this);
    bar_->Place(width - side - bar_->width, edge, height - 2 * edge);
    // Text sits between the side strips, left of the bar: with width 160, side 5 and bar 15 the
    // text area is 160 - 10 - 15 = 135 wide, and never less than 1.
    text_->SetRect(side, edge, std::max(width - 2 * side - bar_->width, 1), height - 2 * edge);
    text_->ScrollTo(0);
    AttachToParent(nullptr);
    // With sticky help the remembered place overrides the pointer position passed in, and
    // ShowHelpText then skips centring.
    if (PopupHelpSticky != 0) {
        x = Desktop().objectText[0];
        y = Desktop().objectText[1];
    }
    // Marked dirty only after the final position is known.
    CGumpManager::AddDirty(TreeRect());
}

CObjectTextGump::~CObjectTextGump()
{
    // The manager's pointer is cleared only while it still names this window, so destroying an
    // older window cannot drop a newer one.
    if (CGumpManager::helpTextGump == this)
        CGumpManager::helpTextGump = nullptr;
}

void CObjectTextGump::OnDrag(int px, int py)
{
    CChatFrameGump::OnDrag(px, py);
    // The place is remembered only while a drag is in progress, so later windows open where this
    // one was left.
    if (dragging_)
        Desktop().objectText = {x, y};
}

void CObjectTextGump::ScrollChanged(int position, int total, int)
{
    if (bar_ == nullptr || text_ == nullptr)
        return;
    // The first screenful is taken off both values: with total 300 and a 60-pixel box, position
    // 120 sets the thumb to 60 of 240.
    const int low = std::min(total, text_->height);
    bar_->SetThumb(position - low, total - low);
}

void CObjectTextGump::ScrollBarMoved(int position, int range, ChatScrollBar*)
{
    HelpTextFontScope font;
    const int low = std::min(text_->TotalHeight(), text_->height);
    // The inverse of ScrollChanged, in 64-bit so the product cannot overflow and with the range at
    // least 1: total 300, box 60, range 100, position 50 scrolls to 60 + 240 * 50 / 100 = 180.
    text_->ScrollTo(low + static_cast<int>(static_cast<int64_t>(text_->TotalHeight() - low) * position / std::max(range, 1)));
}

void CObjectTextGump::ScrollBarStep(bool down, ChatScrollBar*)
{
    HelpTextFontScope font;
    text_->ScrollStep(down);
}

void ApplyClientLanguage(const char* languageName)
{
    // Kept as the default even when a file sets it: a later read may not.
    const std::string english = "english";
    // A null name is treated as empty, so it counts as a language other than English.
    std::string name = languageName != nullptr ? languageName : "";
    // Each char goes through unsigned char so bytes above 127 are not passed to tolower as
    // negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // 0 for English, 1 for every other name.
    SetPopupHelpLanguageDefault(name == english ? 0 : 1);
}

void CheckClientLanguage()
{
    if (g_languageChecked)
        return;
    // Set before anything else, so the language manager is started and queried at most once until
    // the flag is reset.
    g_languageChecked = true;
    if (!LanguageManager::isStarted())
        LanguageManager::startup();
    ApplyClientLanguage(LanguageManager::getLanguageName());
}

void ResetClientLanguageCheck()
{
    g_languageChecked = false;
}

void ShowHelpText(const std::u16string& text)
{
    // Runs on every help text but does work only the first time.
    CheckClientLanguage();
    if (PopupHelpEnabled == 0)
        return;
    // At most one window exists: a persistent one keeps its text and the new text is dropped,
    // otherwise it is destroyed and the pointer cleared before the new window is made.
    if (CGump* open = CGumpManager::helpTextGump) {
        if (PopupHelpPersistant != 0)
            return;
        CGumpManager::DestroyGump(open);
        CGumpManager::helpTextGump = nullptr;
    }
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    auto* window = new CObjectTextGump(px, py, CObjectTextGump::kWidth, CObjectTextGump::kHeight, text);
    CGumpManager::helpTextGump = window;
    // The window is centred on the pointer: a pointer at (400, 300) and a 160 by 100 window put
    // its corner at (320, 250).
    if (PopupHelpSticky == 0)
        window->MoveBy(-window->width / 2, -window->height / 2, true, nullptr, false);
}
