/** @file The chat window, its texts, its command letters and the packets it sends. */
#include "client/gumps/game/chat_gump.h"
#include "client/gumps/game/open_windows.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/kz_report.h"
#include "client/core/main_loop.h"
#include "client/data/gump_art.h"
#include "client/data/language_manager.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/chat_translation.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/net/packets_chat.h"
#include "client/data/unicode_font.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

// Height in pixels of one text row in the chat boxes; the header is two such rows, and menus open
// one row below their button.
constexpr int kRow = ChatTextBox::kRowHeight;

// Keeps only the low 15 bits of a configured colour value, so a value with higher bits set, such
// as 0x18234, comes out as 0x0234.
uint16_t colour(int32_t value)
{
    return static_cast<uint16_t>(value & 0x7FFF);
}

// Folds only the ASCII capitals A to Z, so command words match whatever case the player types;
// every other unit, accented letters included, is left as it is.
char16_t lowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

/** The command words and their letters, in the order they are tried. */
struct CommandLetter {
    // Number of the chat text that holds the command word.
    int text;
    // Letter sent to the server when that word matches.
    char16_t letter;
};

// Builds the table on each call. Texts 65 to 89 get the letters 'b' to 'z' in turn (65 is 'b', 89
// is 'z'), then 90 gets 'A', and 92 and 93 both get 'z'. MatchChatCommand takes the first entry
// whose word matches, so where words overlap the earlier text wins.
std::vector<CommandLetter> commandLetters()
{
    std::vector<CommandLetter> table;
    for (int text = 65; text <= 89; ++text)
        table.push_back({text, static_cast<char16_t>(u'b' + (text - 65))});
    table.push_back({90, u'A'});
    table.push_back({92, u'z'});
    table.push_back({93, u'z'});
    return table;
}

/**
 * A handle drawn from art 2703 that reports how far it was dragged: the resize handle at the
 * window's corner and the split handle at the text area's corner.
 */
class ChatHandle final : public CGump {
public:
    // The handle is a child gump of the window, at least 4 x 4 pixels even when the art has no
    // size; its place is set by the owner's Layout, not here.
    ChatHandle(ChatGump* owner, bool split) : owner_(owner), split_(split)
    {
        name = "ChatHandle";
        artId = 2703;
        width = std::max(GumpArtWidth(2703), 4);
        height = std::max(GumpArtHeight(2703), 4);
        AttachToParent(owner);
    }
    // The whole rectangle takes the mouse, whatever the art's pixels are, so even a thin handle is
    // easy to grab.
    bool HitTest(int px, int py) override { return px >= 0 && py >= 0 && px < width && py < height; }
    // Remembers the press point inside the handle and captures the mouse, so the drag keeps coming
    // here even when the pointer leaves the small handle.
    void OnLButtonDown(int px, int py) override
    {
        grabX = px;
        grabY = py;
        held_ = true;
        MouseManager::SetCapture(this);
    }
    void OnLButtonUp(int, int) override
    {
        held_ = false;
        if (MouseManager::Capture() == this)
            MouseManager::SetCapture(nullptr);
    }
    // The delta is measured from the press point in the handle's own coordinates. After each step
    // the owner's Layout moves the handle to the new corner, which puts the pointer back near the
    // grab point, so the next delta counts only new movement. Example: grabbed at (2,2) with the
    // pointer now at (7,2) gives dx 5; a split handle then cuts the width reserve by 5 and widens
    // the text area by 5.
    void OnDrag(int px, int py) override
    {
        const int dx = px - grabX, dy = py - grabY;
        if (!held_ || (dx == 0 && dy == 0))
            return;
        if (split_) {
            // Dragging the split handle right or down shrinks the reserves and gives the text area
            // more room; SetReserves clamps the result.
            owner_->SetReserves(owner_->WidthReserve() - dx, owner_->HeightReserve() - dy);
        } else {
            // The text area keeps at least 34 x 90 pixels beside the reserves.
            const int w = std::max(owner_->width + dx, owner_->WidthReserve() + 34);
            const int h = std::max(owner_->height + dy, owner_->HeightReserve() + 90);
            // Resize holds the size to the same minimums again, then rebuilds the frame and the
            // layout.
            owner_->Resize(w, h, 0);
        }
    }

private:
    ChatGump* owner_;
    bool split_;
    bool held_ = false;
};

} // namespace

// ---- Texts and letters --------------------------------------------------------------------------

