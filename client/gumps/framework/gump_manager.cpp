/** @file The gump manager. */
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/window_places.h"
#include "client/gumps/framework/gump_factories.h"

#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/core/frame_damage.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/effect_services.h"
#include "client/core/unicode_string.h"
#include "client/data/language_manager.h"
#include "client/net/client_sock.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/framework/server_gump_packet.h"
#include "client/world/world_objects.h"
#include "platform/memory/prefault.h"
#include "platform/message_box/message_box.h"
#include "platform/platform.h"

#include <functional>
#include <algorithm>
#include <unordered_set>
#include <tuple>
#include <unordered_map>
#include <array>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>

CGump* CGumpManager::mouseonGump = nullptr;
CGump* CGumpManager::helpTextGump = nullptr;

namespace {

/** One rectangle of back-buffer pixels kept in the save buffer during a frame. */
struct SavedRect {
    size_t offset; // of the top-left pixel, in both buffers
    int width;
    int height;
    int pitch;
    GumpRect screen; // where it shows on the screen
};

/** Where the next container opens while containers open offset: each one 16 pixels further on. */
struct ContainerCascade {
    int x = 16;
    int y = 16;

    bool operator==(const ContainerCascade&) const = default;
};

/**
 * The manager's state. The list and the pointers into it (focus, modal, kept, tool tip, hover) are
 * the manager's own for the whole run: a dying gump is forgotten by all of them, so closing the
 * world's windows leaves none pointing at a closed one. Only the container cascade is a session's.
 */
struct ManagerState {
    CGump* first = nullptr;
    CGump* last = nullptr;
    // Saved-next pointers of running loops: [0] the per-tick update, [1] every other loop.
    std::array<CGump*, 2> savedNext{};
    bool deleting = false;
    CGump* focus = nullptr;
    CGump* modal = nullptr;
    CGump* kept = nullptr;
    CGump* toolTip = nullptr;
    CGump* hoverGump = nullptr;
    uint32_t hoverTick = 0;
    ContainerCascade cascade;
    /**
     * The pixels under the gumps drawn in a frame, at their back-buffer offsets. Only what SaveRect
     * wrote is ever read back, so a new buffer is handed out blank by the allocator, not cleared:
     * its pages cost nothing until gumps are saved over them.
     */
    std::vector<uint16_t, GumpBitmap::ZeroedAllocator<uint16_t>> saveBuffer;
    /**
     * The stretch of saveBuffer whose pages are backed: the first save over new pages backs
     * them in one call (a full-screen window saves 150 pages at once) instead of a fault a page.
     */
    size_t backedFrom = 0;
    size_t backedTo = 0;
    std::vector<SavedRect> saved;
    GumpRect dirty;
    bool gameAreaSet = false;
    GumpRect gameArea;
    int passDepth = 0;
    std::vector<CGump*> closing;
    /** Steps that wait for the outermost pass's closings (AfterClosings), and whether those are being deleted. */
    std::vector<std::function<void()>> afterClosings;
    bool drainingClosings = false;
    std::map<int, GumpFactory> factories;
    /** Windows without a factory that the player was already told about. */
    std::set<int> missingSaid;
    bool textsLoaded = false;
    std::array<LanguageSection*, 9> texts{};
    /** A refusal of a window past kMaxWindows was logged, and no window has had room since. */
    bool windowRefusalSaid = false;
};

ManagerState& state()
{
    static ManagerState s;
    return s;
}

/** A blank save buffer of the given size, none of its pages backed yet. */
void newSaveBuffer(ManagerState& s, size_t pixels)
{
    s.saveBuffer = decltype(s.saveBuffer)(pixels);
    s.backedFrom = s.backedTo = 0;
}

uint32_t tickNow()
{
    return platform::current().clock->tickCount();
}

/** Runs a loop over the top-level list from the front with a saved-next pointer. */
template <typename F>
void forEachTopLevel(int slot, F&& action)
{
    ManagerState& s = state();
    CGump* previous = s.savedNext[static_cast<size_t>(slot)];
    for (CGump* g = s.first; g != nullptr;) {
        s.savedNext[static_cast<size_t>(slot)] = g->NextSibling();
        action(g);
        g = s.savedNext[static_cast<size_t>(slot)];
    }
    s.savedNext[static_cast<size_t>(slot)] = previous;
}

bool isMobile(const CObj* object)
{
    return object != nullptr && object->IsMobile() != 0;
}

bool isContainer(const CObj* object)
{
    return object != nullptr && object->IsContainer() != 0;
}

/** The object forgets a dying gump wherever it points to it (its gumps, its open container, course or trade gump). */
void forgetGump(CObj* object, CGump* gump)
{
    auto* dynamic = dynamic_cast<CDynamicObj*>(object);
    if (dynamic == nullptr)
        return;
    for (CGump*& held : dynamic->gumps)
        if (held == gump)
            held = nullptr;
    if (auto* container = dynamic_cast<CContainerObj*>(dynamic); container != nullptr && container->openGump == gump)
        container->openGump = nullptr;
    if (auto* map = dynamic_cast<CMapObj*>(dynamic); map != nullptr && map->courseGump == gump)
        map->courseGump = nullptr;
    if (auto* mobile = dynamic_cast<CMobile*>(dynamic); mobile != nullptr && mobile->tradeGump == gump)
        mobile->tradeGump = nullptr;
}

class CoreGumpServices final : public GumpManagerServices {
public:
    void Update() override { CGumpManager::Update(); }
    void DrawAllGumps(int left, int top, int right, int bottom, int lastPass) override
    {
        CGumpManager::DrawAllGumps(left, top, right, bottom, lastPass);
    }
    void ResetDC() override { CGumpManager::ResetDC(); }
    void SaveDesktop() override { CGumpManager::SaveDesktop(); }
    void ProcessDesktopQueue() override { CGumpManager::ProcessDesktopQueue(); }
    void RestoreDesktop() override { CGumpManager::RestoreDesktop(); }
    void ApplyDesktopPosition(uint32_t serial, CGump* container, CGump* spellbook) override
    {
        CGumpManager::ApplyDesktopPosition(serial, container, spellbook);
    }
    bool DesktopQueueStopped() override { return CGumpManager::DesktopQueueStopped(); }
    CGump* OpenGump(CObj* object, int gumpId, CGump* parent, int flag) override
    {
        return CGumpManager::OpenGump(object, gumpId, parent, flag, 0);
    }
    CGump* ShowMessageGump(const char* text, CGump* owner, int okButton, int flag, int unicode) override
    {
        return CGumpManager::ShowMessageGump(text, owner, okButton, flag, unicode);
    }
    CFocusedControl* FocusedControl() override { return CGumpManager::FocusedControl(); }
    void SendHelpRequest() override { ::SendHelpRequest(); }
    void OnServerGumpPacket(const uint8_t* bytes, size_t length) override { ::OnServerGumpPacket(bytes, length); }
    void OpenServerGump(const ServerGumpDescription& gump) override { ::OpenServerGump(gump); }
    void CloseGenericGumps(uint32_t gumpId, uint32_t buttonId) override { ::CloseGenericGumps(gumpId, buttonId); }
};

} // namespace

