/** @file The mouse manager. */
#include "client/gumps/framework/mouse_manager.h"

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/frame_damage.h"
#include "client/core/kz_report.h"
#include "client/data/art_image.h"
#include "client/data/gump_art.h"
#include "client/data/language_manager.h"
#include "client/data/map_manager.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/gump.h"
#include "client/gumps/framework/gump_canvas.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/popup_menu.h"
#include "client/render/draw_grid.h"
#include "client/world/draw_item.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace MouseManager {

// While set, the help text gump stays open when the pointer leaves it (see updateHelpHovering).
bool HelpHold = false;

namespace {

// Cursor image i is art kFirstCursorArt + i, for i from 0 to kCursorImages - 1.
constexpr int kFirstCursorArt = 24659;
constexpr int kCursorImages = 39;
// The pixel value that marks the hot spot in a cursor art's top row and left column.
constexpr uint16_t kHotSpotMark = 992;

// One cursor kind's art range, hot spot and largest size. LoadCursors fills it and the pointer
// timer's thread reads it.
struct CursorEntry {
    int firstArt = 0;
    int lastArt = 0;
    int hotX = 0;
    int hotY = 0;
    int width = 0;
    int height = 0;
    bool loaded = false;
};

struct CursorImage {
    int width = 0;
    int height = 0;
    // Both sets start as the same pixels; the tint and the 565 conversion are applied as described
    // in imageOf.
    std::vector<uint16_t> first;  // war images tinted
    std::vector<uint16_t> second; // for peace on maps other than 0
    bool read = false;            // its art was looked at (see imageOf)
    bool found = false;           // the art exists
};

/** Pixels of the back buffer under the drawn cursor, one run per row piece. */
struct SavedRun {
    // The index in BackBuffer where the saved pixels go back.
    size_t offset;
    std::vector<uint16_t> pixels;
};

// State shared by the main thread and the pointer timer thread. Each group of plain fields is read
// and written only under its own lock; the rest are atomics or main-thread only.
struct MouseState {
    // Guarded by positionLock.
    int x = 0;
    int y = 0;
    // Guarded by cursorLock.
    int cursorIndex = -1;
    // Guarded by rectLock.
    int drawnWidth = 0;
    int drawnHeight = 0;
    std::vector<SavedRun> underCursor;
    GumpRect underCursorRect; // on the screen

    // The kind asked for through SetCursor; 0 asks for the direction cursor that UpdateCursorShape
    // works out.
    std::atomic<int> requested{0};
    std::atomic<bool> changed{false};
    // Above zero, every SetCursor request becomes the wait cursor.
    std::atomic<int> waitCount{0};
    std::atomic<int> software{0};
    // Set by DrawCursor on the timer thread and taken by the main thread through TakeCursorRedraw.
    std::atomic<bool> redraw{false};