std::u16string ChatText(int number)
{
    // The section is looked up in the player's language on each call, so a changed language takes
    // effect from the next text fetched.
    LanguageSection* section = LanguageManager::loadSection("chat", LanguageManager::getUserLanguageCode(), "chat");
    // An unknown section, or a number outside it, yields an empty text, which MatchChatCommand
    // treats as matching nothing.
    if (section == nullptr || number < 0 || number >= section->getCount())
        return {};
    const CUnicodeString* text = section->getStr(number, true);
    if (text == nullptr || text->GetStringBuffer() == nullptr)
        return {};
    // A negative length is taken as zero.
    return std::u16string(text->GetStringBuffer(), static_cast<size_t>(std::max(text->GetLength(), 0)));
}

// Copies the pattern, putting first in place of "%1" and second in place of a percent followed by
// any other character; a percent at the very end stays literal. The result never passes
// kChatLineUnits units, because the loop and put both stop at that limit and cut an inserted text
// short. Example: "%1 says: %2" with "Ann" and "hi" gives "Ann says: hi", start 0 and end 2.
std::u16string FillChatText(const std::u16string& pattern, const std::u16string& first, const std::u16string& second,
                            int* start, int* end)
{
    std::u16string out;
    if (start != nullptr)
        *start = -1;
    if (end != nullptr)
        *end = -1;
    auto put = [&out](const std::u16string& text) {
        // Appends as much of text as still fits under kChatLineUnits; the inner min keeps the
        // subtraction from wrapping below zero when out is already full.
        out.append(text, 0, std::min(text.size(), kChatLineUnits - std::min(out.size(), kChatLineUnits)));
    };
    for (size_t i = 0; i < pattern.size() && out.size() < kChatLineUnits; ++i) {
        if (pattern[i] != u'%' || i + 1 == pattern.size()) {
            out.push_back(pattern[i]);
            continue;
        }
        // Reads the character after the percent and steps past it, so both characters of the
        // marker are used up.
        const bool isFirst = pattern[++i] == u'1';
        const size_t before = out.size();
        put(isFirst ? first : second);
        // Start and end mark the inclusive span of the inserted first text. They are set only when
        // both pointers are given and the text added something; with "%1" twice in a pattern, the
        // later span is kept.
        if (isFirst && out.size() > before && start != nullptr && end != nullptr) {
            *start = static_cast<int>(before);
            *end = static_cast<int>(out.size()) - 1;
        }
    }
    return out;
}

// Tries each command word, in table order, against the start of the line. The first match gives
// its letter, and the rest of the line after the word becomes the argument. Example: with a word
// "xyz$", the line "XYZ hello" gives that word's letter and "hello". A line that no word matches
// is plain conference text: letter 'a' with the whole line.
std::pair<char16_t, std::u16string> MatchChatCommand(const std::u16string& line)
{
    for (const CommandLetter& entry : commandLetters()) {
        const std::u16string word = ChatText(entry.text);
        // The word less its last character (its '$' or blank); an empty word matches nothing.
        if (word.size() < 2)
            continue;
        const size_t n = word.size() - 1;
        if (line.size() < n)
            continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = lowerAscii(line[i]) == lowerAscii(word[i]);
        if (!same)
            continue;
        size_t rest = n;
        // Only a single blank is dropped; any further blanks stay in the argument.
        if (rest < line.size() && line[rest] == u' ')
            ++rest;
        return {entry.letter, line.substr(rest)};
    }
    return {u'a', line};
}

namespace {

/**
 * Where the password of a command's argument starts: a join's text after its conference name (a
 * quoted name, or its first word), a create's braced password; npos when it carries none.
 */
size_t passwordStart(char16_t letter, const std::u16string& argument)
{
    size_t end = std::u16string::npos;
    // For a join, the returned place is just after the conference name: past the closing quote of
    // a quoted name, or at the blank after an unquoted one. Example: "\"Room\" secret" gives 6,
    // the blank before "secret".
    if (letter == u'b') {
        end = !argument.empty() && argument[0] == u'"' ? argument.find(u'"', 1) : argument.find(u' ');
        if (end != std::u16string::npos && argument[end] == u'"')
            ++end;
        // A name followed by nothing, or only by blanks, carries no password.
        if (end != std::u16string::npos && argument.find_first_not_of(u' ', end) == std::u16string::npos)
            end = std::u16string::npos;
    } else if (letter == u'c') {
        // For a create, the password begins at the first brace, the form that DialogDone builds.
        end = argument.find(u'{');
    }
    return end;
}

} // namespace

// Returns the text colour first and the name colour second. Modes 1 and 3 share the ops colours,
// mode 5 uses the system colour for both, and any other mode, 0 included, gets the plain colours.
std::pair<uint16_t, uint16_t> ChatModeColours(int mode)
{
    switch (mode) {
    case 1:
    case 3: return {colour(ChatColorOpsText), colour(ChatColorOpsName)};
    case 2: return {colour(ChatColorMutedText), colour(ChatColorMutedName)};
    case 4: return {colour(ChatColorSelfText), colour(ChatColorSelfName)};
    case 5: return {colour(ChatColorSystemMessage), colour(ChatColorSystemMessage)};
    default: return {colour(ChatColorText), colour(ChatColorName)};
    }
}

