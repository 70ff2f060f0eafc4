/** @file The options window's art and its description. */
#include "tools/sample_install/write_options_art.h"

#include "tools/formats/language_formats.h"
#include "tools/sample_install/art_shapes.h"

#include <string_view>

#include <utility>
#include <vector>

namespace sampleinstall {

namespace {

using Image = std::vector<uint16_t>;

Image solid(uint32_t w, uint32_t h, uint16_t colour)
{
    return Image(static_cast<size_t>(w) * h, colour);
}

Image labelled(uint32_t w, uint32_t h, uint16_t border, uint16_t fill, std::string_view label)
{
    const uint16_t ink = rgb(30, 28, 20);
    Image px = panel(w, h, border, labelGround(ink, fill));
    drawLabel(px, w, h, label, ink);
    return px;
}

/** A button's normal, pressed and hover looks at the given ids. */
void button3(const AddGumpArt& add, uint32_t normal, uint32_t pressed, uint32_t hover, uint32_t w, uint32_t h,
             uint16_t tone, std::string_view label)
{
    const uint16_t edge = rgb(3, 3, 2);
    add(normal, w, h, labelled(w, h, edge, tone, label));
    add(pressed, w, h, labelled(w, h, edge, static_cast<uint16_t>((tone >> 1) & 0x3DEF), label));
    add(hover, w, h, labelled(w, h, edge, static_cast<uint16_t>(tone | 0x0842), label));
}

/** A ring (radio mark) of size x size: filled in the middle when on. */
Image ring(uint32_t size, bool on)
{
    Image px(static_cast<size_t>(size) * size, 0);
    const int c = static_cast<int>(size) / 2;
    const uint16_t dot = rgb(2, 11, 2);
    std::vector<uint32_t> inked;
    for (int y = 0; y < static_cast<int>(size); ++y)
        for (int x = 0; x < static_cast<int>(size); ++x) {
            const size_t at = static_cast<size_t>(y) * size + static_cast<size_t>(x);
            const int d = (x - c) * (x - c) + (y - c) * (y - c);
            if (d <= c * c && d >= (c - 2) * (c - 2)) {
                px[at] = rgb(4, 4, 4);
            } else if (on && d <= (c - 4) * (c - 4)) {
                px[at] = dot;
                inked.push_back(static_cast<uint32_t>(at));
            } else if (d < (c - 2) * (c - 2)) {
                px[at] = rgb(26, 26, 24);
            }
        }
    if (on)
        recordMark(px, "dot", dot, std::move(inked));
    return px;
}

} // namespace

void drawOptionsWindowArt(const AddGumpArt& add)
{
    // Present so that the window opens (its frame is the login screens' 2600, its sides 202 and 203).
    add(5000, 8, 8, solid(8, 8, rgb(10, 8, 4)));
    add(5001, 8, 8, solid(8, 8, rgb(10, 8, 4)));
    // The ten tabs, selected (even id) and not: 0-3 are 217-224, 4 is 236/237, 5-8 are 225-232, 9 is 234/235.
    const char* const labels[10] = {"GEN", "SND", "TALK", "LOOK", "MAC", "CHAT", "HELP", "HUES", "MISC", "FILT"};
    for (uint32_t tab = 0; tab < 10; ++tab) {
        const uint32_t selected = tab <= 3 ? 217 + 2 * tab : tab == 4 ? 236 : tab <= 8 ? 225 + 2 * (tab - 5) : 234;
        add(selected, 40, 60, labelled(40, 60, rgb(3, 3, 2), rgb(22, 17, 8), labels[tab]));
        add(selected + 1, 40, 60, labelled(40, 60, rgb(3, 3, 2), rgb(11, 8, 4), labels[tab]));
    }
    // The bottom row: cancel (243 exists with 241), apply, defaults, okay (247-249 exist).
    add(242, 60, 24, labelled(60, 24, rgb(4, 3, 2), rgb(26, 9, 9), "CANCEL"));
    button3(add, 239, 240, 238, 60, 24, rgb(6, 12, 18), "APPLY");
    button3(add, 246, 244, 245, 60, 24, rgb(14, 12, 6), "DEFAULT");
    // The colour swatch (its open middle shows the colour) and the radio marks.
    Image swatch = panel(16, 16, rgb(4, 4, 4), 0);
    add(212, 16, 16, swatch);
    add(208, 16, 16, ring(16, false));
    add(209, 16, 16, ring(16, true));
    // The filter page: the word list (2431, band 2430), the ignore list (2433, band 2434), their
    // scroll buttons, the password fields, the password buttons.
    add(2430, 165, 100, solid(165, 100, rgb(22, 20, 15)));
    // Under the rows' band the lists' own fill shows: light enough that the dark row inks (the
    // ignore list's "(new)") read on it as on the band.
    add(2431, 165, 100, panel(165, 100, rgb(8, 6, 3), rgb(20, 18, 13)));
    add(2433, 165, 100, panel(165, 100, rgb(8, 6, 3), rgb(20, 18, 13)));
    add(2434, 165, 100, solid(165, 100, rgb(22, 20, 15)));
    // Their scroll buttons are the up and down arrows 2435-2438 the macro editor's art draws.
    add(5031, 136, 16, solid(136, 16, rgb(20, 18, 13)));
    add(2440, 120, 22, panel(120, 22, rgb(6, 5, 3), rgb(26, 24, 20)));
    button3(add, 2450, 2451, 2452, 40, 20, rgb(6, 18, 6), "OK");
    button3(add, 2455, 2454, 2453, 60, 20, rgb(18, 6, 6), "CANCEL");
    // The change password button stands before its caption (button at x 300, caption at x 332).
    button3(add, 2472, 2473, 2474, 28, 20, rgb(12, 10, 6), "SET");
    // The macro page: new, delete, previous and next macro (each fits before the next one's place),
    // and the field that shows the macro's key.
    button3(add, 2460, 2461, 2462, 48, 20, rgb(6, 14, 6), "NEW");
    button3(add, 2463, 2464, 2465, 62, 20, rgb(16, 6, 6), "DELETE");
    button3(add, 2466, 2467, 2468, 78, 20, rgb(8, 10, 16), "PRIOR");
    button3(add, 2469, 2470, 2471, 62, 20, rgb(8, 10, 16), "FORWARD");
    add(2443, 64, 22, panel(64, 22, rgb(6, 5, 3), rgb(26, 24, 20)));
}

std::vector<std::u16string> optionsDescription()
{
    std::vector<std::u16string> t = {u"Some of your changes take effect the next time the client starts."};
    const auto tab = [&](const char16_t* digit, const char16_t* name, const char16_t* text) {
        t.insert(t.end(), {u"##", std::u16string(u"#TAB") + digit, name, text});
    };
    const auto item = [&](const char16_t* caption, const char16_t* directive) { t.insert(t.end(), {caption, directive}); };
    tab(u"0", u"General", u"How the game plays.");
    item(u"Play footstep sounds", u"#CHECKBOX%Footsteps");
    item(u"Always run", u"#CHECKBOX%AlwaysRun");
    item(u"Walk to a double right click along a path", u"#CHECKBOX%AllowPathfind");
    item(u"Hold Tab for war mode", u"#CHECKBOX%HoldTabForCombat");
    item(u"Open containers offset from each other", u"#CHECKBOX%OffsetGumps");
    item(u"Show tool tips", u"#CHECKBOX%UseToolTips");
    item(u"Game window size", u"#RADIO[640x480|800x600]%GamePlayWindowSize");
    tab(u"1", u"Sound", u"Sound effects and music.");
    item(u"Sound effects", u"#CHECKBOX%Sound");
    item(u"Music", u"#CHECKBOX%Music");
    item(u"Sound volume", u"#SLIDER[0-255]%SoundVol");
    item(u"Music volume", u"#SLIDER[0-255]%MusicVol");
    item(u"Combat music", u"#CHECKBOX%CombatMusic");
    item(u"Swap the left and right speakers", u"#CHECKBOX%ReverseSpeakers$");
    tab(u"2", u"Text", u"Speech over heads and its colours.");
    item(u"Speech stays (percent)", u"#SLIDER[10-400]%BarkTimeModifier");
    item(u"Longer speech stays longer", u"#CHECKBOX%ScaleBarkTimes");
    item(u"Speech colour", u"#HUE%%SpeechHue");
    item(u"Emote colour", u"#HUE%%EmoteHue");
    item(u"Speech font", u"#UNIFONT%BarkFontNumber");
    tab(u"3", u"Display", u"What the world view shows.");
    item(u"Coloured lights", u"#CHECKBOX%ColoredLighting");
    item(u"Dark nights", u"#CHECKBOX%DarkNights");
    item(u"Tree canopies", u"#CHECKBOX%TreeCanopies");
    item(u"See-through circle around the player", u"#CHECKBOX%UseCircleTrans");
    item(u"Circle radius", u"#SLIDER[32-200]%CircleTransRadius");
    item(u"Show the names of those who come near", u"#CHECKBOX%ShowIncomingNames");
    tab(u"4", u"Macros", u"Keys that run commands.");
    item(u"Key", u"#DUMMY");
    item(u"press", u"#DUMMY");
    item(u"Shift", u"#DUMMY");
    item(u"Alt", u"#DUMMY");
    item(u"Ctrl", u"#DUMMY");
    item(u"Commands", u"#DUMMY");
    tab(u"5", u"Chat", u"The chat window's colours and font.");
    item(u"Conference text", u"#COLOR%ChatColorText");
    item(u"Names", u"#COLOR%ChatColorName");
    item(u"Your typing", u"#COLOR%ChatColorInput");
    item(u"Chat font", u"#UNIFONT%ChatFontNumber");
    tab(u"6", u"Help", u"Tool tips and the help text.");
    item(u"Popup help", u"#CHECKBOX%PopupHelpEnabled");
    item(u"Popup help stays until moved", u"#CHECKBOX%PopupHelpSticky");
    item(u"Tool tip delay (ms)", u"#SLIDER[100-3000]%ToolTipPreDelay");
    item(u"Tool tip colour", u"#COLOR%ToolTipTextColor");
    item(u"Tool tip font", u"#UNIFONT%ToolTipFont");
    tab(u"7", u"Highlights", u"The colours characters are outlined in.");
    item(u"Innocent", u"#HUE%HighlightColorInnocent");
    item(u"Friend", u"#HUE%HighlightColorFriend");
    item(u"Attackable", u"#HUE%HighlightColorCanAttack");
    item(u"Criminal", u"#HUE%HighlightColorCriminal");
    item(u"Enemy", u"#HUE%HighlightColorEnemy");
    item(u"Murderer", u"#HUE%HighlightColorMurderer");
    item(u"Party messages", u"#HUE%PartyMessageColor");
    tab(u"8", u"Other", u"The journal, the status report and translation.");
    item(u"Save the journal", u"#CHECKBOX%SaveJournal");
    item(u"Save the journal in 16-bit text", u"#CHECKBOX%JournalSaveUnicode");
    item(u"Report status changes", u"#CHECKBOX%StatReport");
    item(u"Translate chat", u"#CHECKBOX%TranslationServer");
    item(u"Translate every line", u"#CHECKBOX%TranslationServerAutomatic");
    item(u"16-bit speech", u"#CHECKBOX%UnicodeSpeech$");
    tab(u"9", u"Filters", u"Words to hide, players to ignore, and a password over both.");
    item(u"Filter words", u"#DUMMY");
    item(u"Ignored", u"#DUMMY");
    item(u"Lock", u"#DUMMY");
    item(u"Password", u"#DUMMY");
    t.push_back(u"#END");
    return t;
}

bool writeOptionsTexts(const Layout& layout, std::string& error)
{
    formats::LanguageSectionSpec spec;
    spec.languageCode = "enu";
    spec.sectionName = "options";
    spec.strings = optionsDescription();
    const formats::Bytes bytes = formats::encodeLanguageSection(spec);
    return writeWholeFile(layout.install / "language" / "options.enu", bytes, error) &&
           writeWholeFile(layout.install / "options.enu", bytes, error);
}

} // namespace sampleinstall