    // Main thread only.
    CGump* capture = nullptr;
    std::array<CursorEntry, kCursorKinds> table{};
    std::array<CursorImage, kCursorImages> images{};
    // The cursor images are made from the art when first drawn (most are never shown in a
    // session), with the tint and pixel layout in force when LoadCursors was called.
    bool cursorsDue = false;
    int32_t tint = 0;
    bool convert565 = false;
    bool imagesLoaded = false; // known once imagesKnown
    // When true, imagesLoaded holds the answer. LoadCursors clears it so the next ask scans the
    // images again.
    bool imagesKnown = true;
    // 0 idle, 1 waiting for the pointer to rest, 2 request due, 3 waiting for the help gump, 4
    // help shown.
    int helpState = 0;
    uint32_t helpStart = 0;
    int helpX = -1;
    int helpY = -1;
    // The hovered world object by its serial: the object may go while the help waits.
    bool hovering = false;
    uint32_t hoveredSerial = 0;
    uint32_t helpRequestTick = 0;
};

// Function-local statics, so the state and locks exist from first use regardless of static
// initialisation order.
MouseState& state()
{
    static MouseState s;
    return s;
}

std::mutex& positionLock()
{
    static std::mutex m;
    return m;
}
std::mutex& cursorLock()
{
    static std::mutex m;
    return m;
}
std::mutex& rectLock()
{
    static std::mutex m;
    return m;
}

uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

// The war kind is kind modulo kPeaceOffset, and peace kinds use art offset by kPeaceOffset. Kinds
// 0 to 15 share eight arts (kinds 1 and 9 both use base+1). Kind 16 uses base+8 and kind 17 starts
// at base+9. Kind 18 and above use base+kind-7, so kind 18 gets base+11, after kind 17's second
// art at base+10.
int artRangeFirst(int kind)
{
    const int war = kind % kPeaceOffset;
    const int base = kind < kPeaceOffset ? kFirstCursorArt : kFirstCursorArt + kPeaceOffset;
    if (war < 16)
        return base + war % 8;
    if (war == 16)
        return base + 8;
    if (war == 17)
        return base + 9;
    return base + war - 18 + 11;
}

int artRangeLast(int kind)
{
    // Only kind 17 spans two arts.
    return kind % kPeaceOffset == 17 ? artRangeFirst(kind) + 1 : artRangeFirst(kind);
}

/** The cursor images are static art: graphic + 0x4000 in the art file. */
const ArtImage* cursorArt(int art)
{
    return GetArtImage(0x4000 + art);
}

/** A cursor kind's hot spot and size, read from its art. */
void readEntry(CursorEntry& entry)
{
    // A missing art is skipped. Each found art overwrites the hot spot, so the last art in the
    // range sets it, while the size is the largest over the range.
    for (int art = entry.firstArt; art <= entry.lastArt; ++art) {
        const ArtImage* img = cursorArt(art);
        if (img == nullptr)
            continue;
        // The hot spot is marked by the first pixel of 992 in the top row and in the left column.
        entry.hotX = entry.hotY = 0;
        // With no mark in the top row or left column, that coordinate stays 0.
        for (int x = 0; x < img->width; ++x)
            if (GetArtPixel(img, x, 0) == kHotSpotMark) {
                entry.hotX = x;
                break;
            }
        for (int y = 0; y < img->height; ++y)
            if (GetArtPixel(img, 0, y) == kHotSpotMark) {
                entry.hotY = y;
                break;
            }
        // The width is rounded down to even, matching the image width in imageOf: 33 becomes 32.
        entry.width = std::max(entry.width, img->width & ~1);
        entry.height = std::max(entry.height, img->height);
        entry.loaded = true;
    }
}

/** A cursor image's pixels, read from its art at the first ask after LoadCursors (main thread only). */
const CursorImage& imageOf(int i)
{
    MouseState& s = state();
    CursorImage& c = s.images[static_cast<size_t>(i)];
    // Before LoadCursors, or once read, the image is returned as it stands; it may be empty with
    // width 0.
    if (!s.cursorsDue || c.read)
        return c;
    c.read = true;
    const ArtImage* img = cursorArt(kFirstCursorArt + i);
    if (img == nullptr)
        return c;
    c.found = true;
    c.width = img->width & ~1;
    c.height = img->height;
    c.first.assign(static_cast<size_t>(c.width) * c.height, 0);
    // The hot-spot marks (992 in the top row and the left column) say where the hot spot is;
    // they are not part of the picture and are never drawn.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint16_t pixel = GetArtPixel(img, x, y);
            // Only mark pixels in row 0 or column 0 are cleared to 0 (transparent); the same value
            // elsewhere stays in the picture.
            const bool mark = (x == 0 || y == 0) && pixel == kHotSpotMark;
            c.first[static_cast<size_t>(y) * c.width + x] = mark ? 0 : pixel;
        }
    c.second = c.first;
    // The war images take the configured colour, scaled by each pixel's red level.
    const int32_t tint = s.tint;
    // Only images below kPeaceOffset, and only a positive tint, are affected. Each channel of the
    // tint is scaled by the pixel's red level out of 32. For example, red level 16 with tint red
    // 31 gives 16*31/32 = 15. A pixel with red 0 would turn black, so it becomes 1 to stay
    // visible.
    if (i < kPeaceOffset && tint > 0)
        for (uint16_t& p : c.first)
            if (p != 0) {
                const int level = (p >> 10) & 31;
                const int r = level * ((tint >> 10) & 31) / 32;
                const int g = level * ((tint >> 5) & 31) / 32;
                const int b = level * (tint & 31) / 32;
                p = static_cast<uint16_t>((r << 10) | (g << 5) | b);
                if (p == 0)
                    p = 1; // stays opaque
            }
    // The conversion comes after tinting because the tint arithmetic reads the 555 layout.
    if (s.convert565) {
        for (uint16_t& p : c.first)
            p = Convert555To565(p);
        for (uint16_t& p : c.second)
            p = Convert555To565(p);
    }
    return c;
}

