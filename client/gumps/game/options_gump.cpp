/** @file The options window and its option items. */
#include "client/gumps/game/options_gump.h"

#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/kz_report.h"
#include "client/core/options.h"
#include "client/core/settings_table.h"
#include "client/data/gump_art.h"
#include "client/data/hue_manager.h"
#include "client/data/language_manager.h"
#include "client/data/span_routines.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/edit_list.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/game/macro_editor.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/game/unicode_controls.h"
#include "client/core/player_files.h"
#include "client/data/font_manager.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/render/draw_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

namespace {

// ---- The settings the items edit ------------------------------------------------------------------
//
// Every item reads, defaults and writes its setting through its row of the settings list
// (settings_table.h), found once by the item's options table and name; nothing else in the
// window touches a setting. The colours the list has no row for (the character's speech and
// emote hues) and the choice texts keep their own named operations (options.h).

/** Option names are ASCII; a 16-bit name is matched unit by unit through this narrow copy. */
std::string optionName(const std::u16string& name)
{
    std::string out;
    // Units at 0x80 and above become 0x7F, so a name with any non-ASCII unit can never match an
    // ASCII option name.
    for (char16_t c : name)
        out += c < 0x80 ? static_cast<char>(c) : '\x7F';
    return out;
}

/** An item's row of the settings list: the first of the tables that knows the name, or none. */
class SettingRef {
public:
    SettingRef(std::initializer_list<SettingOption> tables, const std::u16string& name)
    {
        const std::string n = optionName(name);
        // Tables are searched in the order given and the first match wins; a name found in none
        // leaves row_ null, so every access reads 0 and writes nothing.
        for (SettingOption table : tables)
            if ((row_ = FindOptionRow(table, n)) != nullptr)
                break;
    }
    bool found() const { return row_ != nullptr; }
    /** A name no table knows reads as 0 and takes nothing. */
    int32_t get() const { return row_ != nullptr ? GetSettingValue(*row_) : 0; }
    int32_t getDefault() const { return row_ != nullptr ? SettingDefault(*row_) : 0; }
    void set(int32_t value) const
    {
        if (row_ != nullptr)
            SetSettingValue(*row_, value);
    }

private:
    const SettingRow* row_ = nullptr;
};

/** The tables an on/off item's name is looked up in: the live ones, then those of the next start ("$"). */
SettingRef switchSetting(const std::u16string& name)
{
    // A name is looked up in the live table first, then in the table of the next start.
    return SettingRef({SettingOption::Bool, SettingOption::Restart}, name);
}

std::u16string widen(const char* text)
{
    std::u16string out;
    // Each byte is zero-extended through unsigned char, so bytes above 127 become code units 0x80
    // to 0xFF; a null pointer gives an empty string.
    for (; text != nullptr && *text != 0; ++text)
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

std::string narrow(const std::u16string& text)
{
    std::string out;
    // Units above 255 become '?', so the result is one byte per unit.
    for (char16_t c : text)
        out += c < 256 ? static_cast<char>(c) : '?';
    return out;
}

/** Unicode font 0, space width 6 and normal spacing for the scope; the caller's state comes back. */
class ItemFontScope {
public:
    // The current font, space width and spacing are saved before the overrides; the destructor
    // puts them back, so scopes may nest.
    ItemFontScope() : font_(UnicodeGetFont()), space_(UnicodeGetSpaceWidth()), compact_(UnicodeGetCompactSpacing())
    {
        UnicodeSetFont(0);
        UnicodeSetSpaceWidth(6);
        UnicodeSetCompactSpacing(false);
    }
    ~ItemFontScope()
    {
        UnicodeSetFont(font_);
        UnicodeSetSpaceWidth(space_);
        UnicodeSetCompactSpacing(compact_);
    }
    // Copying is removed so the saved state is restored exactly once.
    ItemFontScope(const ItemFontScope&) = delete;
    ItemFontScope& operator=(const ItemFontScope&) = delete;

private:
    int32_t font_;
    int32_t space_;
    bool compact_;
};

/** Art drawn with the opaque copy span (or transparent), clipped to the bitmap. */
void drawArt(GumpBitmap& bitmap, int art, int x, int y, bool opaque)
{
    // A bitmap with no pixels yet draws nothing.
    if (bitmap.pixels.empty())
        return;
    // The clip is the whole bitmap, so art placed partly outside it is cut rather than written out
    // of bounds.
    const ClipRect clip{0, 0, bitmap.width, bitmap.height};
    DrawGumpArtClipped(opaque ? CopySpan : CopySpanTransparent, art, clip, x, y, bitmap.pixels.data(), bitmap.stride(),
                       bitmap.height);
}

void drawText(GumpBitmap& bitmap, const std::u16string& text, int x, int y, int wrap)
{
    const PixelSurface surface = BitmapSurface(bitmap);
    // Wrapped at the given width in the caption colour and clipped to the bitmap.
    UnicodeDrawStringWrapped(surface, wrap, text.c_str(), x, y, OptionsGump::kCaptionColour,
                             BlitRect{0, 0, bitmap.width, bitmap.height}, false);
}

uint16_t forDisplay(uint16_t c)
{
    // Colours are held as 5-5-5 and converted only when the display uses 5-6-5.
    return use565 != 0 ? Convert555To565(c) : c;
}

/** Colour 16 of a hue's ramp (0 for a hue the table does not hold). */
int32_t hueColour(int hue)
{
    const HueEntry* entry = HueManager::GetHue(hue);
    // The ramp's entry 16 stands for the whole hue in swatches and colour items.
    return entry != nullptr ? entry->colors[16] : 0;
}

// ---- The six kinds of item ----------------------------------------------------------------------

class CheckboxOptionItem final : public OptionItem {
public:
    CheckboxOptionItem(OptionsGump& owner, const OptionItemSpec& spec) : OptionItem(owner, spec), setting(switchSetting(name))
    {
        // The stored value is read once; value and shownValue_ start equal, so an untouched item
        // is not reported as changed.
        value = setting.get();
        shownValue_ = value;
    }
    int GetHeight() const override { return captionHeight() + 1; }
    void Draw(GumpBitmap& bitmap, int top) const override
    {
        // The box is drawn at x 70 and the caption at x 96, to its right.
        drawArt(bitmap, value != 0 ? 211 : 210, 70, top, true);
        drawCaption(bitmap, 96, top);
    }
    bool HandleClick(int x, int y, int top) override
    {
        const ArtSize box = GumpArtExtent(210);
        // The hit area is the size of art 210, used for both ticked and unticked states.
        if (x >= 70 && x < 70 + box.w && y >= top && y < top + box.h) {
            value = value != 0 ? 0 : 1;
            owner_.Redraw();
        }
        // Returning false leaves the item uncaptured, so a drag after a box click moves the window
        // instead.
        return false;
    }
    void Apply() override
    {
        // Stored as exactly 0 or 1, whatever value holds.
        setting.set(value != 0 ? 1 : 0);
        if (OptionTextsEqual(name, u"TranslationServerAutomatic")) {
            // On (its default) translates every line; off translates a line when it is clicked.
            const bool automatic = value == setting.getDefault();
            TranslationServerManual = automatic ? 0 : 1;
            TranslationServerAutomatic = automatic ? 1 : 0;
        }
    }
    void ResetToDefault() override { takeDefault(setting.getDefault()); }

    SettingRef setting;
};

class ColorOptionItem final : public OptionItem {
public:
    ColorOptionItem(OptionsGump& owner, const OptionItemSpec& spec)
        : OptionItem(owner, spec), keepsHue(spec.kind == OptionItemKind::Hue), setting({SettingOption::Color}, name)
    {
        // Items with no row in the Color table read through the named colour operations.
        value = setting.found() ? setting.get() : GetColorOption(name.c_str());
        shownValue_ = value;
    }
    int GetHeight() const override { return captionHeight() + 1; }
    void Draw(GumpBitmap& bitmap, int top) const override
    {
        drawArt(bitmap, 212, 70, top, true);
        // The swatch's empty pixels show the colour, never 0 (transparent).
        const uint16_t shown = forDisplay(static_cast<uint16_t>((keepsHue ? hueColour(value) : value) | 1));
        const ArtSize s = GumpArtExtent(212);
        // Only pixels that are 0 in art 212 are painted, each checked against the bitmap's bounds,
        // so the art's outline stays.
        for (int py = 0; py < s.h; ++py)
            for (int px = 0; px < s.w; ++px)
                if (GetGumpArtPixel(212, px, py) == 0 && 70 + px < bitmap.width && top + py >= 0 && top + py < bitmap.height)
                    bitmap.row(top + py)[70 + px] = shown;
        drawCaption(bitmap, 96, top);
    }
    bool HandleClick(int x, int y, int top) override
    {
        const ArtSize s = GumpArtExtent(212);
        // A swatch click opens the picker seeded with the hue id for hue items and with 0 for
        // colour items.
        if (x >= 70 && x < 70 + s.w && y >= top && y < top + s.h)
            owner_.OpenHuePicker(this, keepsHue ? value : 0);
        return false;
    }
    void Apply() override
    {
        if (setting.found())
            setting.set(value);
        else
            SetColorOption(name.c_str(), value);
    }
    // The default comes from the row, or from the named default for colours without a row.
    void ResetToDefault() override { takeDefault(setting.found() ? setting.getDefault() : GetColorOptionDefault(name.c_str())); }

    /** The picker's hue: a hue item keeps the hue id, a colour item takes colour 16 of its ramp. */
    bool Take(int hue)
    {
        // Returns false for an unchanged value, so OnOptionHuePicked redraws only on a real
        // change.
        const int32_t next = keepsHue ? hue : hueColour(hue);
        if (next == value)
            return false;
        value = next;
        return true;
    }

    bool keepsHue;
    /** No row for the character's speech and emote hues: those go by name. */
    SettingRef setting;
};

class SliderOptionItem final : public OptionItem {
public:
    SliderOptionItem(OptionsGump& owner, const OptionItemSpec& spec)
        : OptionItem(owner, spec), minimum(spec.minimum), maximum(spec.maximum), setting({SettingOption::Number}, name)
    {
        value = setting.get();
        shownValue_ = value;
    }
    int GetHeight() const override { return captionHeight() + 21; }
    /** The track's right end. */
    static int trackEnd()
    {
        // From x 70: left cap 213, three middle pieces 214 and right cap 215; Draw lays them in
        // the same order.
        return 70 + GumpArtExtent(213).w + 3 * GumpArtExtent(214).w + GumpArtExtent(215).w;
    }
    void Draw(GumpBitmap& bitmap, int top) const override
    {
        drawCaption(bitmap, 70, top);
        // The track sits in the last 21 pixels of the item, under the caption.
        const int ty = top + GetHeight() - 21;
        int tx = 70;
        drawArt(bitmap, 213, tx, ty, false);
        tx += GumpArtExtent(213).w;
        for (int i = 0; i < 3; ++i, tx += GumpArtExtent(214).w)
            drawArt(bitmap, 214, tx, ty, false);
        drawArt(bitmap, 215, tx, ty, false);
        const int e = trackEnd();
        char digits[16];
        // The number is printed 6 pixels right of the track's end.
        std::snprintf(digits, sizeof digits, "%d", value);
        drawText(bitmap, widen(digits), e + 6, ty, 200);
        drawArt(bitmap, 216, KnobX(), ty, false);
    }
    int KnobX() const
    {
        const int e = trackEnd();
        const int64_t span = static_cast<int64_t>(e) - GumpArtExtent(216).w - 70;
        // The value is clamped into the range first, so an out-of-range stored value pins the knob
        // to an end.
        const int64_t offset = std::clamp<int64_t>(static_cast<int64_t>(value) - minimum, 0, static_cast<int64_t>(maximum) - minimum);
        // With minimum 0, maximum 100, a 200-pixel span and value 25, the knob sits at 25 * 200 /
        // 100 + 70 = 120.
        return static_cast<int>(offset * span / (static_cast<int64_t>(maximum) - minimum) + 70);
    }
    bool HandleClick(int x, int, int) override
    {
        const int w = trackEnd() - 70;
        int32_t next = 0;
        // Clicks left of the track give the minimum and right of it the maximum; in between, with
        // a 200-pixel track from 0 to 100, x 170 gives 0 + 100 * 100 / 200 = 50.
        if (x <= 70)
            next = minimum;
        else if (x >= 70 + w)
            next = maximum;
        else
            next = static_cast<int32_t>(minimum + (static_cast<int64_t>(maximum) - minimum) * (x - 70) / w);
        if (next != value) {
            value = next;
            owner_.Redraw();
        }
        // Returning true captures the item, so OnDrag keeps calling HandleClick and the value
        // follows the pointer.
        return true;
    }
    void Apply() override { setting.set(value); }
    void ResetToDefault() override { takeDefault(setting.getDefault()); }

    int minimum;
    int maximum;
    SettingRef setting;
};

class UnifontOptionItem final : public OptionItem {
public:
    UnifontOptionItem(OptionsGump& owner, const OptionItemSpec& spec) : OptionItem(owner, spec), setting({SettingOption::Font}, name)
    {
        value = setting.get();
        shownValue_ = value;
    }
    int GetHeight() const override { return captionHeight() + 76; }
    void Draw(GumpBitmap& bitmap, int top) const override
    {
        drawCaption(bitmap, 70, top);
        const int textX = GumpArtExtent(208).w + 76;
        for (int i = 0; i < 3; ++i) {
            // Three rows 25 pixels apart fill the last 76 pixels of the item.
            const int ry = top + GetHeight() - 76 + 25 * i;
            drawArt(bitmap, i == value ? 209 : 208, 70, ry, false);
            // Each sample is drawn in its own font and the font is set back to 0, the font the
            // surrounding ItemFontScope chose.
            UnicodeSetFont(i);
            drawText(bitmap, u"This Font", textX, ry, 400);
            UnicodeSetFont(0);
        }
    }
    bool HandleClick(int, int y, int top) override
    {
        // With caption 14 the item is 90 high; a click 40 below the top gives (40 - 90 + 76) / 25
        // = 1, and the result is clamped to rows 0 to 2.
        const int row = std::clamp((y - top - GetHeight() + 76) / 25, 0, 2);
        if (row != value) {
            value = row;
            owner_.Redraw();
        }
        return true;
    }
    void Apply() override { setting.set(value); }
    void ResetToDefault() override { takeDefault(setting.getDefault()); }

    SettingRef setting;
};

class RadioOptionItem final : public OptionItem {
public:
    RadioOptionItem(OptionsGump& owner, const OptionItemSpec& spec) : OptionItem(owner, spec), choices(spec.choices)
    {
        const std::string stored = GetTextOption(name.c_str());
        // text is the stored choice when it names one, else the first choice.
        text = choiceOr(widen(stored.c_str()));
        // A stored text that names no choice shows the first one: Apply writes it.
        shownText_ = widen(stored.c_str());
    }
    // Caption, then 25 pixels per choice, then one spare pixel.
    int GetHeight() const override { return captionHeight() + 25 * static_cast<int>(choices.size()) + 1; }
    void Draw(GumpBitmap& bitmap, int top) const override
    {
        drawCaption(bitmap, 70, top);
        const int n = static_cast<int>(choices.size());
        const int textX = GumpArtExtent(208).w + 76;
        for (int i = 0; i < n; ++i) {
            // Rows are placed up from the item's bottom, row i at top + height - 25n - 1 + 25i, so
            // a multi-line caption pushes them down.
            const int ry = top + GetHeight() - 25 * n - 1 + 25 * i;
            drawArt(bitmap, OptionTextsEqual(choices[static_cast<size_t>(i)], text) ? 209 : 208, 70, ry, false);
            drawText(bitmap, choices[static_cast<size_t>(i)], textX, ry, 400);
        }
    }
    bool HandleClick(int, int y, int top) override
    {
        const int n = static_cast<int>(choices.size());
        if (n == 0)
            return true;
        // With 3 choices and caption 14 the item is 90 high; a click 40 below the top gives (75 +
        // 40 - 90 + 1) / 25 = 1, clamped to the valid rows.
        const int row = std::clamp((25 * n + y - top - GetHeight() + 1) / 25, 0, n - 1);
        if (!OptionTextsEqual(choices[static_cast<size_t>(row)], text)) {
            text = choices[static_cast<size_t>(row)];
            owner_.Redraw();
        }
        return true;
    }
    void Apply() override { SetSavedRadioConfigOption(name.c_str(), text.c_str()); }
    // Radio items compare their text, not value, with what was last shown.
    bool Changed() const override { return text != shownText_; }
    void Shown() override { shownText_ = text; }
    void ResetToDefault() override
    {
        const std::u16string fallback = choiceOr(widen(GetTextOptionDefault(name.c_str())));
        if (fallback != text) {
            text = fallback;
            // Marks the window changed so ResetTabToDefaults redraws.
            owner_.changedFlag = 1;
        }
    }

    /** The stored text when it names a choice (ignoring case), else the first choice. */
    std::u16string choiceOr(const std::u16string& stored) const
    {
        // The stored text is returned as stored, in its own case, not as the matching choice's
        // spelling.
        for (const std::u16string& c : choices)
            if (OptionTextsEqual(c, stored))
                return stored;
        // No choices gives an empty text, and HandleClick then ignores clicks.
        return choices.empty() ? std::u16string() : choices.front();
    }

    std::vector<std::u16string> choices;
    std::u16string text;

private:
    std::u16string shownText_;
};

class DummyOptionItem final : public OptionItem {
public:
    using OptionItem::OptionItem;
    // Zero height means the item is never drawn and ItemAt can never hit it.
    int GetHeight() const override { return 0; }
    void Draw(GumpBitmap&, int) const override {}
    void Apply() override {}
    bool HandleClick(int, int, int) override { return false; }
};

// ---- The scroll bar -----------------------------------------------------------------------------

/**
 * The bar at the window's right: up and down repeat buttons (ids 0 and 1) and a thumb between
 * them. A press on the track outside them goes to the up button when above the thumb, else to
 * the down button, which then steps for as long as it is held.
 */
class OptScrollBar final : public CGump {
public:
    OptScrollBar(OptionsGump* owner, int x0, int y0, int h) : owner_(owner)
    {
        name = "OptScrollBar";
        x = x0;
        y = y0;
        // The bar is as wide as its top art, at least 1 pixel.
        width = std::max(GumpArtExtent(257).w, 1);
        height = std::max(h, 1);
        GumpBitmap* bitmap = MakeFrame(0, width, height);
        const int topH = GumpArtExtent(257).h, bottomH = GumpArtExtent(255).h, midH = GumpArtExtent(256).h;
        drawArt(*bitmap, 257, 0, 0, false);
        // The middle art is tiled from below the top cap down to the bottom cap; a zero-height
        // tile would never advance, so tiling is skipped then.
        if (midH > 0)
            for (int py = topH; py < height - bottomH; py += midH) {
                // The clip ends at the bottom cap, so the last tile cannot spill over it.
                const ClipRect clip{0, 0, width, std::max(height - bottomH, 0)};
                DrawGumpArtClipped(CopySpanTransparent, 256, clip, 0, py, bitmap->pixels.data(), bitmap->stride(),
                                   bitmap->height);
            }
        drawArt(*bitmap, 255, 0, height - bottomH, false);
        // Attached to the window before its buttons and thumb are made as its children.
        AttachToParent(owner);
        // Repeat buttons forward their presses to this bar, and button id 0 scrolls up.
        up_ = new CButtonGump(0, 0, this, CButtonGump::Repeat, 0, static_cast<ButtonCallback>(&CGump::ForwardButtonPress),
                              250, 251, 0);
        up_->buttonId = 0;
        up_->reportId = 1;
        const ArtSize downSize = GumpArtExtent(252);
        down_ = new CButtonGump(0, height - downSize.h, this, CButtonGump::Repeat, 0,
                                static_cast<ButtonCallback>(&CGump::ForwardButtonPress), 252, 253, 0);
        down_->buttonId = 1;
        down_->reportId = 1;
        const int upH = GumpArtExtent(250).h;
        // The thumb runs from below the up button to the down button, less its own height.
        thumb_ = new CThumbGump(0, upH, this, 1, height - downSize.h - GumpArtExtent(254).h, 254);
    }
    // The range is at least 1, so an empty tab still gives the thumb a valid range.
    void SetThumb(int position, int range) { thumb_->SetPosition(position, std::max(range, 1)); }
    // Button id 0 or 1 is the direction ScrollBy expects.
    void HandleButtonPress(int id) override { owner_->ScrollBy(id); }
    void OnThumbMove(int position, int range, CGump*) override { owner_->ScrollTo(position, range); }
    void OnThumbRelease(int position, int range, CGump*) override { owner_->ScrollTo(position, range); }
    // The whole rectangle is hit while visible, so track clicks reach OnLButtonDown.
    bool HitTest(int px, int py) override { return visible != 0 && px >= 0 && py >= 0 && px < width && py < height; }
    void OnLButtonDown(int, int py) override
    {
        // The pointer is captured for the chosen button and a press is sent to it, so the button
        // keeps repeating while the mouse is held.
        CButtonGump* to = py < thumb_->y ? up_ : down_;
        MouseManager::SetCapture(to);
        to->OnLButtonDown(1, 1);
    }

private:
    OptionsGump* owner_;
    CButtonGump* up_ = nullptr;
    CButtonGump* down_ = nullptr;
    CThumbGump* thumb_ = nullptr;
};

// Drawn around the window's area by Redraw.
constexpr int kFrameArt = 2600;
// The switches of the filter and macro pages: 2151 open, 2153 ticked.
constexpr int kSwitchArt = 2151;

} // namespace

// ---- Items ------------------------------------------------------------------------------------------

int OptionItem::captionHeight() const
{
    // Measured in the item font at wrap width 434, whatever x the caption is later drawn at.
    ItemFontScope scope;
    int32_t widest = 0, tall = 0, third = 0;
    UnicodeCalcInfoWrap(caption.c_str(), 434, &widest, &tall, &third);
    return tall;
}

void OptionItem::drawCaption(GumpBitmap& bitmap, int x, int top) const
{
    // Captions beside a box or swatch (x 96) wrap at 434, others at 460.
    drawText(bitmap, caption, x, top, x == 96 ? 434 : 460);
}

void OptionItem::takeDefault(int32_t defaultValue)
{
    // The window is marked changed only when the default differs from the value.
    if (defaultValue == value)
        return;
    value = defaultValue;
    owner_.changedFlag = 1;
}

// ---- The window ---------------------------------------------------------------------------------

OptionsGump* OptionsGump::Create()
{
    // The language's options section is read as numbered strings; a missing section leaves the
    // list empty.
    const LanguageSection* section =
        LanguageManager::loadSection("options", LanguageManager::getUserLanguageCode(), "options");
    std::vector<std::optional<std::u16string>> entries;
    if (section != nullptr)
        for (int32_t i = 0; i < section->getCount(); ++i) {
            const CUnicodeString* s = section->getStr(i, true);
            // Each index keeps its place: a string with no buffer becomes empty text and a missing
            // string stays unset.
            if (s != nullptr && s->GetStringBuffer() != nullptr)
                entries.emplace_back(std::u16string(s->GetStringBuffer(), static_cast<size_t>(s->GetLength())));
            else if (s != nullptr)
                entries.emplace_back(std::u16string());
            else
                entries.emplace_back();
        }
    const OptionDescription description = ParseOptionDescription([&](int n) -> const std::u16string* {
        // Out-of-range and unset numbers give null, so the description parser can tell missing
        // strings apart.
        if (n < 0 || static_cast<size_t>(n) >= entries.size() || !entries[static_cast<size_t>(n)])
            return nullptr;
        return &*entries[static_cast<size_t>(n)];
    });
    return new OptionsGump(description);
}

OptionsGump::OptionsGump(const OptionDescription& description)
{
    name = "OptionsGump";
    tabNames_ = description.tabNames;
    tabTexts_ = description.tabTexts;
    restartMessage_ = description.restartMessage;
    buildItems(description);

    // Width is two art widths plus 555; height is fixed at 480.
    width = GumpArtExtent(203).w + GumpArtExtent(202).w + 555;
    height = 480;
    CentreOnGameArea();
    // One frame, which Redraw paints in full each time.
    SetFrameCount(1);
    MakeFrame(0, width, height);

    buildButtons();
    buildFilterPage();
    buildMacroPage();
    // The bar is made only when one of its art pieces has width; otherwise scrollBar stays null
    // and every user checks for that.
    if (GumpArtExtent(255).w > 0 || GumpArtExtent(256).w > 0 || GumpArtExtent(257).w > 0)
        scrollBar = new OptScrollBar(this, 565, 45, 360);
    // Selecting the first tab sets its scroll range and page before the first paint.
    SetTab(0);
    Redraw();
}

OptionsGump::~OptionsGump()
{
    // An open picker is destroyed with the window.
    if (CHueGump* picker = huePicker) {
        // The picker hands its hue to no one once its window is gone.
        picker->owner = nullptr;
        CGumpManager::DestroyGump(picker);
    }
    // The pointers are cleared so nothing outlives the window.
    huePicker = nullptr;
    hueItem = nullptr;
    capturedItem = nullptr;
}

void OptionsGump::buildItems(const OptionDescription& description)
{
    for (const OptionItemSpec& spec : description.items) {
        const WideChar* n = spec.name.c_str();
        std::unique_ptr<OptionItem> item;
        switch (spec.kind) {
        case OptionItemKind::Checkbox:
            // A checkbox is made only when its name has a row in either table.
            if (switchSetting(spec.name).found())
                item = std::make_unique<CheckboxOptionItem>(*this, spec);
            break;
        case OptionItemKind::Color:
        case OptionItemKind::Hue:
            // Colour and hue items are made only for known colour options.
            if (IsColorOption(n))
                item = std::make_unique<ColorOptionItem>(*this, spec);
            break;
        case OptionItemKind::Radio: item = std::make_unique<RadioOptionItem>(*this, spec); break;
        case OptionItemKind::Unifont: item = std::make_unique<UnifontOptionItem>(*this, spec); break;
        case OptionItemKind::Slider: item = std::make_unique<SliderOptionItem>(*this, spec); break;
        case OptionItemKind::Dummy: item = std::make_unique<DummyOptionItem>(*this, spec); break;
        }
        // A skipped spec leaves no item and no caption, so the filter and macro pages place only
        // the captions of items that were made.
        if (item == nullptr)
            continue;
        // The captions of the filter and macro pages are collected for their build functions to
        // place.
        if (spec.tab == kFilterPage || spec.tab == kMacroPage)
            captions_[spec.tab].push_back(spec.caption);
        items_.push_back(std::move(item));
    }
}

void OptionsGump::buildButtons()
{
    struct Spec {
        int id, x, normal, pressed, hover;
    };
    // The four buttons along y 405: id, x, then normal, pressed and hover art.
    constexpr Spec kButtons[] = {{kClose, 164, 243, 241, 242},
                                 {kApply, 258, 239, 240, 238},
                                 {kDefaults, 356, 246, 244, 245},
                                 {kApplyClose, 453, 249, 248, 247}};
    for (const Spec& b : kButtons) {
        auto* button = new CButtonGump(b.x, 405, this, CButtonGump::Push, 0,
                                       static_cast<ButtonCallback>(&CGump::ForwardButtonPress), b.normal, b.pressed, 0);
        button->hoverArt = b.hover;
        button->buttonId = b.id;
        button->reportId = 1;
    }
}

void OptionsGump::addCaption(const std::u16string& text, int cx, int cy, uint8_t captionPage, int switchY)
{
    int32_t w = 0, h = 0, third = 0;
    {
        ItemFontScope scope;
        UnicodeCalcInfo(text.c_str(), &w, &h, &third);
    }
    // Text with no width or height makes no caption.
    if (w <= 0 || h <= 0)
        return;
    // A caption that names a switch is centred on it: a 20-pixel switch and 14-pixel text put it
    // at switchY + 3.
    if (switchY >= 0)
        cy = switchY + (GumpArtExtent(kSwitchArt).h - h) / 2;
    auto* picture = new CDumbGump(cx, cy, 0, w, h, 0, nullptr, -1);
    if (GumpBitmap* bitmap = picture->Frame(0)) {
        ItemFontScope scope;
        // The wrap width is one more than the measured width, so the text stays on one line.
        drawText(*bitmap, text, 0, 0, w + 1);
    }
    // The page setting shows the caption only on that page.
    picture->page = captionPage;
    picture->AttachToParent(this);
}

// ---- Tabs and drawing -----------------------------------------------------------------------------

namespace {

int tabArt(int tab, bool selected)
{
    int art = 0;
    // Tabs 0 to 3 use 217 to 223, tab 4 uses 236, tabs 5 to 8 use 225 to 231 and any later tab
    // uses 234.
    if (tab <= 3)
        art = 217 + 2 * tab;
    else if (tab == 4)
        art = 236;
    else if (tab <= 8)
        art = 225 + 2 * (tab - 5);
    else
        art = 234;
    // The selected art is the base id and the unselected art is the next one.
    return selected ? art : art + 1;
}

} // namespace

int OptionsGump::tabAt(int px, int py) const
{
    for (int i = 0; i < kTabs; ++i) {
        const int art = tabArt(i, i == currentTab);
        // Tabs 0 to 4 run down the left at x 10, the rest down the right at width - 57, each 66
        // pixels below the one before from y 45.
        const int tx = i < 5 ? 10 : width - 57;
        const int ty = i < 5 ? 45 + 66 * i : 45 + 66 * (i - 5);
        const ArtSize s = GumpArtExtent(art);
        // Only a non-zero art pixel counts, so clicks on a tab's transparent corners fall through.
        if (px >= tx && py >= ty && px < tx + s.w && py < ty + s.h && GetGumpArtPixel(art, px - tx, py - ty) != 0)
            return i;
    }
    return -1;
}

void OptionsGump::drawTabs(GumpBitmap& bitmap) const
{
    for (int i = 0; i < kTabs; ++i) {
        const int tx = i < 5 ? 10 : width - 57;
        const int ty = i < 5 ? 45 + 66 * i : 45 + 66 * (i - 5);
        drawArt(bitmap, tabArt(i, i == currentTab), tx, ty, true);
    }
}

OptionItem* OptionsGump::ItemAt(int py, int& top)
{
    int skipped = 0;
    // The walk matches Redraw exactly, so a click lands on the item drawn there.
    int itemTop = kTop;
    for (const std::unique_ptr<OptionItem>& item : items_) {
        if (item->tab != currentTab)
            continue;
        // The current tab's first scrollPosition items are scrolled away.
        if (skipped++ < scrollPosition)
            continue;
        const int h = item->GetHeight();
        // The first item that would cross kBottom ends the walk, so hidden items cannot be
        // clicked.
        if (itemTop + h > kBottom)
            break;
        if (py >= itemTop && py < itemTop + h) {
            top = itemTop;
            return item.get();
        }
        itemTop += h;
    }
    return nullptr;
}

void OptionsGump::Redraw()
{
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr)
        return;
    // The frame is cleared and repainted in full on each redraw.
    bitmap->clear();
    // Frame art drawn around the area from x 50 with size 550 by 450.
    DrawGumpArtFrameRect(50, 0, 550, 450, kFrameArt, *bitmap, 1);
    drawTabs(*bitmap);
    ItemFontScope scope;
    if (currentTab >= 0 && currentTab < kTabs) {
        const std::u16string& tabName = tabNames_[static_cast<size_t>(currentTab)];
        const int nameWidth = UnicodeGetStringWidth(tabName.c_str());
        // The tab name is centred across the window at y 20.
        drawText(*bitmap, tabName, (width - nameWidth) / 2, 20, std::max(nameWidth + 1, 1));
        drawText(*bitmap, tabTexts_[static_cast<size_t>(currentTab)], 70, 50, std::max(width - 150, 1));
        int skipped = 0;
        int itemTop = kTop;
        for (const std::unique_ptr<OptionItem>& item : items_) {
            // Only items of this tab past the scroll position are drawn, stopping at kBottom as
            // ItemAt does.
            if (item->tab != currentTab || skipped++ < scrollPosition)
                continue;
            const int h = item->GetHeight();
            if (itemTop + h > kBottom)
                break;
            item->Draw(*bitmap, itemTop);
            itemTop += h;
        }
    }
    // Only the window's own rectangle is marked dirty.
    CGumpManager::AddDirty(OwnScreenRect());
}

