/** @file The macro command editor: the action and argument tables, one command row, and the scrolling list of a macro's rows. */
#pragma once

#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/macros.h"
#include "client/gumps/framework/text_field_core.h"

#include <string>
#include <vector>

class CButtonGump;
class CInputControlGump;
class CMacroListGump;

// ---- The tables ---------------------------------------------------------------------------------

/** The action a row is set to when the player picks "(NONE)": the row goes. */
inline constexpr int kMacroNoneAction = 99;

/** What the argument of an action is edited with. */
enum class MacroArgumentKind { None, Text, Direction, Window, Skill, Spell, Hand };

MacroArgumentKind MacroArgumentKindOf(int action);

/** One entry of a drop-down: the value the field takes and its caption. */
struct MacroChoice {
    int value = 0;
    std::string caption;
    bool operator==(const MacroChoice&) const = default;
};

/** The editor's name of an action: "NULL" for 0 ... "WresStun" for 36, "(NONE)" for 99, else "%d missing name". */
std::string MacroEditorActionName(int action);

/** The actions offered for a row: 1 to 36 but Command (30), then 99 "(NONE)". */
std::vector<MacroChoice> MacroActionChoices();

/**
 * The values an action's argument may take, in the order offered: the eight directions; the
 * twelve windows (Minimize and Maximize without Overview and Mail); the usable skills in name
 * order (byte order); the spells up to the first without a name, each by its name up to "(";
 * the two hands. Empty for actions without a drop-down.
 */
std::vector<MacroChoice> MacroArgumentChoices(int action);

/**
 * The usable skill a UseSkill row shows for a skill index: the first usable skill at or after
 * it, else the first usable skill; -1 when no skill is usable. A skill of the skill table
 * (SkillNames) is usable when it has a name and bit 0 of its flag.
 */
int MacroUsableSkillFrom(int index);

/**
 * The value and caption an argument field of the action opens with for a stored argument: the
 * table's entry of that value, or the first entry when the table has none (UseSkill as
 * MacroUsableSkillFrom says). When the table offers nothing (skills or spells not loaded) the
 * stored value stays, with an empty caption.
 */
MacroChoice MacroArgumentShown(int action, int argument);

// ---- One command row ------------------------------------------------------------------------------

/**
 * One command of a macro: the action field, and by the action an argument drop-down or a text
 * field. A change of a field reports the row to its parent (the list); picking "(NONE)" asks
 * the list to delete the row instead, and the row is not touched again.
 */
class CMacroCmdGump : public CGump {
public:
    static constexpr int kWidth = 270;
    static constexpr int kHeight = 26;
    static constexpr int kActionArt = 2445;
    static constexpr int kArgumentArt = 2446;
    static constexpr int kListBoxArt = 2485;
    static constexpr int kFont = 1;
    static constexpr int kColour = 902;
    static constexpr int kTextLimit = 80;

    CMacroCmdGump(int x, int y, int width, int height, int action, int argument, const std::string& text);

    /** The whole row while it shows (its picture is clear: the fields draw it). */
    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnChildChanged(CGump* child) override;
    void OnDropDown(CGump* child) override;
    GumpTraits Traits() const override { return {GumpKind::MacroCmd}; }

    /**
     * The command the row holds: action, argument (0 without a drop-down) and text (empty without
     * a field). A row made for a line the page cannot show (no action, the line as text) holds
     * that line until its action is chosen.
     */
    MacroAction Command() const;
    int Action() const;
    /** True for a row holding a line the page cannot show, as read. */
    bool HoldsUnreadLine() const { return Action() == 0 && !unreadLine_.empty(); }

    CInputControlGump* actionField = nullptr;
    CInputControlGump* argumentField = nullptr;
    CInputControlGump* textField = nullptr;
    /** The list the row belongs to (set when the list adds it), or null for a row on its own. */
    CMacroListGump* list = nullptr;
    int pressed = 0;

private:
    /** Deletes the argument and text fields and makes those of the present action. */
    void BuildArgumentFields();

    std::string unreadLine_;
};

// ---- The list of a macro's commands -----------------------------------------------------------------

/**
 * The commands of one macro as rows 26 pixels apart, scrolled by two arrows. Made inside a
 * window (the options window's macro page) and attached to it by that window: every change of
 * a row, a new blank row and a deleted row, is reported to the window's child-changed slot with
 * the list. The rows are the model (Commands, SetCommands); the list only places and shows them.
 * The last row is blank while there is room: filling it adds the next one.
 */
class CMacroListGump : public CGump, public ClickTracking {
public:
    static constexpr int kRowPitch = 26;
    static constexpr int kRowX = 10;
    /** The first row's y as the options window places it. */
    static constexpr int kFirstRowY = 14;
    static constexpr int kDefaultRowLimit = 10;
    static constexpr int kUpArt = 2435, kUpHoverArt = 2436, kDownArt = 2437, kDownHoverArt = 2438;

    CMacroListGump(int x, int y, int width, int height, int tileArt, int rowLimit);
    ~CMacroListGump() override;

    bool HitTest(int x, int y) override;
    void Draw(const GumpCanvas& canvas) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnMouseTick() override;
    /** A row changed: the last of fewer rows than the limit, once it holds an action, gets a blank row after it. */
    void OnChildChanged(CGump* child) override;

    /**
     * A row below the last (at firstY when there is none), hidden unless it lies wholly inside;
     * the down arrow shows once there is more than one row. Null at the row limit.
     */
    CMacroCmdGump* AddRow(int action, int argument, const std::string& text, int firstY = kFirstRowY);
    /**
     * Deletes the row; the rows below move up. A blank row follows when the deleted row was the
     * last, or when the list was full and its last row holds an action. The window is not told.
     */
    void DeleteRow(CMacroCmdGump* row);
    /** A row set to "(NONE)": deleted as DeleteRow says, then the window is told. */
    void OnRowCleared(CMacroCmdGump* row);
    void ScrollUp();
    void ScrollDown();

    /** The commands of the rows in their order, rows without an action left out: the macro's actions. */
    std::vector<MacroAction> Commands() const;
    /** Every row deleted, one row per command (at most the row limit), then a blank one while there is room. */
    void SetCommands(const std::vector<MacroAction>& commands);
    /** The rows from the top down. */
    const std::vector<CMacroCmdGump*>& Rows() const { return rows_; }
    /** A list box opened for a row: closed with the list. */
    void AddOpenedGump(CGump* gump);

    CButtonGump* scrollUpButton = nullptr;
    CButtonGump* scrollDownButton = nullptr;
    int rowLimit = kDefaultRowLimit;
    int tileArt = 0;

private:
    std::vector<CMacroCmdGump*> rows_;
    std::vector<GumpRef<CGump>> opened_;

    /** Whether a row at y lies wholly inside the list. */
    bool inside(int rowY) const;
    void moveRows(int dy);
    void paint();
};
