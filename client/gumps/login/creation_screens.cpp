/** @file The character creation screens and the create step. */
#include "client/gumps/login/creation_screens.h"

#include "client/core/app.h"
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/core/file_manager.h"
#include "client/core/kz_report.h"
#include "client/core/player_files.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/data/language_manager.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/login/login_flow.h"
#include "client/net/client_sock.h"
#include "client/world/game_state.h"
#include "platform/message_box/message_box.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The platform clock's tick count as 32-bit unsigned; every double-click test below subtracts an
// earlier tick from it, so a counter that wraps between the two reads still gives the small
// elapsed difference.
uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

/** Entry n of a language section as 8-bit text (characters above 255 become '?'); empty when missing. */
std::u16string sectionWideText(const char* section, int n)
{
    // The section is looked up again for the user's language on every call; a section that cannot
    // be loaded, a missing entry or an entry without a buffer all give an empty text instead of
    // failing.
    LanguageSection* s = LanguageManager::loadSection(section, LanguageManager::getUserLanguageCode(), section);
    if (s == nullptr)
        return {};
    const CUnicodeString* text = s->getStr(n, true);
    if (text == nullptr || text->GetStringBuffer() == nullptr)
        return {};
    // A negative length is taken as zero, so a broken entry becomes an empty text rather than a
    // huge size_t count.
    return std::u16string(text->GetStringBuffer(), static_cast<size_t>(std::max(text->GetLength(), 0)));
}

std::string sectionText(const char* section, int n)
{
    std::string out;
    for (const char16_t c : sectionWideText(section, n))
        out.push_back(c < 256 ? static_cast<char>(c) : '?');
    return out;
}

/** A description beside the choices: a read-only text box in a light frame, in the screens' text hue. */
HTMLBox* makeDescriptionBox(CGump* owner, int x, int y, int w, int h, const std::u16string& text)
{
    auto* box = new HTMLBox(owner, 0, html_flags::ReadOnly | html_flags::LightFrame, false, true);
    box->SetText(text, HueTextColour(902));
    // ResizeTo takes the right and bottom edges, not a size: the profession box at 120, 137 with
    // width 219 and height 214 becomes {120, 137, 339, 351}.
    box->ResizeTo({x, y, x + w, y + h});
    return box;
}

std::string readProfessionFile()
{
    // Opened in binary mode so the bytes reach ParseProfessions exactly as stored.
    FILE* file = FileManager::open("prof.txt", "rb");
    if (file == nullptr) {
        KZReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", "ProfessionGump");
        return {};
    }
    std::string text;
    char buffer[4096];
    // Blocks of 4096 bytes are appended only while the text is still within the limit, so a larger
    // file stops after at most one block past it and then fails the size check below; an empty or
    // unreadable file ends the loop on the first read.
    for (size_t n; text.size() <= kProfessionFileMostBytes && (n = FileManager::read(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    FileManager::close(file);
    if (text.size() > kProfessionFileMostBytes) {
        // A file far larger than any list of professions (a sparse one, a wrong file of that name).
        KZReport::error("ProfessionGump: prof.txt holds more than %zu bytes; it is not read.\n", kProfessionFileMostBytes);
        return {};
    }
    return text;
}

// The x of all six sliders, the three stats and the three skill values alike.
constexpr int kSliderX = 480;
/** The profession pages' description box spans these x (its top is 137, its height 214). */
constexpr int kDescriptionLeft = 120, kDescriptionRight = 339;

} // namespace

// ---- Sliders --------------------------------------------------------------------------------

CSliderGump::CSliderGump(int x0, int y0, CGump* owner, int minimum, int maximum, int value)
{
    // A slider is one frame drawn once here, its left cap, three middle pieces and its right cap,
    // with a thumb child that moves over 0..96 pixels; its value is kept in range and reported to
    // its group.
    name = "slidergump";
    x = x0;
    y = y0;
    range = {minimum, maximum, value};
    const int w = GumpArtWidth(213) + 3 * GumpArtWidth(214) + GumpArtWidth(215);
    // At least 101 pixels wide and 1 high, so a missing or narrow piece of art still gives a real
    // frame for the thumb's 0..96 travel.
    width = std::max(w, 101);
    height = std::max({GumpArtHeight(213), GumpArtHeight(216), 1});
    SetFrameCount(1);
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    int at = 0;
    DrawArtInto(*bitmap, 213, at, 0);
    at += GumpArtWidth(213);
    for (int i = 0; i < 3; ++i, at += GumpArtWidth(214))
        DrawArtInto(*bitmap, 214, at, 0);
    DrawArtInto(*bitmap, 215, at, 0);
    // The thumb's 0 and 96 are the same span that PlaceThumb and OnThumbMove scale values by.
    thumb = new CThumbGump(0, 0, this, 0, 96, 216);
    if (owner != nullptr)
        AttachToParent(owner);
    PlaceThumb();
}

void CSliderGump::PlaceThumb()
{
    // A maximum of zero or less would divide by zero below, so the thumb then stays where it is.
    if (thumb == nullptr || range.maximum <= 0)
        return;
    // The value is scaled by the maximum alone, not by the range's width: a skill value of 25 on
    // 0..50 gives 25 * 96 / 50 = 48 pixels, and a stat of 45 on 10..45 gives 96.
    const int target = std::clamp(range.value * 96 / range.maximum, 0, 96);
    thumb->MoveBy(target - thumb->x, 0, true, nullptr, false);
}

void CSliderGump::OnThumbMove(int position, int, CGump*)
{
    // Integer division rounds toward the minimum: a stat slider on 10..45 with the thumb at 48
    // gives 10 + 48 * 35 / 96 = 10 + 17 = 27.
    const int value = std::clamp(range.minimum + position * (range.maximum - range.minimum) / 96, range.minimum,
                                 range.maximum);
    // Pixels that do not change the value notify no one, so the group rebalances only on a real
    // change.
    if (value == range.value)
        return;
    range.value = value;
    if (group != nullptr)
        group->SliderMoved(groupIndex, indexInGroup);
}

void CSliderGump::OnThumbRelease(int, int, CGump*)
{
    // On release the thumb snaps to the position of the rounded value, so it always shows what the
    // value is.
    PlaceThumb();
}

// ---- Panels ---------------------------------------------------------------------------------

CPanelChoiceGump::CPanelChoiceGump(CGump* owner, int frame, int x0, int y0, int w, int h, const char* label,
                                   int textColour)
    : frameArt(frame), text(label), colour(textColour)
{
    name = "CPanelChoiceGump";
    x = x0;
    y = y0;
    width = w;
    height = h;
    SetFrameCount(1);
    MakeFrame(0, w, h);
    // Drawn before attaching, so the panel has its picture from the moment it joins the owner.
    Render();
    if (owner != nullptr)
        AttachToParent(owner);
}

void CPanelChoiceGump::Render()
{
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr)
        return;
    std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), 0);
    DrawFrameInto(*bitmap, frameArt, 0, 0, width, height);
    // Its one row starts inside the frame's rim at its corner (the rim is as deep as the frame's
    // bottom piece, its sides as wide as the side pieces), a blank row below the rim, cut to the
    // width between the sides.
    const int left = GumpArtExtent(frameArt + 3).w, right = GumpArtExtent(frameArt + 5).w;
    const int top = GumpArtExtent(frameArt + 7).h + 1;
    // Hue 33 while the pointer is over the panel, otherwise the colour it was given, or 902 when
    // it was given 0; the text is cut to at least one pixel of width.
    DrawTextInto(*bitmap, 9, hovered != 0 ? 33 : colour != 0 ? colour : 902, left, top,
                 CutToWidth(9, text, std::max(width - left - right, 1)).c_str());
    // Every render marks the panel's screen rectangle dirty so the new picture is shown.
    CGumpManager::AddDirty(ScreenRect());
}