void OptionsGump::SetTab(int tab)
{
    // The same tab or an out-of-range tab leaves everything unchanged.
    if (tab == currentTab || tab < 0 || tab >= kTabs)
        return;
    // Leaving the macro or filter page sets page 0, so their controls hide.
    if (currentTab == kMacroPage || currentTab == kFilterPage)
        page = 0;
    currentTab = tab;
    scrollPosition = 0;
    scrollMaximum = 0;
    // Only item tabs scroll: 5 items give a maximum of 4, so the last item can reach the top; the
    // macro and filter pages keep 0.
    if (tab != kMacroPage && tab != kFilterPage) {
        int count = 0;
        for (const std::unique_ptr<OptionItem>& item : items_)
            count += item->tab == tab ? 1 : 0;
        scrollMaximum = std::max(count - 1, 0);
    }
    // The thumb is reset for the new tab.
    if (scrollBar != nullptr)
        static_cast<OptScrollBar*>(scrollBar)->SetThumb(0, scrollMaximum);
    Redraw();
    if (tab == kMacroPage)
        page = kMacroPage;
    // The filter page opens on the lock page while the lock is on, this window is not yet unlocked
    // and a lock field exists.
    if (tab == kFilterPage)
        page = FilterPWOn != 0 && !filterUnlocked && lockPasswordField != nullptr ? kLockPage : kFilterPage;
    // Focus follows the page now showing.
    focusPasswordOfPage();
    CGumpManager::AddDirty(TreeRect());
}

