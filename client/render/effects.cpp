/** @file Graphic effects: missiles, animations fixed at a place or on an object, lightning; their per-tick update and drawing. */
#include "client/render/effects.h"

#include "client/render/draw_grid.h"
#include "client/render/effect_sequence.h"
#include "client/render/scene_state.h"
#include "client/render/sprite_blits.h"
#include "client/render/startup_tables.h"

#include "client/core/kz_report.h"
#include "client/data/anim_data.h"
#include "client/data/art_blit.h"
#include "client/data/art_image.h"
#include "client/data/gump_art.h"
#include "client/data/map_manager.h"
#include "client/data/span_routines.h"
#include "client/world/object_manager.h"
#include "client/world/tile_data.h"
#include "client/world/world_objects.h"
#include "client/world/world_random.h"

#include <algorithm>
#include <cmath>

namespace {

// The ten lightning frames, 20000 to 20009; a lightning effect picks among them with
// RandomBelow(…, 10) and its frame size comes from gump art, not item art.
constexpr uint16_t kLightningFirst = 20000;
constexpr uint16_t kLightningLast = 20009;
// Screen pixels on each axis within which a missile that follows a target counts as arrived.
constexpr int32_t kArrivalReach = 24;

// All effect state (the live list and its flags) lives in the shared scene state, so this is the
// only way into it.
EffectList& effects() { return Scene().effects; }

/** The random source of the lightning frames (null: the shared one). */
platform::Random*& effectRandom()
{
    // A function-local static: it starts null, and SetEffectRandom replaces it for every later
    // lightning frame pick.
    static platform::Random* random = nullptr;
    return random;
}

/** Whether another effect may start: false past EffectList::kMaxLive, the first refusal of a run logged. */
bool roomForEffect()
{
    EffectList& s = effects();
    // While DestroyMissileGumps empties the list, nothing may start, so an effect that ends there
    // cannot put a new one into the list being emptied.
    if (s.destroyingAll) return false;
    if (s.live.size() < EffectList::kMaxLive) {
        // Room again resets the flag, so the next run of refusals is logged once more.
        s.refusalSaid = false;
        return true;
    }
    if (!s.refusalSaid)
        KZReport::message("Effects: %zu are alive, the most there may be: new ones are not made until some end.\n",
                          s.live.size());
    s.refusalSaid = true;
    return false;
}

MissileEffect* newEffect()
{
    // The object comes from the installed effect maker, and its fields are filled in by the
    // callers here.
    return effectMakerSlot().get().MakeEffect();
}

/** The heading of a screen step in 256 steps to a turn (the float product truncated). */
uint8_t headingAngle(double stepX, double stepY)
{
    // atan2 gives a value from -π to π. The product turns a half turn into about 128 steps, and
    // 128 is then taken off, wrapping into a byte. Step (1, 0) gives 0 - 128, which is 128. Step
    // (0, 1) gives 64 - 128 = -64, which is 192.
    const float radians = static_cast<float>(std::atan2(stepY, stepX));
    const auto steps = static_cast<int32_t>(radians * 128.0f * 0.31831724770174946f);
    return static_cast<uint8_t>(steps - 128);
}

// Serial 0 names no object, so it is never looked up.
CObj* findObject(uint32_t serial) { return serial != 0 ? CObjectManager::FindObject(serial) : nullptr; }

/** An object lists itself again, so that the drawing of its attached effects is redone. */
void relist(CObj* object)
{
    // An object that is not in the draw list is left out, because adding it here would list it
    // when it should not be.
    if (object == nullptr || object->inList == 0) return;
    object->RemoveFromDrawList();
    object->AddToDrawList();
}

/** The frames of graphic g: an animation-data record, or g .. g + the tile data's frame count - 1. */
void chooseGraphics(MissileEffect& e, uint16_t g, bool single)
{
    e.baseGraphic = g;
    const AnimTileRecord& record = animCrap::Record(g);
    // A graphic with an animation-data record steps through that record's offsets in stepFrame.
    // First and last are set equal so that the plain frame stepping does nothing for it.
    if (record.count != 0) {
        e.animData = true;
        e.animFrame = 0;
        e.currentGraphic = static_cast<uint16_t>(g + record.offsets[0]);
        e.firstGraphic = e.lastGraphic = e.currentGraphic;
        e.frameInterval = record.delay;
        return;
    }
    // Otherwise the tile data's quality gives the frame count, with at least one. Graphic 100 with
    // quality 4 gives frames 100 to 103, and single always gives one frame.
    const int32_t frames = single ? 1 : std::max<int32_t>(1, TileData::Item(g).quality);
    e.firstGraphic = g;
    e.lastGraphic = static_cast<uint16_t>(g + frames - 1);
    e.currentGraphic = g;
}

/** The map position of an object when one is named, else of the given location. */
void mapPoint(const CObj* object, int32_t x, int32_t y, int32_t z, int32_t& outX, int32_t& outY, int32_t& outZ)
{
    // A named object's current place wins over the coordinates given in the request.
    outX = object != nullptr ? object->locX : x;
    outY = object != nullptr ? object->locY : y;
    outZ = object != nullptr ? object->z : z;
}

void listDrawItem(MissileEffect& e, double x, double y, double zz)
{
    // The draw item keeps a reference to the effect, and any draw item the effect had before is
    // replaced.
    e.drawItem = std::make_unique<CMissileDrawItem>(e);
    e.drawItem->SetMapPosition(x, y, zz);
    e.drawItem->AddToDrawList();
}

void finishMade(MissileEffect* e, const EffectRequest& r, bool hued)
{
    // Only hued requests keep the server's hue and render mode; basic ones draw unhued and in
    // plain copy.
    e->hue = hued ? r.hue : 0;
    e->renderMode = hued ? r.renderMode : 0;
    // Entering the live list is what makes the effect tick, shift, renumber and count toward
    // kMaxLive.
    effects().live.push_back(e);
}

MissileEffect* makeMoving(const EffectRequest& r, bool hued)
{
    // Source and target objects are looked up now; serials that name no object fall back to the
    // request's coordinates.
    CObj* source = findObject(r.sourceSerial);
    CObj* target = findObject(r.targetSerial);
    int32_t sx = 0, sy = 0, sz = 0, tx = 0, ty = 0, tz = 0;
    mapPoint(source, r.sourceX, r.sourceY, r.sourceZ, sx, sy, sz);
    mapPoint(target, r.targetX, r.targetY, r.targetZ, tx, ty, tz);

    MissileEffect* e = newEffect();
    int32_t startX = 0, startY = 0;
    EffectScreenPoint(sx, sy, sz, false, startX, startY);
    EffectScreenPoint(tx, ty, tz, false, e->targetScreenX, e->targetScreenY);
    const double dx = e->targetScreenX - startX;
    const double dy = e->targetScreenY - startY;
    const auto distance = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
    // Steps of 2 x speed + 10 screen pixels. A distance of 300 at speed 5 gives a step size of 20,
    // so n is 15 and ticksLeft is 16.
    const int32_t n = distance / (2 * r.speed + 10);
    e->ticksLeft = n + 1;
    // Nearer than one step: the missile stays where it starts and arrives on its first tick.
    e->stepX = n > 0 ? dx / n : 0.0;
    e->stepY = n > 0 ? dy / n : 0.0;
    e->posX = e->screenX = startX;
    e->posY = e->screenY = startY;
    e->rotate = r.fixedDirection == 0;
    // A fixed-direction missile keeps angle 0 and shows a single frame, because chooseGraphics
    // gets single set.
    e->angle = e->rotate ? headingAngle(e->stepX, e->stepY) : 0;
    // The screen speed is used only when the missile is re-aimed at a moving target. Speed 5 gives
    // 16 pixels a tick.
    e->screenSpeed = (r.speed + 3) * 2;
    e->frameInterval = 1;
    e->explode = r.explode != 0;
    // A target serial is kept only when the object exists, so only then does tickMoving follow it
    // and end by reach.
    e->targetSerial = target != nullptr ? r.targetSerial : 0;
    e->targetMapX = tx;
    e->targetMapY = ty;
    e->targetMapZ = tz;
    chooseGraphics(*e, r.graphic, r.fixedDirection != 0);
    listDrawItem(*e, sx, sy, sz);
    // The draw item moves across the map in the same n steps, so its cell stays in step with the
    // screen position. With n of 0 its steps stay at their defaults.
    if (n > 0) {
        e->drawItem->stepX = static_cast<double>(tx - sx) / n;
        e->drawItem->stepY = static_cast<double>(ty - sy) / n;
        e->drawItem->stepZ = static_cast<double>(tz - sz) / n;
    }
    finishMade(e, r, hued);
    return e;
}

MissileEffect* makeFixed(const EffectRequest& r, bool hued, CObj* on)
{
    MissileEffect* e = newEffect();
    e->fixed = true;
    // A duration of 0 would count down through the byte's wrap: it ends on the first tick too.
    e->ticksLeft = std::max<int32_t>(1, r.duration);
    // Speeds of 11 and up would give no interval or wrap it: one tick is the shortest.
    e->frameInterval = std::max<int32_t>(1, 11 - r.speed);
    // option1 starts the frames backward, and option2 makes them bounce between the ends instead
    // of wrapping.
    e->reverse = r.option1 != 0;
    e->pingPong = r.option2 != 0;
    chooseGraphics(*e, r.graphic, false);
    // An effect fixed on an object gets no draw item of its own: it is found by its attached
    // serial and drawn with the object. It must be in the live list before the relist, because
    // attached effects are looked up there.
    if (on != nullptr) {
        e->attachedSerial = r.sourceSerial;
        finishMade(e, r, hued);
        relist(on);
        return e;
    }
    // An effect fixed at a place is positioned once and never moves, apart from view shifts.
    EffectScreenPoint(r.sourceX, r.sourceY, r.sourceZ, false, e->screenX, e->screenY);
    e->posX = e->screenX;
    e->posY = e->screenY;
    listDrawItem(*e, r.sourceX, r.sourceY, r.sourceZ);
    finishMade(e, r, hued);
    return e;
}

MissileEffect* makeLightning(int32_t x, int32_t y, int32_t z, bool randomFirst)
{
    MissileEffect* e = newEffect();
    e->fixed = true;
    e->lightning = true;
    e->randomFrames = true;
    // Lightning lasts six ticks and changes to a random frame on each one.
    e->ticksLeft = 6;
    e->frameInterval = 1;
    e->firstGraphic = kLightningFirst;
    e->lastGraphic = kLightningLast;
    e->currentGraphic = randomFirst
                            ? static_cast<uint16_t>(kLightningFirst + RandomBelow(effectRandom(), 10))
                            : kLightningFirst;
    // The lightning flag leaves out the extra vertical offset that other effects get in
    // EffectScreenPoint.
    EffectScreenPoint(x, y, z, true, e->screenX, e->screenY);
    e->posX = e->screenX;
    e->posY = e->screenY;
    listDrawItem(*e, x, y, z);
    // Lightning never takes hue here; MakeEffect sets it afterward for the server's lightning.
    effects().live.push_back(e);
    return e;
}

/** The node kind a request is recorded as; -1 when the request makes nothing. */
int32_t nodeKindOf(const EffectRequest& r, bool hued)
{
    int32_t basic = -1;
    switch (r.type) {
    // Type 0 is a missile, and its kind comes from which ends are objects. Object to object is 6,
    // object to place 5, place to object 4 and place to place 3.
    case 0: {
        const bool fromObject = r.sourceSerial != 0;
        const bool toObject = r.targetSerial != 0;
        basic = fromObject ? (toObject ? 6 : 5) : (toObject ? 4 : 3);
        break;
    }
    // Lightning and fixed-on-object both need a source object; without one nothing is recorded.
    case 1: basic = r.sourceSerial != 0 ? 2 : -1; break;
    case 2: basic = 0; break;
    case 3: basic = r.sourceSerial != 0 ? 1 : -1; break;
    default: break;
    }
    if (basic < 0) return -1;
    // Hued kinds are the basic ones moved up by kNodeHuedFirst, so a hued object-to-object missile
    // is kind 15.
    return hued ? basic + kNodeHuedFirst : basic;
}

MissileEffect* createOrRecord(const EffectRequest& r, bool hued)
{
    // While a sequence is being recorded, a request is only stored and nothing is drawn. Null is
    // returned, so callers must allow for no effect.
    if (Sequences::IsRecording()) {
        const int32_t kind = nodeKindOf(r, hued);
        if (kind >= 0) {
            SequenceNode node;
            node.kind = kind;
            node.effect = r;
            // Basic requests are stored with hue and mode cleared, so playback gives the same
            // result as the live call would.
            if (!hued) node.effect.hue = node.effect.renderMode = 0;
            Sequences::Record(node);
        }
        return nullptr;
    }
    return MakeEffect(r, hued);
}

} // namespace

