/** @file The skills window, the skill-change report and the skill list's windows. */
#include "client/gumps/game/skill_gump.h"
#include "client/gumps/game/open_windows.h"
#include "client/gumps/game/window_requests.h"

#include "client/core/config_store.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/gumps/framework/desktop.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/input_control.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/thumb_gump.h"
#include "client/gumps/framework/toggle_control_gump.h"
#include "client/gumps/game/skill_groups.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/render/text_manager.h"
#include "client/world/game_state.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Font numbers passed to FontManager and TextManager. The header font also sizes the header hit
// area and the rename field, and the skill font is used to measure labels for hit tests.
constexpr int kHeaderFont = 6, kSkillFont = 9, kTotalFont = 3;
// kReportHue and kReportFont colour the skill-change report. kNoticeHue colours the notice shown
// after a group delete moves skills.
constexpr int kSkillHue = 648, kTotalHue = 101, kReportHue = 88, kReportFont = 3, kNoticeHue = 946;
/** The band behind the selected, edited and target group: (169, 152, 99) in 5-5-5. */
constexpr uint16_t kBandColour = static_cast<uint16_t>((169 >> 3) << 10 | (152 >> 3) << 5 | (99 >> 3));
// Every per-skill bounds check in this file uses this count. An index at or above it reads as zero
// or is ignored.
constexpr size_t kSlots = SkillTables::kSkills;

// The clock the click state is fed with, together with the double-click time, so presses, drags
// and delayed single clicks are all timed on it.
uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

// Clamps a negative height from GumpArtHeight to zero, so layout sums such as ListBottom and the
// thumb's lower limit never gain height from it.
int artHeight(int art)
{
    return std::max(GumpArtHeight(art), 0);
}

// Only the width from GetStringExtent is used; height and baseline are dropped. It feeds hit
// areas, the rule's start and right-aligned values.
int textWidth(int font, const std::string& text)
{
    int32_t w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, text.c_str(), &w, &h, &baseline);
    return w;
}

// Formats a value held in tenths as whole.tenth; for example, 1234 gives "123.4" and 7 gives
// "0.7".
std::string tenths(int value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%d.%d", value / 10, value % 10);
    return text;
}

// Column geometry handed to CColumnWindow. The thumb sits 50 pixels in from the window's right
// edge at y 72, and the arrows sit at x 294. Resize later resets the thumb's lower limit from
// ListBottom.
CColumnWindow::Layout skillLayout()
{
    CColumnWindow::Layout layout;
    layout.thumbX = CSkillGump::kWindowWidth - 50;
    layout.thumbY = 72;
    layout.thumbArt = CSkillGump::kThumbArt;
    layout.trackGap = 70;
    layout.upX = 294;
    layout.upY = 56;
    layout.downX = 294;
    layout.downGap = 66;
    layout.handleX = 137;
    return layout;
}

/** The in-place name field: losing the keyboard focus ends the renaming. */
class SkillGroupNameField final : public CInputControlGump {
public:
    using CInputControlGump::CInputControlGump;
    // The base handling runs first. Then the owning skills window commits the rename through
    // EndEditing, which reads this field's text. A parent of another type is left alone.
    void EndEditOnFocusLoss() override
    {
        CInputControlGump::EndEditOnFocusLoss();
        if (auto* window = dynamic_cast<CSkillGump*>(Parent()))
            window->EndEditing();
    }
};

/** A skill's lock button: its art shows the lock state (up, down, locked). */
class SkillLockButton final : public CButtonGump {
public:
    // Starts with the lock-up art only. rebuildRowButtons sets the actual art, size, position and
    // button id each time the window draws.
    SkillLockButton(CGump* owner) : CButtonGump(0, 0, owner, Push, 0, &CGump::ForwardButtonPress, CSkillGump::kLockUpArt, 0, 0)
    {
        name = "skill lock button";
        reportId = 1;
    }
    // The SkillStateButton kind is what lets rebuildRowButtons' pool tell lock buttons apart from
    // plain use buttons.
    GumpTraits Traits() const override { return {GumpKind::SkillStateButton}; }
};

// Lock state 1 shows the down art and 2 the locked art. Any other value, including 0, shows the up
// art.
int lockArt(uint8_t lock)
{
    return lock == 1 ? CSkillGump::kLockDownArt : lock == 2 ? CSkillGump::kLockedArt : CSkillGump::kLockUpArt;
}

} // namespace