// Start-up and the list.

void CGumpManager::startup()
{
    KZReport::message("CGumpManager::startup(): begin.\n");
    ManagerState& s = state();
    newSaveBuffer(s, static_cast<size_t>(640) * 480);
    s.saved.clear();
    s.cascade = {};
    s.first = s.last = nullptr;
    s.savedNext = {};
    s.focus = s.modal = s.kept = s.toolTip = s.hoverGump = nullptr;
    s.hoverTick = 0;
    s.dirty = {};
    s.gameAreaSet = false;
    s.passDepth = 0;
    s.closing.clear();
    mouseonGump = nullptr;
    helpTextGump = nullptr;
    s.texts = {};
    s.textsLoaded = false;
    s.missingSaid.clear();
    ResetMinimizedSlots();
}

void CGumpManager::shutdown()
{
    KZReport::message("CGumpManager::shutdown(): begin.\n");
    ManagerState& s = state();
    while (s.first != nullptr)
        delete s.first;
    delete s.toolTip;
    s.toolTip = nullptr;
    helpTextGump = nullptr;
    s.closing.clear();
    newSaveBuffer(s, 0);
    s.saved.clear();
    s.texts = {};
    s.textsLoaded = false;
    // The windows of the next start are registered by that start.
    s.factories.clear();
}

namespace {

/** The places the player gave the windows shown inside a screen too small for them. */
std::unordered_map<const CGump*, std::pair<int, int>> g_pulledIn;
/** The windows whose place was looked at since they opened. */
std::unordered_set<const CGump*> g_placeChecked;

/** Moves the window (or its icon) to (x, y), marking where it stood and where it stands. */
void showWindowAt(CGump* gump, int x, int y)
{
    if (x == gump->x && y == gump->y)
        return;
    CGumpManager::AddDirty(gump->TreeRect());
    gump->x = x;
    gump->y = y;
    CGumpManager::AddDirty(gump->TreeRect());
}

/**
 * A window that other windows keep clear of when it is pulled inside: one on the screen (a hidden
 * one covers nothing), the world view and its texts being no window.
 */
bool standsAsWindow(const CGump* g)
{
    return !g->closing && g->visible != 0 && g->IsBarkGump() == 0 && g->IsMapGump() == 0 && g->IsGameAreaEdge() == 0;
}

bool overlaps(const GumpRect& a, const GumpRect& b)
{
    return !a.intersect(b).empty();
}

/**
 * Where a window of w x h pulled inside the screen from (wantX, wantY) stands: at (x, y), unless
 * that covers a window the wanted place did not; then at the nearest place inside the screen that
 * covers none of those, found among the screen's edges and the other windows' edges. With no such
 * place (or none needed), (x, y).
 */
std::pair<int, int> clearOfOthers(const CGump* gump, int wantX, int wantY, int x, int y, int w, int h)
{
    const GumpRect wanted{wantX, wantY, wantX + w, wantY + h};
    std::vector<GumpRect> others;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (g != gump && standsAsWindow(g))
            if (const GumpRect r = g->ScreenRect(); !r.empty() && !overlaps(r, wanted))
                others.push_back(r);
    const auto clear = [&](int cx, int cy) {
        const GumpRect r{cx, cy, cx + w, cy + h};
        return std::none_of(others.begin(), others.end(), [&](const GumpRect& o) { return overlaps(o, r); });
    };
    if (clear(x, y))
        return {x, y};
    std::vector<int> xs{x, 0, ScreenWidth - w}, ys{y, 0, ScreenHeight - h};
    for (const GumpRect& o : others) {
        xs.insert(xs.end(), {o.left - w, o.right});
        ys.insert(ys.end(), {o.top - h, o.bottom});
    }
    std::pair<int, int> best{x, y};
    int64_t bestDistance = -1;
    for (const int cx : xs)
        for (const int cy : ys) {
            if (cx < 0 || cy < 0 || cx + w > ScreenWidth || cy + h > ScreenHeight || !clear(cx, cy))
                continue;
            const int64_t dx = cx - wantX, dy = cy - wantY, distance = dx * dx + dy * dy;
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = {cx, cy};
            }
        }
    return best;
}

} // namespace

