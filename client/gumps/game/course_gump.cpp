/** @file The course map gump. */
#include "client/gumps/game/course_gump.h"

#include "client/core/config_store.h"
#include "client/core/kz_report.h"
#include "client/core/display_mode.h"
#include "client/core/effect_services.h"
#include "client/data/course_overview.h"
#include "client/data/data_settings.h"
#include "client/data/font_manager.h"
#include "client/data/gump_art.h"
#include "client/data/hue_manager.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/button_gump.h"
#include "client/gumps/framework/gump_drawing.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/net/packet_builders.h"
#include "client/net/packet_fields.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "client/world/world_services.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Held in the 5-5-5 layout: displayColour converts it before it is written into a frame.
constexpr uint16_t kLineColour = 0x7FFF;
/** The hue whose ramp colours the land by its density. */
constexpr int kLandHue = 349;

// With use565 set, the upper ten bits move up one place and the low five stay, turning 5-5-5 into
// 5-6-5; for example 0x7FFF becomes 0xFFDF. Otherwise the colour passes unchanged.
uint16_t displayColour(uint16_t c)
{
    return use565 != 0 ? static_cast<uint16_t>(((c & 0x7FE0) << 1) | (c & 0x1F)) : c;
}

/** Squared distance from a point to a segment, and whether both ends' projections lie within it. */
bool nearSegment(int px, int py, const CMapObj::Pin& a, const CMapObj::Pin& b, double& distance)
{
    // The quick box test is done first, so points far from the segment skip the square root.
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    // Inside the segment's box grown by 9 pixels.
    if (px < std::min(ax, bx) - 9 || px > std::max(ax, bx) + 9 || py < std::min(ay, by) - 9 || py > std::max(ay, by) + 9)
        return false;
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    // Two pins at the same place make no segment; this also keeps the division below from dividing
    // by zero.
    if (length2 == 0)
        return false;
    // t is where the point's projection falls along the segment, from 0 at a to 1 at b; outside
    // that range the point lies beyond an end.
    const double t = ((px - ax) * dx + (py - ay) * dy) / length2;
    if (t < 0 || t > 1)
        return false;
    // This is the cross product divided by the length, i.e. the perpendicular distance. For
    // a=(0,0), b=(10,0) and p=(5,3): t is 0.5 and the distance is 30/10 = 3, so the point counts
    // as near.
    distance = std::abs((px - ax) * dy - (py - ay) * dx) / std::sqrt(length2);
    return distance < 10;
}

// Answers FindCourseGump for a map item whose course gump is open; every other object goes on to
// the next services.
class CourseServices final : public ForwardingWorldGumpServices {
public:
    CGump* FindCourseGump(CObj& object) override
    {
        if (auto* map = dynamic_cast<CMapObj*>(&object); map != nullptr && map->courseGump != nullptr)
            return map->courseGump;
        return next->FindCourseGump(object);
    }
};

} // namespace

CCourseGump::CCourseGump(int x0, int y0, int art, CMapObj* map, int x1, int y1, int x2, int y2, int mapWidth,
                         int mapHeight)
    : art_(art), x1_(x1), y1_(y1), x2_(x2), y2_(y2)
{
    name = "Course gump";
    x = x0;
    y = y0;
    object = map;
    // The map is found again by this serial in map(), so a map item the world dropped is never
    // reached through the gump.
    mapSerial_ = map != nullptr ? map->GetSerial() : 0;
    if (map != nullptr)
        map->courseGump = this;
    // The server's size is held to the screen: it sizes the picture and the counting grid.
    mapWidth_ = std::clamp(mapWidth, 1, std::max(ScreenWidth, 1));
    mapHeight_ = std::clamp(mapHeight, 1, std::max(ScreenHeight, 1));
    // Arts below 5022 get a framed window sized from the map plus its borders: a 200 by 200 map
    // gives 244 by 261. Larger arts take the art's own extent, at least 1 by 1.
    if (art_ < 5022) {
        width = mapWidth_ + 44;
        height = mapHeight_ + 61;
    } else {
        const ArtSize size = GumpArtExtent(art_);
        width = std::max(size.w, 1);
        height = std::max(size.h, 1);
    }
    minimizedWidth = 40;
    minimizedHeight = 20;
    // Frame 0 holds the full window; frame 1 is the 40 by 20 minimized form.
    SetFrameCount(2);
    MakeFrame(0, width, height);
    MakeFrame(1, minimizedWidth, minimizedHeight);
    clearButton_ = new CButtonGump(width / 2 - 55, height - 24, this, CButtonGump::Push, 0,
                                   static_cast<ButtonCallback>(&CCourseGump::pressClear), 5018, 5018, 0);
    // The toggle has no callback: its change reaches OnChildChanged, which asks the server.
    editToggle_ = new CButtonGump(width / 2 - 70, 5, this, CButtonGump::Toggle, 0, nullptr, 5016, 5017, 0);
    // The picture is drawn before the window is attached, so its first frame already shows the
    // course.
    RenderMap();
    AttachToParent(nullptr);
}