bool CPanelChoiceGump::HitTest(int px, int py)
{
    // A hidden panel takes no press, which lets ShowPalette keep panels from answering beside an
    // open palette simply by hiding them.
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CPanelChoiceGump::OnMouseOver(int, int)
{
    // Redrawn only on entering, not on each move over the panel; the cursor is still set each
    // time.
    if (hovered == 0) {
        hovered = 1;
        Render();
    }
    MouseManager::SetCursor(MouseManager::kNormalCursor);
}

void CPanelChoiceGump::OnMouseLeave()
{
    hovered = 0;
    Render();
    CGump::OnMouseLeave();
}

void CPanelChoiceGump::OnLButtonDown(int, int)
{
    // A press is passed to the owner as a change; the character creation screen opens the matching
    // palette from it.
    if (CGump* owner = Parent())
        owner->OnChildChanged(this);
}

// ---- Professions ----------------------------------------------------------------------------

namespace {

/** A profession button: gump art 1417 with the profession's picture (or the one of no profession). */
class CProfessionButton : public CGump {
public:
    // Built at its final size from art 1417, drawn once, then attached to the profession gump,
    // which learns of presses through OnChildPress.
    CProfessionButton(int x0, int y0, CProfessionGump* owner, int recordIndex, int pictureArt)
        : record(recordIndex), picture(pictureArt)
    {
        name = "profession button";
        x = x0;
        y = y0;
        width = std::max(GumpArtWidth(1417), 1);
        height = std::max(GumpArtHeight(1417), 1);
        SetFrameCount(1);
        MakeFrame(0, width, height);
        Render();
        AttachToParent(owner);
    }
    void Render()
    {
        GumpBitmap* bitmap = Frame(0);
        std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), 0);
        DrawArtInto(*bitmap, 1417, 0, 0);
        // Pressed, a profession button shows its picture + 1 and the no-profession button (record
        // -1) its picture + 2; released, both show the picture itself.
        DrawArtInto(*bitmap, pressed != 0 ? picture + (record >= 0 ? 1 : 2) : picture, 9, 8);
        CGumpManager::AddDirty(ScreenRect());
    }
    bool HitTest(int px, int py) override { return visible != 0 && px >= 0 && py >= 0 && px < width && py < height; }
    void OnLButtonDown(int, int) override
    {
        pressed = 1;
        Render();
    }
    void OnLButtonUp(int, int) override
    {
        pressed = 0;
        // The capture taken by the press is given back only if this button still holds it.
        if (MouseManager::Capture() == this)
            MouseManager::SetCapture(nullptr);
        Render();
        // The owner may destroy this button while handling the press, since a new page destroys
        // all page buttons, so the call comes last and nothing of the button is used after it.
        if (CGump* owner = Parent())
            owner->OnChildPress(this);
    }

    int record;
    int picture;
    int pressed = 0;
};

/** The skill choice list: choosing a row gives it to the profession gump. */
class CSkillScrollChoiceGump : public CScrollChoiceGump {
public:
    // Rows are added in OfferedSkills order, each with its skill index as value; Choose passes the
    // row number, which ChooseSkillRow maps back through OfferedSkills, so both must keep the same
    // order.
    CSkillScrollChoiceGump(CProfessionGump* professionGump, int x0, int y0)
        : CScrollChoiceGump(professionGump, 3000, x0, y0, 200, 220, 0, 0, 0), profession(professionGump)
    {
        name = "SkillScrollChoice gump";
        listBottom = height - 25;
        columnTop = 0;
        columnBottom = height - 21;
        for (int skill : OfferedSkills())
            AddItem(skill, ShownSkillName(skill), 0);
        RenderList();
    }
    void Choose(int index) override
    {
        // The list hides and drops its pressed state before the owner acts on the row.
        visible = 0;
        pressed = 0;
        profession->ChooseSkillRow(index);
    }

    CProfessionGump* profession;
};

} // namespace

const char* ShownSkillName(int skill)
{
    // The install's name, as the skills window shows it; the profession files' key without one.
    const char* installed = skill >= 0 ? SkillNames().Name(static_cast<size_t>(skill)) : "";
    if (installed[0] != 0)
        return installed;
    // The fallback covers only indexes 0..48; skill 60 with no installed name gives the empty
    // text.
    return skill >= 0 && skill < 49 ? kProfessionSkillNames[skill] : "";
}

// The offered skills are indexes 0..48 in order, minus the three excluded by name; row r of the
// skill list is offered[r].
std::vector<int> OfferedSkills()
{
    std::vector<int> offered;
    for (int i = 0; i < 49; ++i) {
        const std::string_view skillName = kProfessionSkillNames[i];
        // Compared without regard to case; the data's names may be spelt with blanks.
        if (ProfessionSkillIndex(skillName) == ProfessionSkillIndex("Stealth") || skillName == "RemoveTrap" ||
            skillName == "Necromancy")
            continue;
        offered.push_back(i);
    }
    return offered;
}

// Each profession screen reads and parses prof.txt anew; an unreadable or oversized file gives an
// empty text to parse.
CProfessionGump::CProfessionGump() : CProfessionGump(ParseProfessions(readProfessionFile())) {}

CProfessionGump::CProfessionGump(std::vector<ProfessionRecord> records)
    : CLoginScreenGump("profession gump", 0), professions(std::move(records))
{
    // Registered in the login state so the creation and city screens can show it again instead of
    // making another; the destructor clears the entry only while it still names this gump.
    loginState().profession = this;
    build();
}

