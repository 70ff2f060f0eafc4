/** @file The macro command editor: the action and argument tables, one command row, and the scrolling list of a macro's rows. */
#include "client/gumps/game/macro_editor.h"

#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/spell_tables.h"
#include "client/world/game_state.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Indexed by action number; entry 0 is the empty action.
constexpr std::array<const char*, MA_Count> kActionNames = {
    "NULL",       "Say",         "Emote",       "Whisper",    "Yell",        "Walk",         "War/Peace",
    "Paste",      "Open",        "Close",       "Minimize",   "Maximize",    "OpenDoor",     "UseSkill",
    "LastSkill",  "CastSpell",   "LastSpell",   "LastObject", "Bow",         "Salute",       "QuitGame",
    "AllNames",   "LastTarget",  "TargetSelf",  "Arm/Disarm", "WaitForTarg", "TargetNext",   "AttackLast",
    "Delay",      "CircleTrans", "Command",     "CloseGumps", "AlwaysRun",   "SaveDesktop",  "KillGumpOpen",
    "WresDisarm", "WresStun",
};

// A Walk argument is the index here, from 0 to 7.
constexpr std::array<const char*, 8> kDirections = {"NW (top)",    "N (topright)",   "NE (right)", "E (bottomright)",
                                                   "SE (bottom)", "S (bottomleft)", "SW (left)",  "W (topleft)"};

// A window argument is its index here, even in the Minimize and Maximize lists that skip some
// entries.
constexpr std::array<const char*, 12> kWindows = {"Configuration", "Paperdoll", "Status",   "Journal",
                                                 "Skills",        "Spellbook", "Chat",     "Backpack",
                                                 "Overview",      "Mail",      "PartyManifest", "PartyChat"};
// These are the two windows left out of the Minimize and Maximize lists.
constexpr int kOverview = 8, kMail = 9;

// Stored as 1 and 2, not as indexes.
constexpr std::array<const char*, 2> kHands = {"Left Hand", "Right Hand"};

// The row count given to the drop-down boxes that scroll; the others pass 0.
constexpr int kListRowsScrolling = 10;

// A skill needs both the usable flag and a non-empty name.
bool skillUsable(size_t index)
{
    return SkillNames().Usable(index) && SkillNames().Name(index)[0] != 0;
}

/** The name up to its "(", without the blanks before it: the form macros.txt writes. */
std::string spellCaption(int index)
{
    // The trailing blanks are cut, so "Name (x)" becomes "Name", provided the part before the "("
    // ends in blanks.
    std::string caption = NameBeforeParen(SpellName(index));
    while (!caption.empty() && caption.back() == ' ')
        caption.pop_back();
    return caption;
}

/** How many spells the CastSpell list offers: those before the first without a name. */
int namedSpellCount()
{
    // The first empty name ends the count: names A, B, "", C give 2. It never exceeds kSpellCount
    // or the table's size.
    const std::vector<std::string>& names = MacroSpellNames();
    int count = 0;
    while (count < kSpellCount && static_cast<size_t>(count) < names.size() && !names[static_cast<size_t>(count)].empty())
        ++count;
    return count;
}

} // namespace

// ---- The tables ---------------------------------------------------------------------------------

MacroArgumentKind MacroArgumentKindOf(int action)
{
    // Delay and Command take free text like the speech actions. Every action not listed here takes
    // no argument.
    switch (action) {
    case MA_Say:
    case MA_Emote:
    case MA_Whisper:
    case MA_Yell:
    case MA_Delay:
    case MA_Command:
        return MacroArgumentKind::Text;
    case MA_Walk:
        return MacroArgumentKind::Direction;
    case MA_Open:
    case MA_Close:
    case MA_Minimize:
    case MA_Maximize:
        return MacroArgumentKind::Window;
    case MA_UseSkill:
        return MacroArgumentKind::Skill;
    case MA_CastSpell:
        return MacroArgumentKind::Spell;
    case MA_ArmDisarm:
        return MacroArgumentKind::Hand;
    default:
        return MacroArgumentKind::None;
    }
}