// Without a connection the command is dropped without notice. Otherwise the packet carries the
// player's language code, from a four-byte buffer, with the letter and the argument.
void SendChatCommand(char16_t letter, const std::u16string& argument)
{
    CPacketSink* connection = MainConnection();
    if (connection == nullptr)
        return;
    char language[4];
    copyLanguageCode(language, LanguageManager::getUserLanguageCode());
    const std::vector<uint8_t> packet = BuildChatCommandPacket(language, letter, argument);
    connection->SendPacket(packet.data(), packet.size());
}

// Follows the same no-connection rule; the packet is built in a 64-byte buffer and handed to
// sendBuilt.
void SendOpenChat(const std::u16string& name)
{
    if (MainConnection() == nullptr)
        return;
    uint8_t packet[64];
    BuildOpenChatPacket(packet, name);
    gamepackets::sendBuilt(packet);
}

// ---- The window ---------------------------------------------------------------------------------

const std::array<ChatGump::Command, 10> ChatGump::kCommands = {
    {{3, 68}, {4, 71}, {5, 84}, {6, 83}, {7, 80}, {9, 72}, {10, 73}, {11, 75}, {12, 76}, {14, 85}}};

// The window never opens smaller than 300 x 200 and registers itself as the open chat window. It
// draws two frames: frame 0 at full size, and frame 1, 96 x 20, showing "Chat" while minimized.
ChatGump::ChatGump(int nx, int ny, int w, int h, const std::u16string& chatName) : chatName_(chatName)
{
    name = "ChatGump";
    x = nx;
    y = ny;
    width = std::max(w, 300);
    height = std::max(h, 200);
    minimizedWidth = 96;
    minimizedHeight = 20;
    OpenGameWindows().chat = this;
    SetFrameCount(2);
    MakeFrame(0, width, height);
    drawBackground(2642);
    if (GumpBitmap* small = MakeFrame(1, minimizedWidth, minimizedHeight)) {
        TileGumpArt(2642, *small);
        ChatFontScope font;
        UnicodeDrawString(BitmapSurface(*small), u"Chat", 4, 1, 0x7FFF, BlitRect{0, 0, small->width, small->height});
    }
    // Row 0 of the conference list is the entry for creating a new conference, with an empty
    // command. AddConference and RemoveConference search from row 1, so this row is never matched
    // or removed.
    conferences_.push_back({ChatText(0), std::u16string()});

    // Layout and ToggleMenu index buttons_ by this order: 0 minimize, 1 close, 2 conference, 3
    // command.
    buttons_.push_back(addButton(kMinimize, 2710, 2711));
    buttons_.push_back(addButton(kClose, 2708, 2709));
    buttons_.push_back(addButton(kConferenceButton, 252, 253));
    buttons_.push_back(addButton(kCommandButton, 252, 253));
    // The first four borders are horizontal with art 2700 and the last three vertical with art
    // 2701, matching the edge and side sizes that Layout reads from those arts.
    for (int i = 0; i < 7; ++i)
        borders_.push_back(new ChatBorder(this, i >= 4, i >= 4 ? 2701 : 2700, 0, 0, 1));
    conferenceLine_ = new ChatTextBox(this, false, false, 1, 0, ChatColorConferenceMenuBackground);
    header_ = new ChatTextBox(this, false, false, 1, 0, ChatColorCommandMenuBackground);
    text_ = new ChatTextBox(this, true, false, 256, 1, ChatColorTextBackground);
    // The translation target is registered with the text box, and every translation call of this
    // window passes the returned generation.
    generation_ = AddChatTranslationTarget(this, text_);
    input_ = new ChatTextBox(this, true, false, 12, 0, ChatColorInputBackground);
    users_ = new ChatTextBox(this, false, true, 3000, 2, ChatColorUserListBackground);
    textBar_ = new ChatScrollBar(this);
    userBar_ = new ChatScrollBar(this);
    splitHandle_ = new ChatHandle(this, true);
    resizeHandle_ = new ChatHandle(this, false);
    // Layout runs before the first lines are added, so each box already has its size.
    Layout();
    conferenceLine_->AddLine(ChatText(1), colour(ChatColorMenuOption), colour(ChatColorMenuOption), -1, -1, nullptr);
    header_->AddLine(ChatText(2), colour(ChatColorMenuOption), colour(ChatColorMenuOption), -1, -1, nullptr);
    text_->AddLine(ChatText(94), colour(ChatColorSystemMessage), colour(ChatColorSystemMessage), -1, -1, nullptr);
    input_->AddLine(u"", colour(ChatColorInput), colour(ChatColorInput), -1, -1, nullptr);
    // The input line starts in editing state so the player can type right away.
    input_->StartEditing();
    AttachToParent(nullptr);
    CGumpManager::AddDirty(TreeRect());
}