void CProfessionGump::build()
{
    AddLoginScreenButtons(this);
    AddArtButton(this, 200, 356, 4506, 4509, 4510, kPageBack);
    AddArtButton(this, 610, 445, 5540, 0, 5542, kArrow);
    AddArtButton(this, 586, 445, 5537, 0, 5539, kBack);
    // The starting values match the rebalance totals: stats 44 + 11 + 10 = 65 and skills 50 + 50 +
    // 0 = 100.
    static constexpr int kStatY[3] = {137, 167, 197};
    static constexpr int kStatStart[3] = {44, 11, 10};
    static constexpr int kSkillY[3] = {256, 289, 319};
    static constexpr int kSkillStart[3] = {50, 50, 0};
    for (int i = 0; i < 3; ++i) {
        // Stats run over 10..45, skill values over 0..50, and each slider reports to this gump as
        // group 0 or 1 with its index.
        stats[i] = new CSliderGump(kSliderX, kStatY[i], this, 10, 45, kStatStart[i]);
        stats[i]->group = this;
        stats[i]->groupIndex = 0;
        stats[i]->indexInGroup = i;
        skillSliders[i] = new CSliderGump(kSliderX, kSkillY[i], this, 0, 50, kSkillStart[i]);
        skillSliders[i]->group = this;
        skillSliders[i]->groupIndex = 1;
        skillSliders[i]->indexInGroup = i;
        // The skill fields start hidden; only the no-profession choice shows them for picking
        // skills by hand.
        skillFields[i] = new CInputControlGump(350, kSkillY[i], this, 105, 25, CInputControlGump::ModeText, 40, 1, 902, 0, 0, 0);
        skillFields[i]->SetText("Click here");
        skillFields[i]->visible = 0;
    }
    // The skill list stays hidden until a visible skill field is pressed; the screen opens on the
    // top page.
    skillList = new CSkillScrollChoiceGump(this, 224, 214);
    skillList->visible = 0;
    ShowPage(-1);
}

CProfessionGump::~CProfessionGump()
{
    if (loginState().profession == this)
        loginState().profession = nullptr;
}

void CProfessionGump::ShowPage(int p)
{
    // Every page starts without skill fields, without the stat page and with the city choice
    // limited; only ChooseNoProfession turns allCities on, which lets the city screen offer all
    // nine cities instead of cities 1..4.
    for (CInputControlGump* field : skillFields)
        field->visible = 0;
    statPage = 0;
    loginState().allCities = 0;
    for (CGump* button : pageButtons)
        CGumpManager::DestroyGump(button);
    pageButtons.clear();
    pageRecords.clear();
    current = p;
    // A page holds the buttons whose tops lie on the screen; a file naming more makes no more.
    const size_t mostButtons = static_cast<size_t>((height - 1 - 100) / 79 + 1);
    auto addButton = [this](int record, int picture) {
        const int y0 = 100 + 79 * static_cast<int>(pageButtons.size());
        pageButtons.push_back(new CProfessionButton(480, y0, this, record, picture));
        pageRecords.push_back(record);
    };
    if (p < 0) {
        // The top page keeps the last place for the no-profession button: with room for 5, at most
        // 4 top-level professions are shown before it.
        for (size_t i = 0; i < professions.size() && pageButtons.size() + 1 < mostButtons; ++i)
            if (professions[i].topLevel)
                addButton(static_cast<int>(i), professions[i].gumpArt);
        addButton(-1, 5504);
    } else if (professions[static_cast<size_t>(p)].category) {
        for (const std::string& child : professions[static_cast<size_t>(p)].children) {
            if (pageButtons.size() >= mostButtons)
                break;
            const int at = FindProfession(professions, child);
            if (at < 0) {
                char text[256];
                std::snprintf(text, sizeof text,
                              "Couldn't find Profession %s in profession.txt.  Please insure that KZ is fully "
                              "installed on your computer.",
                              child.c_str());
                platform::showMessageBox("Profession Gump", text);
                break;
            }
            addButton(at, professions[static_cast<size_t>(at)].gumpArt);
        }
    } else {
        // A profession that is neither the top page nor a category shows its stats and skills on
        // the stat page.
        const ProfessionRecord& record = professions[static_cast<size_t>(p)];
        statPage = 1;
        stats[0]->range.value = std::clamp<int>(record.strength, 10, 45);
        stats[1]->range.value = std::clamp<int>(record.dexterity, 10, 45);
        stats[2]->range.value = std::clamp<int>(record.intelligence, 10, 45);
        // A record with fewer than three skills leaves the remaining sliders and chosen skills as
        // they were; a negative skill index becomes skill 0.
        for (size_t i = 0; i < 3 && i < record.skills.size(); ++i) {
            skillSliders[i]->range.value = std::clamp(record.skills[i].second, 0, 50);
            chosenSkills[i] = std::max(record.skills[i].first, 0);
        }
        // Each value alone is within its slider's range; together they are brought to their
        // group's total as if the group's first slider had moved.
        rebalance(0, 0);
        rebalance(1, 0);
        for (int i = 0; i < 3; ++i) {
            stats[i]->PlaceThumb();
            skillSliders[i]->PlaceThumb();
        }
    }
    // Each page replaces the description box; the top page has none.
    if (description != nullptr)
        CGumpManager::DestroyGump(description);
    description = nullptr;
    if (p >= 0)
        description = makeDescriptionBox(this, kDescriptionLeft, 137, kDescriptionRight - kDescriptionLeft, 214,
                                         sectionWideText("professn", ProfessionDescriptionEntry(professions[static_cast<size_t>(p)])));
    // Storing after every page keeps the new character's values equal to what the screen shows.
    StoreValues();
    Render();
}

void CProfessionGump::Render()
{
    GumpBitmap& bitmap = Bitmap();
    std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), 0);
    TileArtInto(bitmap, 3604);
    DrawFrameInto(bitmap, 2600, 80, 80, 546, 352);
    DrawArtInto(bitmap, 1419, 145, 57);
    DrawArtInto(bitmap, 1417, 222, 44);
    // The sliders' visibility follows the stat page on every render rather than being set where
    // the page changes.
    const bool showSliders = statPage != 0;
    for (int i = 0; i < 3; ++i) {
        stats[i]->visible = showSliders ? 1 : 0;
        skillSliders[i]->visible = showSliders ? 1 : 0;
    }
    if (showSliders) {
        static constexpr const char* kStatNames[3] = {"Strength", "Dexterity", "Intelligence"};
        static constexpr int kStatY[3] = {146, 176, 206};
        // A skill's name and value stand on the line its field writes the name on (2 px into it).
        constexpr int kFieldTextTop = 2;
        char number[16];
        for (int i = 0; i < 3; ++i) {
            DrawTextInto(bitmap, 1, 1, 360, kStatY[i], kStatNames[i]);
            std::snprintf(number, sizeof number, "%d", stats[i]->range.value);
            DrawTextInto(bitmap, 1, 1, 460, kStatY[i], number);
            // While a skill field is shown it draws its own text, so the chosen skill's name is
            // written only when the field is hidden.
            if (skillFields[i]->visible == 0)
                DrawTextInto(bitmap, 1, 1, 360, skillFields[i]->y + kFieldTextTop, ShownSkillName(chosenSkills[i]));
            std::snprintf(number, sizeof number, "%d", skillSliders[i]->range.value);
            DrawTextInto(bitmap, 1, 1, 460, skillFields[i]->y + kFieldTextTop, number);
        }
    }
    for (size_t k = 0; k < pageButtons.size(); ++k) {
        const int record = pageRecords[k];
        const std::string label =
            sectionText("professn", record >= 0 ? ProfessionDescriptionEntry(professions[static_cast<size_t>(record)]) : 0);
        // The label stands in the 145 pixels left of its button, starting right of the description box.
        const int left = std::max(pageButtons[k]->x - 145, kDescriptionRight + 4);
        DrawWrappedTextInto(bitmap, 1, 902, left, pageButtons[k]->y + 30, std::max(pageButtons[k]->x - 4 - left, 1),
                            label.c_str());
    }
    // The big picture is that of the current record, or art 5504 on the top page.
    const int picture = current >= 0 ? professions[static_cast<size_t>(current)].gumpArt : 5504;
    DrawArtInto(bitmap, picture, 231, 51);
    Redraw();
}

