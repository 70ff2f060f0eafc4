/** @file The chat windows' art and the chat texts of the sample install. */
#include "tools/sample_install/write_chat.h"

#include "tools/formats/language_formats.h"
#include "tools/sample_install/art_shapes.h"

#include <string_view>
#include <vector>

namespace sampleinstall {

namespace {

std::vector<uint16_t> solid(uint32_t w, uint32_t h, uint16_t colour)
{
    // Multiplies in size_t, so a large width times height cannot wrap in 32 bits; 32 x 32 gives
    // 1024 pixels, all of one colour.
    return std::vector<uint16_t>(static_cast<size_t>(w) * h, colour);
}

std::u16string widen(std::string_view text)
{
    // Copies each char to one char16_t, which holds only for plain ASCII text such as the digits
    // of std::to_string.
    return std::u16string(text.begin(), text.end());
}

} // namespace

void drawChatArt(const AddGumpArt& add)
{
    add(2642, 32, 32, solid(32, 32, rgb(3, 4, 6)));
    add(2643, 32, 32, solid(32, 32, rgb(4, 5, 8)));
    add(2700, 16, 4, solid(16, 4, rgb(14, 12, 8)));
    add(2701, 4, 16, solid(4, 16, rgb(14, 12, 8)));
    add(2703, 12, 12, panel(12, 12, rgb(8, 8, 8), rgb(20, 20, 20)));
    // k = 0 draws each button's lighter face and k = 1 its darker one, stored at the base id plus
    // k (2708/2709, 2710/2711, 2714/2715).
    for (uint32_t k = 0; k < 2; ++k) {
        std::vector<uint16_t> close = panel(16, 16, rgb(8, 2, 2), labelGround(rgb(31, 31, 31), k == 0 ? rgb(24, 6, 6) : rgb(14, 3, 3)));
        drawLabel(close, 16, 16, "X", rgb(31, 31, 31));
        add(2708 + k, 16, 16, close);
        std::vector<uint16_t> minimize = panel(16, 16, rgb(2, 2, 8), k == 0 ? rgb(8, 8, 22) : rgb(4, 4, 12));
        add(2710 + k, 16, 16, minimize);
        std::vector<uint16_t> ok = panel(40, 20, rgb(2, 8, 2), labelGround(rgb(31, 31, 31), k == 0 ? rgb(6, 20, 6) : rgb(3, 11, 3)));
        drawLabel(ok, 40, 20, "OK", rgb(31, 31, 31));
        add(2714 + k, 40, 20, ok);
    }
}

bool writeChatTexts(const Layout& layout, std::string& error)
{
    // One hundred slots, indexed by text number; slots not assigned below stay default-constructed
    // strings.
    std::vector<std::u16string> t(100);
    t[0] = u"New conference...";
    t[1] = u"(no conference)";
    t[2] = u"Commands";
    t[3] = u"Emote";
    t[4] = u"Who is here";
    t[5] = u"Allow private messages";
    t[6] = u"Ignore a user";
    t[7] = u"Leave the conference";
    t[9] = u"Private message";
    t[10] = u"Who is...";
    t[11] = u"Kick a user";
    t[12] = u"Make a moderator";
    t[14] = u"Help";
    t[16] = u"Chat";
    t[17] = u"Choose your chat name:";
    t[18] = u"New conference";
    t[19] = u"Name:";
    t[20] = u"Password (may be empty):";
    // Notices: type n is text n + 20.
    for (int type = 1; type <= 41; ++type)
        t[static_cast<size_t>(type + 20)] = u"Chat notice " + widen(std::to_string(type)) + u": %1 %2";
    // These assignments must follow the loop: they replace its generic notices for types 1 to 6
    // (texts 21 to 26) and, further down, 37 to 39 (texts 57 to 59), and running the loop
    // afterwards would overwrite them.
    t[21] = u"%1 joined the conference.";
    t[22] = u"%1 left the conference.";
    t[23] = u"%1 has left chat.";
    t[24] = u"There is no conference called %1.";
    t[25] = u"The password for %1 is wrong.";
    t[26] = u"Unknown command: %1";
    t[57] = u"%1: %2";
    t[58] = u"%1: %2";
    t[59] = u"%1 %2";
    // Command words: text 65 + i is the letter 'b' + i; 90 'A', 92 and 93 'z'.
    t[65] = u"/join ";
    t[66] = u"/create ";
    t[68] = u"/emote ";
    t[71] = u"/who$";
    t[72] = u"/msg ";
    t[73] = u"/whois ";
    t[75] = u"/kick ";
    t[76] = u"/op ";
    t[80] = u"/leave$";
    t[83] = u"/ignore ";
    t[84] = u"/allow$";
    t[85] = u"/help$";
    t[94] = u"Welcome to chat. Pick a conference from the menu at the top left.";
    t[95] = u"You are in %1.";
    t[96] = u"Emote what?";
    t[97] = u"Ignore whom?";
    t[98] = u"Message whom?";
    t[99] = u"Who is whom?";
    // The section is tagged "enu", which matches the UserLanguageCodeString that kz.cfg sets.
    formats::LanguageSectionSpec spec;
    spec.languageCode = "enu";
    spec.sectionName = "chat";
    spec.strings = t;
    // Encoded once, and the same bytes go to both paths; the && stops at the first failed write
    // and leaves its message in error.
    const formats::Bytes bytes = formats::encodeLanguageSection(spec);
    // The client looks beside itself first, then in the language folder: both get the section.
    return writeWholeFile(layout.install / "language" / "chat.enu", bytes, error) &&
           writeWholeFile(layout.install / "chat.enu", bytes, error);
}

} // namespace sampleinstall