ChatGump::~ChatGump()
{
    // Clears the registry only while it still points here, so a window that took its place stays
    // registered.
    if (OpenGameWindows().chat == this)
        OpenGameWindows().chat = nullptr;
    // Lines still waiting for their translation are dropped with the window.
    RemoveChatTranslationTarget(generation_);
    // The desktop remembers the rectangle, the split and that the window is closed now.
    Desktop().chat = {minimized != 0 ? normalX : x, minimized != 0 ? normalY : y, width, height, widthReserve_,
                      heightReserve_, minimized != 0 ? 1 : 0, 0};
    // The server hears that the player left chat, while in the world.
    if (g_bInGame && ShuttingDown == 0)
        SendChatCommand(u'X', u"");
}

// Each button starts at 0,0 until Layout places it; buttonId is the value that HandleButtonPress
// switches on.
CButtonGump* ChatGump::addButton(int id, int normal, int pressed)
{
    auto* b = new CButtonGump(0, 0, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, normal, pressed, 0);
    b->buttonId = id;
    b->reportId = 1;
    return b;
}

// Art 2642 first fills the whole frame with pixel value 1 and tiles the art over it. Any other art
// is drawn once at the corner, on top of what is already there, which is how Resize lays 2643 over
// 2642.
void ChatGump::drawBackground(int art)
{
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    if (art == 2642) {
        std::fill(frame->pixels.begin(), frame->pixels.end(), static_cast<uint16_t>(1));
        TileGumpArt(art, *frame);
    } else {
        DrawGumpArtAt(art, *frame, 0, 0);
    }
    CGumpManager::AddDirty(ScreenRect());
}

// Example: in a window 400 wide, a requested width reserve of 500 is held to 366, and a negative
// one to 0.
void ChatGump::SetReserves(int widthReserve, int heightReserve)
{
    // The text area keeps at least 34 x 90 pixels.
    widthReserve_ = std::clamp(widthReserve, 0, std::max(width - 34, 0));
    heightReserve_ = std::clamp(heightReserve, 0, std::max(height - 90, 0));
    Layout();
}

// Clamps the reserves again, since the size may have changed, then places every child from the
// border sizes: the header rows at the top, the text area left of the width reserve, the user list
// in the reserve, and the input line in the height reserve below. The two dirty calls mark both
// the old area and the new one for redraw.
void ChatGump::Layout()
{
    CGumpManager::AddDirty(TreeRect());
    const int side = std::max(GumpArtWidth(2701), 1), edge = std::max(GumpArtHeight(2700), 1);
    const int button = std::max(GumpArtWidth(252), 8), bar = textBar_->width;
    widthReserve_ = std::clamp(widthReserve_, 0, std::max(width - 34, 0));
    heightReserve_ = std::clamp(heightReserve_, 0, std::max(height - 90, 0));
    // Top of the text area: the top border, the two header rows, and the border between them and
    // the text.
    const int top = edge + 2 * kRow + edge;
    // The text area's right and bottom edges keep at least 34 pixels beyond the side border and
    // the header, even in a window too small for its reserves.
    const int textRight = std::max(width - widthReserve_, side + 34);
    const int textBottom = std::max(height - heightReserve_, top + 34);
    // Header: conference button, conference line, minimize and close; the second line with the command button.
    const int closeWidth = GumpArtWidth(2708), minimizeWidth = GumpArtWidth(2710);
    buttons_[2]->x = side;
    buttons_[2]->y = edge;
    buttons_[1]->x = width - side - closeWidth;
    buttons_[1]->y = edge;
    buttons_[0]->x = buttons_[1]->x - minimizeWidth - 2;
    buttons_[0]->y = edge;
    conferenceLine_->SetRect(side + button, edge, std::max(buttons_[0]->x - side - button, 1), kRow);
    header_->SetRect(side, edge + kRow, std::max(textRight - side - button, 1), kRow);
    buttons_[3]->x = textRight - button;
    buttons_[3]->y = edge + kRow;
    // Text area and its bar; user list and its bar; the input line below.
    const int textWidth = std::max(textRight - 2 * side - bar, 1);
    text_->SetRect(side, top, textWidth, textBottom - top);
    textBar_->Place(side + textWidth, top, textBottom - top);
    const int usersLeft = textRight;
    users_->SetRect(usersLeft, top, std::max(width - usersLeft - side - bar, 1), textBottom - top);
    userBar_->Place(width - side - bar, top, textBottom - top);
    // The input line takes all the height below textBottom, less the two borders.
    input_->SetRect(side, textBottom + edge, std::max(width - 2 * side, 1), std::max(height - textBottom - 2 * edge, 1));
    borders_[0]->Place(0, 0, width);
    borders_[1]->Place(0, height - edge, width);
    borders_[2]->Place(0, top - edge, width);
    borders_[3]->Place(0, textBottom, width);
    borders_[4]->Place(0, edge, height - 2 * edge);
    borders_[5]->Place(width - side, edge, height - 2 * edge);
    // The vertical border between the text area and the user list sits at the split, one side
    // width left of textRight.
    borders_[6]->Place(textRight - side, top, textBottom - top);
    // The split handle sits at the text area's bottom-right corner and the resize handle at the
    // window's, which is what lets ChatHandle measure each drag from its grab point.
    splitHandle_->x = textRight - splitHandle_->width;
    splitHandle_->y = textBottom - splitHandle_->height;
    resizeHandle_->x = width - resizeHandle_->width;
    resizeHandle_->y = height - resizeHandle_->height;
    CGumpManager::AddDirty(TreeRect());
}