void CProfessionGump::ChooseButton(int record)
{
    // Record -1 is the no-profession button, which goes to hand-picked skills instead of a page.
    if (record < 0) {
        ChooseNoProfession();
        return;
    }
    previous = current;
    ShowPage(record);
}

void CProfessionGump::ChooseNoProfession()
{
    // All three chosen skills become 0 here, so the arrow is refused until three different skills
    // are picked in the fields.
    loginState().allCities = 1;
    for (CGump* button : pageButtons)
        CGumpManager::DestroyGump(button);
    pageButtons.clear();
    pageRecords.clear();
    statPage = 1;
    for (int i = 0; i < 3; ++i) {
        skillFields[i]->visible = 1;
        skillFields[i]->SetText("Click here");
        chosenSkills[i] = 0;
    }
    if (description != nullptr)
        CGumpManager::DestroyGump(description);
    // Entry 0 of the profession texts describes the no-profession choice.
    description = makeDescriptionBox(this, kDescriptionLeft, 137, kDescriptionRight - kDescriptionLeft, 214, sectionWideText("professn", 0));
    StoreValues();
    Render();
}

void CProfessionGump::rebalance(int group, int moved)
{
    // Group 0 is the stats with a total of 65, group 1 the skills with 100; the three ranges are
    // rebalanced as copies with the moved index and written back together.
    CSliderGump** sliders = group == 0 ? stats : skillSliders;
    SliderValue values[3] = {sliders[0]->range, sliders[1]->range, sliders[2]->range};
    const int total = group == 0 ? 65 : 100;
    RebalanceSliders(values, moved, total, total);
    for (int i = 0; i < 3; ++i)
        sliders[i]->range = values[i];
}

void CProfessionGump::SliderMoved(int group, int index)
{
    // Only the other two thumbs are placed again; the moved one follows the pointer and snaps on
    // release.
    rebalance(group, index);
    CSliderGump** sliders = group == 0 ? stats : skillSliders;
    for (int i = 0; i < 3; ++i)
        if (i != index)
            sliders[i]->PlaceThumb();
    StoreValues();
    Render();
}

void CProfessionGump::ChooseSkillRow(int row)
{
    const std::vector<int> offered = OfferedSkills();
    // A row is taken only while a field is open (openField set by pressing it) and within the
    // offered list; otherwise nothing changes.
    if (openField < 0 || row < 0 || row >= static_cast<int>(offered.size()))
        return;
    // The field keeps the skill index as its value and shows the skill's name; closing openField
    // makes a later row choice do nothing until a field is pressed again.
    const int skill = offered[static_cast<size_t>(row)];
    chosenSkills[openField] = skill;
    skillFields[openField]->value = skill;
    skillFields[openField]->SetText(ShownSkillName(skill));
    openField = -1;
    StoreValues();
    Render();
}

void CProfessionGump::StoreValues()
{
    NewCharacter& c = newCharacter();
    for (int i = 0; i < 3; ++i) {
        // Skill indexes 0..48 and values 0..50 fit a byte; the stats are stored as at least 10.
        c.skill[i] = static_cast<uint8_t>(chosenSkills[i]);
        c.skillValue[i] = static_cast<uint8_t>(skillSliders[i]->range.value);
    }
    c.strength = static_cast<uint8_t>(std::max(stats[0]->range.value, 10));
    c.dexterity = static_cast<uint8_t>(std::max(stats[1]->range.value, 10));
    c.intelligence = static_cast<uint8_t>(std::max(stats[2]->range.value, 10));
}

void CProfessionGump::OnChildPress(CGump* child)
{
    // Page buttons are checked first; the press of a button changes the page and nothing else.
    for (size_t k = 0; k < pageButtons.size(); ++k)
        if (pageButtons[k] == child) {
            ChooseButton(pageRecords[k]);
            return;
        }
    for (int i = 0; i < 3; ++i)
        if (skillFields[i] == child && child->visible != 0) {
            openField = i;
            skillList->visible = 1;
            skillList->BringToFront(true);
            CGumpManager::AddDirty(skillList->ScreenRect());
        }
}

// Panel and other child changes need no action on this screen.
void CProfessionGump::OnChildChanged(CGump*) {}

void CProfessionGump::HandleButtonPress(int id)
{
    switch (id) {
    case kPageBack:
        // Back goes to the current record's parent page; on the top page it stays on the top page.
        ShowPage(current >= 0 ? professions[static_cast<size_t>(current)].parent : -1);
        break;
    case kArrow:
        // Only three different skills go on: after the no-profession choice all three are 0, so
        // the message is shown until each field holds its own skill.
        if (chosenSkills[0] != chosenSkills[1] && chosenSkills[0] != chosenSkills[2] &&
            chosenSkills[1] != chosenSkills[2]) {
            visible = 0;
            StoreValues();
            // An existing creation screen is shown again, keeping what was entered; otherwise a
            // new one is made.
            if (CCharCreationGump* creation = loginState().creation)
                creation->visible = 1;
            else
                (new CCharCreationGump())->AttachToParent(nullptr);
        } else {
            visible = 0;
            ShowLoginMessage("You must have three unique skills chosen!", this, 1);
        }
        break;
    case kBack: {
        CLoginGump* screen = loginState().characterScreen;
        // With characters on the character screen that screen is shown again; otherwise the
        // connection is closed and the account login is sent again over a new connection.
        if (screen != nullptr && screen->count > 0) {
            screen->visible = 1;
        } else {
            CloseLoginConnection();
            ConnectWithProgress(screen, [] {
                SendAccountLoginWithProgress(loginState().accountName, loginState().password);
            });
        }
        // Leaving also destroys the creation screen, so a new profession choice starts a fresh
        // character.
        CGumpManager::DestroyGump(this);
        loginState().profession = nullptr;
        if (CCharCreationGump* creation = loginState().creation) {
            CGumpManager::DestroyGump(creation);
            loginState().creation = nullptr;
        }
        break;
    }
    default:
        CLoginScreenGump::HandleButtonPress(id);
    }
}

// ---- Appearance -----------------------------------------------------------------------------

