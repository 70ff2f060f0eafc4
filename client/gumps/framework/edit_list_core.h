/** @file What the 8-bit and 16-bit edit lists share: rows of text fields, the selected row, scrolling, deleting, Tab, dragging the window, over the character type. */
#pragma once

#include "client/core/gump_services.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/text_field_core.h"

#include <algorithm>
#include <cstdlib>
#include <string>

/**
 * The types of an edit list of Char rows: Field (its text field), Row (the row record, its field
 * first), Text (what a new row's text comes as), field (the row's field), length (the field's
 * text length) and kReportsEmptiedRow (deleting a row emptied by typing is reported to the
 * parent on its own, before the change itself). Each list gives its own beside its field.
 */
template <typename Char>
struct EditListTypes;

/**
 * A list of text field rows over a background art, with scroll-up and scroll-down buttons. In
 * new-row mode the list ends with a "(new)" row that a click cannot edit. A last row that gets
 * text adds a new last row; a row emptied elsewhere is deleted and the focus goes to the row
 * above (else below), at its end. A pressed row is selected (in the selected colour, its own
 * colour saved) and the list takes the focus: Delete then deletes it (in new-row mode). Tab goes
 * to the next row. Edits are reported to the parent's child-changed slot. A list gives its row
 * top and pitch, where a row goes, its rows' fields and the row height the rows move by.
 */
template <typename Char>
class EditListCore : public CGump, public CFocusedControl, public ClickTracking {
public:
    using Types = EditListTypes<Char>;
    using Field = typename Types::Field;
    using Row = typename Types::Row;
    static constexpr int kNormalColour = 902;
    static constexpr int kSelectedColour = 88;

    ~EditListCore() override;

    bool HitTest(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnDrag(int x, int y) override;
    void OnMouseTick() override;
    void OnChar(uint16_t character) override;
    void OnChildChanged(CGump* child) override;
    void OnChildTab() override;
    void OnChildPress(CGump* child) override;
    CFocusedControl* AsFocusedControl() override { return this; }

    // While the list holds the focus (a row was selected) it takes the Delete key.
    bool IsSingleLine() const override { return false; }
    bool IsMultiLine() const override { return false; }
    void OnTypedChar(uint16_t character) override { OnChar(character); }
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}

    void ScrollUp();
    void ScrollDown();
    /** Paints the background (or marks it stale) and marks the list's area dirty. */
    virtual void Redraw() = 0;

    Row* FirstRow() const { return firstRow; }
    Row* LastRow() const { return lastRow; }
    int RowCount() const { return rowCount; }
    /** The row whose field is field, or null. */
    Row* RowOf(const CGump* field) const;

    CButtonGump* scrollUpButton = nullptr;
    CButtonGump* scrollDownButton = nullptr;
    int newRowMode = 1;
    Row* firstRow = nullptr;
    Row* lastRow = nullptr;
    Row* firstVisibleRow = nullptr;
    Row* selectedRow = nullptr;
    int savedColour = kNormalColour;
    int rowX = 10;
    int rowCount = 0;
    int rowLimit = 0;
    int topIndex = 0;
    int rowTextLimit = 29;

protected:
    /** rowTop: the first row's y; rowPitch: the rows' height and distance. Redraw is the list's to call. */
    EditListCore(int x, int y, int backgroundArt, int rowLimit, int rowTop, int rowPitch);

    /** The y of a new row at index (from the top row shown). */
    virtual int rowY(int index) const { return rowTop_ + rowPitch_ * index; }
    /** A new row's field at (rowX, y), not yet attached. */
    virtual Field* makeField(int y) = 0;
    /** The height the rows move by when one is deleted and that Tab tests (looked up once per row change or scroll step). */
    virtual int rowHeight() const { return rowPitch_; }
    /** A row that is given the focus when the one after it is emptied: its caret goes to its end. */
    virtual void toRowEnd(Field* field) { field->OnChar(kKeyEnd); }

    /** Paints the background art, and over it the band art from the top down to the rows shown and below more. */
    void paintBackground(GumpBitmap& bitmap, int bandArt, int below) const;
    /** Adds a row at the end; nothing at the row limit. */
    void addEntry(typename Types::Text text, int value);
    /** Deletes the row; the rows below move up by rh; report: the parent hears of it. */
    void deleteRow(Row* row, int rh, bool report);
    /** The scroll steps, by rh when the caller has looked the row height up, else (rh 0) looking it up. */
    void scrollUp(int rh);
    void scrollDown(int rh);

private:
    const int rowTop_;
    const int rowPitch_;

    /** Gives a row that changed the normal colour, marking it again only if that changed its colour. */
    void showNormal(Field* field);
    /**
     * Moves every row from `from` on by dy; after a scroll only rows wholly inside are shown,
     * else those that now fit are (rh: the row height the caller looked up).
     */
    void shiftRows(Row* from, int dy, bool scrolled, int rh);
};