void KeepWindowInsideTheScreen(CGump* gump)
{
    g_placeChecked.insert(gump);
    // Windows only: the world view, its edges and the texts tied to the world have places of their own.
    if (gump->closing || gump->IsBarkGump() != 0 || gump->IsMapGump() != 0 || gump->IsGameAreaEdge() != 0 ||
        ScreenWidth <= 0 || ScreenHeight <= 0)
        return;
    if (gump->minimized != 0) {
        // A window closed to its icon: the icon is shown inside; the window's own place is its normal one.
        if (gump->minimizedWidth <= 0 || gump->minimizedHeight <= 0)
            return;
        showWindowAt(gump, std::clamp(gump->x, 0, std::max(0, ScreenWidth - gump->minimizedWidth)),
                     std::clamp(gump->y, 0, std::max(0, ScreenHeight - gump->minimizedHeight)));
        return;
    }
    if (gump->width <= 0 || gump->height <= 0)
        return;
    const auto kept = g_pulledIn.find(gump);
    const int wantX = kept != g_pulledIn.end() ? kept->second.first : gump->x;
    const int wantY = kept != g_pulledIn.end() ? kept->second.second : gump->y;
    int shownX = std::clamp(wantX, 0, std::max(0, ScreenWidth - gump->width));
    int shownY = std::clamp(wantY, 0, std::max(0, ScreenHeight - gump->height));
    if (shownX == wantX && shownY == wantY) {
        g_pulledIn.erase(gump);
    } else {
        g_pulledIn[gump] = {wantX, wantY};
        std::tie(shownX, shownY) = clearOfOthers(gump, wantX, wantY, shownX, shownY, gump->width, gump->height);
    }
    showWindowAt(gump, shownX, shownY);
}

void SavedWindowPlace(const CGump& gump, int& x, int& y)
{
    if (const auto kept = g_pulledIn.find(&gump); kept != g_pulledIn.end()) {
        x = kept->second.first;
        y = kept->second.second;
        return;
    }
    x = gump.minimized != 0 ? gump.normalX : gump.x;
    y = gump.minimized != 0 ? gump.normalY : gump.y;
}

void ForgetPulledInPlace(const CGump* gump)
{
    g_pulledIn.erase(gump);
}

void CGumpManager::ResetDC()
{
    // The save buffer follows the back buffer's size; pixels kept for the old one are stale.
    ManagerState& s = state();
    if (s.saveBuffer.size() != BackBuffer.size())
        newSaveBuffer(s, BackBuffer.size());
    s.saved.clear();
    for (CGump* g = s.first; g != nullptr; g = g->NextSibling())
        KeepWindowInsideTheScreen(g);
}


CGump* CGumpManager::First()
{
    return state().first;
}

CGump* CGumpManager::Last()
{
    return state().last;
}

void CGumpManager::SetListEnds(CGump* first, CGump* last)
{
    state().first = first;
    state().last = first != nullptr ? last : nullptr;
}

void CGumpManager::ForgetDyingGump(CGump* gump)
{
    g_pulledIn.erase(gump);
    g_placeChecked.erase(gump);
    ManagerState& s = state();
    for (CGump*& next : s.savedNext)
        if (next == gump)
            next = gump->NextSibling();
    MouseManager::ForgetGump(gump);
    if (mouseonGump == gump)
        mouseonGump = nullptr;
    if (helpTextGump == gump)
        helpTextGump = nullptr;
    if (s.focus == gump)
        KillFocus();
    // A dead modal gump would block every click.
    if (s.modal == gump)
        s.modal = nullptr;
    if (s.kept == gump)
        s.kept = nullptr;
    if (s.toolTip == gump)
        s.toolTip = nullptr;
    if (s.hoverGump == gump)
        s.hoverGump = nullptr;
    std::erase(s.closing, gump);
    if (gump->object != nullptr)
        forgetGump(gump->object, gump);
    // The connections hold the "Connection lost" notice by address: however it closes, a later
    // window made at that address is not taken for it.
    if (ConnectionState& connections = Connections(); connections.lostNotice == gump)
        connections.lostNotice = nullptr;
}

bool CGumpManager::SetDeleting(bool on)
{
    const bool was = state().deleting;
    state().deleting = on;
    return was;
}

// Passes and closing.

namespace {

void deleteClosings(ManagerState& s)
{
    // A closing window's destructor may start and end a pass of its own (deleting an object):
    // the steps wait until the last closing is gone.
    const bool was = s.drainingClosings;
    s.drainingClosings = true;
    while (!s.closing.empty()) {
        CGump* gump = s.closing.back();
        s.closing.pop_back();
        delete gump;
    }
    s.drainingClosings = was;
}

} // namespace

CGumpManager::PassGuard::PassGuard()
{
    ++state().passDepth;
}

CGumpManager::PassGuard::~PassGuard()
{
    ManagerState& s = state();
    if (--s.passDepth > 0 || s.drainingClosings)
        return;
    deleteClosings(s);
    std::vector<std::function<void()>> steps = std::move(s.afterClosings);
    s.afterClosings.clear();
    for (const std::function<void()>& step : steps)
        step();
}

void CGumpManager::AfterClosings(std::function<void()> step)
{
    ManagerState& s = state();
    if (s.passDepth == 0 && !s.drainingClosings) {
        step();
        return;
    }
    s.afterClosings.push_back(std::move(step));
}

void CGumpManager::FinishClosingsForExit()
{
    deleteClosings(state());
}

void CGumpManager::DestroyGump(CGump* gump)
{
    if (!IsLiveGump(gump))
        return;
    ManagerState& s = state();
    if (s.passDepth == 0) {
        delete gump;
        return;
    }
    if (gump->closing)
        return;
    gump->closing = true;
    AddDirty(gump->TreeRect());
    s.closing.push_back(gump);
}

void CGumpManager::CloseClosableGumps()
{
    PassGuard pass;
    forEachTopLevel(1, [](CGump* g) {
        if (g->IsClosable() != 0 && g != state().kept)
            DestroyGump(g);
    });
}

void CGumpManager::CloseAllClosableGumps()
{
    PassGuard pass;
    forEachTopLevel(1, [](CGump* g) {
        if (g->IsClosable() != 0)
            DestroyGump(g);
    });
}