// Builds the frame and the Show Real and New Group controls. Position and height come from the
// first saved desktop entry of kind 4, and that entry is erased so it applies to one window only.
CSkillGump::CSkillGump(int x0, int y0) : CColumnWindow(x0, y0, kMinimizedArt, skillLayout())
{
    name = "skill gump";
    LoadSkillNames();
    const int ownWidth = GumpArtWidth(kOwnArt);
    // The window art's width is rounded up to a multiple of 8; for example, 339 gives 344. Without
    // that art, kWindowWidth is used.
    width = ownWidth > 0 ? (ownWidth + 7) & ~7 : kWindowWidth;
    // A restored desktop gives the first skills window its place and height.
    std::vector<DesktopEntry>& table = Desktop().table;
    // Only the first kind-4 entry is taken and erased. Any later one stays in the table.
    const auto saved = std::find_if(table.begin(), table.end(), [](const DesktopEntry& e) { return e.kind == 4; });
    int savedHeight = 0;
    if (saved != table.end()) {
        x = saved->x;
        y = saved->y;
        savedHeight = saved->height;
        table.erase(saved);
    }
    // The frame is made at the starting height, and New Group is placed 56 pixels above that
    // bottom before any saved height is applied.
    MakeFrame(0, width, height);
    showRealBox_ = new CToggleControlGump(200, 32, this, kShowRealArt, kShowRealTickedArt, 1, 902, "Show Real", 0, 0, 0);
    newGroup_ = new CButtonGump(60, height - 56, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress, kNewGroupArt, 0, 0);
    newGroup_->buttonId = kNewGroupButton;
    newGroup_->reportId = 1;
    // A saved height under 220 is ignored and the starting height kept.
    if (savedHeight >= 220)
        Resize(width, savedHeight, 0);
    Invalidate();
}

// The selection is cleared before EndEditing, so EndEditing does not hand the keyboard focus back
// to this window. The shared player pointer is dropped only if it names this window.
CSkillGump::~CSkillGump()
{
    selected_ = -1;
    EndEditing();
    if (OpenGameWindows().playerSkills == this)
        OpenGameWindows().playerSkills = nullptr;
}

// Values.

uint16_t CSkillGump::ShownValue(size_t skill) const
{
    // A window of another character reads its own arrays, while the player's window reads
    // Game().skills. Show Real picks the base value over the current one.
    if (skill >= kSlots)
        return 0;
    if (showsOther_)
        return showReal_ ? otherReal_[skill] : otherValues_[skill];
    const SkillValue& v = Game().skills.values[skill];
    return showReal_ ? v.base : v.value;
}

uint16_t CSkillGump::RealValue(size_t skill) const
{
    if (skill >= kSlots)
        return 0;
    // Always the base value, whatever Show Real says, so the total at the bottom does not follow
    // the checkbox.
    return showsOther_ ? otherReal_[skill] : Game().skills.values[skill].base;
}

uint8_t CSkillGump::LockOf(size_t skill) const
{
    if (skill >= kSlots)
        return 0;
    // An out-of-range skill reads as lock 0, which lockArt shows as up.
    return showsOther_ ? otherLocks_[skill] : Game().skills.values[skill].lock;
}

// Sums the real values over the named skills only; for example, real values of 50.0 and 32.5 give
// 825 tenths, drawn as "82.5".
int CSkillGump::TotalRealValue() const
{
    int total = 0;
    for (size_t i = 0; i < SkillNames().count; ++i)
        total += RealValue(i);
    return total;
}

void CSkillGump::SetSkillEntry(size_t skill, uint16_t value, uint16_t realValue, uint8_t lock)
{
    if (skill >= kSlots)
        return;
    // Only a window of another character stores the entry. For the player's window the call just
    // redraws, since its values live in the game tables.
    if (showsOther_) {
        otherValues_[skill] = value;
        otherReal_[skill] = realValue;
        otherLocks_[skill] = lock;
    }
    Invalidate();
}

void CSkillGump::SetShowsOther(bool showsOther)
{
    // The arrays are zeroed only when switching into other-character mode, so values stored after
    // that survive a repeated call.
    if (showsOther && !showsOther_) {
        otherValues_ = {};
        otherReal_ = {};
        otherLocks_ = {};
    }
    showsOther_ = showsOther;
    Invalidate();
}

void CSkillGump::SetShowReal(bool on)
{
    showReal_ = on;
    // Keeps the checkbox in step when the change comes from code. OnChildChanged handles the other
    // direction, a click on the box.
    if (showRealBox_ != nullptr && (showRealBox_->ticked != 0) != on) {
        showRealBox_->ticked = on ? 1 : 0;
        showRealBox_->Redraw();
    }
    Invalidate();
}

// The row argument is ignored: the whole window is invalidated and its screen rectangle marked
// dirty.
void CSkillGump::RedrawList(int)
{
    Invalidate();
    CGumpManager::AddDirty(OwnScreenRect());
}