// ---- The draw item ----

void CMissileDrawItem::SetMapPosition(double x, double y, double zz)
{
    // The double position is kept for stepping, so fractional map steps add up without being lost
    // to the whole-cell fields.
    mapX = x;
    mapY = y;
    mapZ = zz;
    // The cell is 16 bits wide, as an object's is: a place past its signed range (a packet's
    // coordinate up to 65,535) wraps as an object's 16-bit coordinate does; a double beyond the
    // range cannot be converted directly.
    const auto cell = [](double v) {
        // Example: 40000 is inside the clamp and wraps to -25536 in the 16-bit cell.
        return static_cast<int16_t>(static_cast<int32_t>(std::clamp(v, -131072.0, 131072.0)));
    };
    locX = cell(x);
    locY = cell(y);
    z = cell(zz);
}

void CMissileDrawItem::Advance()
{
    // The item leaves the draw list before its cell changes and comes back afterward, so the list
    // can place it by the new cell.
    RemoveFromDrawList();
    SetMapPosition(mapX + stepX, mapY + stepY, mapZ + stepZ);
    AddToDrawList();
}

// The draw list asks the effect for its current rectangle, which follows its frame, angle and
// screen place.
void CMissileDrawItem::CalcScreenRect() { rect = owner_.ScreenRect(); }