// ---- The list's rows --------------------------------------------------------------------------

template <typename Char>
EditListCore<Char>::EditListCore(int x0, int y0, int backgroundArt, int rowLimit0, int rowTop, int rowPitch)
    : rowTop_(rowTop), rowPitch_(rowPitch)
{
    x = x0;
    y = y0;
    artId = backgroundArt;
    rowLimit = std::max(rowLimit0, 0);
    const ArtSize size = GumpArtExtent(backgroundArt);
    width = std::max(size.w, 1);
    height = std::max(size.h, 1);
    SetFrameCount(1);
    MakeFrame(0, width, height);
    scrollUpButton = new CButtonGump(width - 14, 8, this, CButtonGump::Repeat, 0,
                                     static_cast<ButtonCallback>(&EditListCore::ScrollUp), 2435, 2435, 0);
    scrollUpButton->hoverArt = 2436;
    scrollUpButton->visible = 0;
    scrollDownButton = new CButtonGump(width - 14, height - 20, this, CButtonGump::Repeat, 0,
                                       static_cast<ButtonCallback>(&EditListCore::ScrollDown), 2437, 2437, 0);
    scrollDownButton->hoverArt = 2438;
    scrollDownButton->visible = 0;
}

template <typename Char>
EditListCore<Char>::~EditListCore()
{
    // The row fields are children and go with the base; only the records are freed here.
    for (Row* row = firstRow; row != nullptr;) {
        Row* next = row->next;
        if (Field* field = Types::field(row); field != nullptr && IsLiveGump(field))
            field->row = nullptr;
        delete row;
        row = next;
    }
}

template <typename Char>
typename EditListCore<Char>::Row* EditListCore<Char>::RowOf(const CGump* field) const
{
    for (Row* row = firstRow; row != nullptr; row = row->next)
        if (Types::field(row) == field)
            return row;
    return nullptr;
}

template <typename Char>
bool EditListCore<Char>::HitTest(int px, int py)
{
    return visible != 0 && px >= 0 && py >= 0 && px < width && py < height;
}

template <typename Char>
void EditListCore<Char>::paintBackground(GumpBitmap& bitmap, int bandArt, int below) const
{
    bitmap.clear();
    DrawGumpArtAt(artId, bitmap, 0, 0);
    if (rowCount > 0)
        DrawGumpArtAt(bandArt, bitmap, 0, 0, std::max((rowCount - topIndex) * rowPitch_ + below, 0));
}

template <typename Char>
void EditListCore<Char>::addEntry(typename Types::Text text, int value)
{
    if (rowCount >= rowLimit)
        return;
    const int at = rowY(rowCount - topIndex);
    const int oldCount = rowCount++;
    if (topIndex < oldCount)
        scrollDownButton->visible = 1;
    Field* field = makeField(at);
    if (at < rowTop_ || at + rowPitch_ > height)
        field->visible = 0;
    field->AttachToParent(this);
    field->value = value;
    field->SetText(text);
    auto* row = new Row{field, nullptr, lastRow};
    field->row = row;
    if (lastRow != nullptr)
        lastRow->next = row;
    else
        firstRow = firstVisibleRow = row;
    lastRow = row;
    Redraw();
}

template <typename Char>
void EditListCore<Char>::shiftRows(Row* from, int dy, bool scrolled, int rh)
{
    for (Row* row = from; row != nullptr; row = row->next) {
        Field* field = Types::field(row);
        field->y += dy;
        if (scrolled)
            field->visible = field->y >= rowTop_ && field->y + rh <= height ? 1 : 0;
        else if (field->y + rh < height)
            field->visible = 1;
    }
    CGumpManager::AddDirty(OwnScreenRect());
}

template <typename Char>
void EditListCore<Char>::deleteRow(Row* row, int rh, bool report)
{
    if (selectedRow == row)
        selectedRow = nullptr;
    if (firstVisibleRow == row)
        firstVisibleRow = row->next;
    Row* following = row->next;
    // The field may be the one whose report led here: it is deleted when the event is over.
    Field* field = Types::field(row);
    field->row = nullptr;
    CGumpManager::DestroyGump(field);
    (row->prev != nullptr ? row->prev->next : firstRow) = row->next;
    (row->next != nullptr ? row->next->prev : lastRow) = row->prev;
    delete row;
    shiftRows(following, -rh, false, rh);
    --rowCount;
    if (topIndex + 1 >= rowCount)
        scrollDownButton->visible = 0;
    Redraw();
    if (report)
        if (CGump* owner = Parent())
            owner->OnChildChanged(this);
}