const HairStyle kHairStyles[11] = {
    {"NONE", 0, 0, 0},          {"Short", 8251, 1875, 1847},    {"Long", 8252, 1876, 1842},
    {"Pony Tail", 8253, 1879, 1845}, {"Mohawk", 8260, 1877, 1843}, {"Pageboy", 8261, 1871, 1844},
    {"Topknot", 8266, 1874, 1840}, {"Curly", 8263, 1873, 1839},   {"Receding", 8264, 1880, 1846},
    {"2 Tails", 8265, 1870, 1836}, {"Buns", 8262, 0, 1841},
};

// The facial table is indexed by the facial field's value 0..7; its female art is 0 throughout, as
// facial hair is drawn and sent for males only.
const HairStyle kFacialHairStyles[8] = {
    {"NONE", 0, 0, 0},          {"Goatee", 8256, 1881, 0},       {"Long beard", 8254, 1883, 0},
    {"Short beard", 8255, 1885, 0}, {"Moustache", 8257, 1884, 0}, {"Short beard/moustache", 8267, 1886, 0},
    {"Long beard/moustache", 8268, 1882, 0}, {"Vandyke", 8269, 1887, 0},
};

CCharCreationGump::CCharCreationGump() : CLoginScreenGump("CharCreation gump", 1260)
{
    loginState().creation = this;
    nameField = new CInputControlGump(250, 63, this, 210, 30, CInputControlGump::ModeText, 16, 5, 902, 1, 0, 0);
    nameField->leftMargin = 7;
    nameField->topMargin = 2;
    nameField->toolTipOverride = 100043;
    nameField->SetHighlighted(1);
    // Picker i serves hair, facial hair, skin, shirt and pants in that order; the hues start at
    // each picker's selection and OnChildChanged writes them back in the same order.
    static constexpr int kKinds[5] = {1, 2, 0, 3, 4};
    static constexpr int kTips[5] = {100035, 100037, 100039, 100040, 100041};
    for (int i = 0; i < 5; ++i) {
        pickers[i] = new CHueControl(489, 138, 125, 280, kKinds[i], this, 0, 0);
        pickers[i]->visible = 0;
        pickers[i]->toolTipOverride = kTips[i];
    }
    hairHue = pickers[0]->selectedValue;
    facialHue = pickers[1]->selectedValue;
    skinHue = pickers[2]->selectedValue;
    shirtHue = pickers[3]->selectedValue;
    pantsHue = pickers[4]->selectedValue;
    hairField = new CInputControlGump(97, 154, this, 121, 24, CInputControlGump::ModeText, 40, 9, 902, 0, 0, 0);
    hairField->toolTipOverride = 100036;
    facialField = new CInputControlGump(97, 199, this, 121, 24, CInputControlGump::ModeText, 40, 1, 902, 0, 0, 0);
    facialField->toolTipOverride = 100037;
    skinPanel = new CPanelChoiceGump(this, 3500, 490, 140, 130, 40, "Skin Tone", 1153);
    shirtPanel = new CPanelChoiceGump(this, 3500, 490, 185, 130, 40, "Shirt Color", 1153);
    pantsPanel = new CPanelChoiceGump(this, 3500, 490, 230, 130, 40, "Pants Color", 1153);
    // The skirt panel stands where the pants panel does and is shown instead of it for a female.
    skirtPanel = new CPanelChoiceGump(this, 3500, 490, 230, 130, 40, "Skirt Color", 1153);
    skirtPanel->visible = 0;
    hairPanel = new CPanelChoiceGump(this, 3500, 490, 275, 130, 40, "Hair Color", 1153);
    facialPanel = new CPanelChoiceGump(this, 3500, 490, 320, 130, 40, "Facial Hair Color", 1153);
    skinPanel->toolTipOverride = 100039;
    shirtPanel->toolTipOverride = 100040;
    pantsPanel->toolTipOverride = 100041;
    skirtPanel->toolTipOverride = 100042;
    hairPanel->toolTipOverride = 100035;
    facialPanel->toolTipOverride = 100037;
    // Both sex buttons stand at one place and only one is visible; either press toggles the sex.
    maleButton = AddArtButton(this, 310, 408, 1808, 1809, 1810, kMale, 100038);
    femaleButton = AddArtButton(this, 310, 408, 1805, 1806, 1807, kFemale, 100038);
    femaleButton->visible = 0;
    AddArtButton(this, 610, 445, 5540, 5541, 5542, kArrow, 100045);
    AddArtButton(this, 586, 445, 5537, 5538, 5539, kBack, 100044);
    AddLoginScreenButtons(this);
    CGumpManager::SetFocus(nameField);
    DrawPreview();
}

CCharCreationGump::~CCharCreationGump()
{
    if (loginState().creation == this)
        loginState().creation = nullptr;
}

void CCharCreationGump::DrawPreview()
{
    GumpBitmap& bitmap = Bitmap();
    std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), 0);
    // With no body art for the current sex (1889 male, 1888 female) the screen stays cleared and
    // nothing else is drawn.
    if (GumpArtWidth(1889 - sex) <= 0)
        return;
    TileArtInto(bitmap, 3604);
    DrawFrameInto(bitmap, 3600, 82, 125, 151, 310);
    DrawFrameInto(bitmap, 3600, 475, 125, 151, 310);
    DrawArtInto(bitmap, 1800, 238, 98);
    DrawArtInto(bitmap, 1801, 280, 53);
    DrawArtInto(bitmap, 1802, 240, 73);
    DrawArtInto(bitmap, 1803, 247, 73);
    DrawArtInto(bitmap, 1804, 463, 73);
    // The labels stand a few pixels left of their fields, so that "Facial Hair Style" ends as far
    // from the frame's right rim as it starts from the left one.
    DrawTextInto(bitmap, 9, 1153, kStyleLabelX, 140, "Hair Style");
    if (sex == 0)
        DrawTextInto(bitmap, 9, 1153, kStyleLabelX, 185, "Facial Hair Style");
    // The figure's parts are all drawn at the same corner as art 1800.
    const int px = 238, py = 98;
    // A colour value v is table entry v, as its swatch and its bar show it and as the character
    // wears it once made (the create request carries hue v + 1): the figure is drawn in hue v + 1.
    const auto wear = [&](int art, int value) { DrawHuedArtInto(bitmap, art, px, py, value + 1); };
    wear(sex == 0 ? 1889 : 1888, skinHue);
    DrawArtInto(bitmap, sex == 0 ? 1890 : 1891, px, py);
    wear(sex == 0 ? 1848 : 1892, pantsHue);
    wear(sex == 0 ? 1849 : 1812, shirtHue);
    if (hairItem != 0) {
        // The hair is found by item, not by index; a style with no art for the current sex, such
        // as Buns for a male, draws nothing.
        for (const HairStyle& style : kHairStyles)
            if (style.item == hairItem) {
                const int art = sex == 0 ? style.maleArt : style.femaleArt;
                if (art != 0)
                    wear(art, hairHue);
            }
    }
    if (sex == 0 && facialItem != 0) {
        for (const HairStyle& style : kFacialHairStyles)
            if (style.item == facialItem)
                wear(style.maleArt, facialHue);
    }
    const int bars[5] = {skinHue, shirtHue, pantsHue, hairHue, facialHue};
    static constexpr int kBarY[5] = {154, 199, 244, 289, 334};
    // Each bar in the colour its palette's cell shows (in the display's format, as the art is).
    for (int i = 0; i < (sex == 0 ? 5 : 4); ++i)
        FillInto(bitmap, 490, kBarY[i], 121, 24, HueSwatchColour(bars[i]));
    // The style fields are refreshed from the indexes on every preview, so they always name the
    // drawn style.
    hairField->value = hairIndex;
    hairField->SetText(kHairStyles[hairIndex].text);
    facialField->value = facialIndex;
    facialField->SetText(kFacialHairStyles[facialIndex].text);
    Redraw();
}

