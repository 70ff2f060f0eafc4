/** @file The typed-input line: editing, speech modes, sending as speech, party line, prompt answer or connection command; the key walk; the macro keys and the help request. */
#include "client/gumps/framework/input_window.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/speech_sender.h"
#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/player_files.h"
#include "client/core/shared_functions.h"
#include "client/data/font_manager.h"
#include "client/data/language_manager.h"
#include "client/data/unicode_font.h"
#include "client/net/packet_fields.h"
#include "client/net/packets_extended.h"
#include "client/world/game_state.h"
#include "client/net/packet_builders.h"
#include "client/net/server_sessions.h"
#include "client/render/text_manager.h"
#include "client/world/object_manager.h"
#include "client/world/walk.h"
#include "client/world/world_objects.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

// The single input line other code reaches through this pointer; it starts null.
CInputWindow* g_pInputWindow = nullptr;
// The macro keys. CoreMacroServices hands them out as a span over this vector, so any insertion
// that reallocates invalidates a span held across it.
std::vector<MacroKey> MacroKeyList;

// Function-local static: built on the first call and shared by every caller. CountDownMacroWait
// lowers its ticks.
MacroWaitState& MacroWait()
{
    static MacroWaitState wait;
    return wait;
}

// Maps each typed word to a command number. Lookups compare the length first, so " " matches only
// a lone space. "1" to "10" give 227 to 236, which the party code turns into member slots 0 to 9.
const TypedCommand TypedCommands[34] = {
    {"who", 10},      {"where", 11},    {"query", 20},     {"action", 199},    {"fullscreen", 201},
    {"helpme", 202},  {"version", 203}, {"a", 204},        {"con", 216},       {"sw", 217},
    {"next", 218},    {"done", 219},    {"rem", 220},      {"add", 221},       {"quit", 222},
    {"accept", 223},  {"decline", 224}, {" ", 225},        {"list", 226},      {"1", 227},
    {"2", 228},       {"3", 229},       {"4", 230},        {"5", 231},         {"6", 232},
    {"7", 233},       {"8", 234},       {"9", 235},        {"10", 236},        {"transworld", 237},
    {"dis", 238},     {"exportcliloctiledata", 240},       {"exporttiledataadvanced", 241},
    {"count", 242},
};

namespace {

constexpr uint16_t kCommandBody = 987;
constexpr int32_t kSystemHue = 995;
constexpr int32_t kPartyHue = 1153;
constexpr int32_t kNoticeHue = 946;
constexpr int32_t kNoticeFont = 3;
// keyWalk tests this bit of the key-down flags to tell the repeats of a held key from its first
// press.
constexpr uint32_t kRepeatFlag = 0x40000000;

// Where Refresh shows the line. While it is null, Refresh still rebuilds shown_ but shows nothing.
InputLineDisplay* g_display = nullptr;

// Routes the MacroServices interface to the CApp macro functions, the shared MacroKeyList and
// MacroWait.
class CoreMacroServices final : public MacroServices {
public:
    void LoadMacros() override { CApp::LoadMacros(); }
    void FreeMacros() override { CApp::FreeMacros(); }
    std::span<const MacroKey> MacroKeys() const override { return MacroKeyList; }
    void StartMacro(int index) override { CApp::StartMacro(index); }
    void UpdateMacro() override { CApp::UpdateMacro(); }
    // Lowers the wait by one per call and stops at zero, so the count never wraps.
    void CountDownMacroWait() override
    {
        if (MacroWait().ticks != 0)
            --MacroWait().ticks;
    }
};

// Each byte becomes the unit of the same value, e.g. byte 0xE9 becomes U+00E9. No code page is
// converted.
std::u16string widen(const std::string& text)
{
    std::u16string out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// The reverse of widen for units below 256. Any unit from 256 up becomes '?', so narrowing loses
// those characters for good.
std::string narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t unit : text)
        out.push_back(unit < 256 ? static_cast<char>(unit) : '?');
    return out;
}