void CMissileDrawItem::DrawClip(const WorldRect& clip) { owner_.Draw(rect, clip); }

// ---- The effect ----

MissileEffect::MissileEffect() = default;

MissileEffect::~MissileEffect()
{
    // Deleted without ending (the gump list went): the follow-up is dropped, never played.
    if (!ended_) End(false);
}

// The effect deletes itself, so no caller may touch the pointer after this.
void MissileEffect::Dispose() { delete this; }

void MissileEffect::End(bool playFollowUp)
{
    // End runs once, and both the destructor and DestroyMissileGumps depend on this to call it
    // safely a second time.
    if (ended_) return;
    ended_ = true;
    std::vector<MissileEffect*>& live = effects().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    drawItem.reset();
    // With the effect gone from the list, the object's rectangle is worked out again without it.
    if (attachedSerial != 0) relist(findObject(attachedSerial));
    // The follow-up is taken and cleared before the sequence is called. Advancing may start new
    // effects and reach back into this list, and this effect must not pass the id on again.
    const uint32_t sequence = followUp;
    followUp = 0;
    if (sequence != 0) {
        if (playFollowUp) Sequences::Advance(sequence);
        else Sequences::Abandon(sequence);
    }
}

void MissileEffect::Tick()
{
    if (ended_) return;
    // A moving effect that arrives or runs out of steps ends inside tickMoving and is deleted at
    // once, so it gets no further frame step.
    if (!fixed) {
        tickMoving();
        if (ended_) {
            Dispose();
            return;
        }
    }
    const uint16_t before = currentGraphic;
    stepFrame();
    if (fixed) {
        // A fixed effect counts down after its frame step. A duration of 1 shows its first frame
        // for one tick and ends on the first Tick.
        if (--ticksLeft <= 0) {
            End(true);
            Dispose();
            return;
        }
        // Only a change of frame relists, because the rectangle depends on the frame and an
        // unchanged frame needs no new place in the list.
        if (currentGraphic == before) return;
        if (attachedSerial != 0) relist(findObject(attachedSerial));
        else if (drawItem) {
            drawItem->RemoveFromDrawList();
            drawItem->AddToDrawList();
        }
        return;
    }
    // The draw item is advanced on every tick, whether the frame changed or not, because its map
    // cell moves with the missile.
    if (drawItem) drawItem->Advance();
}