void CCharCreationGump::ToggleSex()
{
    sex = sex == 0 ? 1 : 0;
    const bool male = sex == 0;
    maleButton->visible = male ? 1 : 0;
    femaleButton->visible = male ? 0 : 1;
    // Style 10 has no male art, so turning male drops it to no hair; the facial style is kept but
    // neither drawn nor sent for a female.
    if (male && hairIndex == 10) {
        hairIndex = 0;
        hairItem = 0;
    }
    facialField->visible = male ? 1 : 0;
    // The open palette is closed so the panels are shown again for the new sex.
    ShowPalette(nullptr);
    DrawPreview();
}

void CCharCreationGump::ShowPalette(CHueControl* shown)
{
    // Closing forgets the record of the last opening, so no later press counts as its second
    // click.
    if (shown == nullptr)
        opening = {};
    for (CHueControl* picker : pickers)
        picker->visible = picker == shown ? 1 : 0;
    // The panels stand under the palette, a few pixels wider than it: they are not there while it
    // is open, so that none shows or takes a press beside it.
    const int panels = shown == nullptr ? 1 : 0;
    const int male = sex == 0 ? 1 : 0;
    skinPanel->visible = panels;
    shirtPanel->visible = panels;
    // The flags are 0 or 1, so & keeps a panel only when panels are shown and the sex fits.
    pantsPanel->visible = panels & male;
    skirtPanel->visible = panels & (1 - male);
    hairPanel->visible = panels;
    facialPanel->visible = panels & male;
    if (shown != nullptr) {
        shown->DrawSwatches();
        shown->BringToFront(true);
    }
    Redraw();
}

CHueControl* CCharCreationGump::OpenPalette() const
{
    // The first visible picker is the open palette; ShowPalette keeps at most one visible.
    for (CHueControl* picker : pickers)
        if (picker->visible != 0)
            return picker;
    return nullptr;
}

void CCharCreationGump::OnChildChanged(CGump* child)
{
    for (int i = 0; i < 5; ++i) {
        if (child != pickers[i])
            continue;
        // A palette's change that is the second press of the double click that opened it keeps the
        // previous colour.
        if (secondPressOnPanel(pickers[i]))
            return;
        int* hues[5] = {&hairHue, &facialHue, &skinHue, &shirtHue, &pantsHue};
        *hues[i] = pickers[i]->selectedValue;
        DrawPreview();
        return;
    }
    CHueControl* show = nullptr;
    if (child == hairPanel)
        show = pickers[0];
    else if (child == facialPanel && sex == 0)
        show = pickers[1];
    else if (child == skinPanel)
        show = pickers[2];
    else if (child == shirtPanel)
        show = pickers[3];
    else if (child == pantsPanel || child == skirtPanel)
        show = pickers[4];
    if (show != nullptr) {
        // The second press of a colour double-clicked lands where its palette stood, on a panel:
        // it opens nothing.
        const bool secondPress = colourChosen && tickNow() - colourChosenAt < MouseManager::DoubleClickTime();
        // The flag is cleared at once, so one chosen colour can stop only one panel press.
        colourChosen = false;
        if (secondPress)
            return;
        // The palette is named as the panel that opened it (the pants' palette is the skirt's for a female).
        show->toolTipOverride = child->toolTipOverride;
        ShowPalette(show);
        // The palette, time, pointer and cell at opening are what secondPressOnPanel compares the
        // palette's first press with.
        opening = {show, tickNow(), 0, 0, show->selectedRow, show->selectedColumn};
        MouseManager::GetPosition(opening.x, opening.y);
        return;
    }
    if (child == hairField) {
        // Males get styles 0..9, females 0..10, the same counts the drop-down list offers.
        hairIndex = std::clamp(hairField->value, 0, sex == 0 ? 9 : 10);
        hairItem = kHairStyles[hairIndex].item;
        DrawPreview();
    } else if (child == facialField) {
        facialIndex = std::clamp(facialField->value, 0, 7);
        facialItem = kFacialHairStyles[facialIndex].item;
        DrawPreview();
    }
}

bool CCharCreationGump::secondPressOnPanel(CHueControl* palette)
{
    // The opening record is used once: any change of a palette clears it.
    const PaletteOpening opened = opening;
    opening = {};
    if (opened.palette != palette || palette->pressed == 0)
        return false;
    // Two presses within the double-click time at one place (as a drag starts past 4 pixels).
    int px = palette->pressX, py = palette->pressY;
    // The press point is turned into screen coordinates to be compared with the pointer recorded
    // at opening; opened at tick 1000 with a double-click time of 500, a press at 1300 within 4
    // pixels keeps the old cell.
    palette->GumpToScreenCoords(px, py);
    if (palette->pressTick - opened.at >= MouseManager::DoubleClickTime() || std::abs(px - opened.x) > 4 ||
        std::abs(py - opened.y) > 4)
        return false;
    // The cell it had stays chosen, and the rest of the press (its drags, its release) chooses nothing.
    palette->selectedRow = opened.row;
    palette->selectedColumn = opened.column;
    palette->selectedValue = palette->Value(opened.row, opened.column);
    palette->pressed = 0;
    return true;
}

void CCharCreationGump::OnChildPress(CGump* child)
{
    // A colour chosen in the open palette, or a press on a field beside it, closes it. A double
    // click is told from the presses: the choice's time is its press's, however long it was held.
    const auto picker = std::find(std::begin(pickers), std::end(pickers), child);
    // A press on a picker marks a chosen colour with its press time; a press on anything else
    // clears the mark.
    colourChosen = picker != std::end(pickers);
    if (colourChosen)
        colourChosenAt = (*picker)->pressTick;
    if (OpenPalette() != nullptr)
        ShowPalette(nullptr);
    // The style fields open their drop-down list instead of taking text.
    if (child == hairField || child == facialField)
        OnDropDown(child);
}