// For example, 99 gives "99 missing name" when it is neither an action number nor
// kMacroNoneAction.
std::string MacroEditorActionName(int action)
{
    if (action >= 0 && action < MA_Count)
        return kActionNames[static_cast<size_t>(action)];
    if (action == kMacroNoneAction)
        return "(NONE)";
    return std::to_string(action) + " missing name";
}

// Action 0 and Command are not offered, and the none entry comes last; picking it deletes the row.
std::vector<MacroChoice> MacroActionChoices()
{
    std::vector<MacroChoice> choices;
    for (int action = 1; action < MA_Count; ++action)
        if (action != MA_Command)
            choices.push_back({action, MacroEditorActionName(action)});
    choices.push_back({kMacroNoneAction, MacroEditorActionName(kMacroNoneAction)});
    return choices;
}

// The values differ by kind. Directions and windows use their index, skills their table index,
// spells their position, and hands 1 or 2.
std::vector<MacroChoice> MacroArgumentChoices(int action)
{
    std::vector<MacroChoice> choices;
    switch (MacroArgumentKindOf(action)) {
    case MacroArgumentKind::Direction:
        for (size_t i = 0; i < kDirections.size(); ++i)
            choices.push_back({static_cast<int>(i), kDirections[i]});
        break;
    case MacroArgumentKind::Window:
        for (size_t i = 0; i < kWindows.size(); ++i) {
            // The Minimize and Maximize lists hold ten entries, yet Backpack keeps value 7 and
            // PartyChat keeps 11.
            const bool resize = action == MA_Minimize || action == MA_Maximize;
            if (resize && (i == kOverview || i == kMail))
                continue;
            choices.push_back({static_cast<int>(i), kWindows[i]});
        }
        break;
    case MacroArgumentKind::Skill: {
        for (size_t i = 0; i < SkillNames().count; ++i)
            if (skillUsable(i))
                choices.push_back({static_cast<int>(i), SkillNames().Name(i)});
        // The sort is stable, so equal captions keep table order, and each entry keeps its table
        // index as its value.
        std::stable_sort(choices.begin(), choices.end(),
                         [](const MacroChoice& a, const MacroChoice& b) { return a.caption < b.caption; });
        break;
    }
    case MacroArgumentKind::Spell:
        for (int i = 0, n = namedSpellCount(); i < n; ++i)
            choices.push_back({i, spellCaption(i)});
        break;
    case MacroArgumentKind::Hand:
        choices.push_back({1, kHands[0]});
        choices.push_back({2, kHands[1]});
        break;
    default:
        break;
    }
    return choices;
}

// With usable skills 0, 2 and 5, a start of 3 gives 5 and a start of 6 wraps to 0. A negative
// start is read as 0, and -1 means none is usable.
int MacroUsableSkillFrom(int index)
{
    const size_t count = SkillNames().count;
    for (size_t i = static_cast<size_t>(std::max(index, 0)); i < count; ++i)
        if (skillUsable(i))
            return static_cast<int>(i);
    // Past the last usable skill: the first one, rather than an index the table does not hold.
    for (size_t i = 0; i < count; ++i)
        if (skillUsable(i))
            return static_cast<int>(i);
    return -1;
}

// A window argument is shown straight from the table, so Overview (8) still shows under Minimize
// though its list leaves it out.
MacroChoice MacroArgumentShown(int action, int argument)
{
    const MacroArgumentKind kind = MacroArgumentKindOf(action);
    if (kind == MacroArgumentKind::Skill) {
        const int skill = MacroUsableSkillFrom(argument);
        // Without a usable skill (the skill table not loaded) the stored number is kept as it is.
        if (skill < 0)
            return {argument, ""};
        return {skill, SkillNames().Name(static_cast<size_t>(skill))};
    }
    if (kind == MacroArgumentKind::Window && argument >= 0 && argument < static_cast<int>(kWindows.size()))
        return {argument, kWindows[static_cast<size_t>(argument)]};
    // An argument the list does not hold shows as the list's first entry, with that entry's value.
    const std::vector<MacroChoice> choices = MacroArgumentChoices(action);
    for (const MacroChoice& choice : choices)
        if (choice.value == argument)
            return choice;
    if (choices.empty())
        return {argument, ""};
    return choices.front();
}