// Lower-cases through std::tolower in the current C locale. The cast to unsigned char keeps bytes
// above 127 from reaching tolower as negative values.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/** The first word (up to the first space) and the rest after that space. */
void splitFirstWord(const std::u16string& line, std::u16string& word, std::u16string& rest)
{
    // For "tell 3 hi", space is 4, the word is "tell" and the rest is "3 hi". With no space,
    // substr(0, npos) takes the whole line and the rest is empty. A leading space gives an empty
    // word.
    const size_t space = line.find(u' ');
    word = line.substr(0, space);
    rest = space == std::u16string::npos ? std::u16string() : line.substr(space + 1);
}

// True only when a player exists and its graphic equals kCommandBody. It gates Command mode both
// in OnChar and again in Send.
bool playerIsCommandBody()
{
    const CPlayerMobile* player = World().player;
    return player != nullptr && player->graphic == kCommandBody;
}

// A party counts as joined when any member slot holds a non-zero serial. The "1" to "10" words
// index these same slots.
bool inParty()
{
    for (const PartyMember& m : Game().party.members)
        if (m.serial != 0)
            return true;
    return false;
}

void systemText(const std::string& text)
{
    TextManager::AddSystemMessage(kNoticeHue, kNoticeFont, text.c_str());
}

/** The walk of a cursor key: following stops, then one step (running while Ctrl is held). */
void keyWalk(int direction, uint32_t flags)
{
    CPlayerMobile* player = World().player;
    if (player == nullptr)
        return;
    // Following is cleared before the repeat check, so even a throttled repeat stops it.
    if (player->following != 0) {
        player->following = 0;
        player->AddOverheadMessage("Stopped following.", CurrentSpeechHue, kNoticeFont);
    }
    // A held key asks again only once the steps already asked for are on screen.
    if ((flags & kRepeatFlag) != 0 && Walk::State().animated < Walk::State().count)
        return;
    const platform::Window* window = MainWindow();
    // Ctrl held at the moment of the key chooses running. With no window the player walks.
    const bool run = window != nullptr && window->modifiers().ctrl;
    // The table's directions run 0 to 7; RequestWalk is given them one higher.
    RequestWalk(direction + 1, run ? 1 : 0, true);
}

} // namespace

namespace {

/**
 * Compared in place, without a lower-cased copy: the party line asks at every key. The words
 * are ASCII, so a unit past 127 (or a byte of another code page) matches none.
 */
template <class Char>
int findTypedCommand(std::basic_string_view<Char> word)
{
    // Linear scan. For example "WHO" has length 3, matches "who" letter by letter after
    // lower-casing, and gives 10. "who " has length 4 and matches nothing.
    for (const TypedCommand& c : TypedCommands) {
        if (c.word.size() != word.size())
            continue;
        size_t i = 0;
        for (; i < word.size(); ++i) {
            const auto unit = static_cast<std::make_unsigned_t<Char>>(word[i]);
            // Only the typed unit is lower-cased, so a word in the table must be lower-case to
            // match at all.
            if (unit > 127 || std::tolower(static_cast<int>(unit)) != c.word[i])
                break;
        }
        if (i == word.size())
            return c.number;
    }
    return -1;
}

} // namespace

// Both overloads share the template, so the 8-bit word from SendPartyLine and the 16-bit word from
// AppendPrefix compare the same way.
int FindTypedCommand(std::string_view word)
{
    return findTypedCommand(word);
}

int FindTypedCommand(std::u16string_view word)
{
    return findTypedCommand(word);
}

// Passing null stops Refresh from showing anything.
void SetInputLineDisplay(InputLineDisplay* display)
{
    g_display = display;
}

CInputWindow::CInputWindow()
{
    KZReport::message("CInputWindow::CInputWindow(): begin.\n");
}