// Rows.

bool CSkillGump::Expanded(int32_t group) const
{
    // Groups outside the flag array count as folded.
    return group >= 0 && group < static_cast<int32_t>(expanded_.size()) && expanded_[static_cast<size_t>(group)];
}

void CSkillGump::SetExpanded(int32_t group, bool expanded)
{
    // Out-of-range groups are ignored, but the window still redraws.
    if (group >= 0 && group < static_cast<int32_t>(expanded_.size()))
        expanded_[static_cast<size_t>(group)] = expanded;
    Invalidate();
}

// Lists each group's header in group order, then that group's skills in names.order. The inner
// loop walks every named skill once per group. The dragged skill is listed under dragTarget_
// instead of its own group, even when that group is folded; for example, dragging a skill of group
// 2 over group 0 lists it after group 0's header and removes it from group 2's rows.
std::vector<CSkillGump::Row> CSkillGump::Rows() const
{
    const SkillNameTable& names = SkillNames();
    const SkillGroupTable& groups = SkillGroups();
    std::vector<Row> rows;
    for (int32_t g = 0; g < groups.Count(); ++g) {
        rows.push_back({true, g, 0});
        for (size_t position = 0; position < names.count; ++position) {
            const size_t skill = names.order[position];
            // The dragged skill shows under the group it would go to, folded or not.
            const bool dragged = static_cast<int>(skill) == dragSkill_;
            const int32_t group = dragged ? dragTarget_ : groups.GroupOf(skill);
            if (group == g && (dragged || Expanded(g)))
                rows.push_back({false, g, skill});
        }
    }
    return rows;
}

// first_ is kept as a row value, not an index, so it survives rows appearing or vanishing above
// it. Its index is found with Row::operator==, falling back to its group's header and then to row
// 0.
size_t CSkillGump::FirstShownIndex() const
{
    const std::vector<Row> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == first_)
            return i;
    // A first skill that is no longer shown gives way to its group's header.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].header && rows[i].group == first_.group)
            return i;
    return 0;
}

// The handle art's height plus 70 pixels stays below the list; for example, a height of 300 with a
// 20-pixel handle gives 210.
int CSkillGump::ListBottom() const
{
    return height - artHeight(kHandleArt) - 70;
}

// Takes rows from the first shown one while a whole row still fits above ListBottom. Row i's top
// is 76 + 17i, so with a bottom of 210, rows 0 to 6 are shown and row 7, ending at 212, is not.
std::vector<CSkillGump::Row> CSkillGump::VisibleRows() const
{
    const std::vector<Row> rows = Rows();
    std::vector<Row> shown;
    for (size_t i = FirstShownIndex(); i < rows.size() && RowTop(shown.size()) + kRowHeight <= ListBottom(); ++i)
        shown.push_back(rows[i]);
    return shown;
}

// The row index is the offset from the list top divided by the row height; for example, y 110
// gives (110 - 76) / 17 = 2. A header hits from x 30 to 50 pixels past its name's width. A skill
// hits from x 50 to the end of an estimated label (name, " - ", whole percent), plus 30 more when
// the name's 2 bit is set. The out-parameters are written only on a hit.
CSkillGump::HitKind CSkillGump::HitRow(int px, int py, int32_t& group, size_t& skill) const
{
    if (minimized != 0 || py < kListTop + 2 || py >= ListBottom())
        return HitKind::None;
    const std::vector<Row> shown = VisibleRows();
    const size_t index = static_cast<size_t>((py - kListTop - 2) / kRowHeight);
    if (index >= shown.size())
        return HitKind::None;
    const Row& row = shown[index];
    if (row.header) {
        const int right = kListLeft + 2 + 50 + textWidth(kHeaderFont, SkillGroups().Name(row.group));
        if (px < kListLeft + 2 || px >= right)
            return HitKind::None;
        group = row.group;
        return HitKind::Header;
    }
    const std::string label = std::string(SkillNames().Name(row.skill)) + " - " +
                              std::to_string(ShownValue(row.skill) / 10) + "%";
    int right = kListLeft + 22 + textWidth(kSkillFont, label);
    if ((SkillNames().names[row.skill].used & 2) != 0)
        right += 30;
    if (px < kListLeft + 22 || px >= right)
        return HitKind::None;
    group = row.group;
    skill = row.skill;
    return HitKind::Skill;
}

// The index is capped at the last row. An empty list leaves first_ unchanged.
void CSkillGump::setFirst(size_t index)
{
    const std::vector<Row> rows = Rows();
    if (rows.empty())
        return;
    first_ = rows[std::min(index, rows.size() - 1)];
    Invalidate();
}