/** Whether any cursor image exists; the images are looked at in order until one is found. */
bool imagesLoaded()
{
    MouseState& s = state();
    // The scan runs once after each LoadCursors. It stops at the first image found, so only the
    // images up to it are built here.
    if (!s.imagesKnown) {
        s.imagesKnown = true;
        s.imagesLoaded = false;
        for (int i = 0; i < kCursorImages && !s.imagesLoaded; ++i)
            s.imagesLoaded = imageOf(i).found;
        if (!s.imagesLoaded)
            KZReport::warning("MouseManager::LoadCursors: no cursor art; the system pointer stays.\n");
    }
    return s.imagesLoaded;
}

void storePosition(int x, int y)
{
    std::lock_guard<std::mutex> lock(positionLock());
    state().x = x;
    state().y = y;
}

// A capture that is no longer a live gump is reported and cleared, so no handler is called on it.
bool validCapture(const char* handler)
{
    MouseState& s = state();
    if (s.capture == nullptr)
        return false;
    if (!IsLiveGump(s.capture)) {
        KZReport::error("MouseManager::%s: either pointer 'pCapture' is not valid, or the data it points to is not "
                        "valid. setting 'pCapture = 0'.\n",
                        handler);
        s.capture = nullptr;
        return false;
    }
    return true;
}

bool inHelpGump(CGump* gump)
{
    // True for the help text gump itself and any gump inside it; false when there is no help gump.
    return CGumpManager::helpTextGump != nullptr && gump != nullptr &&
           (gump == CGumpManager::helpTextGump || gump->IsDescendantOf(CGumpManager::helpTextGump));
}

bool strictlyInside(CGump* gump, int x, int y)
{
    const GumpRect r = gump->ScreenRect();
    // The outer ring of pixels does not count as inside. For a rect from left 100 to right 200, x
    // must lie between 101 and 198.
    return x > r.left && x < r.right - 1 && y > r.top && y < r.bottom - 1;
}

void sendHelpTextRequest(uint32_t serial)
{
    CPacketSink* connection = MainConnection();
    // Without a connection no request is sent.
    if (connection == nullptr)
        return;
    // Id, serial, flag 0, then the player's three-letter language code.
    uint8_t packet[9] = {0xB6, static_cast<uint8_t>(serial >> 24), static_cast<uint8_t>(serial >> 16),
                         static_cast<uint8_t>(serial >> 8), static_cast<uint8_t>(serial), 0, 0, 0, 0};
    const char* code = LanguageManager::getUserLanguageCode();
    // The language code fills bytes 6 to 8; a shorter or missing code leaves the rest 0.
    for (size_t i = 0; i < 3 && code != nullptr && code[i] != '\0'; ++i)
        packet[6 + i] = static_cast<uint8_t>(code[i]);
    connection->SendPacket(packet, sizeof packet);
}

/** The front-most world object (not land) at a screen point; none while the world has no player (the login screens). */
CObj* worldObjectAt(int x, int y)
{
    // Screen coordinates are made relative to the game area before the object lookup.
    if (World().player == nullptr)
        return nullptr;
    const GumpRect area = CGumpManager::GameArea();
    return CObjectManager::GetObjAtScreenLoc(x - area.left, y - area.top);
}