void CInputWindow::SetFocus()
{
    // The main window holds the system keyboard whenever it is active; keys reach this line
    // through the window procedure while no gump has the focus, so there is nothing to ask.
}

// The prompt state lives in the game state, so this reports any open prompt, whoever opened it.
bool CInputWindow::PromptOpen() const
{
    return Game().prompt.active;
}

bool CInputWindow::OnKeyDown(uint32_t virtualKey, uint32_t flags)
{
    namespace vk = platform::vk;
    const platform::Window* window = MainWindow();
    const platform::KeyModifiers mods = window != nullptr ? window->modifiers() : platform::KeyModifiers{};
    // Alt with either of these keys is passed on before every other test, even outside the game.
    if (mods.alt && (virtualKey == 0x73 || virtualKey == vk::Tab))
        return false;
    // Outside the game, under a modal gump, or while text is in the line, the key is reported
    // handled without acting, so cursor keys never walk while typing.
    if (!g_bInGame || CGumpManager::Modal() != nullptr || !s_.line.empty())
        return true;
    static constexpr struct {
        uint32_t key;
        int direction;
    } kWalkKeys[] = {{vk::Prior, 1}, {vk::Next, 3}, {vk::End, 5}, {vk::Home, 7},
                     {vk::Left, 6},  {vk::Up, 0},   {vk::Right, 2}, {vk::Down, 4}};
    for (const auto& k : kWalkKeys)
        if (k.key == virtualKey) {
            keyWalk(k.direction, flags);
            return true;
        }
    // Ctrl+Q restores the last sent line and mode. swallowNext drops the next character OnChar
    // receives, so no character from the same press lands in the line.
    if (mods.ctrl && virtualKey == 'Q') {
        s_.line = s_.lastLine;
        s_.mode = s_.lastMode;
        s_.swallowNext = true;
        Refresh();
        return true;
    }
    return false;
}

bool CInputWindow::Fits(char16_t character) const
{
    // kMaxLine bounds both the units and the bytes buffer below, so the copy stays within the
    // array.
    if (s_.line.size() >= kMaxLine)
        return false;
    // The width of the line with the character is the line's width and the character's (the
    // line holds no character below 32), so the line is not copied for each key.
    if (UnicodeSpeech != 0) {
        if (!UnicodeFontsLoaded())
            return false;
        // The Unicode font setting is global, so the current font is saved, the clamped speech
        // font is set for measuring, and the saved font is put back.
        const int32_t saved = UnicodeGetFont();
        UnicodeSetFont(std::clamp<int32_t>(BarkFontNumber, 0, kUnicodeFontCount - 1));
        const char16_t alone[2] = {character, 0};
        const bool fits = UnicodeHasGlyph(character) &&
                          UnicodeGetStringWidth(s_.line.c_str()) + UnicodeGetStringWidth(alone) < kMaxWidth;
        UnicodeSetFont(saved);
        return fits;
    }
    // In 8-bit mode, units above 255 and characters the input font has no glyph for are refused.
    if (character > 255 || FontManager::HasGlyph(kInputFont, character) == 0)
        return false;
    // The line as the 8-bit font draws it (no unit is 0; those past 255 show as '?').
    char bytes[kMaxLine];
    for (size_t i = 0; i < s_.line.size(); ++i)
        bytes[i] = s_.line[i] < 256 ? static_cast<char>(s_.line[i]) : '?';
    // The comparison is strict, so a line reaching exactly kMaxWidth is refused.
    return FontManager::GetStringWidthN(kInputFont, static_cast<int32_t>(s_.line.size()), bytes) +
               FontManager::GetCharWidth(kInputFont, character) <
           kMaxWidth;
}