void ChatGump::Draw(const GumpCanvas& canvas)
{
    DrawPictureOrIcon(canvas);
}

// Hit tests use the shown size, so a minimized window takes the mouse only on its small frame.
bool ChatGump::HitTest(int px, int py)
{
    return HitsShownSize(px, py);
}

CGump* ChatGump::GetGumpAt(int px, int py, CGump* excluded)
{
    return GumpAtShownSize(px, py, excluded);
}

void ChatGump::OnLButtonDown(int px, int py)
{
    // A double press on the minimized window restores it, and the press goes no further.
    if (MinimizedDoublePress()) {
        Restore();
        CGumpManager::AddDirty(TreeRect());
        return;
    }
    // With manual translation a press on a line of the text area asks for that line's translation.
    TranslateChatLineAt(generation_, px, py);
    CChatFrameGump::OnLButtonDown(px, py);
}

// The third argument is ignored. The window is rebuilt at the new size, held to the reserves plus
// 34 x 90, and the line art 2643 is drawn again once it has been shown.
void ChatGump::Resize(int w, int h, int)
{
    CGumpManager::AddDirty(TreeRect());
    width = std::max(w, widthReserve_ + 34);
    height = std::max(h, heightReserve_ + 90);
    MakeFrame(0, width, height);
    drawBackground(2642);
    if (firstLineArt_)
        drawBackground(2643);
    Layout();
}

ChatMenu* ChatGump::OpenMenu() const
{
    // A menu that is closing counts as not open; the conference menu is checked first.
    if (conferenceMenu_ != nullptr && !conferenceMenu_->closing)
        return conferenceMenu_;
    if (commandMenu_ != nullptr && !commandMenu_->closing)
        return commandMenu_;
    return nullptr;
}

void ChatGump::ToggleMenu(bool conferences)
{
    GumpRef<ChatMenu>& menu = conferences ? conferenceMenu_ : commandMenu_;
    // Pressing a menu's button while that menu is open closes it instead of opening another.
    if (menu != nullptr && !menu->closing) {
        CGumpManager::DestroyGump(menu);
        menu = nullptr;
        return;
    }
    std::vector<std::u16string> labels;
    if (conferences)
        for (const Conference& c : conferences_)
            labels.push_back(c.name);
    else
        for (const Command& c : kCommands)
            labels.push_back(ChatText(c.label));
    const CButtonGump* under = buttons_[conferences ? 2 : 3];
    // The command menu is first placed 120 pixels left of its button's right edge; once its width
    // is known, it is right-aligned to the text area.
    const int menuX = conferences ? under->x : std::max(under->x + under->width - 120, 0);
    menu = new ChatMenu(this, menuX, under->y + kRow, labels, colour(ChatColorMenuOption),
                        conferences ? ChatColorConferenceMenuBackground : ChatColorCommandMenuBackground);
    if (!conferences)
        menu->x = std::max(text_->x + text_->width - menu->width, 0);
}

void ChatGump::HandleButtonPress(int id)
{
    switch (id) {
    case kMinimize: Minimize(); break;
    case kClose: CGumpManager::DestroyGump(this); break;
    case kConferenceButton: ToggleMenu(true); break;
    case kCommandButton: ToggleMenu(false); break;
    default: break;
    }
}