void MissileEffect::tickMoving()
{
    // Any explosion keeps this effect's hue and render mode and is always made as a hued request.
    const uint32_t savedHue = hue;
    const uint32_t savedMode = renderMode;
    auto explodeAt = [&](uint16_t graphic, uint8_t duration, int32_t x, int32_t y, int32_t zz) {
        EffectRequest blast;
        // The blast is a type-2 effect fixed at the target's place. Speed 10 gives it a frame
        // interval of 1.
        blast.type = 2;
        blast.graphic = graphic;
        blast.speed = 10;
        blast.duration = duration;
        blast.sourceX = x;
        blast.sourceY = y;
        blast.sourceZ = zz;
        blast.hue = savedHue;
        blast.renderMode = savedMode;
        MakeEffect(blast, true);
    };

    if (targetSerial != 0) {
        if (CObj* target = findObject(targetSerial)) {
            // Re-aiming happens only when the target object has moved off the cell last seen;
            // otherwise the old step still holds.
            if (target->locX != targetMapX || target->locY != targetMapY || target->z != targetMapZ) {
                targetMapX = target->locX;
                targetMapY = target->locY;
                targetMapZ = target->z;
                int32_t cx = 0;
                int32_t cy = 0;
                target->GetRectCentre(cx, cy);
                // The object's rectangle centre is in world pixels, so the scroll is taken off to
                // reach screen pixels.
                targetScreenX = cx - DrawGrid::scrollX;
                targetScreenY = cy - DrawGrid::scrollY;
                const double dx = targetScreenX - posX;
                const double dy = targetScreenY - posY;
                const double length = std::sqrt(dx * dx + dy * dy);
                if (length > 0) {
                    // The new step is screenSpeed pixels long. With a length of 160 and a speed of
                    // 16, that is ten ticks to go.
                    stepX = dx / length * screenSpeed;
                    stepY = dy / length * screenSpeed;
                    if (drawItem) {
                        // The map steps use the same share, so the draw item reaches the target's
                        // cell in the same ten ticks.
                        const double share = screenSpeed / length;
                        drawItem->stepX = (targetMapX - drawItem->mapX) * share;
                        drawItem->stepY = (targetMapY - drawItem->mapY) * share;
                        drawItem->stepZ = (targetMapZ - drawItem->mapZ) * share;
                    }
                    if (rotate) angle = headingAngle(stepX, stepY);
                }
            }
        }
        const double dx = targetScreenX - posX;
        const double dy = targetScreenY - posY;
        // Within reach, or about to pass the point: a fast missile would otherwise overshoot
        // the reach on every tick and fly on for ever.
        const bool within = std::abs(dx) <= kArrivalReach && std::abs(dy) <= kArrivalReach;
        const double stepSquared = stepX * stepX + stepY * stepY;
        const double reach = 2.0 * kArrivalReach;
        // Passing applies only to steps longer than 48 pixels. With a step of 60 and 50 pixels
        // left, the missile ends here instead of jumping past the target.
        const bool passing = stepSquared > reach * reach && dx * dx + dy * dy <= stepSquared;
        // Started nearer than one step and not re-aimed since: it would never move.
        const bool still = stepSquared == 0.0;
        if (within || passing || still) {
            // Arrival at a target explodes one z above the target's cell.
            if (explode) explodeAt(14027, 9, targetMapX, targetMapY, targetMapZ + 1);
            End(true);
            return;
        }
        posX += stepX;
        posY += stepY;
        screenX = static_cast<int32_t>(posX);
        screenY = static_cast<int32_t>(posY);
        return;
    }

    // A missile without a live target flies its straight course and ends when its tick count runs
    // out, n + 1 ticks after it was made.
    posX += stepX;
    posY += stepY;
    screenX = static_cast<int32_t>(posX);
    screenY = static_cast<int32_t>(posY);
    if (--ticksLeft <= 0) {
        if (explode) explodeAt(14001, 13, targetMapX, targetMapY, targetMapZ);
        End(true);
    }
}