void updateHelpHovering()
{
    MouseState& s = state();
    int px = 0, py = 0;
    GetPosition(px, py);
    CObj* under = worldObjectAt(px, py);
    // The pointer leaving all objects clears the hover, which lets the same object start help
    // again next time.
    const uint32_t underSerial = under != nullptr ? under->GetSerial() : 0;
    if (under == nullptr) {
        s.hovering = false;
        s.hoveredSerial = 0;
    }
    const uint32_t now = tickNow();
    switch (s.helpState) {
    case 0:
        // In state 0 the start time follows the clock. Help starts only for a new object: the same
        // one stays hovered until the pointer leaves all objects.
        s.helpStart = now;
        if (under != nullptr && (!s.hovering || underSerial != s.hoveredSerial)) {
            s.hovering = true;
            s.hoveredSerial = underSerial;
            s.helpState = 1;
            s.helpX = px;
            s.helpY = py;
        }
        break;
    case 1:
        // The pointer must be at rest when the delay has passed. Moving only updates the spot
        // without restarting the delay, which counts from when the object was first hovered.
        if (px == s.helpX && py == s.helpY) {
            if (now - s.helpStart >= static_cast<uint32_t>(std::max(PopupHelpPreDelay, 0)))
                s.helpState = 2;
        } else {
            s.helpX = px;
            s.helpY = py;
        }
        break;
    case 2:
        // The request is sent only if an object is still hovered and help is enabled; the state
        // moves on either way.
        if (s.hovering && PopupHelpEnabled != 0)
            sendHelpTextRequest(s.hoveredSerial);
        s.helpRequestTick = now;
        s.helpState = 3;
        break;
    case 3:
        // The state moves on when a help gump appears, or after 2000 ms without one.
        if (CGumpManager::helpTextGump != nullptr || now - s.helpRequestTick > 1999)
            s.helpState = 4;
        break;
    default:
        // Without persistent help, the state returns to 0 on the next tick.
        if (PopupHelpPersistant == 0 || CGumpManager::helpTextGump == nullptr)
            s.helpState = 0;
        break;
    }
    CGump* help = CGumpManager::helpTextGump;
    // The help gump closes as soon as the pointer is off it, unless HelpHold is set or the capture
    // is inside it.
    if (help != nullptr && !strictlyInside(help, px, py) && !HelpHold && !inHelpGump(s.capture))
        CGumpManager::DestroyGump(help);
}

// Exposes the namespace functions through the MouseServices interface.
class CoreMouseServices final : public MouseServices {
public:
    void Update() override { MouseManager::Update(); }
    void EnableSoftwareCursor(int on) override { MouseManager::EnableSoftwareCursor(on); }
    void SetCursor(int kind) override { MouseManager::SetCursor(kind); }
    void OnLButtonDown(int x, int y) override { MouseManager::OnLButtonDown(x, y); }
    void OnLButtonUp(int x, int y) override { MouseManager::OnLButtonUp(x, y); }
    void OnRButtonDown(int x, int y) override { MouseManager::OnRButtonDown(x, y); }
    void OnRButtonUp(int x, int y) override { MouseManager::OnRButtonUp(x, y); }
    void OnMouseMove(int x, int y) override { MouseManager::OnMouseMove(x, y); }
    bool UpdateCursorShape() override { return MouseManager::UpdateCursorShape(); }
    void GetPosition(int& x, int& y) override { MouseManager::GetPosition(x, y); }
    void DrawCursor(int flag) override { MouseManager::DrawCursor(flag); }
    bool TakeCursorRedraw() override { return MouseManager::TakeCursorRedraw(); }
    void PollCursor() override { MouseManager::PollCursor(); }
    void FlushCursor() override { MouseManager::FlushCursor(); }
    // The cursor is drawn in software only when some cursor art exists and software drawing is on.
    bool DrawsCursor() const override { return imagesLoaded() && MouseManager::SoftwareCursorEnabled(); }
    void BeginWait() override { MouseManager::BeginWait(); }
    void EndWait() override { MouseManager::EndWait(); }
};

} // namespace

// Every field is reset, and each kind's art range is filled from the kind number alone. The images
// count as known-absent until LoadCursors.
void startup()
{
    KZReport::message("MouseManager::startup: begin.\n");
    MouseState& s = state();
    {
        // Where the pointer is comes with the window's next motion; nothing is under it until then.
        std::lock_guard<std::mutex> lock(positionLock());
        s.x = s.y = 0;
    }
    s.waitCount = 0;
    s.capture = nullptr;
    {
        std::lock_guard<std::mutex> lock(cursorLock());
        s.cursorIndex = -1;
    }
    {
        std::lock_guard<std::mutex> lock(rectLock());
        s.drawnWidth = s.drawnHeight = 0;
        s.underCursor.clear();
    }
    s.requested = 0;
    // The cursor counts as changed so the first frame handles it.
    s.changed = true;
    s.helpState = 0;
    s.hovering = false;
    s.hoveredSerial = 0;
    HelpHold = false;
    for (int kind = 0; kind < kCursorKinds; ++kind) {
        s.table[static_cast<size_t>(kind)] = {};
        s.table[static_cast<size_t>(kind)].firstArt = artRangeFirst(kind);
        s.table[static_cast<size_t>(kind)].lastArt = artRangeLast(kind);
    }
    s.images = {};
    s.cursorsDue = false;
    s.imagesLoaded = false;
    s.imagesKnown = true;
}