void ChatGump::LineChosen(const std::u16string& text, ChatTextBox* box)
{
    // Menus report a chosen row here, and the box tells which menu the row came from; the
    // reference to that menu is then dropped.
    const bool fromConferences = conferenceMenu_ != nullptr && box == conferenceMenu_->Box();
    const bool fromCommands = commandMenu_ != nullptr && box == commandMenu_->Box();
    if (fromConferences) {
        conferenceMenu_ = nullptr;
        // The menu shows the list as it was when it opened, and the server may have changed it
        // since: the first row is always the new conference, any other is the conference of its
        // label, and a label no conference has any more joins nothing.
        if (box->GetSelectedLine() == 0) {
            // The create dialog carries value -1, which DialogDone reads as a create; its second
            // field is preset with text 20.
            const std::u16string password = ChatText(20);
            new ChatDialog(this, -1, ChatText(18), ChatText(19), &password, colour(ChatColorMenuOption),
                           ChatColorDialogBackground);
            return;
        }
        for (size_t i = 1; i < conferences_.size(); ++i)
            if (conferences_[i].name == text) {
                const std::u16string command = conferences_[i].command;
                // A command ending in a blank asks for a password typed after it, as AddConference
                // builds it.
                const bool asksPassword = !command.empty() && command.back() == u' ';
                const GumpRef<ChatTextBox> input = input_;
                input_->SetText(command);
                // A conference with a password is joined from the input line, which takes the
                // keyboard so that the password goes there and never to the speech line.
                if (asksPassword && input != nullptr) {
                    const uint16_t system = colour(ChatColorSystemMessage);
                    text_->AddLine(u"The conference " + text +
                                       u" asks for a password: type it in the input line and press Enter.",
                                   system, system, -1, -1, nullptr);
                    CGumpManager::SetFocus(input_);
                }
                break;
            }
        return;
    }
    if (fromCommands) {
        commandMenu_ = nullptr;
        const int index = box->GetSelectedLine();
        if (index < 0 || static_cast<size_t>(index) >= kCommands.size())
            return;
        const std::u16string command = ChatText(kCommands[static_cast<size_t>(index)].command);
        // A command ending in '$' needs no argument from a dialog, so it is put straight into the
        // input line.
        if (!command.empty() && command.back() == u'$') {
            input_->SetText(command);
            return;
        }
        // The dialog's title counts the entries before it that ask for an argument.
        int k = 0;
        // Example: if the chosen row is 3 and rows 0 and 2 do not end in '$', k is 2 and the title
        // is text 98.
        for (int i = 0; i < index; ++i) {
            const std::u16string before = ChatText(kCommands[static_cast<size_t>(i)].command);
            if (before.empty() || before.back() != u'$')
                ++k;
        }
        // The dialog's value, 2 * index + 1, is odd and at least 1, so DialogDone can tell it from
        // the create dialog's -1 and get the row back as (value - 1) / 2.
        new ChatDialog(this, 2 * index + 1, ChatText(96 + k), text, nullptr, colour(ChatColorMenuOption),
                       ChatColorDialogBackground);
        return;
    }
    (void)text;
}

// Turns a box's scroll report into a thumb place; the first screen of content is not counted as
// travel. Example: total 500, box height 200 and position 350 put the thumb at 150 of 300.
void ChatGump::ScrollChanged(int position, int total, int notify)
{
    ChatScrollBar* bar = notify == 1 ? textBar_ : notify == 2 ? userBar_ : nullptr;
    ChatTextBox* box = notify == 1 ? text_ : notify == 2 ? users_ : nullptr;
    if (bar == nullptr || box == nullptr)
        return;
    const int low = std::min(total, box->height);
    bar->SetThumb(position - low, total - low);
}

void ChatGump::ScrollBarMoved(int position, int range, ChatScrollBar* bar)
{
    ChatTextBox* box = bar == textBar_ ? text_ : bar == userBar_ ? users_ : nullptr;
    if (box == nullptr)
        return;
    const int low = std::min(box->TotalHeight(), box->height);
    // Does the reverse of ScrollChanged: with a range of 300 and the thumb at 150, that same box
    // scrolls to 200 + 300 * 150 / 300 = 350. The product is taken in 64 bits so tall content
    // cannot overflow, and a zero range is taken as 1.
    box->ScrollTo(low + static_cast<int>(static_cast<int64_t>(box->TotalHeight() - low) * position / std::max(range, 1)));
}

void ChatGump::ScrollBarStep(bool down, ChatScrollBar* bar)
{
    if (bar == textBar_)
        text_->ScrollStep(down);
    else if (bar == userBar_)
        users_->ScrollStep(down);
}