void CGumpManager::CloseWorldGumps()
{
    PassGuard pass;
    forEachTopLevel(1, [](CGump* g) {
        if (g->IsMapGump() == 0 && g->IsGameAreaEdge() == 0 && g->IsInputGump() == 0 && g->IsPointerGump() == 0)
            DestroyGump(g);
    });
    AddDirty({0, 0, ScreenWidth, ScreenHeight});
}

void CGumpManager::ResetContainerCascade()
{
    state().cascade = {};
}

bool CGumpManager::ContainerCascadeFresh()
{
    return state().cascade == ContainerCascade{};
}

void CGumpManager::SetKeptGump(CGump* gump)
{
    state().kept = gump;
}

namespace {

/**
 * The layers of the picture, back to front: the game area (the world view and its edges), what the
 * world shows on it (texts over objects and the system texts, target markers, the pointer arrow,
 * effects, the weather), then the windows. A window stands over every world text whatever their order in the
 * list: a name or speech made after the window opened stays under it. A text over an item in a
 * window's container belongs to that window and stands with the windows.
 */
constexpr int kPictureLayers = 3;

int pictureLayerOf(CGump* g)
{
    if (g->IsMapGump() != 0 || g->IsGameAreaEdge() != 0)
        return 0;
    if ((g->IsBarkGump() != 0 && g->TiedOwner() == nullptr) || g->IsTargetGump() != 0 || g->IsPointerGump() != 0 ||
        g->IsMissileGump() != 0 || g->IsWorldPicture() != 0)
        return 1;
    return 2;
}

} // namespace

bool CGumpManager::StandsInTheWorld(CGump* gump)
{
    return pictureLayerOf(gump) < kPictureLayers - 1;
}

// Hit tests.

CGump* CGumpManager::GetGumpAt(int x, int y, CGump* excluded, int speechFlag)
{
    ManagerState& s = state();
    if (s.modal != nullptr) {
        int mx = x, my = y;
        s.modal->ScreenToGumpCoords(mx, my);
        if (!s.modal->HitTest(mx, my))
            return nullptr;
        return s.modal->GetGumpAt(mx, my, excluded);
    }
    // The pointer reaches what the picture shows there: the windows first, then what the world shows.
    for (int layer = kPictureLayers - 1; layer >= 0; --layer)
        for (CGump* g = s.first; g != nullptr; g = g->NextSibling()) {
            if (!IsLiveGump(g)) {
                KZReport::error("CGumpManager::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to "
                                "is not valid. returning NULL.\n");
                return nullptr;
            }
            if (g == excluded || g->visible == 0 || g->closing || pictureLayerOf(g) != layer)
                continue;
            int gx = x, gy = y;
            g->ScreenToGumpCoords(gx, gy);
            if (!g->HitTest(gx, gy))
                continue;
            // A label over an item lets the click fall through to what lies behind it.
            if (speechFlag != 0 && g->IsBarkGump() != 0 && g->IsItemPropGump() == 0 && !g->HasSpeaker())
                continue;
            return g->GetGumpAt(gx, gy, nullptr);
        }
    return nullptr;
}

// Focus and modal.

namespace {

/**
 * Whether a standing modal gump keeps the keys from the gump: it takes keys itself (a message; a
 * yes/no question takes none and could hand none back) and the gump lies outside its tree.
 */
bool modalKeepsKeysFrom(CGump* modal, const CGump* gump)
{
    return modal != nullptr && gump != nullptr && !modal->closing && IsLiveGump(modal) && gump != modal &&
           !gump->IsDescendantOf(modal) && modal->AsFocusedControl() != nullptr;
}

} // namespace

void CGumpManager::SetFocus(CGump* gump)
{
    ManagerState& s = state();
    if (s.focus == gump)
        return;
    // The modal gump takes every click and every key: a window opened behind it (a field asking for
    // the keys) does not take them from it.
    if (modalKeepsKeysFrom(s.modal, gump)) {
        // A message made over another takes the keys as it becomes the modal gump.
        if (dynamic_cast<CWaitingGump*>(gump) != nullptr)
            return;
        // Another gump takes them once the messages standing over it are answered: the lowest of
        // them hands the keys back to it.
        for (auto* message = dynamic_cast<CWaitingGump*>(s.modal); message != nullptr;) {
            auto* below = dynamic_cast<CWaitingGump*>(message->PreviousFocus());
            if (below == nullptr || below->closing) {
                message->HandKeysBackTo(gump);
                break;
            }
            message = below;
        }
        return;
    }
    KillFocus();
    s.focus = gump;
    if (gump != nullptr && IsLiveGump(gump))
        gump->OnFocusGained();
}

void CGumpManager::KillFocus()
{
    ManagerState& s = state();
    CGump* old = s.focus;
    s.focus = nullptr;
    if (old != nullptr && !s.deleting && IsLiveGump(old))
        old->EndEditOnFocusLoss();
}

CGump* CGumpManager::Focus()
{
    return state().focus;
}

void CGumpManager::SetModal(CGump* gump)
{
    state().modal = gump;
}

CGump* CGumpManager::Modal()
{
    return state().modal;
}

namespace {

/**
 * What the keys reach while the focused field is off the screen (its window hidden behind a
 * progress notice, its page turned away): nothing. The field keeps the focus, and takes keys again
 * once it shows; meanwhile a typed line neither lands in a field the player cannot see nor goes
 * to the speech line.
 */
class HiddenFieldKeys final : public CFocusedControl {
public:
    bool IsSingleLine() const override { return true; }
    bool IsMultiLine() const override { return false; }
    void OnTypedChar(uint16_t) override {}
    bool TakesRawKeys() const override { return false; }
    void OnRawKey(uint32_t, uint32_t) override {}
};

/** The first shown masked field in a gump's tree, the highest on the screen (then the leftmost), or null. */
CGump* shownMaskedFieldIn(CGump* gump)
{
    CGump* found = nullptr;
    int foundX = 0, foundY = 0;
    const std::function<void(CGump*)> walk = [&](CGump* g) {
        for (CGump* c = g->FirstChild(); c != nullptr; c = c->NextSibling()) {
            walk(c);
            if (!c->MasksText() || c->AsFocusedControl() == nullptr || !c->IsShown())
                continue;
            int sx = 0, sy = 0;
            c->GumpToScreenCoords(sx, sy);
            if (found == nullptr || sy < foundY || (sy == foundY && sx < foundX)) {
                found = c;
                foundX = sx;
                foundY = sy;
            }
        }
    };
    if (gump->MasksText() && gump->AsFocusedControl() != nullptr && gump->IsShown())
        return gump;
    walk(gump);
    return found;
}

} // namespace