// ---- One command row ------------------------------------------------------------------------------

CMacroCmdGump::CMacroCmdGump(int x0, int y0, int w, int h, int action, int argument, const std::string& text)
{
    name = "macro cmd gump";
    x = x0;
    y = y0;
    // Sizes are kept at 1 or more before the frame is made.
    width = std::max(w, 1);
    height = std::max(h, 1);
    SetFrameCount(1);
    MakeFrame(0, width, height);
    actionField = new CInputControlGump(4, 4, this, CInputControlGump::Art{kActionArt, 0}, CInputControlGump::ModeDropDown,
                                        16, kFont, kColour, 0, 1, 0);
    actionField->topMargin = 4;
    actionField->value = action;
    actionField->SetText(MacroEditorActionName(action));
    // An action-0 row keeps the text it was given as its unread line.
    if (action == 0)
        unreadLine_ = text;
    // This builds the fields with their defaults, then replaces the argument with the shown form
    // of the stored value.
    BuildArgumentFields();
    if (argumentField != nullptr) {
        const MacroChoice shown = MacroArgumentShown(action, argument);
        argumentField->value = shown.value;
        argumentField->SetText(shown.caption);
    }
    if (textField != nullptr) {
        // A longer text read from macros.txt is kept whole: the field is widened to hold it.
        textField->SetLimit(std::max(textField->Limit(), static_cast<int>(text.size())));
        textField->SetText(text);
    }
}