void MissileEffect::stepFrame()
{
    // frameTick counts up to frameInterval. With an interval of 3, the frame changes on every
    // third call.
    if (++frameTick < frameInterval) return;
    frameTick = 0;
    if (animData) {
        const AnimTileRecord& record = animCrap::Record(baseGraphic);
        if (record.count == 0) return;
        // Animation-data frames wrap around the record's count, and the record's interval then
        // sets the wait for later frames.
        animFrame = (animFrame + 1) % record.count;
        currentGraphic = static_cast<uint16_t>(baseGraphic + record.offsets[static_cast<size_t>(animFrame)]);
        frameInterval = record.interval;
        return;
    }
    if (randomFrames) {
        // Random frames are drawn evenly from the whole first-to-last range, and the current one
        // may be picked again.
        currentGraphic = static_cast<uint16_t>(firstGraphic + RandomBelow(effectRandom(), lastGraphic - firstGraphic + 1));
        return;
    }
    if (firstGraphic == lastGraphic) return;
    // Frames 10 to 13 with pingPong run 10, 11, 12, 13, 12, 11, 10, 11 and so on. Without
    // pingPong, backward frames wrap from 10 back to 13.
    if (reverse) {
        if (currentGraphic <= firstGraphic) {
            if (pingPong) {
                reverse = false;
                currentGraphic = static_cast<uint16_t>(firstGraphic + 1);
            } else {
                currentGraphic = lastGraphic;
            }
        } else {
            --currentGraphic;
        }
        return;
    }
    if (currentGraphic >= lastGraphic) {
        if (pingPong) {
            reverse = true;
            currentGraphic = static_cast<uint16_t>(lastGraphic - 1);
        } else {
            currentGraphic = firstGraphic;
        }
    } else {
        ++currentGraphic;
    }
}

void MissileEffect::Shift(int32_t dx, int32_t dy)
{
    // The float and integer positions and the screen target all move by the same amount, so a view
    // scroll changes neither the course nor the arrival test.
    screenX += dx;
    screenY += dy;
    posX += dx;
    posY += dy;
    targetScreenX += dx;
    targetScreenY += dy;
}

