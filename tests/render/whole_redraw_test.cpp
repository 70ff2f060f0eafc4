/** @file The frame the flush presents after a change of the world equals a whole redraw of the same state, pixel for pixel. */
#include "world_scene.h"

#include "client/core/config_store.h"
#include "client/core/main_window.h"
#include "client/render/effects.h"
#include "client/render/lights.h"
#include "client/render/scene_state.h"
#include "client/render/seated_figure.h"
#include "client/world/walk.h"
#include "platform/window/window.h"
#include "tests/support/core_service_fakes.h"
#include "tests/support/slot_check.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

// The defaults these tests mean: no placement preview shows; the figures come and go without the game windows.
const testsupport::SuiteDefaults kWholeRedrawDefaults("WholeRedrawTest", {"placement preview", "world gumps", "effect maker"});

constexpr uint16_t B_DAMAGED = 410; // a human whose frames' headers are smaller than their runs
constexpr uint16_t G_SEAT = 2862;   // a seat that allows facing 4
constexpr uint16_t G_BOLT = 20000;  // the first of the effect frames drawn from gump art
constexpr uint16_t G_MOUNT = 0x3EA2; // a mount worn on layer 25

/** A body record of one frame whose header claims a 4 x 6 box while its runs fill size x size around the anchor. */
formats::Bytes damagedRecord(uint16_t size)
{
    const auto centre = static_cast<int16_t>(size / 2);
    formats::Bytes bytes = formats::encodeBodyAnimation(indexPalette(), {numberedFrame(centre, 0, size, size, 1)});
    // The frame's header follows the palette at the offset of the table's first entry.
    const size_t header = 512 + (bytes[516] | bytes[517] << 8 | bytes[518] << 16 | static_cast<size_t>(bytes[519]) << 24);
    bytes[header + 4] = 4;
    bytes[header + 5] = 0;
    bytes[header + 6] = 6;
    bytes[header + 7] = 0;
    return bytes;
}

class WholeRedrawTest : public WorldScene {
protected:
    void SetUp() override
    {
        WorldScene::SetUp();
        for (int32_t y = 95; y <= 106; ++y)
            for (int32_t x = 95; x <= 106; ++x) addLand(x, y, 0);
        redraw();
    }

    void writeData(testsupport::DataInstall& data) override
    {
        WorldScene::writeData(data);
        auto& art = data.indexed(FILE_ART);
        // Wider and taller than a standing figure (4 x 6) by odd and even numbers of pixels.
        art.add(0x4000 + G_FLARE, itemArt(31, 21, 0x700));
        art.add(0x4000 + G_FLARE + 1, itemArt(24, 35, 0x800));
        art.add(0x4000 + G_FLARE + 2, itemArt(41, 14, 0x900));
        // The gump art frames of a bolt: wider and taller than a figure, odd and even.
        for (uint16_t i = 0; i < 10; ++i) {
            const auto w = static_cast<uint32_t>(29 + i), h = static_cast<uint32_t>(47 - 2 * i);
            std::vector<uint16_t> px;
            for (uint32_t p = 0; p < w * h; ++p) px.push_back(static_cast<uint16_t>(0x1000 + 64 * i + p % 61 + 1));
            const formats::GumpArt gump = formats::encodeGumpArt(w, h, px);
            data.indexed(FILE_GUMPART).add(G_BOLT + i, gump.data, gump.extra);
        }
        auto& anim = data.indexed(FILE_ANIM);
        for (int32_t d = 0; d < 5; ++d) anim.add(static_cast<uint32_t>(35000 + (B_DAMAGED - 400) * 175 + d), damagedRecord(20));
        std::vector<int32_t> added;
        for (const uint16_t body : {uint16_t{B_HUMAN}, B_DAMAGED})
            for (int32_t facing = 0; facing < 8; ++facing) {
                const int32_t index = SeatedRecordIndex(body, facing);
                if (std::find(added.begin(), added.end(), index) != added.end()) continue;
                added.push_back(index);
                anim.add(static_cast<uint32_t>(index),
                         body == B_DAMAGED ? damagedRecord(48)
                                           : formats::encodeBodyAnimation(indexPalette(), {numberedFrame(8, 0, 16, 30, 7)}));
            }
    }

    void TearDown() override
    {
        Walk::State() = WalkState{};
        DestroyMissileGumps();
        WorldScene::TearDown();
        // The lights go after the objects that give them.
        thelightthingie::UseFiles(nullptr, 0, nullptr, 0);
        Scene().lights.globalLevel = 0;
        ColoredLighting = 0;
    }

