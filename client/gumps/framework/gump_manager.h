/** @file The gump manager: the top-level list and z-order, focus, modal gump, hit tests, the frame's draw passes, opening by id. */
#pragma once

#include "client/core/gump_services.h"
#include "client/core/service_slot.h"
#include "client/gumps/framework/gump.h"

#include <functional>
#include <string>

class CUnicodeString;

/** What a window factory gets: the request of OpenGump and the place the manager chose. */
struct GumpOpenRequest {
    CObj* object = nullptr;
    int gumpId = 0;
    /** The art size of the id (0 x 0 when it has no art). */
    int artWidth = 0;
    int artHeight = 0;
    /** The default place of the id's window. */
    int x = 0;
    int y = 0;
    int statusFlag = 0;
};
using GumpFactory = std::function<CGump*(const GumpOpenRequest&)>;

/**
 * Makes the blocking message gump of ShowMessageGump: the OK button (okButton set) or the
 * progress button, the flag as the OK handler's value. The wiring installs the framework's; the
 * default makes none.
 */
class MessageGumpMaker {
public:
    virtual ~MessageGumpMaker() = default;
    virtual CGump* MakeMessageGump(const char* /*text*/, CGump* /*owner*/, int /*okButton*/, int /*flag*/, int /*unicode*/)
    {
        return nullptr;
    }
};
ServiceSlot<MessageGumpMaker>& messageGumpMakerSlot();

/**
 * Makes the frame's tool tip gump for a text (the manager places it); null for none. Without one
 * installed no tool tip is looked for.
 */
class ToolTipMaker {
public:
    virtual ~ToolTipMaker() = default;
    virtual CGump* MakeToolTip(const CUnicodeString& /*text*/) { return nullptr; }
};
ServiceSlot<ToolTipMaker>& toolTipMakerSlot();

/**
 * The one gump manager (process-wide, main thread only). The top-level list is the z-order:
 * first = front-most. Loops over the list that may delete gumps keep the next gump in one of two
 * saved-next pointers, which a dying gump advances; a gump closed with DestroyGump while a pass
 * or an input event runs is hidden at once and deleted when the pass ends.
 */
class CGumpManager {
public:
    /** Window factories: OpenGump asks them by id; the container factory serves container openings. */
    static constexpr int kContainerFactory = -1;

    static void startup();
    static void shutdown();
    static void ResetDC();

    static CGump* First();
    static CGump* Last();
    /**
     * The front-most gump at the screen point (the modal gump's tree only, while one is set): a window
     * before any text or marker the world shows, as they are drawn.
     */
    static CGump* GetGumpAt(int x, int y, CGump* excluded, int speechFlag);
    /** Whether a top-level gump is the game area or shows on it what the world shows (not a window). */
    static bool StandsInTheWorld(CGump* gump);

    /**
     * Draws every gump into the rectangle of the back buffer: background save, draw (the windows over
     * every text, marker and effect the world shows, whatever their order in the list); with the
     * last flag the frame is presented and the saved pixels are put back, so that the back buffer
     * again holds the world alone.
     */
    static void DrawAllGumps(int left, int top, int right, int bottom, int lastPass);
    /** The interface pass: timed gumps expire, then every top-level gump's Update. */
    static void Update();
    static void UpdateBarks();

    static void SetFocus(CGump* gump);
    static void KillFocus();
    static CGump* Focus();
    static void SetModal(CGump* gump);
    static CGump* Modal();
    /** The gump under the pointer since the last mouse update. */
    static CGump* mouseonGump;
    /** The popup help gump, or null. */
    static CGump* helpTextGump;

    /** Opens (or raises) the window of an id; null when none can be made. */
    static CGump* OpenGump(CObj* object, int gumpId, CGump* parent, int containerFlag, int statusFlag);
    static void RegisterGumpFactory(int gumpId, GumpFactory factory);
    static void UnregisterGumpFactory(int gumpId);
    static CGump* FindGumpForObject(CObj* object, int wantPaperdoll, int wantShop, CGump* start, int wantStatus);
    static CGump* FindGumpOfContainer(CObj* item);

    /** Closes a gump: deleted now, or hidden and deleted at the end of the running pass. */
    static void DestroyGump(CGump* gump);
    static void CloseClosableGumps();
    static void CloseAllClosableGumps();
    static void CloseWorldGumps();
    /**
     * Runs a step once the gumps closed so far are gone: at once when no pass runs, else when the
     * outermost pass ends, after its closings (so what their destructors do comes first).
     */
    static void AfterClosings(std::function<void()> step);
    /**
     * Deletes every window closed so far now, inside a pass or an input event too: for the end of
     * the process only, whose exit never returns into the pass (what the windows send on closing
     * has to go out before the connections go). The steps waiting for the closings stay waiting.
     */
    static void FinishClosingsForExit();
    /** The gump CloseClosableGumps spares. */
    static void SetKeptGump(CGump* gump);
    /** The next container opened offset opens where the first of a run does (a log-out). */
    static void ResetContainerCascade();
    static bool ContainerCascadeFresh();