void CSkillGump::ScrollBy(int rows)
{
    // Editing ends first, because the field was placed at the header's row top when renaming
    // began.
    EndEditing();
    const size_t total = Rows().size();
    // Computed as a signed long, so a step above row 0 clamps to 0 instead of wrapping.
    const long next = static_cast<long>(FirstShownIndex()) + rows;
    setFirst(static_cast<size_t>(std::clamp<long>(next, 0, static_cast<long>(total > 0 ? total - 1 : 0))));
}

void CSkillGump::syncThumb()
{
    if (CThumbGump* thumb = Thumb()) {
        const size_t total = Rows().size();
        // The range is at least 1, so an empty list still gives the thumb a non-zero range.
        thumb->SetPosition(static_cast<int>(FirstShownIndex()), static_cast<int>(std::max<size_t>(total, 1)));
    }
}

void CSkillGump::OnThumbMove(int position, int, CGump*)
{
    const size_t total = Rows().size();
    if (total == 0)
        return;
    // Scales the thumb position to a row; for example, position 60 on a 120-pixel track with 40
    // rows gives row 20. A negative position counts as 0, and the result is capped at the last
    // row.
    const long index = static_cast<long>(std::max(position, 0)) * static_cast<long>(total) / TrackLength();
    setFirst(static_cast<size_t>(std::min<long>(index, static_cast<long>(total) - 1)));
}

// Mouse.

bool CSkillGump::HitTest(int px, int py)
{
    // The list takes the pointer everywhere, between the letters of a row too.
    if (CColumnWindow::HitTest(px, py))
        return true;
    // Only while not minimized. The whole list rectangle counts, so presses reach OnLButtonDown
    // even where HitRow later finds nothing.
    return minimized == 0 && px >= kListLeft && px < kListRight && py >= kListTop && py < ListBottom();
}

// Records the grab point and the row under it. The click state later decides between a delayed
// single click, a double click and a drag, which use these recorded values.
void CSkillGump::OnLButtonDown(int px, int py)
{
    BringToFront(false);
    grabX = px;
    grabY = py;
    pointerY_ = py;
    movingWindow_ = false;
    hitKind_ = HitRow(px, py, hitGroup_, hitSkill_);
    const GumpClickState::Event event = clicks_.press(px, py, tickNow(), MouseManager::DoubleClickTime());
    if (hitKind_ == HitKind::Header) {
        // No double click on a header: every press there starts afresh.
        clicks_.reset();
        clicks_.press(px, py, tickNow(), MouseManager::DoubleClickTime());
    } else if (event == GumpClickState::Event::DoubleClick && minimized != 0) {
        Restore();
    }
}

void CSkillGump::startDrag()
{
    EndEditing();
    // Only a press on a skill row of an open window drags that skill. Any other press, a header
    // included, moves the window instead.
    if (hitKind_ == HitKind::Skill && minimized == 0) {
        // The list keeps its place when the first row shown is the skill that leaves it.
        if (!first_.header && first_.skill == hitSkill_) {
            const size_t index = FirstShownIndex();
            setFirst(index > 0 ? index - 1 : 0);
        }
        dragSkill_ = static_cast<int>(hitSkill_);
        // The drag starts by targeting the skill's own group, so a release without crossing
        // another group leaves the target unchanged.
        dragTarget_ = SkillGroups().GroupOf(hitSkill_);
        Invalidate();
    } else {
        movingWindow_ = true;
    }
}

void CSkillGump::OnDrag(int px, int py)
{
    pointerY_ = py;
    // The drag can start here on pointer movement, or in OnMouseTick on a held press.
    if (clicks_.move(px, py, tickNow(), MouseManager::DoubleClickTime()) == GumpClickState::Event::DragStart)
        startDrag();
    if (dragSkill_ >= 0) {
        int32_t group = 0;
        size_t skill = 0;
        // The pointer's x is raised to at least 50, so the skill's hit area begins there even left
        // of its text. Only a change of group updates the target and redraws.
        if (HitRow(std::max(px, kListLeft + 22), py, group, skill) != HitKind::None && group != dragTarget_) {
            dragTarget_ = group;
            Invalidate();
        }
        return;
    }
    // The window moves only once the click state reports a drag and the pointer has left the grab
    // point.
    if (movingWindow_ && clicks_.dragging() && (px != grabX || py != grabY))
        MoveBy(px - grabX, py - grabY, true, nullptr, true);
}