    /** Every pixel of the back buffer, read from the play area's origin. */
    static std::vector<uint16_t> frame()
    {
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < ScreenHeight; ++y)
            for (int32_t x = 0; x < ScreenWidth; ++x) out.push_back(at(x, y));
        return out;
    }

    /**
     * Frame n (1 to 4) of the player's step in direction d, as the walk shows it: the lights are
     * marked and the player taken off before the frame; the last frame moves it into the next
     * cell; the view follows it by the frame's share of the cell.
     */
    void walkFrame(int32_t d, int32_t n)
    {
        static constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        static constexpr int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        static constexpr int32_t kScroll[8][2] = {{22, -22}, {44, 0}, {22, 22}, {0, 44}, {-22, 22}, {-44, 0}, {-22, -22}, {0, -44}};
        Lights::InvalidateMobileLights(*player);
        player->RemoveFromDrawList();
        player->direction = static_cast<uint8_t>(d);
        WalkState& walk = Walk::State();
        walk.count = n < 4 ? 1 : 0;
        if (n == 4) {
            player->locX = static_cast<int16_t>(player->locX + kDx[d]);
            player->locY = static_cast<int16_t>(player->locY + kDy[d]);
        }
        walk.scrollX = kScroll[d][0] * (n % 4) / 4;
        walk.scrollY = kScroll[d][1] * (n % 4) / 4;
        player->drawZ = player->z;
        WorldView::FollowCell(player->locX, player->locY, walk.scrollX, walk.scrollY);
        player->AddToDrawList();
    }

    /** The pixels of the frame the flush presents (read by `read`) that a whole redraw of the same state draws otherwise. */
    static int32_t offAWholeRedraw(const std::function<std::vector<uint16_t>()>& read = frame)
    {
        DrawManager::RedrawDirtyRects();
        const std::vector<uint16_t> shown = read();
        redraw();
        const std::vector<uint16_t> whole = read();
        int32_t differ = 0;
        for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != whole[i];
        return differ;
    }

    formats::LightFiles lights_;
};