void shutdown()
{
    state().images = {};
    state().cursorsDue = false;
    state().imagesLoaded = false;
    state().imagesKnown = true;
}

// The tint and pixel layout are captured now; images built later use these values even if the
// settings change.
void LoadCursors()
{
    MouseState& s = state();
    // The hot spots and sizes are read now: the pointer timer's thread reads them. The images
    // are made when first drawn, by the main thread: a session shows few of them.
    for (CursorEntry& entry : s.table)
        readEntry(entry);
    // Dropping the images makes each be rebuilt with the new tint on first use.
    s.images = {};
    s.tint = CombatHueColor;
    s.convert565 = use565 != 0;
    s.cursorsDue = true;
    s.imagesKnown = false;
    s.changed = true;
}

// Position and capture.

void GetPosition(int& x, int& y)
{
    std::lock_guard<std::mutex> lock(positionLock());
    x = state().x;
    y = state().y;
}

void OnMouseMove(int x, int y)
{
    // Every move stores the position, then re-picks the cursor kind for it.
    storePosition(x, y);
    UpdateCursorShape();
}

void SetCapture(CGump* gump)
{
    // A dead gump is refused and the capture is cleared instead.
    if (gump != nullptr && !IsLiveGump(gump)) {
        KZReport::error("MouseManager::SetCapture: either pointer 'pCapture' is not valid, or the data it points to is "
                        "not valid. setting 'pCapture = 0'.\n");
        gump = nullptr;
    }
    state().capture = gump;
}

CGump* Capture()
{
    return state().capture;
}

void ForgetGump(CGump* gump)
{
    MouseState& s = state();
    // Only a capture equal to the given gump is cleared.
    if (s.capture == gump)
        s.capture = nullptr;
}

// Buttons.

void OnLButtonDown(int x, int y)
{
    storePosition(x, y);
    CGumpManager::PassGuard pass;
    // A press beside an open menu only closes it.
    if (ClosePopupMenusBeside(x, y))
        return;
    MouseState& s = state();
    // An existing capture keeps getting presses; only with none is the gump under the point taken.
    if (s.capture == nullptr)
        s.capture = CGumpManager::GetGumpAt(x, y, nullptr, 1);
    if (!validCapture("OnLButtonDown"))
        return;
    int gx = x, gy = y;
    // Handlers receive gump coordinates, which the drag handlers use as grab points.
    s.capture->ScreenToGumpCoords(gx, gy);
    s.capture->OnLButtonDown(gx, gy);
}

void OnLButtonUp(int x, int y)
{
    storePosition(x, y);
    CGumpManager::PassGuard pass;
    MouseState& s = state();
    if (!validCapture("OnLButtonUp"))
        return;
    int gx = x, gy = y;
    // Gumps inside the help gump, other than the help gump itself, receive screen coordinates.
    if (!inHelpGump(s.capture) || s.capture == CGumpManager::helpTextGump)
        s.capture->ScreenToGumpCoords(gx, gy);
    s.capture->OnLButtonUp(gx, gy);
}