CCourseGump::~CCourseGump()
{
    // Editing ends with the window.
    if (editable_)
        send(ToggleEdit, 0, kMapLeft, kMapTop);
    if (CMapObj* m = map(); m != nullptr && m->courseGump == this)
        m->courseGump = nullptr;
}

CMapObj* CCourseGump::map() const
{
    // Null when the serial is 0, the object is gone, or it is not a map item.
    return mapSerial_ != 0 ? dynamic_cast<CMapObj*>(CObjectManager::FindObject(mapSerial_)) : nullptr;
}

void CCourseGump::send(uint8_t action, uint8_t index, int px, int py)
{
    uint8_t packet[11];
    // Coordinates are cut to 16 bits, so a negative one wraps; for example -1 is sent as 65535.
    BuildMapCoursePacket(packet, mapSerial_, action, index, static_cast<uint16_t>(px), static_cast<uint16_t>(py));
    gamepackets::sendBuilt(packet);
}

void CCourseGump::drawLine(int x0, int y0, int x1, int y1, uint16_t colour)
{
    GumpBitmap* frame = Frame(0);
    // Wide enough for the ends a server may name (a pin anywhere in 0..65535) and the pointer's.
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    // One pixel per step along the longer axis. For (0,0) to (4,2): 4 steps give (0,0), (1,0),
    // (2,1), (3,1) and (4,2).
    const int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    for (int64_t i = 0; i <= steps; ++i) {
        const int64_t px = steps == 0 ? x0 : x0 + dx * i / steps;
        const int64_t py = steps == 0 ? y0 : y0 + dy * i / steps;
        // Points off the frame are skipped one by one, so a line may run partly outside the
        // window.
        if (px >= 0 && py >= 0 && px < frame->width && py < frame->height)
            frame->row(static_cast<int>(py))[px] = colour;
    }
}

void CCourseGump::drawBackground(GumpBitmap& frame)
{
    frame.clear();
    // An art from 5022 up is the whole background: it gets no frame and no overview.
    if (art_ >= 5022) {
        DrawGumpArtAt(art_, frame, 0, 0);
        return;
    }
    DrawGumpArtFrame(kFrameArt, frame, 1);
    // With no file the density is empty, and only the frame is drawn.
    const std::optional<std::vector<uint8_t>> overview = kzdata::ReadDataFile("mdavavep.rle", kCourseOverviewMostBytes);
    const CourseDensity d = overview ? CountCourseOverview(overview->data(), overview->size(), x1_, y1_, x2_, y2_,
                                                           mapWidth_, mapHeight_)
                                     : CourseDensity{};
    const HueEntry* ramp = HueManager::GetHue(kLandHue);
    const int levels = d.largest + 1;
    for (int row = 0; row < d.height; ++row)
        for (int column = 0; column < d.width; ++column) {
            const int v = d.counts[static_cast<size_t>(row) * d.width + column];
            const int fx = kMapLeft + column, fy = kMapTop + row;
            if (v == 0 || fx >= frame.width || fy >= frame.height)
                continue;
            // Denser land takes the lower colours of the ramp.
            const int entry = (levels - v) * 31 / levels;
            // Without the hue the entry is placed in all three 5-bit fields, giving a grey.
            const uint16_t c = ramp != nullptr ? ramp->colors[static_cast<size_t>(entry)] : static_cast<uint16_t>(entry * 0x0421);
            frame.row(fy)[fx] = displayColour(c);
        }
}