template <typename Char>
void EditListCore<Char>::OnChildChanged(CGump* child)
{
    Row* row = RowOf(child);
    if (row != nullptr) {
        // Runs for every kept key: the field's length and whether it is the last row are read once.
        Field* field = Types::field(row);
        const bool last = row == lastRow;
        const int length = Types::length(field);
        if (last && length > 0) {
            static constexpr Char kNewRow[] = {'(', 'n', 'e', 'w', ')', 0};
            addEntry(newRowMode != 0 ? std::basic_string<Char>(kNewRow) : std::basic_string<Char>(), 0);
            showNormal(field);
        } else if (!last && length == 0) {
            // The row height is looked up once for the scroll and the rows moving up.
            const int rh = rowHeight();
            if (Row* to = row->prev != nullptr ? row->prev : row->next) {
                Field* toField = Types::field(to);
                CGumpManager::SetFocus(toField);
                toRowEnd(toField);
                if (toField->y < 8)
                    scrollUp(rh);
            }
            deleteRow(row, rh, Types::kReportsEmptiedRow);
        } else {
            showNormal(field);
        }
    }
    if (CGump* owner = Parent())
        owner->OnChildChanged(this);
}

template <typename Char>
void EditListCore<Char>::showNormal(Field* field)
{
    // A row that changed marked itself before it told the list: it is marked again only when
    // its colour changes here (a selected row typed into).
    if (field->colour == kNormalColour)
        return;
    field->colour = kNormalColour;
    field->ShowChange();
}

template <typename Char>
void EditListCore<Char>::OnChildPress(CGump* child)
{
    Row* row = RowOf(child);
    if (row == nullptr)
        return;
    if (selectedRow != nullptr) {
        Field* was = Types::field(selectedRow);
        was->colour = savedColour;
        was->ShowChange();
    }
    selectedRow = row;
    Field* field = Types::field(row);
    savedColour = field->colour;
    field->colour = kSelectedColour;
    field->ShowChange();
    CGumpManager::SetFocus(this);
}

template <typename Char>
void EditListCore<Char>::OnChar(uint16_t character)
{
    if (newRowMode != 0 && character == kKeyDelete && selectedRow != nullptr && selectedRow != lastRow)
        deleteRow(selectedRow, rowHeight(), true);
}

template <typename Char>
void EditListCore<Char>::OnChildTab()
{
    Row* row = RowOf(CGumpManager::Focus());
    if (row == nullptr || row->next == nullptr)
        return;
    Field* next = Types::field(row->next);
    CGumpManager::SetFocus(next);
    next->ShowChange();
    if (const int rh = rowHeight(); next->y + rh > height)
        scrollDown(rh);
}

// ---- Scrolling --------------------------------------------------------------------------------

template <typename Char>
void EditListCore<Char>::ScrollUp()
{
    scrollUp(0);
}

template <typename Char>
void EditListCore<Char>::ScrollDown()
{
    scrollDown(0);
}

template <typename Char>
void EditListCore<Char>::scrollUp(int rh)
{
    if (topIndex <= 0)
        return;
    --topIndex;
    if (firstVisibleRow != nullptr && firstVisibleRow->prev != nullptr)
        firstVisibleRow = firstVisibleRow->prev;
    if (rh <= 0)
        rh = rowHeight();
    shiftRows(firstRow, rh, true, rh);
    if (topIndex == 0)
        scrollUpButton->visible = 0;
    scrollDownButton->visible = 1;
    Redraw();
}

template <typename Char>
void EditListCore<Char>::scrollDown(int rh)
{
    if (topIndex + 1 >= rowCount)
        return;
    ++topIndex;
    if (firstVisibleRow != nullptr && firstVisibleRow->next != nullptr)
        firstVisibleRow = firstVisibleRow->next;
    if (rh <= 0)
        rh = rowHeight();
    shiftRows(firstRow, -rh, true, rh);
    if (topIndex >= rowCount - 1)
        scrollDownButton->visible = 0;
    scrollUpButton->visible = 1;
    Redraw();
}

// ---- Dragging the window by the list ----------------------------------------------------------

template <typename Char>
void EditListCore<Char>::OnLButtonDown(int px, int py)
{
    grabX = px;
    grabY = py;
    pressed = 1;
    BringToFront(false);
    countClick();
}

template <typename Char>
void EditListCore<Char>::OnDrag(int px, int py)
{
    dragParent(*this, px, py);
}

template <typename Char>
void EditListCore<Char>::OnMouseTick()
{
    lapseClick();
}

template <typename Char>
void EditListCore<Char>::OnLButtonUp(int, int)
{
    pressed = 0;
    moved = 0;
    if (clickState == 2)
        clickState = 0;
    if (MouseManager::Capture() == this)
        MouseManager::SetCapture(nullptr);
}

template <typename Char>
void EditListCore<Char>::OnRButtonUp(int, int)
{
    if (CGump* owner = Parent())
        owner->OnRButtonUp(0, 0);
}