void CCharCreationGump::OnLButtonDown(int px, int py)
{
    CLoginScreenGump::OnLButtonDown(px, py);
    // A press on the screen itself ends any pending double-click test of a chosen colour.
    colourChosen = false;
    // A press on the screen beside the open palette closes it.
    if (OpenPalette() != nullptr)
        ShowPalette(nullptr);
}

void CCharCreationGump::OnDropDown(CGump* child)
{
    // Only one style list exists at a time; opening another destroys the first.
    if (styleList != nullptr)
        CGumpManager::DestroyGump(styleList);
    const bool hair = child == hairField;
    auto* field = static_cast<CInputControlGump*>(child);
    // Ten hair styles for a male (no Buns), eleven for a female and eight facial styles, matching
    // the clamps in OnChildChanged.
    const int count = hair ? (sex == 0 ? 10 : 11) : 8;
    styleList = new CScrollChoiceGump(this, 3000, field->x + (hair ? 0 : 3), field->y, hair ? 130 : 170, 240, 0, 0, 0);
    styleList->font = 1;
    for (int i = 0; i < count; ++i)
        styleList->AddItem(i, hair ? kHairStyles[i].text : kFacialHairStyles[i].text, 0);
    // The list's target is the field that opened it, whose value then selects the style.
    styleList->target = field;
    styleList->RenderList();
}

void CCharCreationGump::OnChildEnter()
{
    NameCheck();
}

void CCharCreationGump::OnChildEscape()
{
    // Escape in a field acts as the back button.
    HandleButtonPress(kBack);
}

void CCharCreationGump::NameCheck()
{
    const std::string characterName = nameField->Text();
    // Names of zero or one character are refused; the screen hides while the message is up.
    if (characterName.size() <= 1) {
        visible = 0;
        ShowLoginMessage("Your character name is too short.", this, 1);
        return;
    }
    if (IsUnacceptableCharacterName(characterName.c_str()) != 0) {
        visible = 0;
        ShowLoginMessage("Unacceptable name.", this, 1);
        return;
    }
    visible = 0;
    CopyConfigText(loginState().characterName, characterName.c_str());
    // The city screen is made once and shown again later, keeping its choice.
    if (loginState().city == nullptr) {
        auto* city = new CCityChoiceGump(this, 5528);
        city->AttachToParent(nullptr);
        AddLoginScreenButtons(city);
    } else {
        loginState().city->visible = 1;
    }
}

void CCharCreationGump::HandleButtonPress(int id)
{
    switch (id) {
    case kMale:
    case kFemale:
        ToggleSex();
        break;
    case kArrow:
        NameCheck();
        break;
    case kBack:
        // Back returns to the profession screen, making one when none exists, and only hides this
        // screen so its entries stay.
        if (CProfessionGump* profession = loginState().profession)
            profession->visible = 1;
        else
            (new CProfessionGump())->AttachToParent(nullptr);
        visible = 0;
        break;
    default:
        CLoginScreenGump::HandleButtonPress(id);
    }
}

// ---- Start city -----------------------------------------------------------------------------

const CityPlace kStartCities[9] = {
    {"Viz", 101, 143},      {"Kovaru", 247, 96},  {"Dizivud", 173, 203},    {"Roverozi", 335, 160}, {"Tezulor", 200, 307},
    {"Mavizeda", 335, 252}, {"Zoruvad", 161, 396}, {"Vavuz Odor", 99, 247}, {"Vedozi", 277, 133},
};

std::u16string CityDescription(int city)
{
    std::u16string out;
    int text = 0;
    bool first = true;
    LanguageSection* s = LanguageManager::loadSection("citytext", LanguageManager::getUserLanguageCode(), "citytext");
    const int count = s != nullptr ? s->getCount() : 0;
    // Entries are grouped by ".END" lines and joined with a blank line; entries A, B, ".END", C,
    // ".END" give city 0 "A\n\nB" and city 1 "C", and reading stops once past the wanted city.
    for (int i = 0; i < count && text <= city; ++i) {
        const std::u16string entry = sectionWideText("citytext", i);
        if (entry == u".END") {
            ++text;
            first = true;
            continue;
        }
        if (text != city)
            continue;
        if (!first)
            out += u"\n\n";
        out += entry;
        first = false;
    }
    return out;
}

// The owner is ignored; the screen registers itself and starts with the selected city's name
// copied.
CCityChoiceGump::CCityChoiceGump(CGump*, int art) : CLoginScreenGump("map gump", art), mapArt(art)
{
    loginState().city = this;
    CopyConfigText(cityName, kStartCities[selected].name);
    AddArtButton(this, 610, 445, 5540, 5541, 5542, kArrow);
    AddArtButton(this, 586, 445, 5537, 5538, 5539, kBack);
    ShowDescription();
    Render();
}

CCityChoiceGump::~CCityChoiceGump()
{
    if (loginState().city == this)
        loginState().city = nullptr;
}

// Only city 3 puts its marker after its name, at least 60 pixels from its x: a name 50 pixels wide
// gives x + 60, one 70 pixels wide x + 74.
int CityMarkerX(int i)
{
    if (i != 3)
        return kStartCities[i].x;
    // After its name, as far as the sample's map has room for, and never on the name's last letter.
    const int name = FontManager::GetStringWidthN(3, static_cast<int32_t>(std::strlen(kStartCities[i].name)), kStartCities[i].name);
    return kStartCities[i].x + std::max(60, name + 4);
}

int CityNameX(int i)
{
    const int marker = CityMarkerX(i);
    // Other cities write their name right of the marker, past the wider of the two marker arts
    // plus 3; city 3 writes it at its own x.
    return marker == kStartCities[i].x ? marker + std::max(GumpArtExtent(1209).w, GumpArtExtent(1210).w) + 3 : kStartCities[i].x;
}

bool CCityChoiceGump::Offered(int city) const
{
    // With all cities allowed, indexes 0..8 are offered, otherwise only 1..4.
    return loginState().allCities != 0 ? city >= 0 && city <= 8 : city >= 1 && city <= 4;
}

int CCityChoiceGump::CityAt(int px, int py) const
{
    for (int i = 0; i < 9; ++i) {
        if (!Offered(i))
            continue;
        int32_t w = 0, h = 0, baseline = 0;
        FontManager::GetStringExtent(3, kStartCities[i].name, &w, &h, &baseline);
        const CityPlace& c = kStartCities[i];
        // A city's hit box spans from its leftmost part to the end of its name or marker and a
        // font height above and below its y; the first offered city in index order that contains
        // the point wins.
        const int left = std::min(c.x, CityMarkerX(i)), right = std::max(CityNameX(i) + w, CityMarkerX(i) + GumpArtExtent(1209).w);
        if (px >= left && px <= right && py >= c.y - h && py <= c.y + h)
            return i;
    }
    return -1;
}