void CCourseGump::ScheduleRender()
{
    // Only flags the render; Draw does it once, however many changes came first.
    renderPending_ = true;
    CGumpManager::AddDirty(OwnScreenRect());
}

void CCourseGump::Draw(const GumpCanvas& canvas)
{
    if (renderPending_)
        RenderMap();
    CDraggableGump::Draw(canvas);
}

void CCourseGump::RenderMap()
{
    renderPending_ = false;
    GumpBitmap* frame = Frame(0);
    if (frame == nullptr)
        return;
    // The background is drawn and kept at the first render, when the cache is still empty, or when
    // the frame's size changes. Later renders only copy it back.
    if (background_.size() != frame->pixels.size()) {
        drawBackground(*frame);
        background_.assign(frame->pixels.begin(), frame->pixels.end());
    } else {
        std::copy(background_.begin(), background_.end(), frame->pixels.begin());
    }
    // The course: lines between the pins, then the pins with their numbers. A carried pin keeps
    // its place (and its neighbours their numbers); it is drawn at the pointer with its band.
    const CMapObj* m = map();
    if (m != nullptr) {
        const auto& pins = m->pins;
        // An index past the course (one that shrank) carries nothing. held then equals the count,
        // which matches no pin, so every pin is drawn at its place.
        const bool carried = dragged_ >= 0 && static_cast<size_t>(dragged_) < pins.size();
        const size_t held = carried ? static_cast<size_t>(dragged_) : pins.size();
        // In the window's own signed coordinates: a pin carried past the left or top edge stays there.
        struct Place {
            int x, y;
        };
        const auto at = [&](size_t i) { return i == held ? Place{dragX_, dragY_} : Place{pins[i].x, pins[i].y}; };
        // Each line joins a pin to the one before it, so a course of n pins has n-1 lines.
        for (size_t i = 1; i < pins.size(); ++i)
            drawLine(at(i - 1).x, at(i - 1).y, at(i).x, at(i).y, displayColour(kLineColour));
        const ArtSize pin = GumpArtExtent(kPinArt);
        const PixelSurface surface = BitmapSurface(*frame);
        const BlitRect clip{0, 0, frame->width, frame->height};
        std::string number;
        for (size_t i = 0; i < pins.size(); ++i) {
            const Place p = at(i);
            DrawGumpArtAt(kPinArt, *frame, p.x - pin.w / 2, p.y - pin.h / 2);
            number = std::to_string(i + 1);
            // The number sits up and to the left of the pin, 8 pixels further left per digit: pin
            // 12 at (100,100) is labelled at (76,83).
            FontManager::DrawString(p.x - 8 - 8 * static_cast<int>(number.size()), p.y - 5 - 12, 3, 0, number.c_str(),
                                    surface, clip);
        }
        // The insertion marker is drawn last, over the pins.
        if (markerShown_)
            DrawGumpArtAt(kPinArt, *frame, markerX_ - pin.w / 2, markerY_ - pin.h / 2);
    }
    const ArtSize corner = GumpArtExtent(kOverviewArt);
    if (art_ < 5022 && corner.w > 0)
        DrawGumpArtAt(kOverviewArt, *frame, width - corner.w - 26, height - corner.h - 34);
    CGumpManager::AddDirty(OwnScreenRect());
}

void CCourseGump::SetEditable(bool on)
{
    editable_ = on;
    if (editToggle_ != nullptr)
        editToggle_->frameIndex = on ? 1 : 0;
    CGumpManager::AddDirty(OwnScreenRect());
}

int CCourseGump::PinAt(int px, int py) const
{
    const CMapObj* m = map();
    if (m == nullptr)
        return -1;
    const ArtSize pin = GumpArtExtent(kPinArt);
    const int hw = std::max(pin.w / 2, 2), hh = std::max(pin.h / 2, 2);
    // The search runs from the last pin, the one drawn on top, so it wins where pins overlap. Half
    // sizes of at least 2 keep the hit box at least 5 by 5.
    for (size_t i = m->pins.size(); i-- > 0;)
        if (std::abs(px - m->pins[i].x) <= hw && std::abs(py - m->pins[i].y) <= hh)
            return static_cast<int>(i);
    return -1;
}