void CInputWindow::OnChar(uint16_t character)
{
    if (!g_bInGame)
        return;
    if (s_.swallowNext) {
        s_.swallowNext = false;
        return;
    }
    const char16_t c = static_cast<char16_t>(character);
    if (c == 8) {
        if (!s_.line.empty())
            s_.line.pop_back();
        // Erasing the last character also returns the mode to Say, so an emptied line loses its
        // mode.
        if (s_.line.empty())
            s_.mode = Say;
    } else if (c == 13 || c == 10) {
        // Enter on an empty line does nothing, not even a refresh.
        if (s_.line.empty())
            return;
        Send();
    } else if (c == u' ' && s_.line.size() == 1 &&
               (s_.line[0] == u'!' || s_.line[0] == u'\'' || s_.line[0] == u':' || s_.line[0] == u';')) {
        // A space after a lone prefix character turns it into a mode and clears the line: "! "
        // yells, ": " emotes, "; " whispers and "' " says.
        switch (s_.line[0]) {
        case u'!': s_.mode = Yell; break;
        case u':': s_.mode = Emote; break;
        case u';': s_.mode = Whisper; break;
        default: s_.mode = Say; break;
        }
        s_.line.clear();
    } else if (c == u'/' && s_.line.empty()) {
        // "/" as the first character sets Party mode and is not kept; the line stays empty.
        s_.mode = Party;
    } else if ((c == u'.' || c == u'=') && s_.line.empty() && playerIsCommandBody()) {
        // "." or "=" typed first by a command body sets Command mode and is not kept.
        s_.mode = Command;
    } else if ((c == u'+' || c == u'-') && s_.swallowCount > 0) {
        // While swallowCount is positive, each '+' or '-' is dropped and the count goes down by
        // one.
        --s_.swallowCount;
        return;
    } else if (c < 32 || !Fits(c)) {
        // Control characters and characters that do not fit are dropped without a refresh.
        return;
    } else {
        s_.line.push_back(c);
    }
    Refresh();
}

void CInputWindow::Send()
{
    // The line is saved before any branch, so Ctrl+Q can bring back even a prompt answer.
    s_.lastLine = s_.line;
    s_.lastMode = s_.mode;
    if (Game().prompt.active) {
        const std::string text = narrow(s_.line);
        // A null text lets ReplyToPrompt take s_.line whole. Otherwise the narrowed text goes out,
        // and units of 256 and above have already become '?'.
        if (UnicodeSpeech != 0 && Game().prompt.unicode)
            ReplyToPrompt(1, nullptr);
        else
            ReplyToPrompt(1, text.c_str());
        // ReplyToPrompt clears the line itself, so Clear is skipped here.
        return;
    }
    if (s_.mode == Party) {
        SendPartyLine();
    } else if (s_.mode == Command) {
        if (!playerIsCommandBody()) {
            // The body changed since the mode was chosen: nothing is sent.
        } else if (!DoSessionCommand()) {
            // A line that is not a session command is said with "=" in front, e.g. "bank" becomes
            // "=bank".
            Speak(u"=" + s_.line, Say);
        }
    } else {
        Speak(s_.line, s_.mode);
    }
    Clear();
}

void CInputWindow::Speak(const std::u16string& text, uint8_t mode)
{
    if (UnicodeSpeech != 0) {
        SpeakUnicode(text, mode);
        return;
    }
    // In 8-bit speech, narrowing turns units of 256 and above into '?'.
    const std::string bytes = narrow(text);
    SendSpeechRateLimited(bytes.c_str(), static_cast<int32_t>(bytes.size()), mode);
}

void CInputWindow::Clear()
{
    s_.line.clear();
    s_.mode = Say;
    Refresh();
}

void CInputWindow::ResetSession()
{
    // Resets every session field, including the last line, without calling Refresh, so the display
    // keeps its old text until the next refresh.
    s_ = Session{};
    shown_.clear();
    shownHue_ = 0;
}

void CInputWindow::SetLine(const std::u16string& text, uint8_t mode)
{
    // Cuts to kMaxLine units. The width test that Fits applies to typing is not applied here.
    s_.line = text.substr(0, kMaxLine);
    s_.mode = mode;
    Refresh();
}