void CSkillGump::OnMouseTick()
{
    // A single click is resolved here, after the double-click time has passed, and always at the
    // recorded press point.
    switch (clicks_.tick(tickNow(), MouseManager::DoubleClickTime())) {
    case GumpClickState::Event::SingleClick: click(grabX, grabY); break;
    case GumpClickState::Event::DragStart: startDrag(); break;
    default: break;
    }
    if (dragSkill_ >= 0) {
        // Held above or below the list, the dragged skill scrolls it a row a tick.
        if (pointerY_ < kListTop)
            ScrollBy(-1);
        else if (pointerY_ >= ListBottom())
            ScrollBy(1);
    }
}

// Ends any capture and, for a skill drag, commits it. dragSkill_ is cleared before
// MoveSkillToGroup, so Rows() stops placing the skill by dragTarget_.
void CSkillGump::OnLButtonUp(int, int)
{
    clicks_.release();
    movingWindow_ = false;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
    if (dragSkill_ < 0)
        return;
    const size_t skill = static_cast<size_t>(dragSkill_);
    const int32_t target = dragTarget_;
    dragSkill_ = -1;
    // If the dragged skill anchored the list, the target's header becomes the anchor, so the list
    // keeps a row that still exists.
    if (!first_.header && first_.skill == skill)
        first_ = Row{true, target, 0};
    MoveSkillToGroup(skill, target);
    Invalidate();
}

void CSkillGump::click(int px, int py)
{
    int32_t group = 0;
    size_t skill = 0;
    if (minimized != 0)
        return;
    // On a header, x below 48 toggles the fold, a click on the selected group renames it, and any
    // other click selects it.
    if (HitRow(px, py, group, skill) == HitKind::Header) {
        if (px < kListLeft + 20) {
            SetExpanded(group, !Expanded(group));
        } else if (selected_ == group) {
            BeginRename(group);
        } else {
            EndEditing();
            selected_ = group;
            // The Delete key reaches the window while a group is selected.
            CGumpManager::SetFocus(this);
        }
        Invalidate();
        return;
    }
    // A click anywhere else drops the selection, ends editing and gives up this window's focus.
    EndEditing();
    selected_ = -1;
    if (CGumpManager::Focus() == this)
        CGumpManager::KillFocus();
    Invalidate();
}

// Group edits.

void CSkillGump::BeginRename(int32_t group)
{
    EndEditing();
    // Group 0 and groups out of range cannot be renamed.
    if (group <= 0 || group >= SkillGroups().Count())
        return;
    const std::vector<Row> shown = VisibleRows();
    // The field goes over the group's header when that header is visible, otherwise on the first
    // row.
    int top = RowTop(0);
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].header && shown[i].group == group)
            top = RowTop(i);
    // The field is created once and reused, being hidden between edits. It spans from x 44 to the
    // list's right edge and takes at most kNameChars characters.
    if (edit_ == nullptr)
        edit_ = new SkillGroupNameField(kListLeft + 16, top, this, kListRight - kListLeft - 16, kRowHeight,
                                        CInputControlGump::ModeText, static_cast<int>(SkillGroupTable::kNameChars),
                                        kHeaderFont, 902, 1, 0, 0);
    edit_->y = top;
    edit_->visible = 1;
    edit_->SetText(SkillGroups().Name(group));
    editing_ = true;
    editGroup_ = group;
    CGumpManager::SetFocus(edit_);
    Invalidate();
}

void CSkillGump::EndEditing()
{
    if (!editing_)
        return;
    // The flags are cleared before anything else, so a nested call made while the focus is taken
    // from the field returns at once.
    editing_ = false;
    const int32_t group = editGroup_;
    editGroup_ = -1;
    if (edit_ != nullptr) {
        const std::string text = edit_->Text();
        edit_->visible = 0;
        if (CGumpManager::Focus() == edit_)
            CGumpManager::KillFocus();
        // The edited group number is stored by RenameSkillGroup, which receives the field's raw
        // text.
        RenameSkillGroup(group, text);
    }
    // The group stays selected, and the Delete key goes to the window again.
    if (selected_ >= 0 && CGumpManager::Focus() == nullptr)
        CGumpManager::SetFocus(this);
    Invalidate();
}

void CSkillGump::OnChildEnter()
{
    // Enter in the child field commits the rename.
    EndEditing();
}

void CSkillGump::OnChildChanged(CGump* child)
{
    // A click on Show Real sets the mode from the box's tick.
    if (child != nullptr && child == showRealBox_) {
        showReal_ = showRealBox_->ticked != 0;
        Invalidate();
    }
}

