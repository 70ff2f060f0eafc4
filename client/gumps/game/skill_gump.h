/** @file The skills window: the skills sorted by name in collapsible groups, their values and locks; the skill-change report and the 0x3A list's windows. */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/framework/column_window.h"
#include "client/gumps/framework/draggable_gump.h"
#include "client/gumps/framework/gump_manager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CInputControlGump;
class CToggleControlGump;

/**
 * The skills window. Rows of 17 pixels from the list's top: for each group a header (its expand
 * marker, its name and a rule), then, while it is expanded, its skills in name order with their
 * values (or real values with Show Real) and per row a lock button and, for a skill used directly,
 * a use button. A press on a skill and a drag move it to the group under the pointer; a click
 * left of a header folds it, further right selects it, a click on the selected group renames it
 * in place; Delete deletes the selected group; the button at the bottom adds one. A window that
 * shows another character keeps that character's values, and its lock buttons change and send nothing.
 * Main thread only.
 */
class CSkillGump final : public CColumnWindow, public CFocusedControl {
public:
    static constexpr int kRowHeight = 17, kListLeft = 28, kListTop = 74, kListRight = 255;
    static constexpr int kWindowWidth = 345, kStartHeight = 300;
    static constexpr int kOwnArt = 8000, kColumnFallbackArt = 2080, kMinimizedArt = 2105, kThumbArt = 2088;
    static constexpr int kNewGroupArt = 2106, kExpandedArt = 2086, kCollapsedArt = 2087, kRuleArt = 2101;
    static constexpr int kUseArt = 2103, kUsePressedArt = 2104, kLockUpArt = 2436, kLockDownArt = 2438, kLockedArt = 2092;
    static constexpr int kShowRealArt = 210, kShowRealTickedArt = 211;
    enum Button { kNewGroupButton = 100, kLockButtonBase = 200 };
    enum class HitKind { None, Header, Skill };

    /** One row: a group's header, or a skill under its group. */
    struct Row {
        bool header = true;
        int32_t group = 0;
        size_t skill = 0;
        bool operator==(const Row& o) const
        {
            return header == o.header && (header ? group == o.group : skill == o.skill);
        }
    };

    CSkillGump(int x, int y);
    ~CSkillGump() override;

    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Resize(int width, int height, int flag) override;
    void OnChar(uint16_t character) override;
    void OnChildChanged(CGump* child) override;
    void OnChildEnter() override;
    void HandleButtonPress(int buttonId) override;
    CFocusedControl* AsFocusedControl() override { return this; }
    GumpTraits Traits() const override { return {GumpKind::Skill, GumpFlag::AcceptsDrop}; }

    // The keys while a group is selected.
    bool IsSingleLine() const override { return false; }
    bool IsMultiLine() const override { return false; }
    void OnTypedChar(uint16_t character) override { OnChar(character); }
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}

    /** Stores a shown entry (a window of another character keeps its own; the player's reads the tables). */
    void SetSkillEntry(size_t skill, uint16_t value, uint16_t realValue, uint8_t lock);
    void SetShowsOther(bool showsOther);
    /** Draws the list again (row -1 for all). */
    void RedrawList(int row);

    bool ShowsOther() const { return showsOther_; }
    bool ShowReal() const { return showReal_; }
    void SetShowReal(bool on);
    uint16_t ShownValue(size_t skill) const;
    uint16_t RealValue(size_t skill) const;
    uint8_t LockOf(size_t skill) const;
    /** Every row in order, the dragged skill under its target group. */
    std::vector<Row> Rows() const;
    /** The rows drawn from the first shown one. */
    std::vector<Row> VisibleRows() const;
    size_t FirstShownIndex() const;
    bool Expanded(int32_t group) const;
    void SetExpanded(int32_t group, bool expanded);
    int32_t SelectedGroup() const { return selected_; }
    bool Editing() const { return editing_; }
    CInputControlGump* EditField() const { return edit_; }
    bool DraggingSkill() const { return dragSkill_ >= 0; }
    int32_t DragTarget() const { return dragTarget_; }
    /** The bottom of the list area. */
    int ListBottom() const;
    /** The total of the real values, in tenths. */
    int TotalRealValue() const;
    /** The top of a visible row (its index among the visible rows). */
    int RowTop(size_t visibleIndex) const { return kListTop + 2 + static_cast<int>(visibleIndex) * kRowHeight; }
    /** What lies under a point: the row kind and its group or skill. */
    HitKind HitRow(int x, int y, int32_t& group, size_t& skill) const;
    /** The buttons of the visible rows. */
    const std::vector<CButtonGump*>& RowButtons() const { return rowButtons_; }

    /** Scrolls one row. */
    void ScrollBy(int rows);
    /** Starts renaming a group in place; ends any other editing first. */
    void BeginRename(int32_t group);
    /** Ends renaming: a non-empty name is stored and the groups saved. */
    void EndEditing();
    /** Adds a group (or says why not). */
    void NewGroup();
    /** Deletes the selected group (or says why not). */
    void DeleteSelectedGroup();

protected:
    void DrawContent(GumpBitmap& frame) override;
    void DrawColumnBackground(GumpBitmap& frame) const override;
    void OnScrollUp() override { ScrollBy(-1); }
    void OnScrollDown() override { ScrollBy(1); }

private:
    void click(int x, int y);
    void startDrag();
    void rebuildRowButtons();
    void setFirst(size_t index);
    void syncThumb();
    void lockPressed(size_t skill);

    std::array<bool, 12> expanded_{};
    Row first_;
    int32_t selected_ = -1;
    bool editing_ = false;
    int32_t editGroup_ = -1;
    CInputControlGump* edit_ = nullptr;
    GumpClickState clicks_;
    HitKind hitKind_ = HitKind::None;
    int32_t hitGroup_ = 0;
    size_t hitSkill_ = 0;
    int dragSkill_ = -1;
    int32_t dragTarget_ = 0;
    bool movingWindow_ = false;
    int pointerY_ = 0;
    bool showReal_ = false;
    bool showsOther_ = false;
    std::array<uint16_t, 50> otherValues_{}, otherReal_{};
    std::array<uint8_t, 50> otherLocks_{};
    CToggleControlGump* showRealBox_ = nullptr;
    CButtonGump* newGroup_ = nullptr;
    std::vector<CButtonGump*> rowButtons_;
};

/** The player's skills window, or null. */
CSkillGump* PlayerSkillGump();
/** The flag that opens the player's skills window when the next skill list arrives. */
void SetSkillGumpPending(bool pending);
bool IsSkillGumpPending();
/**
 * The skill-change report: the change of the displayed value is summed per skill; once the sum
 * reaches SkillReportDiff tenths either way it is cleared and "Your skill in %s has increased
 * (decreased) by %.1f%%.  It is now %.1f%%." shows (this update's change, the new value).
 */
void ReportSkillChange(size_t skill, uint16_t newValue);
/** Raises the player's skills window (restored when minimized) or opens one at (100, 100). */
CSkillGump* OpenPlayerSkillGump();
/** A window of another character's skills at (100, 100). */
CSkillGump* OpenOtherSkillGump();
/** Every open skills window draws again (new names or values). */
void RedrawSkillGumps();