TEST_F(WholeRedrawTest, EachChangeOfAFigurePresentsTheFrameAWholeRedrawDraws)
{
    struct Scene {
        CMobile* figure = nullptr;
        CObj* seat = nullptr;
    };
    const auto placeSeat = [](Scene& s) { s.seat = addStatic(G_SEAT, 101, 100, 0); };
    const auto takeSeat = [](Scene& s) {
        s.seat->RemoveFromWorld();
        s.seat->Release();
        s.seat = nullptr;
    };
    const auto deleteFigure = [](Scene& s) {
        CObjectManager::DeleteObject(s.figure->GetSerial());
        s.figure = nullptr;
    };
    struct Case {
        const char* label;
        uint16_t body;
        bool seated;
        std::function<void(Scene&)> change;
    };
    const Case cases[] = {
        {"a chair arriving under a standing figure", B_HUMAN, false, placeSeat},
        {"the chair taken from under a seated figure", B_HUMAN, true, takeSeat},
        {"a seated figure deleted", B_HUMAN, true, deleteFigure},
        {"a figure changing body",
         B_HUMAN,
         false,
         [](Scene& s) {
             addMobile(s.figure->GetSerial(), B_BEAST, 101, 100, 4);
             CObjectManager::UpdateMovement();
         }},
        {"a standing figure of a damaged frame header deleted", B_DAMAGED, false, deleteFigure},
        {"a seated figure of a damaged frame header deleted", B_DAMAGED, true, deleteFigure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s;
        s.figure = addMobile(0x40, c.body, 101, 100, 4);
        ASSERT_NE(s.figure, nullptr);
        if (c.seated) placeSeat(s);
        redraw();
        c.change(s);
        EXPECT_EQ(offAWholeRedraw(), 0) << "pixels off a whole redraw";
        if (s.figure != nullptr) CObjectManager::DeleteObject(s.figure->GetSerial());
        if (s.seat != nullptr) takeSeat(s);
        redraw();
    }
}

TEST_F(WholeRedrawTest, EffectsHalfOffTheGameAreaPresentTheFrameAWholeRedrawDrawsWhileTheyMoveAndTheViewScrolls)
{
    // Cells are given from the player's: (east, south) of (100, 100). A missile flies from one to
    // the other, turned to its heading or not; the other effects stay and change frame (and size,
    // by an odd number of pixels against a figure's) each tick, at a place or on a figure.
    enum Kind { Missile, TurnedMissile, AtPlace, OnFigure, OnSeatedFigure };
    struct Effect {
        Kind kind;
        int32_t east, south, toEast = 0, toSouth = 0;
    };
    struct Case {
        const char* label;
        int32_t width, height; // the back buffer: the window
        std::vector<Effect> effects;
    };
    // The game area is 640 x 480 from the buffer's corner: in a 700 x 540 window its right and
    // bottom edges lie inside the buffer; in a 176 x 132 one the window's edges cut it.
    const Case cases[] = {
        {"across the game area's right edge", 700, 540,
         {{Missile, 5, -2, 12, -9}, {AtPlace, 7, -7}, {OnFigure, 7, -6}, {OnSeatedFigure, 6, -8}}},
        {"across the game area's bottom edge", 700, 540,
         {{TurnedMissile, 2, 2, 8, 8}, {AtPlace, 5, 4}, {OnFigure, 4, 5}, {OnSeatedFigure, 3, 6}}},
        {"across the window's right edge", 176, 132,
         {{Missile, 0, -2, 6, -8}, {AtPlace, 2, -2}, {OnFigure, 3, -1}, {OnSeatedFigure, 3, -2}}},
        {"across the window's top and left edges", 176, 132,
         {{TurnedMissile, -1, -3, -5, -7}, {AtPlace, -2, -2}, {OnFigure, -4, 0}, {OnSeatedFigure, -1, -2}}},
        {"across the window's bottom edge", 176, 132,
         {{Missile, 1, 1, 4, 4}, {AtPlace, 2, 0}, {OnFigure, 0, 2}, {OnSeatedFigure, 1, 2}}},
    };
    static constexpr int32_t kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr int32_t kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        useRing(c.width, c.height);
        WorldView::FollowCell(player->locX, player->locY, 0, 0);
        std::vector<CObj*> seats;
        std::vector<uint32_t> figures;
        for (const Effect& e : c.effects) {
            const int32_t x = player->locX + e.east, y = player->locY + e.south;
            EffectRequest r;
            r.graphic = G_FLARE;
            r.duration = 60;
            r.sourceX = x;
            r.sourceY = y;
            if (e.kind == Missile || e.kind == TurnedMissile) {
                r.type = 0;
                r.speed = 2;
                r.fixedDirection = e.kind == Missile ? 1 : 0;
                r.targetX = player->locX + e.toEast;
                r.targetY = player->locY + e.toSouth;
            } else if (e.kind == AtPlace) {
                r.type = 2;
                r.speed = 10;
            } else {
                if (e.kind == OnSeatedFigure) seats.push_back(addStatic(G_SEAT, x, y, 0));
                const auto serial = static_cast<uint32_t>(0x50 + figures.size());
                ASSERT_NE(addMobile(serial, B_HUMAN, x, y, 4), nullptr);
                ASSERT_EQ(IsSeated(*static_cast<CMobile*>(CObjectManager::FindObject(serial))), e.kind == OnSeatedFigure ? 1 : 0);
                figures.push_back(serial);
                r.type = 3;
                r.speed = 10;
                r.sourceSerial = serial;
            }
            ASSERT_NE(CreateEffect(r), nullptr);
        }
        redraw();
        // Each tick moves the effects; every second tick the player steps and the view follows,
        // round the eight directions and back.
        for (int32_t tick = 0; tick < 32 && !LiveEffects().empty(); ++tick) {
            TickEffects();
            if (tick % 2 == 1) {
                const int32_t step = tick / 2;
                const int32_t dir = step % 8, sign = step < 8 ? 1 : -1;
                Lights::InvalidateMobileLights(*player);
                player->RemoveFromDrawList();
                player->locX = static_cast<int16_t>(player->locX + sign * kDx[dir]);
                player->locY = static_cast<int16_t>(player->locY + sign * kDy[dir]);
                WorldView::FollowCell(player->locX, player->locY, 0, 0);
                player->AddToDrawList();
            }
            SCOPED_TRACE("tick " + std::to_string(tick));
            ASSERT_EQ(offAWholeRedraw(), 0) << "pixels off a whole redraw";
        }
        // The effects ending leave nothing behind either.
        DestroyMissileGumps();
        EXPECT_EQ(offAWholeRedraw(), 0) << "pixels off a whole redraw after the effects ended";
        for (const uint32_t serial : figures) CObjectManager::DeleteObject(serial);
        for (CObj* seat : seats) {
            seat->RemoveFromWorld();
            seat->Release();
        }
        redraw();
    }
}