int CCourseGump::NearestSegment(int px, int py) const
{
    const CMapObj* m = map();
    if (m == nullptr)
        return -1;
    int best = -1;
    // Starts at the 10-pixel limit, so only closer segments count; on a tie the earlier segment is
    // kept.
    double bestDistance = 10;
    for (size_t i = 1; i < m->pins.size(); ++i) {
        double distance = 0;
        if (nearSegment(px, py, m->pins[i - 1], m->pins[i], distance) && distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i - 1);
        }
    }
    return best;
}

void CCourseGump::OnLButtonDown(int px, int py)
{
    CDraggableGump::OnLButtonDown(px, py);
    // A press starts anew: a pin still carried from a drag that ended elsewhere goes back to its place.
    if (dragged_ >= 0) {
        dragged_ = -1;
        ScheduleRender();
    }
    // A pin can be selected only while editing; OnSingleClick and OnDragStart both depend on this.
    selected_ = editable_ ? PinAt(px, py) : -1;
}

void CCourseGump::OnSingleClick(int px, int py)
{
    CMapObj* m = map();
    // A click on a pin adds nothing, and no pin is added once the course holds kMostPins.
    if (!editable_ || m == nullptr || m->pins.size() >= kMostPins || selected_ >= 0)
        return;
    const int segment = NearestSegment(px, py);
    if (segment >= 0) {
        // Inserted at the segment's middle, after its first pin.
        const auto& a = m->pins[static_cast<size_t>(segment)];
        const auto& b = m->pins[static_cast<size_t>(segment + 1)];
        // For pins (30,40) and (50,61) the new pin goes at (40,50), placed between them at index
        // segment+1.
        const int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        // Sent and applied at once, so the picture does not wait for the server.
        send(Insert, static_cast<uint8_t>(segment + 1), mx, my);
        m->EditPins(Insert, segment + 1, mx, my);
    } else {
        send(Append, 0, px, py);
        m->EditPins(Append, 0, px, py);
    }
    // The marker named the segment just split, so it is hidden.
    markerShown_ = false;
    RenderMap();
}

bool CCourseGump::OnDragStart(int px, int py)
{
    CMapObj* m = map();
    // Returning true lets the window itself move; false keeps it still while a pin is carried.
    if (!editable_ || selected_ < 0 || m == nullptr || static_cast<size_t>(selected_) >= m->pins.size())
        return true; // the window moves
    // The pin is carried: it stays in the course (every number still names the server's pin) and
    // is drawn at the pointer, its neighbours' lines following it, until it is dropped.
    dragged_ = selected_;
    dragX_ = px;
    dragY_ = py;
    ScheduleRender();
    return false;
}

void CCourseGump::OnDrag(int px, int py)
{
    CDraggableGump::OnDrag(px, py);
    if (dragged_ < 0)
        return;
    dragX_ = px;
    dragY_ = py;
    ScheduleRender();
}

void CCourseGump::OnLButtonUp(int px, int py)
{
    CDraggableGump::OnLButtonUp(px, py);
    const int pin = dragged_;
    // Cleared before any check, so every release ends the carry.
    dragged_ = -1;
    selected_ = -1;
    CMapObj* m = map();
    if (pin < 0 || m == nullptr)
        return;
    // The course shrank under the carried pin: there is nothing to move, and only the redraw is
    // needed.
    if (static_cast<size_t>(pin) >= m->pins.size()) {
        ScheduleRender();
        return;
    }
    // A drop outside the window removes the pin; its coordinates are sent as the map area's
    // origin.
    if (px < 0 || py < 0 || px >= width || py >= height) {
        send(Remove, static_cast<uint8_t>(pin), kMapLeft, kMapTop);
        m->EditPins(Remove, pin, 0, 0);
    } else {
        send(Move, static_cast<uint8_t>(pin), px, py);
        m->EditPins(Move, pin, px, py);
    }
    ScheduleRender();
}