CGump* CGumpManager::ShownMaskedField()
{
    for (CGump* g = First(); g != nullptr; g = g->NextSibling())
        if (CGump* field = shownMaskedFieldIn(g); field != nullptr)
            return field;
    return nullptr;
}

CFocusedControl* CGumpManager::FocusedControl()
{
    CGump* focus = state().focus;
    CFocusedControl* control = focus != nullptr ? focus->AsFocusedControl() : nullptr;
    if (control == nullptr) {
        // Keys no field takes would go to the speech line, and said aloud there: while a masked
        // field shows, it takes them instead.
        if (CGump* masked = ShownMaskedField(); masked != nullptr) {
            SetFocus(masked);
            if (state().focus == masked)
                return masked->AsFocusedControl();
        }
        return nullptr;
    }
    if (!focus->IsShown() || !focus->KeyFieldShown()) {
        static HiddenFieldKeys hidden;
        return &hidden;
    }
    return control;
}

// Drawing.

void CGumpManager::SaveRect(const GumpCanvas& canvas, const GumpRect& rect)
{
    ManagerState& s = state();
    const GumpRect area = canvas.clip.intersect(rect);
    if (area.empty())
        return;
    if (s.saveBuffer.size() != BackBuffer.size()) {
        // The gump is drawn all the same, and stays in the back buffer: no rectangle names it.
        framedamage::MarkWhole();
        return;
    }
    const size_t offset = canvas.bufferOffset + static_cast<size_t>(area.top - canvas.clip.top) * canvas.pitch +
                          static_cast<size_t>(area.left - canvas.clip.left);
    const size_t end = offset + static_cast<size_t>(area.height() - 1) * canvas.pitch + static_cast<size_t>(area.width());
    if (offset < s.backedFrom || end > s.backedTo) {
        const size_t from = s.backedTo > s.backedFrom ? std::min(offset, s.backedFrom) : offset;
        const size_t to = std::max(end, s.backedTo);
        platform::prefaultForWriting(s.saveBuffer.data() + from, (to - from) * 2);
        s.backedFrom = from;
        s.backedTo = to;
    }
    for (int row = 0; row < area.height(); ++row) {
        const size_t at = offset + static_cast<size_t>(row) * canvas.pitch;
        std::memcpy(s.saveBuffer.data() + at, BackBuffer.data() + at, static_cast<size_t>(area.width()) * 2);
    }
    // The list grows as needed: a rectangle that is not kept would leave gump pixels in the world.
    s.saved.push_back({offset, area.width(), area.height(), canvas.pitch, area});
    // The gump drawn over it goes to the next present.
    framedamage::AddScreen(area.left, area.top, area.right, area.bottom);
}

size_t CGumpManager::SavedRectCount()
{
    return state().saved.size();
}

void CGumpManager::AddDirty(const GumpRect& rect)
{
    ManagerState& s = state();
    // A field marks itself again with every key: an area already inside the gathered one adds nothing.
    const GumpRect& gathered = s.dirty;
    if (rect.left >= gathered.left && rect.top >= gathered.top && rect.right <= gathered.right &&
        rect.bottom <= gathered.bottom)
        return;
    s.dirty = s.dirty.unite(rect.intersect({0, 0, ScreenWidth, ScreenHeight}));
}

GumpRect CGumpManager::TakeDirty()
{
    const GumpRect dirty = state().dirty;
    state().dirty = {};
    return dirty;
}

void CGumpManager::DrawPiece(const GumpCanvas& canvas)
{
    ManagerState& s = state();
    // Back to front: every background is kept before any gump is drawn over it. The gumps are
    // drawn layer by layer (see pictureLayerOf), each layer back to front.
    for (int pass = 0; pass <= kPictureLayers; ++pass) {
        for (CGump* g = s.last; g != nullptr;) {
            CGump* prev = g->PrevSibling();
            if (!IsLiveGump(g)) {
                // Never followed: an entry that is not a live gump is dropped from the list.
                KZReport::error(pass == 0 ? "CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the "
                                            "data it points to is not valid. breaking out of pre-draw loop.\n"
                                          : "CGumpManager::DrawAllGumps: either pointer 'pGump' is not valid, or the "
                                            "data it points to is not valid. breaking out of draw loop.\n");
                break;
            }
            if (pass == 0)
                g->SaveBackground(canvas);
            else if (pictureLayerOf(g) == pass - 1)
                g->Draw(canvas);
            g = prev;
        }
    }
    if (s.toolTip != nullptr) {
        s.toolTip->SaveBackground(canvas);
        s.toolTip->Draw(canvas);
    }
}

