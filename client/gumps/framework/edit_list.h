/** @file The editable list of names: one text field per row, scroll buttons, a "(new)" row to fill by picking a player. */
#pragma once

#include "client/gumps/framework/edit_list_core.h"
#include "client/gumps/framework/input_control.h"

#include <string>

/** One row of an edit list: its text field and its neighbours. */
struct EditListRow {
    CInputControlGump* control = nullptr;
    EditListRow* next = nullptr;
    EditListRow* prev = nullptr;
};

template <>
struct EditListTypes<char> {
    using Field = CInputControlGump;
    using Row = EditListRow;
    using Text = const std::string&;
    static constexpr bool kReportsEmptiedRow = true;
    static CInputControlGump* field(const EditListRow* row) { return row->control; }
    static int length(const CInputControlGump* field) { return field->Length(); }
};

/**
 * A list of text rows 17 pixels apart (the row pitch when scrolling and deleting is the height
 * of art 5031 plus 1). In new-row mode the list ends with a "(new)" row whose field is filled by
 * picking a player; a row that gets text at the end adds a new last row, and a row that is
 * emptied elsewhere is deleted. Edits are reported to the parent's child-changed slot.
 * Redraw only marks the background stale (rows come and go with every key in a burst): it is
 * painted from the art, the row count and the top row when the list is next drawn.
 */
class CEditListGump : public EditListCore<char> {
public:
    static constexpr int kRowPitch = 17;
    static constexpr int kRowX = 10;
    static constexpr int kRowWidth = 136;
    static constexpr int kRowTextLimit = 29;
    static constexpr int kRowFont = 1;

    CEditListGump(int x, int y, int ignored1, int ignored2, int backgroundArt, int rowLimit);

    void Draw(const GumpCanvas& canvas) override;
    GumpTraits Traits() const override { return {GumpKind::EditList}; }

    /** Adds a row at the end; nothing at the row limit. */
    void AddEntry(const std::string& text, int value) { addEntry(text, value); }
    /** Marks the background stale and the list's area dirty. */
    void Redraw() override;

protected:
    /** 3 + 17 a row, but the fourth, fifth and sixth rows sit at 38, 55 and 73. */
    int rowY(int index) const override;
    /** In new-row mode a row's field is filled by picking a mobile, not by a click. */
    CInputControlGump* makeField(int y) override;
    /** Art 5031's height plus 1, looked up in the art. */
    int rowHeight() const override;
    void toRowEnd(CInputControlGump* field) override;

private:
    bool stale_ = false;

    /** Paints the background: the art, and the rows' art down to the last row. */
    void paint();
};

extern template class EditListCore<char>;