void CInputWindow::SetSpeechMode(uint8_t mode)
{
    s_.mode = mode;
    Refresh();
}

// Returns true only for a tell to an occupied member slot, which tells Refresh to drop the number
// word.
bool CInputWindow::AppendPrefix(std::u16string& out) const
{
    switch (s_.mode) {
    case Broadcast: out += u"Broadcast: "; return false;
    case Emote: out += u"Emote: "; return false;
    case Command: out += u"C: "; return false;
    case Whisper: out += u"Whisper: "; return false;
    case Yell: out += u"Yell: "; return false;
    case Party: {
        // For example, "3 hello" finds "3", which is 229, so slot 2. If that slot's serial is set,
        // the line shows "Tell [name]: hello"; otherwise "Party: 3 hello". A line with no space is
        // never a tell.
        const size_t space = s_.line.find(u' ');
        const int number =
            space != std::u16string::npos ? FindTypedCommand(std::u16string_view(s_.line).substr(0, space)) : -1;
        if (number >= 227 && number <= 236) {
            const PartyMember& m = Game().party.members[static_cast<size_t>(number - 227)];
            if (m.serial != 0) {
                out += u"Tell [";
                // strnlen bounds the name by its array, so a name with no terminator is not
                // over-read.
                out += widen(std::string(m.name, strnlen(m.name, sizeof m.name)));
                out += u"]: ";
                return true;
            }
        }
        out += u"Party: ";
        return false;
    }
    default: return false;
    }
}

int32_t CInputWindow::ModeHue() const
{
    switch (s_.mode) {
    case Broadcast:
    case Command: return kSystemHue;
    case Emote: return CurrentEmoteHue;
    case Party: return kPartyHue;
    default: return CurrentSpeechHue;
    }
}

void CInputWindow::Refresh()
{
    // Made again in place: the shown text keeps its storage from key to key.
    shown_.clear();
    if (AppendPrefix(shown_)) {
        // A tell shows the words after the member number.
        shown_.append(s_.line, s_.line.find(u' ') + 1);
    } else {
        shown_ += s_.line;
    }
    // The '_' caret is shown only while no gump holds the keyboard focus.
    if (CGumpManager::Focus() == nullptr)
        shown_ += u'_';
    shownHue_ = ModeHue();
    // shown_ and shownHue_ are rebuilt even when there is no display or the player is out of the
    // game.
    if (g_display == nullptr || !g_bInGame)
        return;
    if (UnicodeSpeech != 0) {
        g_display->ShowUnicode(shown_.c_str(), shownHue_);
    } else {
        const std::string bytes = narrow(shown_);
        g_display->Show(bytes.c_str(), shownHue_, kInputFont);
    }
}

void CInputWindow::ReplyToPrompt(int send, const char* text)
{
    PromptState& prompt = Game().prompt;
    uint8_t buffer[kMaxPacketSize];
    if (prompt.unicode) {
        // A Unicode reply takes the widened text, or the whole line when text is null, and is cut
        // to 254 units.
        std::u16string reply = text != nullptr ? widen(text) : s_.line;
        if (reply.size() > 254)
            reply.resize(254);
        // Holds three characters and a terminating zero; it stays all zero when no language code
        // is given.
        char language[4] = {};
        if (const char* code = LanguageManager::getUserLanguageCode())
            std::strncpy(language, code, 3);
        BuildUnicodePromptReplyPacket(buffer, prompt.serial, prompt.promptId, static_cast<uint32_t>(send), language,
                                      reply.c_str(), reply.size());
    } else {
        // The 8-bit reply carries no characters of 128 and above.
        std::string reply;
        // Bytes of 128 and above are dropped, and a null text sends an empty reply.
        for (const char* p = text != nullptr ? text : ""; *p != 0; ++p)
            if (static_cast<unsigned char>(*p) < 128)
                reply.push_back(*p);
        if (reply.size() > 254)
            reply.resize(254);
        BuildPromptReplyPacket(buffer, prompt.serial, prompt.promptId, static_cast<uint32_t>(send), reply.c_str());
    }
    gamepackets::sendBuilt(buffer);
    // The prompt is closed and the line emptied after every reply.
    prompt.active = false;
    prompt.unicode = false;
    s_.line.clear();
    s_.mode = Say;
    Refresh();
}

