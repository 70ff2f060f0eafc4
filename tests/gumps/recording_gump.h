/** @file A window for the gump tests: a solid frame of one colour that records what reaches it. */
#pragma once

#include "client/gumps/framework/draggable_gump.h"
#include "client/gumps/framework/gump_manager.h"

#include <string>
#include <vector>

namespace testsupport {

/** A draggable window drawn from one frame bitmap filled with a colour; every slot it sees is logged. */
class RecordingGump : public CDraggableGump {
public:
    // Sets the rectangle, fills frame 0 row by row so every pixel of the window reads as colour,
    // then attaches the window to parent.
    RecordingGump(int x0, int y0, int w, int h, uint16_t colour, CGump* parent = nullptr)
    {
        x = x0;
        y = y0;
        width = w;
        height = h;
        GumpBitmap* frame = MakeFrame(0, w, h);
        for (int row = 0; row < h; ++row)
            std::fill_n(frame->row(row), w, colour);
        AttachToParent(parent);
    }

    // Logs the press, then runs the draggable base so pressing still starts capture and dragging.
    void OnLButtonDown(int px, int py) override
    {
        events.push_back("down " + std::to_string(px) + "," + std::to_string(py));
        CDraggableGump::OnLButtonDown(px, py);
    }
    void OnLButtonUp(int px, int py) override
    {
        events.push_back("up " + std::to_string(px) + "," + std::to_string(py));
        CDraggableGump::OnLButtonUp(px, py);
    }
    void OnSingleClick(int px, int py) override { events.push_back("single " + std::to_string(px) + "," + std::to_string(py)); }
    void OnDoubleClick(int px, int py) override { events.push_back("double " + std::to_string(px) + "," + std::to_string(py)); }
    // Logs every drag attempt; returning movable lets a test refuse the move.
    bool OnDragStart(int, int) override
    {
        events.push_back("drag");
        return movable;
    }
    void OnMouseLeave() override
    {
        events.push_back("leave");
        CDraggableGump::OnMouseLeave();
    }
    void OnChildChanged(CGump*) override { events.push_back("changed"); }
    void OnThumbMove(int position, int range, CGump*) override
    {
        events.push_back("thumb " + std::to_string(position) + "/" + std::to_string(range));
    }
    void OnThumbRelease(int position, int range, CGump*) override
    {
        events.push_back("release " + std::to_string(position) + "/" + std::to_string(range));
    }
    void HandleButtonPress(int id) override { events.push_back("button " + std::to_string(id)); }
    void EndEditOnFocusLoss() override { events.push_back("end edit"); }
    // closable 0 sets NotClosable, so a right click does not close the window; a nonzero
    // gameAreaRelative sets GameAreaRelative.
    GumpTraits Traits() const override
    {
        return {kind, GumpFlags()
                          .with(GumpFlag::NotClosable, closable == 0)
                          .with(GumpFlag::GameAreaRelative, gameAreaRelative != 0)};
    }

    /** Drops the events seen so far and returns them. */
    std::vector<std::string> take()
    {
        // Swapping leaves events empty, so each call returns only what arrived since the previous
        // call.
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    // Each entry is one line such as "down 10,20", with points relative to the window's corner.
    std::vector<std::string> events;
    bool movable = true;
    int closable = 1;
    int gameAreaRelative = 0;
    GumpKind kind = GumpKind::Plain;
    GumpRef<CGump> owner;
};

} // namespace testsupport
