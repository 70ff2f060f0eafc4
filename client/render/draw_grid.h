/** @file The draw grid's drawing and picking: one dirty rectangle painted back to front, the front-most item under a point, and the world's dirty marks made play-area rectangles. */
#pragma once

#include "client/data/art_blit.h"
#include "client/world/draw_item.h"
#include "client/world/world_draw_services.h"

#include <cstdint>

// The grid's cell lists live in the world model (DrawMapThingie); the renderer walks them. Points
// and rectangles given here are play-area pixels (relative to the game area's corner); the view
// scroll turns them into world pixels.
class DrawGrid {
public:
    /** The world pixel of the play area's top-left corner. */
    static int32_t scrollX;
    static int32_t scrollY;

    /**
     * The world pass of one dirty rectangle: every item of the visible cells, back to front and
     * each cell list head to tail, whose rectangle touches the dirty one (edges included) is
     * drawn through its DrawClip with the rectangle in world pixels. A hidden object whose
     * graphic is translucent foliage (tile flag 0x20000) is drawn all the same, with
     * DrawingTranslucent() true for the length of its DrawClip; other hidden items are skipped.
     */
    static void DrawRect(const BlitRect& rect);
    /**
     * DrawRect tested against every visible cell in turn, every item drawn: the reference for
     * DrawRect, which gives the same pixels but, once the same view has been drawn twice, visits
     * only the cells whose bounds reach the rectangle's part of the view and, for a rectangle of
     * at most 64 x 64 pixels, leaves out land and objects (not bodies) that opaque art in front
     * covers there (CDrawItem::AddOpaqueCover, DrawsPixelsOnly).
     */
    static void DrawRectScanningEveryCell(const BlitRect& rect);
    /** True while DrawRect draws hidden foliage: the item's drawing then uses its translucent span. */
    static bool DrawingTranslucent();

    /**
     * The front-most item under a play-area point: visible cells front to back, each list tail
     * to head; hidden items, wide-sprite bands and effects never count; land only without
     * excludeLand, only inside its diamond and, in z-cut mode, only at or below the cut level;
     * objects by their pixel test (WorldDrawing::ObjectHit) and, while the see-through circle is
     * on, only outside it. Null when none.
     */
    static CDrawItem* PickAt(int32_t x, int32_t y, bool excludeLand);
    /**
     * Among the land items whose rectangle holds the point, the one whose rectangle centre is
     * nearest by |dx| + |dy| (the first found, front to back, on a tie). Null when none.
     */
    static CDrawItem* PickNearestLand(int32_t x, int32_t y);

    /** Marks dirty every listed land tile whose map land graphic equals the id on its low 15 bits. */
    static void InvalidateLandGraphic(int32_t landId);
    /** Removes and adds again every listed object but mobiles whose art id (graphic plus offset) is the id. */
    static void ReinsertItemsWithArt(int32_t itemArtId);

    /** A world rectangle made play-area pixels and marked dirty. */
    static void InvalidateWorldRect(const WorldRect& rect);
};

/**
 * The renderer's side of the world model's drawing services: per-class placement, listing, hidden
 * rules and drawing (see world_drawing.h), dirty marks, whole-view redraws and the pick.
 */
class RenderWorldServices : public WorldDrawServices {
public:
    void CalcScreenRect(CDrawItem& item) override;
    void DrawClip(CDrawItem& item, const WorldRect& clip) override;
    void AddOpaqueCover(const CDrawItem& item, const WorldRect& clip, uint64_t* rows) override;
    int32_t OrderKey(const CDrawItem& item) override;
    int IsHidden(const CDrawItem& item) override;
    void AddToDrawList(CDrawItem& item) override;
    void RemoveFromDrawList(CDrawItem& item) override;
    void InvalidateWorldRect(const WorldRect& rect) override { DrawGrid::InvalidateWorldRect(rect); }
    void RedrawAll() override;
    CDrawItem* PickAt(int32_t x, int32_t y, int excludeLand) override { return DrawGrid::PickAt(x, y, excludeLand != 0); }
    void InvalidateLightArea(const CDrawItem& item) override;
    void AddSceneLight(int32_t delta) override;
    void InvalidateMobileLights(CMobile& mobile) override;
    /** While the player's steps are being shown the view stays on the player, not on the acknowledged centre. */
    void ViewCentred(int32_t x, int32_t y) override;
    void CellsRenumbered(int32_t dx, int32_t dy) override;
    void FollowPlayerStep(int32_t x, int32_t y, int32_t offsetX, int32_t offsetY, bool moved) override;
    void AnimatedListAdd(CMobile& mobile) override;
    /** The world stops an animation when the mobile walks or goes away: a pending death keeps the mobile. */
    void AnimatedListRemove(CMobile& mobile) override;
};
/** The instance the start-up installs (SetWorldDrawServices). */
RenderWorldServices& renderWorldServices();