bool CMacroCmdGump::HitTest(int px, int py)
{
    // The whole rectangle counts while the row is visible, not only drawn pixels.
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

int CMacroCmdGump::Action() const
{
    return actionField != nullptr ? actionField->value : 0;
}

MacroAction CMacroCmdGump::Command() const
{
    // A row holding an unread line returns only that text, with the default type and number.
    MacroAction command;
    if (HoldsUnreadLine()) {
        command.text = unreadLine_;
        return command;
    }
    command.type = Action();
    command.number = argumentField != nullptr ? argumentField->value : 0;
    command.text = textField != nullptr ? textField->Text() : std::string();
    return command;
}

// The previous fields are destroyed first, so changing the action never leaves a field of the old
// kind. The new field stands 4 pixels right of the action field.
void CMacroCmdGump::BuildArgumentFields()
{
    if (argumentField != nullptr)
        CGumpManager::DestroyGump(argumentField);
    if (textField != nullptr)
        CGumpManager::DestroyGump(textField);
    argumentField = nullptr;
    textField = nullptr;
    const int fieldX = actionField->x + actionField->width + 4;
    const int action = Action();
    const MacroArgumentKind kind = MacroArgumentKindOf(action);
    if (kind == MacroArgumentKind::None)
        return;
    if (kind == MacroArgumentKind::Text) {
        textField = new CInputControlGump(fieldX, 4, this, CInputControlGump::Art{kArgumentArt, 0},
                                          CInputControlGump::ModeText, kTextLimit, kFont, kColour, 1, 0, 0);
        textField->leftMargin = 10;
        textField->topMargin = 4;
        return;
    }
    argumentField = new CInputControlGump(fieldX, 4, this, CInputControlGump::Art{kArgumentArt, 0},
                                          CInputControlGump::ModeDropDown, 16, kFont, kColour, 0, 1, 0);
    argumentField->topMargin = 4;
    // The first entry of the list, with its own value: a hand field starts on the left hand (1),
    // a skill field on the first usable skill, so what is shown is what is kept.
    const std::vector<MacroChoice> choices = MacroArgumentChoices(action);
    // For a skill this is the first usable skill by table index, not the first caption in the
    // sorted list.
    const MacroChoice first = kind == MacroArgumentKind::Skill ? MacroArgumentShown(action, 0)
                              : choices.empty()                ? MacroChoice{0, ""}
                                                               : choices.front();
    argumentField->value = first.value;
    argumentField->SetText(first.caption);
}

void CMacroCmdGump::OnLButtonDown(int px, int py)
{
    grabX = px;
    grabY = py;
    pressed = 1;
    // A press on a row raises the window it stands in.
    if (CGump* owner = Parent())
        owner->BringToFront(false);
}

void CMacroCmdGump::OnLButtonUp(int, int)
{
    pressed = 0;
    // Capture is released only when this row holds it.
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CMacroCmdGump::OnChildChanged(CGump* child)
{
    if (child == actionField && actionField != nullptr) {
        if (actionField->value == kMacroNoneAction) {
            // The list deletes this row and tells the window: nothing here may run after that.
            if (list != nullptr)
                list->OnRowCleared(this);
            return;
        }
        // After a change of action the argument fields are rebuilt, then the window hears of the
        // change.
        BuildArgumentFields();
    }
    if (CGump* owner = Parent())
        owner->OnChildChanged(this);
}

void CMacroCmdGump::OnDropDown(CGump* child)
{
    // Only the action and argument fields open lists.
    if (child == nullptr || (child != actionField && child != argumentField))
        return;
    auto* field = static_cast<CInputControlGump*>(child);
    const bool actions = child == actionField;
    const MacroArgumentKind kind = MacroArgumentKindOf(Action());
    // Direction and window lists get row count 0, unlike all the others.
    const bool scrolling = actions || kind == MacroArgumentKind::Skill || kind == MacroArgumentKind::Spell ||
                           kind == MacroArgumentKind::Hand;
    const std::vector<MacroChoice> choices = actions ? MacroActionChoices() : MacroArgumentChoices(Action());
    const GumpRect rect = field->ScreenRect();
    // The box stands 2 pixels left of the field and 1 below it, and is 4 wider.
    auto* box = new CListBoxControlGump(rect.left - 2, rect.bottom + 1, kListBoxArt, 0, 0, kFont, kColour,
                                        scrolling ? kListRowsScrolling : 0);
    box->width = field->width + 4;
    for (const MacroChoice& choice : choices)
        box->AddItem(choice.value, choice.caption.c_str());
    box->Redraw();
    box->hoveredItem = -1;
    box->visible = 1;
    // Standing at the top level, the box is tracked by the list so that the list's destructor can
    // remove it.
    box->AttachToParent(nullptr);
    box->targetField = field;
    if (list != nullptr)
        list->AddOpenedGump(box);
    MouseManager::SetCapture(box);
    // Press, drag and release pick an entry: the box follows the pointer from where it is now.
    int px = 0, py = 0;
    // The pointer is turned into box coordinates before the box takes it as a drag.
    MouseManager::GetPosition(px, py);
    box->ScreenToGumpCoords(px, py);
    box->OnDrag(px, py);
}

// ---- The list of a macro's commands -----------------------------------------------------------------

CMacroListGump::CMacroListGump(int x0, int y0, int w, int h, int tileArt0, int rowLimit0)
{
    name = "macro list gump";
    x = x0;
    y = y0;
    width = std::max(w, 1);
    height = std::max(h, 1);
    tileArt = tileArt0;
    // The row limit is at least 1.
    rowLimit = std::max(rowLimit0, 1);
    SetFrameCount(1);
    paint();
    // Both scroll buttons repeat while held and start hidden; the rows show them when needed.
    scrollUpButton = new CButtonGump(width - 8, 4, this, CButtonGump::Repeat, 0,
                                     static_cast<ButtonCallback>(&CMacroListGump::ScrollUp), kUpArt, kUpArt, 0);
    scrollUpButton->hoverArt = kUpHoverArt;
    scrollUpButton->visible = 0;
    scrollDownButton = new CButtonGump(width - 8, height - 14, this, CButtonGump::Repeat, 0,
                                       static_cast<ButtonCallback>(&CMacroListGump::ScrollDown), kDownArt, kDownArt, 0);
    scrollDownButton->hoverArt = kDownHoverArt;
    scrollDownButton->visible = 0;
}

CMacroListGump::~CMacroListGump()
{
    // The rows are children and go with the base; the list boxes they opened stand at the top level.
    for (CGump* gump : opened_)
        if (gump != nullptr && !gump->closing)
            CGumpManager::DestroyGump(gump);
}

void CMacroListGump::paint()
{
    GumpBitmap* bitmap = MakeFrame(0, width, height);
    // Art 0 leaves the frame untiled.
    if (bitmap != nullptr && tileArt != 0)
        TileGumpArt(tileArt, *bitmap);
}

bool CMacroListGump::HitTest(int px, int py)
{
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

void CMacroListGump::Draw(const GumpCanvas& canvas)
{
    CGump::Draw(canvas);
}

bool CMacroListGump::inside(int rowY) const
{
    // A row counts as shown only when its y is above 0 and the whole row pitch fits.
    return rowY > 0 && rowY + kRowPitch <= height;
}

void CMacroListGump::AddOpenedGump(CGump* gump)
{
    // Boxes closed since are dropped first, so the list stays as short as the boxes open.
    std::erase_if(opened_, [](CGump* g) { return g == nullptr || g->closing; });
    // The new box is added after the closed ones are pruned.
    opened_.push_back(gump);
}

CMacroCmdGump* CMacroListGump::AddRow(int action, int argument, const std::string& text, int firstY)
{
    // At the limit no row is added, and null is returned.
    if (static_cast<int>(rows_.size()) >= rowLimit)
        return nullptr;
    int rowY = firstY;
    if (!rows_.empty()) {
        // The new row goes one pitch below the lowest existing row by y, not below the last added
        // one.
        rowY = rows_.front()->y;
        for (const CMacroCmdGump* row : rows_)
            rowY = std::max(rowY, row->y);
        rowY += kRowPitch;
    }
    auto* row = new CMacroCmdGump(kRowX, rowY, CMacroCmdGump::kWidth, CMacroCmdGump::kHeight, action, argument, text);
    row->list = this;
    // A row placed above y 8 or past the bottom starts hidden.
    if (rowY < 8 || rowY + kRowPitch > height)
        row->visible = 0;
    row->AttachToParent(this);
    // From the second row on, the scroll-down button shows.
    if (!rows_.empty())
        scrollDownButton->visible = 1;
    rows_.push_back(row);
    CGumpManager::AddDirty(OwnScreenRect());
    return row;
}

void CMacroListGump::DeleteRow(CMacroCmdGump* row)
{
    const auto at = std::find(rows_.begin(), rows_.end(), row);
    // A row not in the list is ignored.
    if (at == rows_.end())
        return;
    const bool wasLast = at + 1 == rows_.end();
    const bool wasFull = static_cast<int>(rows_.size()) >= rowLimit;
    // Each row below moves up one pitch and has its visibility rechecked.
    for (auto below = at + 1; below != rows_.end(); ++below) {
        CMacroCmdGump* moving = *below;
        moving->y -= kRowPitch;
        moving->visible = inside(moving->y) ? 1 : 0;
    }
    rows_.erase(at);
    // Cleared so the row no longer reports to this list.
    row->list = nullptr;
    // The row may be the one whose report led here: during an event it goes when the event is over.
    CGumpManager::DestroyGump(row);
    // A blank row is added back when the deleted row was last, or when a full list now ends in a
    // used row, so a blank row stays at the end.
    if (wasLast || (wasFull && !rows_.empty() && rows_.back()->Action() != 0))
        AddRow(0, 0, std::string());
    CGumpManager::AddDirty(OwnScreenRect());
}

void CMacroListGump::OnRowCleared(CMacroCmdGump* row)
{
    // The owner hears of the change only after the row is gone.
    DeleteRow(row);
    if (CGump* owner = Parent())
        owner->OnChildChanged(this);
}

void CMacroListGump::OnChildChanged(CGump* child)
{
    // Giving the last, blank row an action appends a new blank row while there is room.
    if (!rows_.empty() && child == rows_.back() && static_cast<int>(rows_.size()) < rowLimit &&
        rows_.back()->Action() != 0)
        AddRow(0, 0, std::string());
    if (CGump* owner = Parent())
        owner->OnChildChanged(this);
}

// Blank rows are dropped from the result.
std::vector<MacroAction> CMacroListGump::Commands() const
{
    std::vector<MacroAction> commands;
    // A line the page cannot show is carried as it was read.
    for (const CMacroCmdGump* row : rows_)
        if (row->Action() != 0 || row->HoldsUnreadLine())
            commands.push_back(row->Command());
    return commands;
}

void CMacroListGump::SetCommands(const std::vector<MacroAction>& commands)
{
    // Each row's list pointer is cleared before the row is destroyed, so it does not report back
    // here.
    for (CMacroCmdGump* row : rows_) {
        row->list = nullptr;
        CGumpManager::DestroyGump(row);
    }
    rows_.clear();
    scrollUpButton->visible = 0;
    scrollDownButton->visible = 0;
    // Commands past the row limit are dropped by AddRow, and the trailing blank row is added only
    // when there is room.
    for (const MacroAction& command : commands)
        AddRow(command.type, command.number, command.text);
    AddRow(0, 0, std::string());
    CGumpManager::AddDirty(OwnScreenRect());
}

void CMacroListGump::moveRows(int dy)
{
    // Visibility follows each row's new y.
    for (CMacroCmdGump* row : rows_) {
        row->y += dy;
        row->visible = inside(row->y) ? 1 : 0;
    }
    CGumpManager::AddDirty(OwnScreenRect());
}

void CMacroListGump::ScrollUp()
{
    // This counts rows above the top. When only one was above, the move uncovers it, so the up
    // button hides.
    const auto above = std::count_if(rows_.begin(), rows_.end(), [](const CMacroCmdGump* r) { return r->y < 0; });
    if (above == 0)
        return;
    moveRows(kRowPitch);
    if (above == 1)
        scrollUpButton->visible = 0;
    scrollDownButton->visible = 1;
}

void CMacroListGump::ScrollDown()
{
    // This counts rows below y 0 and needs at least 2 to scroll. When 2 were counted, only one
    // stays, so the down button hides.
    const auto below = std::count_if(rows_.begin(), rows_.end(), [](const CMacroCmdGump* r) { return r->y > 0; });
    if (below < 2)
        return;
    moveRows(-kRowPitch);
    if (below == 2)
        scrollDownButton->visible = 0;
    scrollUpButton->visible = 1;
}

// ---- Dragging the window by the list, as the edit lists do ------------------------------------------

void CMacroListGump::OnLButtonDown(int px, int py)
{
    grabX = px;
    grabY = py;
    pressed = 1;
    // A press on the list raises its window before the click is counted.
    if (CGump* owner = Parent())
        owner->BringToFront(false);
    countClick();
}

void CMacroListGump::OnDrag(int px, int py)
{
    // A drag on the list moves its parent window.
    dragParent(*this, px, py);
}

void CMacroListGump::OnMouseTick()
{
    lapseClick();
}

void CMacroListGump::OnLButtonUp(int, int)
{
    pressed = 0;
    // The moved flag is cleared with pressed, so the next press starts afresh.
    moved = 0;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

void CMacroListGump::OnRButtonUp(int, int)
{
    // A right click closes the window the list stands in.
    if (CGump* owner = Parent())
        owner->OnRButtonUp(0, 0);
}