    /**
     * How many windows may be open together (texts over objects and system texts not counted, as
     * they have bounds of their own): many times what a player opens, so that only a server that
     * sends window after window reaches it.
     */
    static constexpr size_t kMaxWindows = 128;
    /**
     * The windows past kMaxWindows kept for what the player himself asked for (his own containers
     * and paperdoll, what he used): however many windows the server opened, his own still open.
     */
    static constexpr size_t kPlayersOwnWindows = 64;
    /**
     * Whether one more window may open; past kMaxWindows a window the server asks for is refused
     * (past kMaxWindows + kPlayersOwnWindows one the player asked for), the first refusal of a run
     * of them logged. A caller whose server waits for the window's answer sends the answer its
     * close would. Only windows count: not the world view, what the world shows (effects, the
     * weather, markers) nor the texts, which have bounds of their own.
     */
    static bool RoomForAnotherWindow(const char* what, bool playersOwn = false);

    /** The message gump: made by the installed maker (messageGumpMakerSlot), modal and at the front. Null without one. */
    static CGump* ShowMessageGump(const char* text, CGump* owner, int okButton, int flag, int unicode);

    /** The text of a gump text id, or null. */
    static const CUnicodeString* GetGumpText(int id);
    static int GetContainerGumpId(int graphic);
    static GumpRect GetContainerContentRect(int gumpId);

    /** The game area on the screen (the renderer sets it); the screen at the play size until then. */
    static GumpRect GameArea();
    static void SetGameArea(const GumpRect& area);

    // The desktop: which windows were open and where (desktop.cpp).
    /** Writes the macros, the related settings and the desktop file (when desktop saving is on). */
    static void SaveDesktop();
    /** Writes the desktop file alone, for the world about to be left for another shard's (its windows close next). */
    static void SaveDesktopOfTheWorldLeft();
    /**
     * Her windows again as the switch away left them (else from her desktop file), for the world of
     * the character the files are named for taken up again at a switch (the switch away closed
     * them): no macros, no character data.
     */
    static void ReopenDesktopWindows();
    /** The bytes of the desktop file for the present windows. */
    static std::vector<uint8_t> BuildDesktop();
    /** After login: the macros and the desktop file of the character, slot or new player. */
    static void RestoreDesktop();
    /** Applies a desktop file; the number of restore-table entries. */
    static int LoadDesktop(const std::vector<uint8_t>& bytes, bool newbie);
    static void ClearDesktopQueue();
    /** Every game tick: the next open request of the restored containers and spellbooks. */
    static void ProcessDesktopQueue();
    /** A container or spellbook opened: a queued one gets its saved place. */
    static void ApplyDesktopPosition(uint32_t serial, CGump* container, CGump* spellbook);
    static bool DesktopQueueStopped() { return false; }

    /**
     * The focused text control, or null. While the focused field is not shown, a control that takes
     * every key and does nothing with it.
     */
    static CFocusedControl* FocusedControl();
    /**
     * The masked field (a password) on the screen that takes the keys no other field takes: in the
     * front-most window that shows one, its highest; null when none shows.
     */
    static CGump* ShownMaskedField();

    /** The manager as the application core calls it; installed by the start-up. */
    static GumpManagerServices& services();

    // For the gumps.
    /** Keeps the back-buffer pixels of rect (inside the canvas) in the save buffer. */
    static void SaveRect(const GumpCanvas& canvas, const GumpRect& rect);
    /** Marks a screen area for redrawing (the renderer's dirty rectangles; gathered here until it lands). */
    static void AddDirty(const GumpRect& rect);
    /** The area marked since the last call, and clears it. */
    static GumpRect TakeDirty();
    /** Saved rectangles waiting to be put back (for tests). */
    static size_t SavedRectCount();

    /** Runs while a pass or an input event works on the gumps; closings wait until the outermost ends. */
    class PassGuard {
    public:
        PassGuard();
        ~PassGuard();
        PassGuard(const PassGuard&) = delete;
        PassGuard& operator=(const PassGuard&) = delete;
    };

private:
    friend class CGump;
    static void SetListEnds(CGump* first, CGump* last);
    /** Removes a dying gump from every pointer the framework keeps. */
    static void ForgetDyingGump(CGump* gump);
    /** Sets the deletion flag; returns its previous value. */
    static bool SetDeleting(bool on);
    static void DrawPiece(const GumpCanvas& canvas);
    static void PresentAndRestore();
    static void BuildToolTip();
};