void OnRButtonDown(int x, int y)
{
    storePosition(x, y);
    CGumpManager::PassGuard pass;
    if (ClosePopupMenusBeside(x, y))
        return;
    MouseState& s = state();
    // With a modal gump, only a hit inside it can take the capture. Otherwise the top-level gumps
    // are walked from First, skipping hidden, closing and bark gumps other than item property
    // gumps. The first hit's innermost gump wins.
    if (s.capture == nullptr) {
        CGump* modal = CGumpManager::Modal();
        if (modal != nullptr) {
            int mx = x, my = y;
            modal->ScreenToGumpCoords(mx, my);
            if (modal->HitTest(mx, my))
                s.capture = modal->GetGumpAt(mx, my, nullptr);
        } else {
            for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling()) {
                if (g->visible == 0 || g->closing || (g->IsBarkGump() != 0 && g->IsItemPropGump() == 0))
                    continue;
                int gx = x, gy = y;
                g->ScreenToGumpCoords(gx, gy);
                if (g->HitTest(gx, gy)) {
                    s.capture = g->GetGumpAt(gx, gy, nullptr);
                    break;
                }
            }
        }
    }
    if (!validCapture("OnRButtonDown"))
        return;
    int gx = x, gy = y;
    s.capture->ScreenToGumpCoords(gx, gy);
    s.capture->OnRButtonDown(gx, gy);
}

void OnRButtonUp(int x, int y)
{
    storePosition(x, y);
    CGumpManager::PassGuard pass;
    MouseState& s = state();
    if (validCapture("OnRButtonUp")) {
        // A gump inside the help gump loses the capture without its handler being called.
        if (inHelpGump(s.capture) && s.capture != CGumpManager::helpTextGump) {
            s.capture = nullptr;
        } else {
            int gx = x, gy = y;
            s.capture->ScreenToGumpCoords(gx, gy);
            s.capture->OnRButtonUp(gx, gy);
        }
    }
    CGump* help = CGumpManager::helpTextGump;
    // A right release inside the help gump closes it after any handler has run.
    if (help != nullptr && strictlyInside(help, x, y))
        CGumpManager::DestroyGump(help);
}

// The tick.

void Update()
{
    MouseState& s = state();
    CGumpManager::PassGuard pass;
    // Help hovering runs first, then the drag to the capture, then the leave, over and tick events
    // for the gump under the pointer.
    updateHelpHovering();
    int px = 0, py = 0;
    GetPosition(px, py);
    if (s.capture != nullptr && !IsLiveGump(s.capture)) {
        KZReport::error("MouseManager::Update: either pointer 'pCapture' is not valid, or the data it points to is not "
                        "valid. setting 'pCapture = 0'.\n");
        s.capture = nullptr;
    }
    if (s.capture != nullptr) {
        int gx = px, gy = py;
        s.capture->ScreenToGumpCoords(gx, gy);
        s.capture->OnDrag(gx, gy);
    }
    CGump* under = CGumpManager::GetGumpAt(px, py, nullptr, 0);
    CGump* previous = CGumpManager::mouseonGump;
    // The previous gump gets OnMouseLeave only if it is still alive.
    if (previous != nullptr && previous != under && IsLiveGump(previous))
        previous->OnMouseLeave();
    CGumpManager::mouseonGump = under;
    // A gump may close itself in any of these calls; the pointers are cleared when it dies.
    if (under != nullptr) {
        int gx = px, gy = py;
        under->ScreenToGumpCoords(gx, gy);
        under->OnMouseOver(gx, gy);
        // The tick is skipped when OnMouseOver changed or cleared mouseonGump.
        if (CGumpManager::mouseonGump == under)
            under->OnMouseTick();
    }
    // One tick per update: the capture under the pointer had its tick above.
    if (s.capture != nullptr && s.capture != under && IsLiveGump(s.capture))
        s.capture->OnMouseTick();
}

// Cursor kinds.

void SetCursor(int kind)
{
    MouseState& s = state();
    // Outside the game the normal cursor is always requested.
    if (!g_bInGame)
        kind = kNormalCursor;
    // Asking for the wait cursor with no waits running starts the count at 1, so one EndWait is
    // needed to leave it.
    if (kind == kWaitCursor && s.waitCount == 0)
        s.waitCount = 1;
    if (s.waitCount > 0)
        kind = kWaitCursor;
    // The changed mark is set only when the request differs from the last one.
    if (s.requested.exchange(kind) != kind)
        s.changed = true;
}

int GetCursor()
{
    // The kind actually chosen by UpdateCursorShape, unlike RequestedCursor.
    std::lock_guard<std::mutex> lock(cursorLock());
    return state().cursorIndex;
}

int RequestedCursor()
{
    return state().requested;
}

bool IsCursorDirty()
{
    return state().changed;
}

void BeginWait()
{
    ++state().waitCount;
}