void CGumpManager::BuildToolTip()
{
    ManagerState& s = state();
    if (UseToolTips == 0 || !toolTipMakerSlot().installed())
        return;
    int px = 0, py = 0;
    MouseManager::GetPosition(px, py);
    CGump* under = GetGumpAt(px, py, nullptr, 0);
    if (under == nullptr || std::strcmp(under->name, "tutorial gump") == 0)
        return;
    int gx = px, gy = py;
    under->ScreenToGumpCoords(gx, gy);
    const int id = under->GetToolTipId(gx, gy);
    const uint32_t now = tickNow();
    if (under != s.hoverGump) {
        s.hoverGump = under;
        s.hoverTick = now;
        return;
    }
    if (id == -1 || now - s.hoverTick <= static_cast<uint32_t>(std::max(ToolTipPreDelay, 0)))
        return;
    const CUnicodeString* text = GetGumpText(id);
    if (text == nullptr || text->GetLength() == 0)
        return;
    CGump* tip = toolTipMakerSlot().get().MakeToolTip(*text);
    if (tip == nullptr)
        return;
    if (px > 320)
        tip->x = px - tip->width;
    else
        tip->x = MouseManager::CursorWidth() <= 250 ? px + MouseManager::CursorWidth() : px;
    tip->y = py > 240 ? py - tip->height : py;
    if (tip->x >= ScreenWidth || tip->y >= ScreenHeight) {
        delete tip;
        return;
    }
    s.toolTip = tip;
}

void CGumpManager::DrawAllGumps(int left, int top, int right, int bottom, int lastPass)
{
    ManagerState& s = state();
    PassGuard pass;
    const GumpRect rect{left, top, right, bottom};
    if (!rect.empty()) {
        BuildToolTip();
        const BackBufferView view = BackBufferView::current();
        if (s.saveBuffer.size() != BackBuffer.size()) {
            newSaveBuffer(s, BackBuffer.size());
            s.saved.clear();
        }
        // Where the rectangle crosses the ring's wrap row or column it is drawn in pieces.
        view.forEachPiece(rect, [](const GumpCanvas& canvas) { DrawPiece(canvas); });
        // The tooltip lives for one frame: it is made again while the pointer rests.
        delete s.toolTip;
        s.toolTip = nullptr;
    }
    if (lastPass != 0)
        PresentAndRestore();
}

void CGumpManager::PresentAndRestore()
{
    ManagerState& s = state();
    for (CGump* g = s.first; g != nullptr; g = g->NextSibling())
        if (g->IsStatusGump() != 0)
            g->BeforePresent();
    PresentFrame();
    // Last saved first: the back buffer holds the world alone again.
    if (s.saveBuffer.size() == BackBuffer.size())
        for (auto it = s.saved.rbegin(); it != s.saved.rend(); ++it) {
            for (int row = 0; row < it->height; ++row) {
                const size_t at = it->offset + static_cast<size_t>(row) * it->pitch;
                std::memcpy(BackBuffer.data() + at, s.saveBuffer.data() + at, static_cast<size_t>(it->width) * 2);
            }
            // The window still shows the gump there until the next present.
            framedamage::AddScreen(it->screen.left, it->screen.top, it->screen.right, it->screen.bottom);
        }
    s.saved.clear();
    for (CGump* g = s.first; g != nullptr; g = g->NextSibling())
        g->drawn = 0;
}

// Ticks.

void CGumpManager::UpdateBarks()
{
    const uint32_t now = tickNow();
    PassGuard pass;
    forEachTopLevel(1, [now](CGump* g) {
        if ((g->IsBarkGump() != 0 || g->IsItemPropGump() != 0) && g->LifetimeOver(now))
            DestroyGump(g);
    });
}

void CGumpManager::Update()
{
    PassGuard pass;
    UpdateBarks();
    forEachTopLevel(0, [](CGump* g) {
        if (!g->closing)
            g->Update();
    });
    for (CGump* g = state().first; g != nullptr; g = g->NextSibling())
        if (g_placeChecked.count(g) == 0)
            KeepWindowInsideTheScreen(g);
}

// Opening.

void CGumpManager::RegisterGumpFactory(int gumpId, GumpFactory factory)
{
    state().factories[gumpId] = std::move(factory);
}

void CGumpManager::UnregisterGumpFactory(int gumpId)
{
    state().factories.erase(gumpId);
}

std::vector<int> RegisteredGumpIds()
{
    std::vector<int> ids;
    for (const auto& [id, factory] : state().factories)
        if (factory)
            ids.push_back(id);
    return ids;
}

namespace {

CGump* raise(CGump* gump)
{
    gump->BringToFront(false);
    if (gump->minimized != 0)
        gump->Restore();
    gump->ClampToScreen();
    return gump;
}

CGump* findTopLevel(int (CGump::*kind)() const)
{
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if ((g->*kind)() != 0)
            return g;
    return nullptr;
}

/** The name a player knows a window by, for the windows the keys and the desktop open. */
const char* windowName(int gumpId)
{
    switch (gumpId) {
    case 7: return "journal";
    case 10: return "paperdoll";
    case 5000: return "options";
    case 5010:
    case 5011: return "radar";
    default: return nullptr;
    }
}

CGump* make(int id, const GumpOpenRequest& request)
{
    const auto it = state().factories.find(id);
    if (it == state().factories.end() || !it->second) {
        KZReport::warning("CGumpManager::OpenGump: no window is known for gump %d.\n", request.gumpId);
        // The player hears it too, once a window: a key that seems to do nothing looks broken.
        if (state().missingSaid.insert(request.gumpId).second) {
            char text[96];
            if (const char* name = windowName(request.gumpId))
                std::snprintf(text, sizeof text, "The %s window is not part of this client yet.", name);
            else
                std::snprintf(text, sizeof text, "Window %d is not part of this client yet.", request.gumpId);
            textServices().AddSystemMessage(0, 3, text);
        }
        return nullptr;
    }
    return it->second(request);
}

} // namespace