void CSkillGump::OnChar(uint16_t character)
{
    // Delete acts only while a group is selected, which is also the only time BeginRename and
    // click give this window the focus.
    if (character == kKeyDelete && selected_ >= 0) {
        DeleteSelectedGroup();
        return;
    }
    // Anything else goes back to the typed line from the next key on.
    if (CGumpManager::Focus() == this)
        CGumpManager::KillFocus();
}

void CSkillGump::NewGroup()
{
    EndEditing();
    // Adding is refused once kMostGroups groups exist.
    if (SkillGroups().Count() >= SkillGroupTable::kMostGroups) {
        CGumpManager::ShowMessageGump("Too many skill groups.", nullptr, 1, 0, 0);
        return;
    }
    AddSkillGroup();
    // The new group is the last index. It starts folded and becomes the first row shown, so it is
    // in view.
    const int32_t added = SkillGroups().Count() - 1;
    SetExpanded(added, false);
    first_ = Row{true, added, 0};
    Invalidate();
}

void CSkillGump::DeleteSelectedGroup()
{
    const int32_t group = selected_;
    if (group < 0)
        return;
    // Group 0 can never be deleted.
    if (group == 0) {
        CGumpManager::ShowMessageGump("Cannot delete this group.", nullptr, 1, 0, 0);
        return;
    }
    EndEditing();
    bool moved = false;
    // moved reports whether the deleted group's skills went elsewhere, which decides the notice
    // below.
    if (!DeleteSkillGroup(group, &moved))
        return;
    // Fold flags above the deleted group shift down one to follow the renumbered groups, and the
    // last flag is cleared; for example, deleting group 3 gives group 3 the old group 4's flag.
    for (size_t g = static_cast<size_t>(group); g + 1 < expanded_.size(); ++g)
        expanded_[g] = expanded_[g + 1];
    expanded_.back() = false;
    selected_ = -1;
    // An anchor in or after the deleted group may name a renumbered or missing group, so the list
    // goes back to its top.
    if (first_.group >= group)
        first_ = Row{};
    if (CGumpManager::Focus() == this)
        CGumpManager::KillFocus();
    Invalidate();
    if (moved)
        TextManager::AddSystemMessage(kNoticeHue, kTotalFont, "Skills moved to Miscellaneous.");
}

// Buttons.

void CSkillGump::lockPressed(size_t skill)
{
    if (skill >= kSlots)
        return;
    // Another character's locks are not the player's to set, and the packet names no character:
    // the server would set the player's own lock to what this window shows.
    if (showsOther_)
        return;
    // Up, down, locked, up again.
    const auto lock = static_cast<uint8_t>((LockOf(skill) + 1) % 3);
    // The local table changes before the packet is sent, so the next draw shows the new lock at
    // once.
    Game().skills.values[skill].lock = lock;
    uint8_t packet[16];
    BuildSkillLockPacket(packet, static_cast<uint16_t>(skill), lock);
    gamepackets::sendBuilt(packet);
    Invalidate();
}

void CSkillGump::HandleButtonPress(int buttonId)
{
    // New Group's id 100 is tested first. Then ids from 200 up are lock buttons, ids below kSlots
    // are use buttons, and everything else goes to the column window.
    if (buttonId == kNewGroupButton) {
        NewGroup();
    } else if (buttonId >= kLockButtonBase && buttonId < kLockButtonBase + static_cast<int>(kSlots)) {
        lockPressed(static_cast<size_t>(buttonId - kLockButtonBase));
    } else if (buttonId >= 0 && buttonId < static_cast<int>(kSlots)) {
        // The macro host sends the use and remembers it as the last skill.
        macroHost().TextCommand(36, std::to_string(buttonId) + " 0");
    } else {
        if (buttonId == kScrollUpButton || buttonId == kScrollDownButton)
            EndEditing();
        CColumnWindow::HandleButtonPress(buttonId);
    }
}

void CSkillGump::Resize(int newWidth, int newHeight, int flag)
{
    EndEditing();
    CColumnWindow::Resize(newWidth, newHeight, flag);
    if (CThumbGump* thumb = Thumb())
        thumb->maxY = std::max(ListBottom() - artHeight(kThumbArt), thumb->minY);
    Invalidate();
}

// Drawing.

void CSkillGump::DrawColumnBackground(GumpBitmap& frame) const
{
    // Falls back to another column art when the window's own art has no width. Fixed decorations
    // are then drawn relative to the top and to the handle at the bottom.
    const int art = GumpArtWidth(kOwnArt) > 0 ? kOwnArt : kColumnFallbackArt;
    const int top = artHeight(kMinimizeArt), handle = artHeight(kHandleArt);
    DrawTiledColumnArt(art, 2, frame, top - 1, handle);
    DrawGumpArtAt(2100, frame, 118, top + 10);
    DrawGumpArtAt(2102, frame, 30, height - handle - 56);
    DrawGumpArtAt(2091, frame, 30, top + 36);
    DrawGumpArtAt(2091, frame, 31, height - handle - 70);
}