void OptionsGump::ScrollBy(int direction)
{
    // Direction 1 scrolls down and 0 up; at either limit, or for any other id, nothing moves and
    // nothing redraws.
    if (direction == 1 && scrollPosition < scrollMaximum)
        ++scrollPosition;
    else if (direction == 0 && scrollPosition > 0)
        --scrollPosition;
    else
        return;
    if (scrollBar != nullptr)
        static_cast<OptScrollBar*>(scrollBar)->SetThumb(scrollPosition, scrollMaximum);
    Redraw();
}

void OptionsGump::ScrollTo(int position, int range)
{
    if (position == scrollPosition || range <= 0)
        return;
    // The thumb position is scaled to the item range: position 30 of 60 with maximum 4 gives item
    // 2.
    scrollPosition = std::clamp(static_cast<int>(static_cast<int64_t>(position) * scrollMaximum / range), 0, scrollMaximum);
    Redraw();
}

// ---- Mouse ------------------------------------------------------------------------------------------

void OptionsGump::OnLButtonDown(int px, int py)
{
    // The press point is kept so OnDrag can move the window by the offset.
    pressed = 1;
    pressX = px;
    pressY = py;
    BringToFront(false);
    // A click on a tab only switches tabs.
    if (const int tab = tabAt(px, py); tab >= 0) {
        SetTab(tab);
        return;
    }
    int top = 0;
    OptionItem* item = ItemAt(py, top);
    // The captured item is cleared on every press, so only this press's item can receive drags.
    capturedItem = nullptr;
    // Only items whose HandleClick returns true are captured.
    if (item != nullptr && item->HandleClick(px, py, top)) {
        capturedItem = item;
        capturedTop = top;
    }
}