// Lines from the input box are parsed for a command word; a line from any other box is sent as
// plain conference text with letter 'a'. Either way, the result is true.
bool ChatGump::Submit(const std::u16string& text, ChatTextBox* box)
{
    if (box == input_) {
        const auto [letter, argument] = MatchChatCommand(text);
        SendChatCommand(letter, argument);
        // The input area keeps the lines sent in view: one that carried a password stays less it.
        if (const size_t at = passwordStart(letter, argument); at != std::u16string::npos) {
            // The argument is the tail of the typed text, so cutting argument.size() - at units
            // off the end removes the password at the same place. Example: the argument "\"Room\"
            // secret" with at 6 drops " secret" from the end of the typed line.
            std::u16string shown = text.substr(0, text.size() - (argument.size() - at));
            while (!shown.empty() && shown.back() == u' ')
                shown.pop_back();
            input_->SetText(shown);
        }
    } else {
        SendChatCommand(u'a', text);
    }
    return true;
}

// Value -1 is the create dialog: the name, with the password in braces when one was typed, goes
// out as a 'c' command, the form that passwordStart looks for. Any other value is a command row;
// its command text goes to the input line with the dialog's answer after it.
void ChatGump::DialogDone(ChatDialog* dialog, const std::u16string& first, const std::u16string* second)
{
    const int value = dialog->Value();
    if (value == -1) {
        std::u16string argument = first;
        if (second != nullptr && !second->empty())
            argument += u"{" + *second + u"}";
        SendChatCommand(u'c', argument);
        return;
    }
    const int index = (value - 1) / 2;
    if (value < 1 || static_cast<size_t>(index) >= kCommands.size())
        return;
    input_->SetText(ChatText(kCommands[static_cast<size_t>(index)].command));
    // Row 0's answer is followed by a blank, and any other row's by '$'.
    input_->AppendText(first + (index == 0 ? u" " : u"$"));
    // Typing goes on in the input line.
    CGumpManager::SetFocus(input_);
}

// Returns the conference's row. A known conference keeps its row, and only the last character of
// its command switches between a blank and '$' to follow the password flag. A new one gets a join
// command built from text 65, the quoted name and that character.
size_t ChatGump::AddConference(const std::u16string& conference, bool password)
{
    for (size_t i = 1; i < conferences_.size(); ++i) {
        if (conferences_[i].name != conference)
            continue;
        std::u16string& command = conferences_[i].command;
        if (!command.empty())
            command.back() = password ? u' ' : u'$';
        return i;
    }
    // The list is what the menu shows, its first row the new conference: one past its rows is refused.
    if (conferences_.size() >= static_cast<size_t>(ChatMenu::kMostRows)) {
        // When the list is full, the returned size is one past the last row, an index no row has;
        // the report is written once, until RemoveConference frees a row.
        if (!conferencesFullSaid_)
            KZReport::message("ChatGump: %zu conferences are listed, the most the menu shows: the rest are not.\n",
                              conferences_.size() - 1);
        conferencesFullSaid_ = true;
        return conferences_.size();
    }
    std::u16string command = ChatText(65) + u"\"" + conference + u"\"" + (password ? u" " : u"$");
    conferences_.push_back({conference, std::move(command)});
    return conferences_.size() - 1;
}

bool ChatGump::RemoveConference(const std::u16string& conference)
{
    for (size_t i = 1; i < conferences_.size(); ++i)
        if (conferences_[i].name == conference) {
            conferences_.erase(conferences_.begin() + static_cast<std::ptrdiff_t>(i));
            conferencesFullSaid_ = false;
            return true;
        }
    return false;
}

void ChatGump::AddNotice(int type, const std::u16string& first, const std::u16string& second)
{
    const uint16_t c = colour(ChatColorSystemMessage);
    // The notice is text type + 20, filled with the two values and shown in the system colour.
    text_->AddLine(FillChatText(ChatText(type + 20), first, second), c, c, -1, -1, nullptr);
}

void ChatGump::AddUserLine(int type, const std::u16string& first, const std::u16string& second, const char* language)
{
    // Type 39 lays art 2643 over the background the first time it arrives while the window is
    // visible.
    if (type == 39 && visible != 0 && !firstLineArt_) {
        firstLineArt_ = true;
        drawBackground(2643);
    }
    // first begins with a mode digit, followed by the user name. Example: "1Bob" gives mode 1, the
    // ops colours, and "Bob" at the pattern's "%1". The player's own name always gets mode 4.
    const std::u16string userName = first.empty() ? std::u16string() : first.substr(1);
    int mode = first.empty() ? 0 : first[0] - u'0';
    if (userName == chatName_)
        mode = 4;
    int start = -1, end = -1;
    const std::u16string line = FillChatText(ChatText(type + 20), userName, second, &start, &end);
    const auto [textColour, nameColour] = ChatModeColours(mode);
    // Holds up to three characters of the language code, zero-terminated; a null language leaves
    // the tag empty.
    char tag[4] = {};
    for (size_t i = 0; i < 3 && language != nullptr && language[i] != '\0'; ++i)
        tag[i] = language[i];
    // When automatic translation accepts the line, the method returns without adding it here.
    if (TranslationServerAutomatic != 0 &&
        RequestChatTranslation(generation_, tag, userName, second, textColour, nameColour))
        return;
    text_->AddLine(line, textColour, nameColour, start, end, tag);
}