void EndWait()
{
    std::atomic<int>& count = state().waitCount;
    int n = count.load();
    // The compare-exchange loop never takes the count below zero, so extra EndWait calls have no
    // effect.
    while (n > 0 && !count.compare_exchange_weak(n, n - 1)) {
    }
}

int WaitCount()
{
    return state().waitCount;
}

namespace {

/** The pointer's offset from the game area's centre; false when it lies outside the area. */
bool offsetFromCentre(int& dx, int& dy)
{
    int px = 0, py = 0;
    GetPosition(px, py);
    const GumpRect area = CGumpManager::GameArea();
    // The offset is filled even when the pointer lies outside the area.
    dx = px - (area.left + area.width() / 2);
    dy = py - (area.top + area.height() / 2);
    return area.contains(px, py);
}

bool near(int dx, int dy)
{
    // An ellipse test done in 64 bits so large offsets cannot overflow. It reaches 213 pixels
    // across (9*213*213 = 408321) and 160 pixels up or down (16*160*160 = 409600).
    return 9LL * dx * dx + 16LL * dy * dy <= 409600;
}

} // namespace

int GetDirection(bool anyPlace)
{
    int dx = 0, dy = 0;
    // A pointer outside the game area gives -1 unless anyPlace is set.
    if (!offsetFromCentre(dx, dy) && !anyPlace)
        return -1;
    // Eight sectors, clockwise with screen y growing down. Straight up (0,-10) gives 0, right
    // (10,0) gives 2, down (0,10) gives 4, left (-10,0) gives 6, and up-right (10,-10) gives 1.
    if (dx <= 0) {
        if (-2 * dx < dy)
            return 4;
        if (-dx < 2 * dy)
            return 5;
        if (dx < 2 * dy)
            return 6;
        if (2 * dx < dy)
            return 7;
        return 0;
    }
    if (dy < -2 * dx)
        return 0;
    if (2 * dy < -dx)
        return 1;
    if (2 * dy < dx)
        return 2;
    if (dy < 2 * dx)
        return 3;
    return 4;
}

bool IsNearCenter()
{
    int dx = 0, dy = 0;
    offsetFromCentre(dx, dy);
    // The inside test is ignored here.
    return near(dx, dy);
}

bool GetTileUnderPoint(int x, int y, int& cellX, int& cellY)
{
    // Both cells are -1 whenever false is returned.
    cellX = cellY = -1;
    // The nearest land item under the point; none while the world has no player.
    if (World().player == nullptr)
        return false;
    const GumpRect area = CGumpManager::GameArea();
    const CDrawItem* land = DrawGrid::PickNearestLand(x - area.left, y - area.top);
    if (land == nullptr)
        return false;
    cellX = land->locX;
    cellY = land->locY;
    return true;
}

bool UpdateCursorShape()
{
    MouseState& s = state();
    int kind = s.requested;
    // Kind 0 becomes the pointer's direction, plus 8 near the centre. For example, far to the
    // right gives kind 2 and near the right gives 10. Outside the game area it becomes the normal
    // cursor.
    if (kind == 0) {
        int dx = 0, dy = 0;
        if (!offsetFromCentre(dx, dy))
            kind = kNormalCursor;
        else
            kind = GetDirection(true) + (near(dx, dy) ? 8 : 0);
    }
    if (!PlayerInWarMode())
        kind += kPeaceOffset;
    if (kind < -1 || kind >= kCursorKinds)
        return false;
    // The cursor lock is taken before the rect lock, and any other code taking both must keep that
    // order.
    std::lock_guard<std::mutex> lock(cursorLock());
    if (kind == s.cursorIndex)
        return false;
    s.changed = true;
    {
        std::lock_guard<std::mutex> rect(rectLock());
        // The drawn size changes only when the kind changes.
        s.drawnWidth = s.table[static_cast<size_t>(kind)].width;
        s.drawnHeight = s.table[static_cast<size_t>(kind)].height;
    }
    s.cursorIndex = kind;
    return true;
}

int CursorWidth()
{
    std::lock_guard<std::mutex> lock(rectLock());
    return state().drawnWidth;
}

void HotSpot(int kind, int& x, int& y)
{
    x = y = 0;
    // An out-of-range kind has hot spot 0,0.
    if (kind < 0 || kind >= kCursorKinds)
        return;
    x = state().table[static_cast<size_t>(kind)].hotX;
    y = state().table[static_cast<size_t>(kind)].hotY;
}