void CCourseGump::OnMouseOver(int px, int py)
{
    CGump::OnMouseOver(px, py);
    const CMapObj* m = map();
    if (!editable_ || m == nullptr || m->pins.size() >= kMostPins || dragged_ >= 0)
        return;
    int mx = 0, my = 0;
    // No marker while over a pin, so that a press there selects the pin rather than suggesting an
    // insert.
    const int segment = PinAt(px, py) >= 0 ? -1 : NearestSegment(px, py);
    if (segment >= 0) {
        mx = (m->pins[static_cast<size_t>(segment)].x + m->pins[static_cast<size_t>(segment + 1)].x) / 2;
        my = (m->pins[static_cast<size_t>(segment)].y + m->pins[static_cast<size_t>(segment + 1)].y) / 2;
    }
    const bool show = segment >= 0;
    // A render is scheduled only when the marker appears, vanishes or moves, not on every mouse
    // move.
    if (show != markerShown_ || (show && (mx != markerX_ || my != markerY_))) {
        markerShown_ = show;
        markerX_ = mx;
        markerY_ = my;
        ScheduleRender();
    }
}

void CCourseGump::ServerChanged(uint8_t action, uint8_t pin)
{
    if (dragged_ < 0)
        return;
    switch (action) {
    case Insert:
        // A carried pin at 3 becomes 4 when a pin is inserted at 1 or 3; removing pin 1 makes it
        // 2. A move changes no index.
        if (pin <= dragged_)
            ++dragged_;
        break;
    case Remove:
        // The carried pin gone: the drag carries nothing any more.
        if (pin == dragged_)
            dragged_ = -1;
        else if (pin < dragged_)
            --dragged_;
        break;
    case Clear: dragged_ = -1; break;
    default: break;
    }
}

void CCourseGump::OnChildChanged(CGump* child)
{
    // The edit toggle asks; the server's answer (action 7) sets editing.
    if (child == editToggle_)
        send(ToggleEdit, 0, kMapLeft, kMapTop);
}

void CCourseGump::pressClear()
{
    send(Clear, 0, kMapLeft, kMapTop);
    if (CMapObj* m = map())
        m->EditPins(Clear, 0, 0, 0);
    RenderMap();
}

CGump* OpenCourseGump(uint32_t serial, int art, int x1, int y1, int x2, int y2, int mapWidth, int mapHeight)
{
    auto* m = dynamic_cast<CMapObj*>(CObjectManager::FindObject(serial));
    if (m == nullptr)
        return nullptr;
    // One course window per map item: an open one is raised rather than duplicated.
    if (m->courseGump != nullptr) {
        m->courseGump->BringToFront(false);
        return m->courseGump;
    }
    size_t open = 0;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (!g->closing && dynamic_cast<CCourseGump*>(g) != nullptr)
            ++open;
    // The message is said once per run of refused opens; a successful open allows it again.
    static bool fullSaid = false;
    if (open >= CCourseGump::kMostOpen) {
        if (!fullSaid)
            KZReport::message("OpenCourseGump: %zu course maps are open, the most there may be: no other opens until "
                              "one closes.\n",
                              open);
        fullSaid = true;
        return nullptr;
    }
    fullSaid = false;
    return new CCourseGump(100, 100, art, m, x1, y1, x2, y2, mapWidth, mapHeight);
}

void ApplyCourseChange(uint32_t serial, uint8_t action, uint8_t pin, uint16_t x, uint16_t y)
{
    auto* m = dynamic_cast<CMapObj*>(CObjectManager::FindObject(serial));
    auto* course = m != nullptr ? dynamic_cast<CCourseGump*>(m->courseGump) : nullptr;
    if (course == nullptr)
        return;
    if (action >= 1 && action <= 5) {
        const size_t before = m->pins.size();
        // The server's coordinates are relative to the map area, so they are shifted by 24 and 31
        // into the gump's coordinates.
        m->EditPins(action, pin, x + CCourseGump::kMapLeft, y + CCourseGump::kMapTop);
        // An insert or removal that EditPins did not apply leaves the carried index unchanged.
        if (m->pins.size() != before || action == 3)
            course->ServerChanged(action, pin);
        // Drawn once at the next frame, however many changes come before it.
        course->ScheduleRender();
    } else if (action == 7) {
        // Pin 1 turns editing on; any other value turns it off.
        course->SetEditable(pin == 1);
    } else if (action == 8) {
        textServices().AddSystemMessage(0, 3, "Request to edit denied.");
    }
}

ForwardingWorldGumpServices& CourseWorldGumps()
{
    static CourseServices services;
    return services;
}
