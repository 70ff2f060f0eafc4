/** @file The frame the flush presents after a change of the world equals a whole redraw of the same state, pixel for pixel. */
#include "world_scene.h"

#include "client/render/seated_figure.h"
#include "tests/support/slot_check.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

// The defaults these tests mean: no placement preview shows; the figures come and go without the game windows.
const testsupport::SuiteDefaults kWholeRedrawDefaults("WholeRedrawTest", {"placement preview", "world gumps"});

constexpr uint16_t B_DAMAGED = 410; // a human whose frames' headers are smaller than their runs
constexpr uint16_t G_SEAT = 2862;   // a seat that allows facing 4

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

    static std::vector<uint16_t> frame()
    {
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < RH; ++y)
            for (int32_t x = 0; x < RW; ++x) out.push_back(at(x, y));
        return out;
    }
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
        DrawManager::RedrawDirtyRects();
        const std::vector<uint16_t> shown = frame();
        redraw();
        const std::vector<uint16_t> whole = frame();
        int32_t differ = 0;
        for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != whole[i];
        EXPECT_EQ(differ, 0) << "pixels off a whole redraw";
        if (s.figure != nullptr) CObjectManager::DeleteObject(s.figure->GetSerial());
        if (s.seat != nullptr) takeSeat(s);
        redraw();
    }
}

} // namespace
