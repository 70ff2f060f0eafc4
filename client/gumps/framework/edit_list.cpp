/** @file The editable list of names. */
#include "client/gumps/framework/edit_list.h"

#include "client/data/span_routines.h"
#include "client/gumps/framework/gump_drawing.h"

#include <algorithm>

// Explicit instantiation for char rows, matching the extern template in the header, so other files
// use this one copy.
template class EditListCore<char>;

namespace {

constexpr int kRowTop = 3;
constexpr int kRowArt = 5031;

} // namespace

CEditListGump::CEditListGump(int x0, int y0, int, int, int backgroundArt, int rowLimit0)
    : EditListCore(x0, y0, backgroundArt, rowLimit0, kRowTop, kRowPitch)
{
    name = "edit list gump";
    // The core has already made frame 0, so this marks the background stale and the first Draw
    // paints it.
    Redraw();
}

int CEditListGump::rowHeight() const
{
    // Looked up in the art each call, so the row height follows art 5031's height, not kRowPitch.
    return GumpArtExtent(kRowArt).h + 1;
}

int CEditListGump::rowY(int index) const
{
    // With row top 3 and pitch 17, indexes 2, 3 and 4 give 37, 54 and 71; only those three are
    // moved, to 38, 55 and 73, and every other y passes through.
    const int rowY = EditListCore::rowY(index);
    if (rowY == 37)
        return 38;
    if (rowY == 54)
        return 55;
    if (rowY == 71)
        return 73;
    return rowY;
}

CInputControlGump* CEditListGump::makeField(int rowY)
{
    auto* control = new CInputControlGump(rowX, rowY, nullptr, kRowWidth, kRowPitch, CInputControlGump::ModeText,
                                          rowTextLimit, kRowFont, kNormalColour, 1, 0, 0);
    // In new-row mode the field cannot be typed into and is marked for picking a mobile instead.
    if (newRowMode != 0) {
        control->editable = 0;
        control->pickMobile = 1;
    }
    return control;
}

void CEditListGump::toRowEnd(CInputControlGump* field)
{
    field->OnChar(kKeyEnd);
    field->RedrawLater();
}

void CEditListGump::Redraw()
{
    if (Frame(0) == nullptr)
        return;
    stale_ = true;
    CGumpManager::AddDirty(OwnScreenRect());
}

void CEditListGump::paint()
{
    stale_ = false;
    GumpBitmap* bitmap = Frame(0);
    if (bitmap == nullptr)
        return;
    // The band art is the background art plus one, reaching 9 pixels below the last row: 3 rows
    // from the top give a band 3 × 17 + 9 = 60 high.
    paintBackground(*bitmap, artId + 1, 9);
}

void CEditListGump::Draw(const GumpCanvas& canvas)
{
    // Painting happens only here, at most once per burst of Redraw calls, and not for a hidden or
    // closing list.
    if (stale_ && visible != 0 && !closing)
        paint();
    CGump::Draw(canvas);
}