CGump* CGumpManager::OpenGump(CObj* object, int gumpId, CGump* parent, int containerFlag, int statusFlag)
{
    ManagerState& s = state();
    if (object != nullptr) {
        CGump* found = FindGumpForObject(object, gumpId == 10, gumpId == 48, s.first, statusFlag);
        if (found != nullptr)
            return raise(found);
    }
    if (gumpId == 5000)
        if (CGump* options = findTopLevel(&CGump::IsOptionsGump)) {
            // Another options window is clamped, never doubled.
            for (CGump* g = s.first; g != nullptr; g = g->NextSibling())
                if (g->IsOptionsGump() != 0 && g != options)
                    g->ClampToScreen();
            return raise(options);
        }
    if (gumpId == 5010 || gumpId == 5011)
        if (CGump* radar = findTopLevel(&CGump::IsRadarGump)) {
            delete radar;
            gumpId = 5011;
        }
    if (gumpId == 7)
        if (CGump* journal = findTopLevel(&CGump::IsTextGump))
            return raise(journal);
    if (gumpId == 48) {
        PassGuard pass;
        forEachTopLevel(1, [](CGump* g) {
            if (g->IsShopGump() != 0)
                DestroyGump(g);
        });
    }

    GumpOpenRequest request;
    request.object = object;
    request.gumpId = gumpId;
    request.statusFlag = statusFlag;
    GetGumpArtSize(gumpId, &request.artWidth, &request.artHeight);
    const int w = request.artWidth;
    const int h = request.artHeight;
    const int screenW = ScreenWidth;
    CGump* gump = nullptr;
    switch (gumpId) {
    case 7:
    case 5010:
    case 5011:
        gump = make(gumpId, request);
        break;
    case 8:
        gump = make(gumpId, request);
        break;
    case 0xFFFF: // a spellbook: its own window, centred on the play area
        request.x = -1;
        gump = make(gumpId, request);
        break;
    case 10:
        request.x = screenW - w;
        gump = make(gumpId, request);
        break;
    case 48:
        if (object == nullptr) {
            KZReport::error("CGumpManager::OpenGump, case '48': Prevented client crash by not calling 'NEW "
                            "CShopGump(150, 5, pObj);' when pObj==NULL. Return value will also be NULL.\n");
            return nullptr;
        }
        request.x = 150;
        request.y = 5;
        gump = make(gumpId, request);
        break;
    case 49: {
        int px = 0, py = 0;
        MouseManager::GetPosition(px, py);
        request.x = px - 50;
        request.y = py - 37;
        gump = make(gumpId, request);
        break;
    }
    case 5000: {
        int w1 = 0, h1 = 0;
        GetGumpArtSize(5001, &w1, &h1);
        if (w == 0 || w1 == 0) {
            platform::showMessageBox("Error", "Missing ClientCfg GUMP art!");
            return nullptr;
        }
        gump = make(gumpId, request);
        break;
    }
    default:
        if (containerFlag == 0) {
            request.x = screenW - w;
            if (s.factories.count(gumpId) != 0)
                gump = make(gumpId, request);
            else {
                gump = new CGump(request.x, 0, 0, object, 1, w, h);
                gump->artId = gumpId;
            }
        } else if (OffsetGumps != 0) {
            // Each container opens 16 pixels further on, back to 16 before it would reach the edges.
            ContainerCascade& cascade = s.cascade;
            cascade.x += 16;
            cascade.y += 16;
            if (cascade.x + w >= screenW - 16)
                cascade.x = 16;
            if (cascade.y + h >= ScreenHeight - 16)
                cascade.y = 16;
            request.x = cascade.x;
            request.y = cascade.y;
            gump = make(kContainerFactory, request);
        } else {
            request.x = screenW - w - 10;
            request.y = 10;
            gump = make(kContainerFactory, request);
        }
        break;
    }
    if (gump == nullptr)
        return nullptr;
    gump->AttachToParent(parent);
    AddDirty(gump->TreeRect());
    return gump;
}

CGump* CGumpManager::FindGumpForObject(CObj* object, int wantPaperdoll, int wantShop, CGump* start, int wantStatus)
{
    for (CGump* g = start; g != nullptr; g = g->NextSibling()) {
        if (g->object == object && !g->closing) {
            if (g->IsCourseGump() != 0 || g->IsStackGump() != 0)
                return g;
            const bool flags = wantPaperdoll != 0 || wantShop != 0 || wantStatus != 0;
            if (isContainer(object) && g->IsContainerGump() != 0 && !flags)
                return g;
            if (isMobile(object)) {
                const bool paperdoll = g->IsPaperdollGump() != 0;
                const bool shop = g->IsShopGump() != 0 && (wantShop == 0 || g->AnswersGumpId(48));
                const bool status = g->IsStatusGump() != 0;
                if ((wantPaperdoll != 0 && paperdoll) || (wantShop != 0 && shop) || (wantStatus != 0 && status))
                    return g;
                if (!flags && !paperdoll && !shop && !status)
                    return g;
            }
        }
        if (CGump* inner = FindGumpForObject(object, wantPaperdoll, wantShop, g->FirstChild(), wantStatus))
            return inner;
    }
    return nullptr;
}

CGump* CGumpManager::FindGumpOfContainer(CObj* item)
{
    CObj* holder = item != nullptr ? item->parent : nullptr;
    if (holder == nullptr)
        return nullptr;
    const bool mobile = isMobile(holder);
    const bool container = isContainer(holder);
    for (CGump* g = state().first; g != nullptr; g = g->NextSibling())
        if (g->object == holder && ((mobile && g->IsPaperdollGump() != 0) || (container && g->IsContainerGump() != 0)))
            return g;
    return nullptr;
}

bool CGumpManager::RoomForAnotherWindow(const char* what, bool playersOwn)
{
    ManagerState& s = state();
    size_t open = 0;
    // Windows only: not the world view, nor what the world shows on it, nor the texts.
    for (CGump* g = s.first; g != nullptr; g = g->NextSibling())
        if (!g->closing && g->IsBarkGump() == 0 && pictureLayerOf(g) == kPictureLayers - 1)
            ++open;
    if (open < kMaxWindows)
        s.windowRefusalSaid = false;
    if (open < kMaxWindows + (playersOwn ? kPlayersOwnWindows : 0))
        return true;
    if (!s.windowRefusalSaid)
        KZReport::message("CGumpManager: %zu windows are open, the most there may be: %s is refused, as are the "
                          "windows after it until one closes.\n",
                          open, what);
    s.windowRefusalSaid = true;
    return false;
}