TEST_F(WholeRedrawTest, EveryLightThePlayerHoldsOrWearsPresentsTheFrameAWholeRedrawDrawsAtEachFrameOfANightWalk)
{
    // What makes a light source: its tile data's flag (any graphic), or a graphic of the ranges
    // that give light without it. Every graphic that is a light without the flag lies in a range
    // the rows below take both ends of.
    constexpr uint16_t G_TORCH = 0x0B11;
    const std::pair<uint16_t, uint16_t> unflagged[] = {{14612, 14633}, {15874, 15883}};
    for (int32_t g = 0; g <= 0xFFFF; ++g) {
        bool ranged = false;
        for (const auto& [first, last] : unflagged) ranged = ranged || (g >= first && g <= last);
        ASSERT_EQ(IsLightSourceGraphic(g, 0), ranged) << "graphic " << g << ": a light the rows do not cover";
    }
    formats::TileDataWriter tiles = tileData();
    tiles.item(G_TORCH, {.flags = TILE_LIGHT_SOURCE | 0x400000, .light = 1, .name = "torch"});
    const formats::Bytes tileBytes = tiles.bytes();
    TileData::LoadFrom(tileBytes.data(), tileBytes.size());
    // Lights 0 to 2 (the torch's own, the ranges' in colour): sizes odd and even, values falling off.
    std::vector<formats::LightSprite> sprites;
    for (const uint16_t size : {uint16_t{37}, uint16_t{30}, uint16_t{45}}) {
        formats::LightSprite sprite{size, size, {}, false};
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                sprite.values.push_back(static_cast<int8_t>(std::max(0, 31 - std::abs(2 * x - size) - std::abs(2 * y - size) / 2)));
        sprites.push_back(sprite);
    }
    lights_ = formats::encodeLights(sprites);
    thelightthingie::UseFiles(lights_.index.data(), lights_.index.size(), lights_.data.data(), lights_.data.size());
    Scene().lights.globalLevel = 26; // night
    struct Case {
        const char* label;
        uint16_t graphic;
        int32_t layer;
    };
    const Case cases[] = {
        {"a torch in one hand", G_TORCH, 1},       {"a torch in both hands", G_TORCH, 2},
        {"a torch worn on the head", G_TORCH, 6},  {"the first of the lower range", 14612, 1},
        {"the last of the lower range", 14633, 1}, {"the first of the upper range", 15874, 2},
        {"the last of the upper range", 15883, 2},
    };
    for (const bool coloured : {false, true}) {
        ColoredLighting = coloured ? 1 : 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (coloured ? ", coloured" : ", plain"));
            CDynamicObj* light = addItem(0x70, c.graphic, 101, 101, 0);
            ASSERT_NE(light, nullptr);
            light->RemoveFromWorld();
            light->EquipOn(player, c.layer);
            Lights::Placement placed;
            ASSERT_TRUE(Lights::PlaceLight(*light, coloured, placed)) << "the player's light gives no light";
            WorldView::FollowCell(player->locX, player->locY, 0, 0);
            redraw();
            // Two steps each way round the compass and back again.
            for (int32_t step = 0; step < 16; ++step) {
                const int32_t d = step < 8 ? step : (step - 8 + 4) % 8;
                for (int32_t n = 1; n <= 4; ++n) {
                    walkFrame(d, n);
                    SCOPED_TRACE("step " + std::to_string(step) + " frame " + std::to_string(n));
                    ASSERT_EQ(offAWholeRedraw(), 0) << "pixels off a whole redraw";
                }
            }
            CObjectManager::DeleteObject(0x70 | kItemSerialBit);
            EXPECT_EQ(offAWholeRedraw(), 0) << "pixels off a whole redraw once the light is gone";
        }
    }
}