// Buttons form a pool: the first `used` entries are claimed in this pass. next(lock) swaps an
// unclaimed button of the wanted kind into slot `used`, or creates one. Leftovers are hidden and
// given id -1, which falls outside this window's own id ranges.
void CSkillGump::rebuildRowButtons()
{
    const std::vector<Row> shown = VisibleRows();
    size_t used = 0;
    auto next = [this, &used](bool lock) -> CButtonGump* {
        // Buttons are kept and moved, never deleted while the window lives, so a press in progress stays safe.
        for (size_t i = used; i < rowButtons_.size(); ++i)
            if ((rowButtons_[i]->IsSkillStateButton() != 0) == lock) {
                std::swap(rowButtons_[i], rowButtons_[used]);
                return rowButtons_[used++];
            }
        CButtonGump* button = lock ? static_cast<CButtonGump*>(new SkillLockButton(this))
                                   : new CButtonGump(0, 0, this, CButtonGump::Push, 0, &CGump::ForwardButtonPress,
                                                     kUseArt, kUsePressedArt, 0);
        button->reportId = 1;
        rowButtons_.push_back(button);
        std::swap(rowButtons_.back(), rowButtons_[used]);
        return rowButtons_[used++];
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].header)
            continue;
        const size_t skill = shown[i].skill;
        CButtonGump* lock = next(true);
        lock->artId = lockArt(LockOf(skill));
        lock->pressedArt = lock->artId;
        // Width and height are at least 1, even when the art reports none.
        lock->width = std::max(GumpArtWidth(lock->artId), 1);
        lock->height = std::max(GumpArtHeight(lock->artId), 1);
        lock->x = kListRight + 24;
        // Centred in the row; for example, a 13-pixel-high lock sits 2 pixels below the row's top.
        lock->y = RowTop(i) + (kRowHeight - lock->height) / 2;
        lock->buttonId = kLockButtonBase + static_cast<int>(skill);
        lock->visible = minimized == 0 ? 1 : 0;
        if (SkillNames().Usable(skill)) {
            CButtonGump* use = next(false);
            use->x = kListLeft + 8;
            use->y = RowTop(i) + (kRowHeight - use->height) / 2;
            use->buttonId = static_cast<int>(skill);
            use->visible = minimized == 0 ? 1 : 0;
        }
    }
    for (size_t i = used; i < rowButtons_.size(); ++i) {
        rowButtons_[i]->visible = 0;
        rowButtons_[i]->buttonId = -1;
    }
}

// Draws the visible rows, then the total. Then it re-lays the row buttons and the thumb from the
// same rows, so they follow every redraw.
void CSkillGump::DrawContent(GumpBitmap& frame)
{
    const PixelSurface surface = BitmapSurface(frame);
    const std::vector<Row> shown = VisibleRows();
    const SkillGroupTable& groups = SkillGroups();
    const SkillNameTable& names = SkillNames();
    const BlitRect listClip{kListLeft, kListTop, kListRight, ListBottom()};
    for (size_t i = 0; i < shown.size(); ++i) {
        const Row& row = shown[i];
        const int top = RowTop(i);
        if (row.header) {
            // The band marks the selected group, the group being renamed and a drag's target. It
            // fills the list width and is clipped to the frame.
            const bool banded = row.group == selected_ || row.group == editGroup_ || (dragSkill_ >= 0 && row.group == dragTarget_);
            if (banded)
                for (int yy = top; yy < top + kRowHeight && yy < frame.height; ++yy)
                    for (int xx = kListLeft; xx < kListRight && xx < frame.width; ++xx)
                        frame.row(yy)[xx] = kBandColour;
            // The fold marker shows only on a group with members, or on the current drag target.
            if (groups.Members(row.group, names.count) > 0 || (dragSkill_ >= 0 && row.group == dragTarget_))
                DrawGumpArtAt(Expanded(row.group) ? kExpandedArt : kCollapsedArt, frame, kListLeft, top + 2);
            // The name is skipped while it is being renamed, since the field covers it.
            if (row.group == editGroup_)
                continue;
            const std::string groupName = groups.Name(row.group);
            FontManager::DrawStringBufEllips(kListLeft + 16, top, kHeaderFont, 0, groupName.c_str(), surface, listClip);
            const int ruleWidth = std::max(GumpArtWidth(kRuleArt), 1);
            // The rule is tiled from 4 pixels past the name to 10 pixels short of the list's right
            // edge.
            for (int xx = kListLeft + 16 + textWidth(kHeaderFont, groupName) + 4; xx < kListRight - 10; xx += ruleWidth)
                DrawGumpArtAt(kRuleArt, frame, xx, top + kRowHeight / 2);
            continue;
        }
        // The name is clipped at width - 114, so it stops short of the value, which is
        // right-aligned at width - 74.
        FontManager::DrawStringBufEllips(kListLeft + 20, top, kSkillFont, kSkillHue, names.Name(row.skill), surface,
                                         BlitRect{kListLeft, kListTop, width - 74 - 40, ListBottom()});
        const std::string value = tenths(ShownValue(row.skill));
        FontManager::DrawString(width - 74 - textWidth(kSkillFont, value), top, kSkillFont, kSkillHue, value.c_str(), surface,
                                BlitRect{0, 0, frame.width, frame.height});
    }
    const std::string total = tenths(TotalRealValue());
    // The total of real values is drawn at a fixed spot above the bottom handle.
    FontManager::DrawString(width - 110, height - 42, kTotalFont, kTotalHue, total.c_str(), surface,
                            BlitRect{0, 0, frame.width, frame.height});
    rebuildRowButtons();
    syncThumb();
}