void CCityChoiceGump::Render()
{
    GumpBitmap& bitmap = Bitmap();
    std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), 0);
    TileArtInto(bitmap, 3604);
    DrawArtInto(bitmap, mapArt, 57, 49);
    DrawArtInto(bitmap, 5536, 0, 4);
    for (int i = 0; i < 9; ++i) {
        if (!Offered(i))
            continue;
        const CityPlace& c = kStartCities[i];
        DrawArtInto(bitmap, i == selected ? 1210 : 1209, CityMarkerX(i), c.y);
        // The selected city is written in 1153, the hovered one in 153 and the rest in 88.
        const int colour = i == selected ? 1153 : i == hover ? 153 : 88;
        const BlitRect clip{0, 0, bitmap.width, bitmap.height};
        const auto drawName = [&] {
            FontManager::DrawStringBufEllips(CityNameX(i), c.y, 3, colour, c.name,
                                             PixelSurface{bitmap.pixels.data(), bitmap.stride(), bitmap.width, bitmap.height},
                                             clip);
        };
        // The chosen city's name is written in the item names' light hue, in a dark outline as
        // over the world; the others in dark inks straight on the map.
        if (i == selected)
            DrawInOutline(bitmap, CityNameX(i) - 1, c.y - 1,
                          CityNameX(i) + FontManager::GetStringWidthN(3, static_cast<int32_t>(std::strlen(c.name)), c.name) + 1,
                          c.y + 20, drawName);
        else
            drawName();
    }
    Redraw();
}

void CCityChoiceGump::ShowDescription()
{
    if (description != nullptr)
        CGumpManager::DestroyGump(description);
    // The description box is replaced with the selected city's text at each new selection.
    description = makeDescriptionBox(this, 452, 60, 173, 367, CityDescription(selected));
}

void CCityChoiceGump::OnMouseOver(int px, int py)
{
    const int city = CityAt(px, py);
    MouseManager::SetCursor(MouseManager::kNormalCursor);
    // A redraw happens only when the hovered city changes, including to -1 for none.
    if (city != hover) {
        hover = city;
        Render();
    }
}

void CCityChoiceGump::OnLButtonDown(int px, int py)
{
    const int city = CityAt(px, py);
    // Pressing an offered city selects it and refreshes its description; a press elsewhere keeps
    // the selection.
    if (city >= 0 && city != selected) {
        CopyConfigText(cityName, kStartCities[city].name);
        selected = city;
        hover = city;
        ShowDescription();
    }
    if (city >= 0)
        lastPressed = city;
    Render();
    pressX = px;
    pressY = py;
    BringToFront(true);
    const uint32_t now = tickNow();
    // A second press within the double-click time makes a double click, which creates the
    // character on release; otherwise this press starts a new count.
    if (clickCount == 1 && now - clickTime < MouseManager::DoubleClickTime()) {
        clickCount = 2;
    } else {
        clickCount = 1;
        clickTime = now;
    }
    // While held, OnMouseTick re-checks the city at the press point every second tick.
    pressed = 1;
    tickParity = 0;
}

void CCityChoiceGump::OnLButtonUp(int, int)
{
    pressed = 0;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    // A double click on the map acts as the arrow button.
    if (clickCount == 2) {
        clickCount = 0;
        CreateStep();
    }
}

void CCityChoiceGump::OnMouseTick()
{
    if (pressed != 0 && ++tickParity % 2 == 0) {
        const int city = CityAt(pressX, pressY);
        if (city >= 0 && city != selected) {
            selected = city;
            CopyConfigText(cityName, kStartCities[city].name);
            ShowDescription();
            Render();
        }
    }
    // A lone click expires once the double-click time passes.
    if (clickCount == 1 && tickNow() - clickTime >= MouseManager::DoubleClickTime())
        clickCount = 0;
}

void CCityChoiceGump::HandleButtonPress(int id)
{
    switch (id) {
    case kArrow:
        CreateStep();
        break;
    case kBack:
        // Back shows the creation screen again and destroys this one, so a later visit starts from
        // the default city.
        if (CCharCreationGump* creation = loginState().creation)
            creation->visible = 1;
        visible = 0;
        CGumpManager::DestroyGump(this);
        loginState().city = nullptr;
        break;
    default:
        CLoginScreenGump::HandleButtonPress(id);
    }
}

void CCityChoiceGump::CreateStep()
{
    NewCharacter& c = newCharacter();
    LoginState& state = loginState();
    if (CCharCreationGump* creation = state.creation) {
        c.sex = static_cast<uint8_t>(creation->sex);
        // Every colour is sent as its table value + 1; facial hair is sent only for a male.
        c.skinHue = static_cast<uint16_t>(creation->skinHue + 1);
        c.hairItem = static_cast<uint16_t>(creation->hairItem);
        c.hairHue = static_cast<uint16_t>(creation->hairHue + 1);
        c.facialHairItem = static_cast<uint16_t>(creation->sex == 0 ? creation->facialItem : 0);
        c.facialHairHue = static_cast<uint16_t>(creation->facialHue + 1);
        c.pantsHue = static_cast<uint16_t>(creation->pantsHue + 1);
        c.shirtHue = static_cast<uint16_t>(creation->shirtHue + 1);
    }
    // The profession values are stored again so the request carries what the profession screen
    // shows.
    if (CProfessionGump* profession = state.profession)
        profession->StoreValues();
    const LoginScreenLists& lists = screenLists();
    const size_t n = static_cast<size_t>(std::max(selected, 0));
    // The start location is the server's index for the selected city, or 255 when the server sent
    // no city list or the index is out of range.
    c.startLocation = lists.haveCities ? (n < lists.cityIndexes.size() ? lists.cityIndexes[n] : 255) : 255;
    int slot = 0;
    if (CLoginGump* screen = state.characterScreen) {
        // The slot is the first of 0..4 not among the character screen's keys: keys 0, 1 and 3
        // give slot 2; with all five taken the loop ends at 5 and the min keeps slot 4.
        for (slot = 0; slot < 5; ++slot)
            if (std::find(std::begin(screen->keys), std::begin(screen->keys) + screen->count, slot) ==
                std::begin(screen->keys) + screen->count)
                break;
    }
    slot = std::min(slot, 4);
    c.slot = static_cast<uint8_t>(slot);
    state.loginSlot = slot;
    // The slot name is zeroed first, so a shorter name leaves no trace of an earlier one.
    std::memset(state.slotNames[slot], 0, sizeof state.slotNames[slot]);
    // The name is cut to the slot's room; the slot keeps its terminating zero.
    std::memcpy(state.slotNames[slot], state.characterName,
                strnlen(state.characterName, sizeof state.slotNames[slot] - 1));
    state.valuePair[0] = 90;
    state.valuePair[1] = 549;
    // A new character has no password: one typed to play another never goes out with her.
    ForgetCharacterPassword();
    // With the account password remembered it is written to the configuration in its stored
    // encoding.
    if (RememberAcctPW != 0) {
        const std::string stored = EncodeStoredPassword(state.characterPassword);
        saveConfigDirective(CFG_Password, stored.c_str());
    }
    // The new slot becomes the default character before the create request goes out.
    DefaultChar = slot;
    RequestCreateCharacter();
}