TEST_F(WholeRedrawTest, EveryWayAnEffectAttachesToAFigurePresentsTheFrameAWholeRedrawDrawsDuringAWalkAndAfterTheFigureGoes)
{
    enum Pose { Standing, Seated, Mounted };
    struct Case {
        const char* label;
        Pose pose;
        uint16_t graphic;
    };
    const Case cases[] = {
        {"item art on a standing figure", Standing, G_FLARE}, {"gump art on a standing figure", Standing, G_BOLT},
        {"item art on a seated figure", Seated, G_FLARE},     {"gump art on a seated figure", Seated, G_BOLT},
        {"item art on a mounted figure", Mounted, G_FLARE},   {"gump art on a mounted figure", Mounted, G_BOLT},
        {"the last gump frame on a seated figure", Seated, G_BOLT + 9},
    };
    // Four steps out and four back: the player ends where it started.
    const int32_t walk[] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CObj* seat = c.pose == Seated ? addStatic(G_SEAT, 102, 99, 0) : nullptr;
        CMobile* figure = addMobile(0x50, B_HUMAN, 102, 99, 4);
        ASSERT_NE(figure, nullptr);
        if (c.pose == Mounted) {
            CDynamicObj* mount = addItem(0x71, G_MOUNT, 102, 99, 0);
            ASSERT_NE(mount, nullptr);
            mount->RemoveFromWorld();
            mount->EquipOn(figure, 25);
            figure->RemoveFromDrawList();
            figure->AddToDrawList();
        }
        ASSERT_EQ(IsSeated(*figure), c.pose == Seated ? 1 : 0);
        EffectRequest r;
        r.type = 3;
        r.graphic = c.graphic;
        r.duration = 60;
        r.speed = 10;
        r.sourceSerial = 0x50;
        ASSERT_NE(CreateEffect(r), nullptr);
        redraw();
        for (const int32_t d : walk)
            for (int32_t n = 1; n <= 4; ++n) {
                TickEffects();
                walkFrame(d, n);
                SCOPED_TRACE("direction " + std::to_string(d) + " frame " + std::to_string(n));
                ASSERT_EQ(offAWholeRedraw(), 0) << "pixels off a whole redraw";
            }
        CObjectManager::DeleteObject(0x50);
        EXPECT_EQ(offAWholeRedraw(), 0) << "pixels off a whole redraw once the figure went";
        DestroyMissileGumps();
        if (seat != nullptr) {
            seat->RemoveFromWorld();
            seat->Release();
        }
        redraw();
    }
}

TEST_F(WholeRedrawTest, AResizeAfterTheGameAreaMovedPresentsTheGameAreaWholeAsAWholeRedrawDoes)
{
    testsupport::ExpectDefaults({"gumps"}); // no windows stand on the screen to be fitted to it
    testsupport::FakeSharedFunctions shared;
    shared.redrawAll = [] { DrawManager::RedrawAll(); };
    const uint8_t resizing = AllowWindowResize;
    AllowWindowResize = 1;
    const auto resize = [](int width, int height) {
        platform::WindowMessage m = platform::WindowMessage::of(platform::WindowMessage::Kind::Size);
        m.width = width;
        m.height = height;
        MainWndProc(m);
    };
    // The frame as the window shows it: the back buffer with the game area at its corner.
    const auto present = [] {
        std::vector<uint16_t> pixels(static_cast<size_t>(ScreenWidth) * static_cast<size_t>(ScreenHeight));
        platform::FrameSurface surface;
        surface.pixels = pixels.data();
        surface.pitchPixels = surface.width = ScreenWidth;
        surface.height = ScreenHeight;
        CopyBackBufferToSurface(surface, false);
        return pixels;
    };
    struct Case {
        const char* label;
        int width, height;
    };
    const Case cases[] = {{"smaller on both axes", 700, 540}, {"smaller across only", 700, 600}, {"larger", 900, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resize(800, 600);
        ViewScrollX = 160; // the game area dragged to (160, 120)
        ViewScrollY = 120;
        WorldView::FollowCell(player->locX, player->locY, 0, 0);
        redraw();
        resize(c.width, c.height);
        EXPECT_EQ(offAWholeRedraw(present), 0) << "pixels off a whole redraw";
        ASSERT_LE(ViewScrollX + 640, ScreenWidth);
        ASSERT_LE(ViewScrollY + 480, ScreenHeight);
        const std::vector<uint16_t> shown = present();
        int32_t misplaced = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                misplaced += shown[static_cast<size_t>((ViewScrollY + y) * ScreenWidth + ViewScrollX + x)] != at(x, y);
        EXPECT_EQ(misplaced, 0) << "game-area pixels not shown at the game area's corner";
    }
    ViewScrollX = ViewScrollY = 0;
    AllowWindowResize = resizing;
}

} // namespace