void CInputWindow::SendPartyLine()
{
    std::u16string wordWide, rest;
    splitFirstWord(s_.line, wordWide, rest);
    const std::string word = lower(narrow(wordWide));
    const int number = FindTypedCommand(word);
    PartyState& party = Game().party;
    // The command word is echoed lower-cased, followed by the rest of the line as typed.
    if (number >= 0 && echoPartyCommands)
        systemText(word + " " + narrow(rest));
    const CPlayerMobile* player = World().player;
    switch (number) {
    case 220:
        if (inParty())
            SendPartyRemoveMember(0);
        else
            systemText("You are not in a party.");
        return;
    case 221:
        if (!g_bTargetMode)
            SendPartyAddMember(0);
        return;
    case 222:
        // Quit removes the player's own serial, or 0 when there is no player.
        SendPartyRemoveMember(player != nullptr ? player->GetSerial() : 0);
        return;
    case 223:
        if (party.invitationPending) {
            party.invitationPending = false;
            SendPartyAcceptInvite(party.inviter, party.lootPermission);
        } else {
            systemText(inParty() ? "You have already joined the party." : "No one has invited you to be in a party.");
        }
        return;
    case 224:
        if (party.invitationPending)
            SendPartyDeclineInvite(party.inviter);
        else
            systemText(inParty() ? "Too late to decline, you are already in the party. Try /quit."
                                 : "No one has invited you to be in a party.");
        // The pending invitation is cleared in every case.
        party.invitationPending = false;
        return;
    default: break;
    }
    // Words "1" to "10" pick slots 0 to 9. Outside a party the rest becomes a note to self; an
    // empty slot sends nothing.
    if (number >= 227 && number <= 236) {
        const PartyMember& m = party.members[static_cast<size_t>(number - 227)];
        if (!inParty())
            systemText("Note to self: " + narrow(rest));
        else if (m.serial != 0)
            SendPartyMessageMember(m.serial, rest);
        return;
    }
    // Any other line goes to the party whole, first word included.
    if (inParty())
        SendPartyMessageAll(s_.line);
    else
        systemText("Note to self: " + narrow(s_.line));
}

bool CInputWindow::DoSessionCommand()
{
    std::u16string wordWide, rest;
    splitFirstWord(s_.line, wordWide, rest);
    const std::string word = lower(narrow(wordWide));
    // The four words are compared directly rather than through the table. Any other word returns
    // false, so Send says the line instead.
    if (word == "next") {
        const std::string text = narrow(rest);
        uint8_t buffer[kMaxPacketSize];
        BuildTextCommandPacket(buffer, 218, text.c_str(), text.size());
        gamepackets::sendBuilt(buffer);
        return true;
    }
    if (word == "con") {
        const std::string name = narrow(rest);
        OpenServerSessionByName(name.c_str());
        return true;
    }
    if (word == "dis") {
        MarkServerSessionClosed();
        return true;
    }
    if (word == "sw") {
        SwitchServerSession(-1);
        return true;
    }
    return false;
}

namespace CApp {

MacroServices& macroServices()
{
    // Constructed on first use and shared by every caller.
    static CoreMacroServices services;
    return services;
}

} // namespace CApp

void SendHelpRequest()
{
    uint8_t buffer[kMaxPacketSize];
    // Sends a help request with 0 and an empty text.
    BuildHelpRequestPacket(buffer, 0, "");
    gamepackets::sendBuilt(buffer);
}