// The shared window, the pending flag and the report.

CSkillGump* PlayerSkillGump()
{
    // Null while no player skills window is open. The destructor clears it.
    return OpenGameWindows().playerSkills;
}

void SetSkillGumpPending(bool pending)
{
    // The flag lives in the shared window-request state, not in any window.
    GameWindowRequestState().skillGumpPending = pending;
}

bool IsSkillGumpPending()
{
    return GameWindowRequestState().skillGumpPending;
}

void ReportSkillChange(size_t skill, uint16_t newValue)
{
    // The change is measured against the value still in the table, so this must run before the
    // table takes newValue.
    if (skill >= kSlots)
        return;
    SkillTables& skills = Game().skills;
    const int change = static_cast<int>(newValue) - static_cast<int>(skills.values[skill].value);
    if (change == 0)
        return;
    int32_t& sum = skills.reportSums[skill];
    // The sum is cleared whenever it reaches the step (at most 100), so it stays far inside its width.
    sum += change;
    // The step is SkillReportDiff, with 0 or less counting as 1, capped at 100. For example, with
    // a step of 5, changes of +2, +2 and +1 report only on the third update, as "increased by
    // 0.1%".
    const int step = std::clamp(SkillReportDiff > 0 ? SkillReportDiff : 1, 1, 100);
    if (std::abs(sum) < step)
        return;
    sum = 0;
    char text[200];
    std::snprintf(text, sizeof text, "Your skill in %s has %s by %.1f%%.  It is now %.1f%%.", SkillNames().Name(skill),
                  change > 0 ? "increased" : "decreased", std::abs(change) / 10.0, newValue / 10.0);
    TextManager::AddSystemMessage(kReportHue, kReportFont, text);
}

CSkillGump* OpenPlayerSkillGump()
{
    // An open player window is restored if minimized and raised, not duplicated.
    if (CSkillGump* window = OpenGameWindows().playerSkills) {
        if (window->minimized != 0)
            window->Restore();
        window->BringToFront(false);
        return window;
    }
    // The minimized flag is read from the last kind-4 entry before construction, because the
    // constructor erases the first such entry.
    const bool restored = std::any_of(Desktop().table.begin(), Desktop().table.end(),
                                      [](const DesktopEntry& e) { return e.kind == 4; });
    bool minimizedAtStart = false;
    for (const DesktopEntry& e : Desktop().table)
        if (e.kind == 4)
            minimizedAtStart = e.minimized != 0;
    auto* window = new CSkillGump(100, 100);
    window->AttachToParent(nullptr);
    OpenGameWindows().playerSkills = window;
    if (restored && minimizedAtStart)
        window->Minimize();
    CGumpManager::AddDirty(window->TreeRect());
    return window;
}

CSkillGump* OpenOtherSkillGump()
{
    // Not stored as the shared player window, so several can be open. Their values stay zero until
    // SetSkillEntry fills them.
    auto* window = new CSkillGump(100, 100);
    window->SetShowsOther(true);
    window->AttachToParent(nullptr);
    CGumpManager::AddDirty(window->TreeRect());
    return window;
}

void RedrawSkillGumps()
{
    // Walks the top-level gumps and skips any skills window already closing.
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (auto* window = dynamic_cast<CSkillGump*>(g); window != nullptr && !g->closing)
            window->RedrawList(-1);
}