void OptionsGump::OnDrag(int px, int py)
{
    if (pressed == 0)
        return;
    if (capturedItem != nullptr) {
        // A captured item gets each drag at the row top it had when pressed.
        capturedItem->HandleClick(px, py, capturedTop);
        return;
    }
    // Otherwise the window moves by the offset from the press point.
    if (px != pressX || py != pressY)
        MoveBy(px - pressX, py - pressY, true, nullptr, true);
}

void OptionsGump::OnLButtonUp(int, int)
{
    pressed = 0;
    capturedItem = nullptr;
    // Capture is released only when this window holds it.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void OptionsGump::OnRButtonUp(int, int)
{
    // A right click closes the window without applying.
    MouseManager::SetCapture(nullptr);
    // Items not yet applied are lost.
    CGumpManager::DestroyGump(this);
}

// ---- Hue picker ---------------------------------------------------------------------------------------

void OptionsGump::OpenHuePicker(OptionItem* item, int hue)
{
    // Only one picker exists; while it is open, another swatch click just brings it back on screen
    // and keeps the item it was opened for.
    if (CHueGump* picker = huePicker; picker != nullptr && !picker->closing) {
        picker->ClampToScreen();
        return;
    }
    // The seed hue is at least 2.
    huePicker = CHueGump::CHueGumpWithTitle(100, 100, -1, this, "", std::max(hue, 2));
    huePicker->callApply = 1;
    huePicker->AttachToParent(nullptr);
    // The item the picked hue will go to.
    hueItem = item;
}

void OptionsGump::OnOptionHuePicked(int hue)
{
    // -1 means no hue was picked; the item is a ColorOptionItem, since only colour items open the
    // picker.
    if (hue != -1 && hueItem != nullptr)
        if (static_cast<ColorOptionItem*>(hueItem)->Take(hue))
            Redraw();
    // Both pointers are cleared after any reply, so the next swatch click opens a new picker.
    huePicker = nullptr;
    hueItem = nullptr;
}

// ---- Apply and defaults -----------------------------------------------------------------------------

void OptionsGump::Apply()
{
    KZReport::print("OptionsGump::Apply: begin.\n");
    // Cleared first, so the message below depends only on what this Apply did.
    RestartNeededFlag = 0;
    KZReport::print("OptionsGump::Apply: handle generic items.\n");
    // Only changed items are written, and Shown marks them so the next Apply skips them.
    for (const std::unique_ptr<OptionItem>& item : items_)
        if (item->Changed()) {
            item->Apply();
            item->Shown();
        }
    KZReport::print("OptionsGump::Apply: handle macros.\n");
    // The macro page is applied before the macros are saved.
    applyMacroPage();
    KZReport::print("OptionsGump::Apply: save macros.\n");
    CApp::SaveMacros();
    KZReport::print("OptionsGump::Apply: handle filters.\n");
    // The filter page is applied before both filter lists are saved.
    applyFilterPage();
    KZReport::print("OptionsGump::Apply: save filters.\n");
    SaveFilterList(0);
    SaveFilterList(1);
    KZReport::print("OptionsGump::Apply: save config options.\n");
    // The desktop is saved and every window is redrawn so the new settings show.
    CGumpManager::SaveDesktop();
    DrawManager::RedrawAll();
    // The restart message is narrowed to single bytes for the message box.
    if (RestartNeededFlag != 0)
        CGumpManager::ShowMessageGump(narrow(restartMessage_).c_str(), nullptr, 1, 0, 1);
}

void OptionsGump::ResetTabToDefaults()
{
    // Reset first, so the redraw below happens only when an item actually took its default.
    changedFlag = 0;
    for (const std::unique_ptr<OptionItem>& item : items_)
        if (item->tab == currentTab)
            item->ResetToDefault();
    // The filter page also resets its own controls, which are not items.
    if (currentTab == kFilterPage) {
        // The obscenity filter goes off and the word list empties; the ignore list, the lock
        // switch and the macros stay.
        obscenitySwitch->ticked = 0;
        obscenitySwitch->Redraw();
        wordList->Clear();
        // An empty row is added back as the row for a new word.
        wordList->AddEntry(u"", 0);
        // Words the list had no rows for are dropped too.
        wordsBeyondRows_.clear();
    }
    if (changedFlag != 0)
        Redraw();
}

void OptionsGump::OnChildChanged(CGump* child)
{
    macroPageChanged(child);
}

void OptionsGump::OnChildTab()
{
    CGump* focus = CGumpManager::Focus();
    // Tab switches between the two new-password fields and does nothing anywhere else.
    if (focus != nullptr && focus == newPasswordField)
        CGumpManager::SetFocus(confirmPasswordField);
    else if (focus != nullptr && focus == confirmPasswordField)
        CGumpManager::SetFocus(newPasswordField);
}

void OptionsGump::OnChildEnter()
{
    CGump* focus = CGumpManager::Focus();
    if (focus == nullptr)
        return;
    // Enter in a password field acts like the page's button.
    if (page == kLockPage && focus == lockPasswordField)
        handleFilterButton(kUnlock);
    else if (page == kPasswordPage && (focus == newPasswordField || focus == confirmPasswordField))
        handleFilterButton(kPasswordOk);
}

void OptionsGump::HandleButtonPress(int buttonId)
{
    KZReport::print("OptionsGump::HandleButtonPress: begin. param=%d\n", buttonId);
    // Filter buttons are the ids from kUnlock through kPasswordOk.
    if (buttonId >= kUnlock && buttonId <= kPasswordOk) {
        handleFilterButton(buttonId);
        return;
    }
    // Macro buttons are the ids from kNewMacro through kNextMacro.
    if (buttonId >= kNewMacro && buttonId <= kNextMacro) {
        handleMacroButton(buttonId);
        return;
    }
    switch (buttonId) {
    case kClose: CGumpManager::DestroyGump(this); break;
    case kApply: Apply(); break;
    case kDefaults: ResetTabToDefaults(); break;
    case kApplyClose:
        // The window is destroyed only after Apply has finished.
        Apply();
        CGumpManager::DestroyGump(this);
        break;
    default: break;
    }
}

// ---- The filter page ----------------------------------------------------------------------------------

namespace {

constexpr int kWordListRows = 80;
constexpr int kIgnoreListRows = 20;
constexpr int kPasswordArt = 2440;

CInputControlGump* passwordField(OptionsGump* owner, int fx, int fy, uint8_t fieldPage)
{
    // A masked text field drawn with the password art.
    auto* f = new CInputControlGump(fx, fy, owner, CInputControlGump::Art{kPasswordArt, kPasswordArt},
                                    CInputControlGump::ModeText, static_cast<int>(kConfigNameLength) - 1, 1, 902, 1, 0, 0);
    f->password = 1;
    f->page = fieldPage;
    return f;
}

CButtonGump* pageButton(OptionsGump* owner, int id, int bx, int by, int normal, int pressedArt, int hover, uint8_t buttonPage)
{
    auto* b = new CButtonGump(bx, by, owner, CButtonGump::Push, 0, static_cast<ButtonCallback>(&CGump::ForwardButtonPress),
                              normal, pressedArt, 0);
    b->hoverArt = hover;
    b->buttonId = id;
    b->reportId = 1;
    b->page = buttonPage;
    return b;
}

CToggleControlGump* filterSwitch(OptionsGump* owner, int sx, int sy, uint8_t on, uint8_t switchPage)
{
    // Unticked art kSwitchArt, ticked kSwitchArt + 2, with hover art 2152 and 2154.
    auto* t = new CToggleControlGump(sx, sy, owner, kSwitchArt, kSwitchArt + 2, 0, 0, "", on, 0, 0);
    t->hoverArt = 2152;
    t->hoverTickedArt = 2154;
    t->page = switchPage;
    return t;
}

} // namespace

void OptionsGump::buildFilterPage()
{
    // The lock controls exist only when the lock was on as the window opened; with no lock field,
    // SetTab never shows the lock page in this window.
    if (FilterPWOn != 0) {
        lockPasswordField = passwordField(this, 210, 171, kLockPage);
        pageButton(this, kUnlock, 272, 203, 2450, 2451, 2452, kLockPage);
    }
    ignoreList = new CEditListGump(291, 141, 0, 0, 2433, kIgnoreListRows);
    ignoreList->rowX = 4;
    // The list's scroll buttons move 6 pixels to the left.
    ignoreList->scrollUpButton->x -= 6;
    ignoreList->scrollDownButton->x -= 6;
    ignoreList->page = kFilterPage;
    ignoreList->AttachToParent(this);
    // A row holds a whole name, as many bytes as a record does.
    ignoreList->rowTextLimit = kIgnoreNameLength;
    // Entries beyond the list's row count are kept aside, so applying writes them back unchanged:
    // 25 entries in a 20-row list keep 5 aside.
    for (const IgnoreEntry& entry : IgnoreList)
        ignoreList->AddEntry(entry.name, static_cast<int>(entry.serial));
    for (size_t i = static_cast<size_t>(ignoreList->RowCount()); i < IgnoreList.size(); ++i)
        ignoredBeyondRows_.push_back(IgnoreList[i]);
    // The last row, "(new)" with value 0, is the one applyFilterPage leaves out.
    ignoreList->AddEntry("(new)", 0);

    // Each place, and the top of the switch the caption names (-1: none).
    static constexpr int kPlaces[4][3] = {{162, 115, 110}, {312, 115, -1}, {162, 247, 242}, {332, 247, -1}};
    // Captions past the page's four places are left out.
    const std::vector<std::u16string>& captions = captions_[kFilterPage];
    // Each caption goes to the place of its index, centred on the switch named there.
    for (size_t i = 0; i < captions.size() && i < 4; ++i)
        addCaption(captions[i], kPlaces[i][0], kPlaces[i][1], kFilterPage, kPlaces[i][2]);

    // Both switches sit at x 128, at the tops given in kPlaces.
    obscenitySwitch = filterSwitch(this, 128, kPlaces[0][2], ObscenityFilter != 0 ? 1 : 0, kFilterPage);
    passwordLockSwitch = filterSwitch(this, 128, kPlaces[2][2], FilterPWOn != 0 ? 1 : 0, kFilterPage);

    // A row holds a whole word.
    wordList = new CUnicodeEditListGump(122, 141, 0, 0, 2431, kWordListRows, kObsceneWordLength);
    wordList->newRowMode = 0;
    // The word list starts hidden and shows only after the reveal button is pressed.
    wordList->page = kHiddenPage;
    wordList->AttachToParent(this);
    for (const std::u16string& word : ObsceneWords)
        wordList->AddEntry(word.c_str(), 0);
    for (size_t i = static_cast<size_t>(wordList->RowCount()); i < ObsceneWords.size(); ++i)
        wordsBeyondRows_.push_back(ObsceneWords[i]);
    // The trailing empty row is where a new word is typed.
    wordList->AddEntry(u"", 0);

    // The reveal button covers the word list's corner at (122, 141) until pressed.
    revealButton = new CButtonGump(122, 141, 210, 211, this, CButtonGump::Push, 0,
                                   static_cast<ButtonCallback>(&CGump::ForwardButtonPress), 0);
    revealButton->buttonId = kRevealWords;
    revealButton->reportId = 1;
    revealButton->page = kFilterPage;
    {
        const char* const text = "Click to edit Profanity List";
        int32_t w = 0, h = 0;
        int32_t baseline = 0;
        FontManager::CalcInfoWrap(1, text, 152, &w, &h, &baseline, 0);
        // The width is rounded up to an even number: 151 becomes 152.
        w = (std::max(w, 1) + 1) & ~1;
        h = std::max(h, 1);
        auto* caption = new CDumbGump(132, 160, 0, w, h, 0, nullptr, -1);
        if (GumpBitmap* bitmap = caption->Frame(0))
            FontManager::DrawstringBuf(0, 0, 1, 902, text, 152, BitmapSurface(*bitmap), BlitRect{0, 0, w, h}, 0, 0, 0);
        caption->page = kFilterPage;
        caption->AttachToParent(this);
        revealCaption = caption;
    }

    // Opens the password page from the filter page.
    pageButton(this, kChangePassword, 300, 242, 2472, 2473, 2474, kFilterPage);
    // Both new-password fields show only on the password page.
    newPasswordField = passwordField(this, 213, 145, kPasswordPage);
    confirmPasswordField = passwordField(this, 212, 193, kPasswordPage);
    for (CInputControlGump* f : {newPasswordField, confirmPasswordField}) {
        f->leftMargin = 8;
        f->topMargin = 5;
    }
    pageButton(this, kPasswordCancel, 234, 227, 2455, 2454, 2453, kPasswordPage);
    pageButton(this, kPasswordOk, 305, 226, 2450, 2451, 2452, kPasswordPage);
}

void OptionsGump::handleFilterButton(int buttonId)
{
    switch (buttonId) {
    case kUnlock:
        // A missing lock field or a wrong password shows a message and leaves the page and focus
        // unchanged.
        if (lockPasswordField == nullptr || lockPasswordField->Text() != FilterPassword) {
            CGumpManager::ShowMessageGump("Password incorrect!", nullptr, 1, 0, 0);
            return;
        }
        // The window stays unlocked for its life, so SetTab skips the lock page from then on.
        filterUnlocked = true;
        page = kFilterPage;
        break;
    case kRevealWords:
        // The page is unchanged; only the button and caption hide and the list shows.
        revealButton->page = kHiddenPage;
        revealCaption->page = kHiddenPage;
        wordList->page = kFilterPage;
        break;
    case kChangePassword:
        page = kPasswordPage;
        // Both fields are emptied each time the page opens.
        newPasswordField->SetText("");
        confirmPasswordField->SetText("");
        break;
    case kPasswordCancel: page = kFilterPage; break;
    case kPasswordOk:
        // Mismatched fields show a message and keep the password page.
        if (newPasswordField->Text() != confirmPasswordField->Text()) {
            CGumpManager::ShowMessageGump("Passwords did not match!", nullptr, 1, 0, 0);
            return;
        }
        // Kept in the store; the next configuration save writes it.
        CopyConfigText(FilterPassword, newPasswordField->Text().c_str());
        page = kFilterPage;
        break;
    // Unknown ids return before focus and the dirty mark change.
    default: return;
    }
    // Focus follows the new page and the whole window tree is marked dirty.
    focusPasswordOfPage();
    CGumpManager::AddDirty(TreeRect());
}

void OptionsGump::focusPasswordOfPage()
{
    // The lock page focuses the lock field, the password page the first new-password field, and
    // other pages none.
    CInputControlGump* field = page == kLockPage ? lockPasswordField : page == kPasswordPage ? newPasswordField : nullptr;
    CGump* focus = CGumpManager::Focus();
    // Leaving a page while one of its password fields has focus removes focus, so keys do not go
    // to a hidden field.
    if (field != nullptr)
        CGumpManager::SetFocus(field);
    else if (focus != nullptr && (focus == lockPasswordField || focus == newPasswordField || focus == confirmPasswordField))
        CGumpManager::KillFocus();
}

void OptionsGump::applyFilterPage()
{
    // The lock switch is written first and takes effect on the filter page's next opening.
    FilterPWOn = passwordLockSwitch->ticked != 0 ? 1 : 0;
    // Every row but the last "(new)" one, as far as the stores reach. A full list has no such row:
    // its last row is an entry and is kept too.
    const EditListRow* newRow = ignoreList->LastRow();
    // The last row is the "(new)" row only when it reads "(new)" with value 0.
    if (newRow != nullptr && !(newRow->control->Text() == "(new)" && newRow->control->value == 0))
        newRow = nullptr;
    // Every entry is kept: the rows, then those the list had no rows for, as they were read.
    std::vector<IgnoreEntry> ignored;
    // Rows are read top to bottom, stopping before the "(new)" row.
    for (EditListRow* r = ignoreList->FirstRow(); r != nullptr && r != newRow; r = r->next) {
        IgnoreEntry& entry = ignored.emplace_back();
        const std::string text = r->control->Text();
        // The name is cut to kIgnoreNameLength bytes.
        std::memcpy(entry.name, text.data(), std::min(text.size(), static_cast<size_t>(kIgnoreNameLength)));
        entry.serial = static_cast<uint32_t>(r->control->value);
    }
    // Entries kept aside go after the rows, in their read order.
    ignored.insert(ignored.end(), ignoredBeyondRows_.begin(), ignoredBeyondRows_.end());
    IgnoreList = std::move(ignored);
    ObscenityFilter = obscenitySwitch->ticked != 0 ? 1 : 0;
    // Every word but the last, empty row (a full list's last row is a word).
    const UnicodeEditListRow* emptyRow = wordList->LastRow();
    // The last row is left out only when it is empty.
    if (emptyRow != nullptr && !emptyRow->field->Text().empty())
        emptyRow = nullptr;
    std::vector<std::u16string> words;
    // Each word is cut to kObsceneWordLength units.
    for (UnicodeEditListRow* r = wordList->FirstRow(); r != nullptr && r != emptyRow; r = r->next)
        words.push_back(r->field->Text().substr(0, kObsceneWordLength));
    // Words kept aside go after the rows.
    words.insert(words.end(), wordsBeyondRows_.begin(), wordsBeyondRows_.end());
    ObsceneWords = std::move(words);
}

// ---- The macro page ------------------------------------------------------------------------------------

MacroKeyField::MacroKeyField(int fx, int fy, CGump* owner)
    : CInputControlGump(fx, fy, owner, Art{kArt, kArt}, ModeText, 20, 1, 902, 1, 0, 0)
{
    leftMargin = 7;
    topMargin = 5;
}

void MacroKeyField::OnRawKey(uint32_t virtualKey, uint32_t flags)
{
    // Keys with no scan code are ignored and leave the field unchanged.
    const int scan = MacroScanCodeOf(virtualKey);
    if (scan < 0)
        return;
    capturedKey = virtualKey;
    // The scan code goes in bits 16 and up, with bit 30 of the flags kept: scan 0x1E gives
    // 0x001E0000, or 0x401E0000 with that bit set.
    capturedKeyData = static_cast<uint32_t>(scan) << 16 | (flags & 0x40000000u);
    // The parent's OnChildChanged passes this on to macroPageChanged.
    if (CGump* owner = Parent())
        owner->OnChildChanged(this);
}

void OptionsGump::buildMacroPage()
{
    // Edits go to this copy and reach the stored macros only through applyMacroPage.
    workingMacros = Macros().macros;
    // The command list shows only on the macro page.
    commandList = new CMacroListGump(130, 220, 314, 70, 0, CMacroListGump::kDefaultRowLimit);
    commandList->page = kMacroPage;
    commandList->AttachToParent(this);

    struct Spec {
        int id, x, art;
    };
    constexpr Spec kButtons[] = {{kNewMacro, 162, 2460}, {kDeleteMacro, 215, 2463}, {kPreviousMacro, 283, 2466}, {kNextMacro, 367, 2469}};
    for (const Spec& b : kButtons) {
        // Repeat buttons keep stepping while held.
        auto* button = new CButtonGump(b.x, 111, this, CButtonGump::Repeat, 0,
                                       static_cast<ButtonCallback>(&CGump::ForwardButtonPress), b.art, b.art + 1, 0);
        button->hoverArt = b.art + 2;
        button->buttonId = b.id;
        button->reportId = 1;
        button->page = kMacroPage;
    }
    // Below the buttons (which end at y 131) with a row between them.
    shiftSwitch = filterSwitch(this, 258, 133, 0, kMacroPage);
    altSwitch = filterSwitch(this, 258, 161, 0, kMacroPage);
    ctrlSwitch = filterSwitch(this, 258, 189, 0, kMacroPage);
    // The key field captures raw keys instead of typed text.
    keyField = new MacroKeyField(143, 163, this);
    keyField->page = kMacroPage;

    // Each place, and the top of the switch the caption names (-1: none): Shift, Alt, Ctrl.
    static constexpr int kPlaces[6][3] = {{147, 135, -1},  {212, 163, -1},  {294, 138, 133},
                                          {294, 166, 161}, {294, 194, 189}, {147, 215, -1}};
    // Captions past the page's six places are left out.
    const std::vector<std::u16string>& captions = captions_[kMacroPage];
    // Each caption goes to the place of its index; places 2 to 4 centre on the Shift, Alt and Ctrl
    // switches.
    for (size_t i = 0; i < captions.size() && i < 6; ++i)
        addCaption(captions[i], kPlaces[i][0], kPlaces[i][1], kMacroPage, kPlaces[i][2]);

    // The page opens on one macro, even an empty one.
    if (workingMacros.empty())
        workingMacros.emplace_back();
    currentMacro = 0;
    RefreshMacroPage();
}

void OptionsGump::RefreshMacroPage()
{
    // With no valid index the page shows a blank macro.
    const Macro* macro = currentMacro >= 0 && static_cast<size_t>(currentMacro) < workingMacros.size()
                             ? &workingMacros[static_cast<size_t>(currentMacro)]
                             : nullptr;
    // The key field shows a name only when the macro has a key.
    keyField->SetText(macro != nullptr && (macro->key != 0 || macro->keyData != 0) ? MacroKeyName(macro->keyData) : "");
    const std::pair<CToggleControlGump*, bool> switches[] = {{shiftSwitch, macro != nullptr && macro->shift},
                                                             {altSwitch, macro != nullptr && macro->alt},
                                                             {ctrlSwitch, macro != nullptr && macro->ctrl}};
    for (const auto& [toggle, on] : switches) {
        toggle->ticked = on ? 1 : 0;
        toggle->Redraw();
    }
    // With no macro the command list is emptied.
    commandList->SetCommands(macro != nullptr ? macro->actions : std::vector<MacroAction>());
    CGumpManager::AddDirty(TreeRect());
}

void OptionsGump::handleMacroButton(int buttonId)
{
    // Focus is removed first so no edit in progress lands on the wrong macro.
    CGumpManager::KillFocus();
    const int count = static_cast<int>(workingMacros.size());
    switch (buttonId) {
    case kNewMacro:
        workingMacros.emplace_back();
        // count was taken before the new macro was added, so it is the new macro's index.
        currentMacro = count;
        break;
    case kDeleteMacro:
        // With no current macro nothing is deleted.
        if (currentMacro < 0 || currentMacro >= count)
            return;
        workingMacros.erase(workingMacros.begin() + currentMacro);
        // The next macro shows, or the one before when the last went; none when none is left.
        if (currentMacro >= static_cast<int>(workingMacros.size()))
            currentMacro = static_cast<int>(workingMacros.size()) - 1;
        // With 3 macros, deleting index 2 selects 1; deleting the only macro sets -1 and leaves a
        // blank page.
        break;
    case kPreviousMacro:
        // Already at the first macro: nothing changes.
        if (currentMacro <= 0)
            return;
        --currentMacro;
        break;
    case kNextMacro:
        // Already at the last macro: nothing changes.
        if (currentMacro < 0 || currentMacro + 1 >= count)
            return;
        ++currentMacro;
        break;
    default: return;
    }
    RefreshMacroPage();
}

void OptionsGump::macroPageChanged(CGump* child)
{
    // With no current macro, control changes are ignored.
    if (currentMacro < 0 || static_cast<size_t>(currentMacro) >= workingMacros.size())
        return;
    Macro& macro = workingMacros[static_cast<size_t>(currentMacro)];
    if (child == keyField) {
        macro.key = keyField->capturedKey;
        // Bit 30 is cleared, so the stored key data holds only the scan code.
        macro.keyData = keyField->capturedKeyData & ~0x40000000u;
        RefreshMacroPage();
    } else if (child == ctrlSwitch) {
        // Each switch writes only its own modifier.
        macro.ctrl = ctrlSwitch->ticked != 0;
    } else if (child == shiftSwitch) {
        macro.shift = shiftSwitch->ticked != 0;
    } else if (child == altSwitch) {
        macro.alt = altSwitch->ticked != 0;
    } else if (child == commandList) {
        // The commands are copied from the list after each change.
        macro.actions = commandList->Commands();
    }
}

void OptionsGump::applyMacroPage()
{
    std::vector<Macro> applied;
    // Records without a key or commands are dropped.
    applied.reserve(workingMacros.size());
    // A record without a key or a command does nothing, and its line would not read back.
    for (const Macro& m : workingMacros)
        if (m.key != 0 || m.keyData != 0 || !m.actions.empty())
            applied.push_back(m);
    // The filtered records replace the stored macros, which Apply then saves.
    ReplaceMacros(std::move(applied));
}

CGump* MakeOptionsGump(const GumpOpenRequest&)
{
    // The request's position and object are not used.
    return OptionsGump::Create();
}