bool ChatGump::TranslateLine(int index)
{
    return TranslateChatLine(generation_, index);
}

void ChatGump::AddModeLine(int mode, const std::u16string& line)
{
    const auto [textColour, nameColour] = ChatModeColours(mode);
    text_->AddLine(line, textColour, nameColour, -1, -1, nullptr);
}

void ChatGump::SetUser(const std::u16string& modeAndName)
{
    if (modeAndName.empty())
        return;
    // The first character is the mode digit and the rest the name. Text and name both use the
    // mode's name colour: ops for 1 and 3, muted for 2, plain otherwise.
    const int mode = modeAndName[0] - u'0';
    const int32_t c = mode == 1 || mode == 3 ? ChatColorOpsName : mode == 2 ? ChatColorMutedName : ChatColorName;
    users_->SetOrAddLine(modeAndName.substr(1), colour(c), colour(c), -1, -1, nullptr);
}

void ChatGump::RemoveUser(const std::u16string& userName)
{
    users_->RemoveLine(userName);
}

void ChatGump::ClearUsers()
{
    users_->Clear();
}

void ChatGump::SetConferenceLine(const std::u16string& line)
{
    // Replaces whatever the conference line held with a single line.
    conferenceLine_->Clear();
    conferenceLine_->AddLine(line, colour(ChatColorMenuOption), colour(ChatColorMenuOption), -1, -1, nullptr);
}

// ---- Opening ------------------------------------------------------------------------------------

ChatGump* FindChatGump()
{
    auto* window = OpenGameWindows().chat;
    // A window that is still registered but already closing is treated as absent.
    return window != nullptr && !window->closing ? window : nullptr;
}

ChatGump* OpenChatGump(const std::u16string& chatName)
{
    // An open window is raised instead of making a second one.
    if (ChatGump* open = FindChatGump()) {
        open->BringToFront(false);
        return open;
    }
    // The remembered chat window: x, y, width, height, the two reserves, minimized, open.
    const std::array<int32_t, 8>& saved = Desktop().chat;
    // A saved width and height both above zero mean a rectangle was remembered; otherwise the
    // window opens at 0,0 at 640 x 480.
    const bool remembered = saved[2] > 0 && saved[3] > 0;
    auto* chat = remembered ? new ChatGump(saved[0], saved[1], saved[2], saved[3], chatName)
                            : new ChatGump(0, 0, 640, 480, chatName);
    if (remembered) {
        // When either reserve was saved, the one not saved falls back to its default; when neither
        // was, the window keeps its own.
        if (saved[4] > 0 || saved[5] > 0)
            chat->SetReserves(saved[4] > 0 ? saved[4] : ChatGump::kDefaultWidthReserve,
                              saved[5] > 0 ? saved[5] : ChatGump::kDefaultHeightReserve);
        // The saved minimized flag is applied after the reserves are set.
        if (saved[6] == 1)
            chat->Minimize();
    }
    return chat;
}

ChatDialog* OpenChatNamePrompt()
{
    // One name prompt at a time: a request while one is open raises it, so that one answer opens chat once.
    static GumpRef<ChatDialog> open;
    if (ChatDialog* asking = open.get(); asking != nullptr && !asking->closing) {
        asking->BringToFront(false);
        return asking;
    }
    // The prompt has no owner window, so its answer arrives through doneWithoutOwner, which asks
    // the server to open chat with the typed name unless the client is shutting down.
    auto* dialog = new ChatDialog(nullptr, 0, ChatText(16), ChatText(17), nullptr, colour(ChatColorMenuOption),
                                  ChatColorDialogBackground);
    open = dialog;
    dialog->doneWithoutOwner = [](const std::u16string& typed) {
        if (ShuttingDown == 0)
            SendOpenChat(typed);
    };
    return dialog;
}

void RequestChat()
{
    // With no chat window open, asks the server to open chat with an empty name.
    if (ChatGump* open = FindChatGump()) {
        open->BringToFront(false);
        return;
    }
    SendOpenChat(u"");
}