CGump* CGumpManager::ShowMessageGump(const char* text, CGump* owner, int okButton, int flag, int unicode)
{
    ManagerState& s = state();
    CGump* gump = messageGumpMakerSlot().get().MakeMessageGump(text, owner, okButton, flag, unicode);
    if (gump == nullptr)
        return nullptr;
    gump->AttachToParent(nullptr);
    s.modal = gump;
    // A message that takes keys, made while another one stood, could not take them from it until now.
    if (gump->AsFocusedControl() != nullptr)
        SetFocus(gump);
    AddDirty(gump->TreeRect());
    return gump;
}

KZ_SERVICE_SLOT(MessageGumpMaker, messageGumpMakerSlot, "message gumps")
KZ_SERVICE_SLOT(ToolTipMaker, toolTipMakerSlot, "tool tips")

GumpRect CGumpManager::GameArea()
{
    const ManagerState& s = state();
    if (s.gameAreaSet)
        return s.gameArea;
    int w = 640, h = 480;
    GetPlaySize(w, h);
    return {0, 0, w, h};
}

void CGumpManager::SetGameArea(const GumpRect& area)
{
    state().gameArea = area;
    state().gameAreaSet = true;
}

// Texts and tables.

const CUnicodeString* CGumpManager::GetGumpText(int id)
{
    if (id < 0)
        return nullptr;
    ManagerState& s = state();
    static constexpr const char* kSections[9] = {"gt_5400", "gt_5000", "gt_4000", "gt_2400", "gt_2310",
                                                 "gt_2000", "gt_1010", "gt_0000", "tooltips"};
    static constexpr int kFirst[9] = {5400, 5000, 4000, 2400, 2310, 2000, 1010, 0, 100000};
    if (!s.textsLoaded) {
        s.textsLoaded = true;
        const char* code = LanguageManager::getUserLanguageCode();
        for (size_t i = 0; i < 9; ++i)
            s.texts[i] = LanguageManager::loadSection(kSections[i], code, kSections[i]);
    }
    // The first section whose range holds the id and that has the entry; past its end, the next one down.
    for (size_t i = 0; i < 9; ++i) {
        if (id < kFirst[i] || s.texts[i] == nullptr)
            continue;
        const int entry = id - kFirst[i];
        if (entry < s.texts[i]->getCount())
            if (const CUnicodeString* text = s.texts[i]->getStr(entry, true))
                return text;
    }
    return nullptr;
}

int CGumpManager::GetContainerGumpId(int graphic)
{
    struct Range {
        int first, last, gump;
    };
    static constexpr Range kTable[] = {
        {2448, 2448, 65},   {2476, 2476, 65},   {2481, 2481, 65},   {2472, 2472, 75},   {3712, 3712, 75},
        {2473, 2473, 68},   {3644, 3647, 68},   {3710, 3710, 68},   {2474, 2474, 67},   {3709, 3709, 67},
        {2475, 2475, 74},   {3708, 3708, 74},   {2480, 2480, 60},   {2482, 2482, 60},   {3701, 3701, 60},
        {3705, 3705, 60},   {2604, 2607, 81},   {2612, 2615, 81},   {2620, 2635, 81},   {2608, 2611, 72},
        {2616, 2619, 72},   {2636, 2637, 78},   {2640, 2641, 78},   {2638, 2639, 79},   {2642, 2643, 79},
        {2711, 2718, 77},   {3612, 3612, 2350}, {4013, 4013, 2350}, {3648, 3649, 66},   {3650, 3651, 73},
        {3702, 3702, 61},   {3703, 3704, 62},   {3707, 3707, 62},   {3711, 3711, 62},   {3715, 3715, 62},
        {4011, 4011, 62},   {4014, 4014, 62},   {4104, 4104, 62},   {5453, 5453, 62},   {6464, 6464, 62},
        {6870, 6871, 62},   {3706, 3706, 63},   {4006, 4006, 2330}, {7774, 7774, 82},   {11000, 11000, 71},
        {15973, 15973, 76}, {16019, 16019, 76}, {16046, 16046, 76}, {16057, 16057, 76},
    };
    for (const Range& r : kTable)
        if (graphic >= r.first && graphic <= r.last)
            return r.gump;
    return 9;
}

GumpRect CGumpManager::GetContainerContentRect(int gumpId)
{
    struct Entry {
        int gump;
        GumpRect rect;
    };
    static constexpr Entry kTable[] = {
        {7, {30, 30, 270, 170}},   {9, {20, 85, 124, 196}},   {60, {44, 65, 186, 159}},  {61, {29, 34, 137, 128}},
        {62, {33, 36, 142, 148}},  {63, {19, 47, 182, 123}},  {64, {16, 38, 152, 125}},  {65, {35, 38, 145, 116}},
        {66, {18, 105, 162, 178}}, {73, {18, 105, 162, 178}}, {74, {18, 105, 162, 178}}, {67, {16, 51, 184, 124}},
        {75, {16, 51, 184, 124}},  {68, {20, 10, 170, 100}},  {71, {16, 10, 148, 138}},  {72, {16, 10, 154, 94}},
        {81, {16, 10, 154, 94}},   {76, {46, 74, 196, 184}},  {77, {76, 12, 140, 68}},   {78, {24, 96, 196, 152}},
        {79, {24, 96, 196, 152}},  {82, {0, 0, 110, 62}},     {2330, {0, 0, 282, 230}},  {2350, {0, 0, 282, 210}},
    };
    for (const Entry& e : kTable)
        if (e.gump == gumpId)
            return e.rect;
    return {0, 0, 200, 200};
}

GumpManagerServices& CGumpManager::services()
{
    static CoreGumpServices services;
    return services;
}