namespace {

/**
 * Half of v rounded down: a frame centred on a rectangle keeps its place in the picture when the
 * view scrolls and the rectangle's sum of edges changes sign (halved toward zero it would move a pixel).
 */
int32_t halfDown(int32_t v)
{
    // v = -3 gives -2, where -3 / 2 would give -1; v = 3 gives 1.
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

/** The frame size of an effect graphic: gump art for lightning, item art otherwise. */
void frameSize(uint16_t graphic, int32_t& width, int32_t& height)
{
    width = height = 0;
    // Lightning frames are gump art. Other graphics are looked up as item art at graphic + 0x4000,
    // and a missing image leaves the size at 0 by 0.
    if (graphic >= kLightningFirst && graphic <= kLightningLast) {
        GetGumpArtSize(graphic, &width, &height);
        return;
    }
    if (const ArtImage* image = GetArtImage(graphic + 0x4000)) {
        width = image->width;
        height = image->height;
    }
}

} // namespace

WorldRect MissileEffect::ScreenRect() const
{
    int32_t width = 0;
    int32_t height = 0;
    frameSize(currentGraphic, width, height);
    BlitRect r;
    // The frame stands on its screen point, centred across it. A 44 by 30 frame at (100, 200)
    // covers left 78, right 122, top 170 and bottom 200 before turning.
    r.left = screenX - width / 2;
    r.right = r.left + width;
    r.top = screenY - height;
    r.bottom = screenY;
    // A turned frame needs the bounds of the whole rotated picture, so the rectangle grows with
    // the angle.
    r = TurnedFrameBounds(angle, r);
    // The scroll is added back, because the draw list works in world pixels.
    return {r.left + DrawGrid::scrollX, r.top + DrawGrid::scrollY, r.right + DrawGrid::scrollX,
            r.bottom + DrawGrid::scrollY};
}

void MissileEffect::Draw(const WorldRect& rect, const WorldRect& clip) const
{
    DrawEffectArt(currentGraphic, angle, rect, clip, hue, renderMode);
}

void EffectScreenPoint(int32_t x, int32_t y, int32_t z, bool lightning, int32_t& sx, int32_t& sy)
{
    // This projects map cells onto the view: each cell is 22 pixels across the two diagonals and
    // each z step is 4 pixels up. At cell (10, 5), z 0 and scroll 0, sy is 15 x 22 + 43 = 373.
    sx = (x - y + MapManager::MapWidth()) * 22 - DrawGrid::scrollX;
    sy = (x + y) * 22 - z * 4 - DrawGrid::scrollY + (lightning ? 0 : 43);
}

void DrawEffectArt(uint16_t graphic, uint8_t angle, const WorldRect& rect, const WorldRect& clip, uint32_t hue,
                   uint32_t renderMode)
{
    // The world is drawn in play-area pixels: the rectangles come in world pixels.
    const WorldRect r{rect.left - DrawGrid::scrollX, rect.top - DrawGrid::scrollY, rect.right - DrawGrid::scrollX,
                      rect.bottom - DrawGrid::scrollY};
    const BlitRect c{clip.left - DrawGrid::scrollX, clip.top - DrawGrid::scrollY, clip.right - DrawGrid::scrollX,
                     clip.bottom - DrawGrid::scrollY};
    const bool plain = IsPlainBlendMode(static_cast<int32_t>(renderMode));
    // The hue is the server's whole 32 bits: one past the table's end stands for any larger one.
    const int32_t hueIndex = hue != 0 ? static_cast<int32_t>(std::min<uint32_t>(hue - 1, INT32_MAX)) : -1;
    if (graphic >= kLightningFirst && graphic <= kLightningLast) {
        int32_t width = 0;
        int32_t height = 0;
        GetGumpArtSize(graphic, &width, &height);
        // Lightning is centred on the rectangle using halfDown. It is drawn only where the clip
        // and the blit target overlap, and nothing is drawn when there is no target.
        const int32_t x = halfDown(r.left + r.right - width);
        const int32_t y = halfDown(r.top + r.bottom - height);
        const BlitRect t = GetBlitTargetRect();
        const ClipRect gumpClip{std::max(c.left, t.left), std::max(c.top, t.top), std::min(c.right, t.right),
                                std::min(c.bottom, t.bottom)};
        if (GetBlitTarget() == nullptr || gumpClip.left >= gumpClip.right || gumpClip.top >= gumpClip.bottom) return;
        DrawGumpArtClipped(CopySpanTransparent, graphic, gumpClip, x, y, GetBlitTarget(), GetBlitPitch(), t.bottom);
        return;
    }
    const ArtImage* image = GetArtImage(graphic + 0x4000);
    if (image == nullptr) return;
    const int32_t x = halfDown(r.left + r.right - image->width);
    const int32_t y = halfDown(r.top + r.bottom - image->height);
    // The blend mode is set only for non-plain modes, before either blit path reads it.
    if (!plain) SetBlendMode(static_cast<int32_t>(renderMode));
    if (angle != 0) {
        RotatedPixel kind = RotatedPixel::Copy;
        // A hued frame uses the grey-hue or hue-blend pixel depending on the mode. An unhued frame
        // blends only in a non-plain mode and is otherwise copied.
        if (hueIndex >= 0) kind = plain ? RotatedPixel::HuedGrey : RotatedPixel::HuedBlend;
        else if (!plain) kind = RotatedPixel::Blend;
        // The turned frame is centred on the rectangle: on an effect's own rectangle (its turned
        // frame's bounds) exactly, and nothing is drawn outside the rectangle.
        const BlitRect turned = TurnedFrameBounds(angle, BlitRect{0, 0, image->width, image->height});
        const int32_t turnedX = halfDown(r.left + r.right - turned.left - turned.right);
        const int32_t turnedY = halfDown(r.top + r.bottom - turned.top - turned.bottom);
        const BlitRect inside{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
                              std::min(c.bottom, r.bottom)};
        BlitRotated(kind, image, inside, turnedX, turnedY, angle, hueIndex);
        return;
    }
    // Unturned frames choose a span routine in the same way, and the hue index is loaded first for
    // the hued routines.
    SpanRoutine span = CopySpan;
    if (hueIndex >= 0) {
        setSpanHue(hueIndex);
        span = plain ? hueSpanByGreen : hueBlendSpan;
    } else if (!plain) {
        span = blendSpan;
    }
    BlitArtClipped(span, image, c, x, y);
}

// ---- Creation and the list ----

KZ_SERVICE_SLOT(EffectMaker, effectMakerSlot, "effect maker")
void SetEffectRandom(platform::Random* random) { effectRandom() = random; }

MissileEffect* MakeEffect(const EffectRequest& r, bool hued)
{
    // Every effect the server asks for passes the kMaxLive gate; when it refuses, the caller gets
    // null.
    if (!roomForEffect()) return nullptr;
    switch (r.type) {
    case 0: return makeMoving(r, hued);
    case 1: {
        CObj* on = findObject(r.sourceSerial);
        if (on == nullptr) return nullptr;
        // Lightning strikes at the object's place as it is now, starting from its first frame, and
        // hue is added afterward because makeLightning takes none.
        MissileEffect* e = makeLightning(on->locX, on->locY, on->z, false);
        e->hue = hued ? r.hue : 0;
        e->renderMode = hued ? r.renderMode : 0;
        return e;
    }
    case 2: return makeFixed(r, hued, nullptr);
    case 3: {
        CObj* on = findObject(r.sourceSerial);
        return on != nullptr ? makeFixed(r, hued, on) : nullptr;
    }
    // Unknown types make nothing and return null.
    default: return nullptr;
    }
}

MissileEffect* CreateEffect(const EffectRequest& request) { return createOrRecord(request, true); }
MissileEffect* CreateEffectBasic(const EffectRequest& request) { return createOrRecord(request, false); }

MissileEffect* CreateMovingItemEffect(const EffectRequest& request)
{
    // Each variant forces a missile and clears the serials it does not use, so nodeKindOf records
    // the matching kind from 3 to 6.
    EffectRequest r = request;
    r.type = 0;
    r.sourceSerial = r.targetSerial = 0;
    return createOrRecord(r, false);
}

MissileEffect* CreateMovingItemEffectToObject(const EffectRequest& request)
{
    EffectRequest r = request;
    r.type = 0;
    r.sourceSerial = 0;
    return createOrRecord(r, false);
}

MissileEffect* CreateMovingItemEffectFromObject(const EffectRequest& request)
{
    EffectRequest r = request;
    r.type = 0;
    r.targetSerial = 0;
    return createOrRecord(r, false);
}

MissileEffect* CreateMovingItemEffectObjects(const EffectRequest& request)
{
    EffectRequest r = request;
    r.type = 0;
    return createOrRecord(r, false);
}

MissileEffect* InitWeatherParticle(int32_t x, int32_t y, int32_t z)
{
    // Weather particles go through the same gate but are never recorded, and each starts on a
    // random lightning frame.
    if (!roomForEffect()) return nullptr;
    return makeLightning(x, y, z, true);
}

void ShiftMissileGumps(int32_t dx, int32_t dy)
{
    for (MissileEffect* e : effects().live) e->Shift(dx, dy);
}

void DestroyMissileGumps()
{
    EffectList& s = effects();
    s.destroyingAll = true;
    // Each End takes its effect out of the list, so popping from the back always finishes.
    // End(false) drops any follow-up sequence instead of playing it.
    while (!s.live.empty()) {
        MissileEffect* e = s.live.back();
        e->End(false);
        e->Dispose();
    }
    s.destroyingAll = false;
    s.refusalSaid = false;
}

const std::vector<MissileEffect*>& LiveEffects() { return effects().live; }

void TickEffects()
{
    // A copy is walked because a Tick can end and delete effects and can add new ones, such as
    // explosions or a sequence's next step. Effects already removed are skipped, and new ones
    // first tick on the next call.
    const std::vector<MissileEffect*> now = effects().live;
    for (MissileEffect* e : now) {
        const std::vector<MissileEffect*>& live = effects().live;
        if (std::find(live.begin(), live.end(), e) != live.end()) e->Tick();
    }
}

void RenumberEffectCells(int32_t dx, int32_t dy)
{
    for (MissileEffect* e : effects().live) {
        // When the world's cells are numbered again, the map coordinates are moved by the same
        // delta and screen positions are left as they are.
        e->targetMapX += dx;
        e->targetMapY += dy;
        if (CMissileDrawItem* item = e->drawItem.get()) {
            // A listed item was moved to its new cell with the others; its place follows.
            const bool listed = item->inList != 0;
            if (listed) item->RemoveFromDrawList();
            item->SetMapPosition(item->mapX + dx, item->mapY + dy, item->mapZ);
            if (listed) item->AddToDrawList();
        }
    }
}

std::vector<MissileEffect*> AttachedEffects(uint32_t serial)
{
    std::vector<MissileEffect*> out;
    // Serial 0 marks an effect that is not attached, so it never matches.
    if (serial == 0) return out;
    for (MissileEffect* e : effects().live)
        if (e->attachedSerial == serial) out.push_back(e);
    return out;
}

void WidenForAttachedEffects(uint32_t serial, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
{
    for (const MissileEffect* effect : AttachedEffects(serial)) {
        int32_t width = 0;
        int32_t height = 0;
        frameSize(effect->currentGraphic, width, height);
        // The rectangle only widens, and only where the frame is larger. A 40-wide rectangle with
        // a 45-wide frame has an excess of 5, so left moves out by 2 and right by 3.
        const int32_t extraX = width - (right - left);
        const int32_t extraY = height - (bottom - top);
        // The odd pixel of an odd excess goes right and down: halved on both sides, the frame
        // would be a pixel wider than the rectangle it is drawn and cut to.
        if (extraX > 0) {
            left -= extraX / 2;
            right += extraX - extraX / 2;
        }
        if (extraY > 0) {
            top -= extraY / 2;
            bottom += extraY - extraY / 2;
        }
    }
}

namespace {

// Adapts the world's effect calls to the functions above, and every server request goes through
// the recording check.
class RendererEffectServices final : public EffectServices {
public:
    void CreateEffect(const EffectRequest& request) override { ::CreateEffect(request); }
    void CreateEffectBasic(const EffectRequest& request) override { ::CreateEffectBasic(request); }
    void CreateMovingItemEffect(const EffectRequest& moving) override
    {
        // The item flies at speed 5, never turned, and does not explode.
        EffectRequest request = moving;
        request.speed = 5;
        request.fixedDirection = 1;
        request.explode = 0;
        // The variant is chosen by which ends are objects, so the node recorded matches the
        // missile that would fly.
        const bool from = request.sourceSerial != 0;
        const bool to = request.targetSerial != 0;
        if (from && to) CreateMovingItemEffectObjects(request);
        else if (from) CreateMovingItemEffectFromObject(request);
        else if (to) CreateMovingItemEffectToObject(request);
        else ::CreateMovingItemEffect(request);
    }
    void InitWeatherParticle(int32_t x, int32_t y, int32_t z) override { ::InitWeatherParticle(x, y, z); }
    void ShiftMissileGumps(int32_t dx, int32_t dy) override { ::ShiftMissileGumps(dx, dy); }
    void DestroyMissileGumps() override { ::DestroyMissileGumps(); }
    bool IsRecordingSequence() override { return Sequences::IsRecording(); }
    bool StartSequenceRecording() override { return Sequences::StartRecording(); }
    bool StopSequenceRecording(uint8_t repeat) override { return Sequences::StopRecording(repeat); }
    // Sounds and animations are handed to Record every time; Record keeps them only while a
    // sequence is being recorded.
    void RecordSound(uint16_t sound, uint16_t x, uint16_t y, uint16_t z) override
    {
        SequenceNode node;
        node.kind = kNodeSound;
        node.sound = {sound, x, y, z};
        Sequences::Record(node);
    }
    void RecordAnimation(const AnimationStep& step) override
    {
        SequenceNode node;
        // Recorded animations always use kind 7, and playback treats 7 and 16 alike.
        node.kind = kNodeAnimation;
        node.animation = step;
        Sequences::Record(node);
    }
    void SequenceAnimationEnded(uint32_t serial) override { Sequences::AnimationEnded(serial); }
};

} // namespace

EffectServices& effectServicesOfRenderer()
{
    // A single instance is built on first use and kept for the life of the program.
    static RendererEffectServices instance;
    return instance;
}