uint32_t DoubleClickTime()
{
    platform::Window* window = DisplayWindow();
    // With no window, the platform default is used.
    return window != nullptr ? window->doubleClickTime() : platform::kDefaultDoubleClickTime;
}

// The software cursor.

void EnableSoftwareCursor(int on)
{
    // Any non-zero value is stored as 1, and the cursor is marked changed.
    state().software = on != 0 ? 1 : 0;
    state().changed = true;
}

bool SoftwareCursorEnabled()
{
    return state().software != 0;
}

void DrawCursor(int)
{
    // The timer thread only marks the cursor: the main thread draws it into the next frame.
    state().redraw = true;
}

bool TakeCursorRedraw()
{
    return state().redraw.exchange(false);
}

// Saves the back buffer under the cursor, then draws it. The saved runs are cleared first, so
// FlushCursor must run between two polls or the first cursor's pixels cannot be put back.
void PollCursor()
{
    MouseState& s = state();
    if (s.software == 0 || !imagesLoaded())
        return;
    int px = 0, py = 0;
    GetPosition(px, py);
    int kind = -1;
    {
        std::lock_guard<std::mutex> lock(cursorLock());
        kind = s.cursorIndex;
    }
    if (kind < 0)
        return;
    const CursorEntry& entry = s.table[static_cast<size_t>(kind)];
    // The image comes from the kind's first art; a kind whose art lies outside the cursor images
    // draws nothing.
    const int imageIndex = entry.firstArt - kFirstCursorArt;
    if (imageIndex < 0 || imageIndex >= kCursorImages)
        return;
    const CursorImage& image = imageOf(imageIndex);
    if (image.width == 0)
        return;
    // War mode, or map 0: the first set; peace elsewhere: the second.
    const bool firstSet = PlayerInWarMode() || MapManager::MapIndex() == 0;
    const std::vector<uint16_t>& pixels = firstSet ? image.first : image.second;
    const int left = px - entry.hotX;
    const int top = py - entry.hotY;
    std::lock_guard<std::mutex> lock(rectLock());
    s.underCursor.clear();
    // The damaged area covers the image's full size, placed so the hot spot sits on the pointer.
    s.underCursorRect = GumpRect{left, top, left + image.width, top + image.height};
    framedamage::AddScreen(left, top, left + image.width, top + image.height);
    BackBufferView::current().forEachPiece(
        {left, top, left + image.width, top + image.height}, [&](const GumpCanvas& canvas) {
            // Each clipped piece of the back buffer has its rows saved before the cursor is drawn
            // over them, so FlushCursor can restore exactly those pixels.
            for (int row = canvas.clip.top; row < canvas.clip.bottom; ++row) {
                uint16_t* dest = canvas.at(canvas.clip.left, row);
                s.underCursor.push_back({canvas.bufferOffset + static_cast<size_t>(row - canvas.clip.top) * canvas.pitch,
                                         std::vector<uint16_t>(dest, dest + canvas.clip.width())});
            }
            canvas.drawImage(CopySpanTransparent, pixels.data(), image.width, image.height, image.width, left, top);
        });
}

void FlushCursor()
{
    MouseState& s = state();
    {
        std::lock_guard<std::mutex> lock(rectLock());
        // A run that no longer fits the back buffer is skipped.
        for (const SavedRun& run : s.underCursor)
            if (run.offset + run.pixels.size() <= BackBuffer.size())
                std::copy(run.pixels.begin(), run.pixels.end(), BackBuffer.begin() + static_cast<ptrdiff_t>(run.offset));
        // The window shows the cursor there until the next present.
        if (!s.underCursor.empty())
            framedamage::AddScreen(s.underCursorRect.left, s.underCursorRect.top, s.underCursorRect.right,
                                   s.underCursorRect.bottom);
        s.underCursor.clear();
    }
    // The changed mark is cleared only after the old cursor has been erased.
    s.changed = false;
}

int HelpState()
{
    return state().helpState;
}

MouseServices& services()
{
    // One service object is shared for the program's life.
    static CoreMouseServices services;
    return services;
}

} // namespace MouseManager
