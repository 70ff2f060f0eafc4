/** @file The gump: the base of every window and control drawn inside the game screen. */
#pragma once

#include "client/gumps/framework/gump_canvas.h"
#include "client/gumps/framework/gump_kind.h"
#include "platform/memory/zeroed_allocator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class CObj;
class CFocusedControl;

/**
 * A frame bitmap: width x height pixels in rows of stride pixels (the width rounded up to a
 * multiple of 8), in the display's format; 0 is transparent.
 */
struct GumpBitmap {
    /** Pixels are only ever made in fresh memory (a bitmap never shrinks and grows again), where they are 0. */
    template <class T>
    using ZeroedAllocator = platform::ZeroedAllocator<T>;

    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint16_t, ZeroedAllocator<uint16_t>> pixels;

    GumpBitmap() = default;
    GumpBitmap(int w, int h);
    int stride() const { return (width + 7) & ~7; }
    /** Every pixel back to 0 (transparent). */
    void clear();
    uint16_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * stride() + x]; }
    uint16_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * stride(); }
};

/** One entry of a gump's frame table: a word for the class's own use and the bitmap (or none). */
struct GumpFrame {
    uint32_t tag = 0;
    std::unique_ptr<GumpBitmap> bitmap;
};

/**
 * The base of every gump. A gump is a rectangle at a position relative to its parent (top-level
 * gumps: relative to the screen, or to the game area when they answer IsGameAreaRelative), with
 * frame bitmaps or a gump art id, and a tree of children (first = front-most). CGumpManager owns
 * the top-level gumps, a parent owns its children; deleting a gump deletes its children and
 * removes it from every pointer the framework keeps (focus, modal, capture, the gump under the
 * pointer, running iterations). Main thread only.
 */
class CGump {
public:
    static constexpr int kNoToolTipOverride = -123;

    /** The plain gump: frameCount empty frames of width x height; art id -1. */
    CGump(int x, int y, int ignored, CObj* object, int frameCount, int width, int height);
    virtual ~CGump();
    CGump(const CGump&) = delete;
    CGump& operator=(const CGump&) = delete;

    // Slots 1-29.
    /** The front-most live gump of this tree at (x, y) in this gump's coordinates, skipping excluded. */
    virtual CGump* GetGumpAt(int x, int y, CGump* excluded);
    /** Keeps the back-buffer pixels under the gump (inside the canvas) for the end of the frame. */
    virtual void SaveBackground(const GumpCanvas& canvas);
    /** Draws the gump (its frame or art), then its children from the back to the front. */
    virtual void Draw(const GumpCanvas& canvas);
    virtual bool HitTest(int x, int y);
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonUp(int x, int y);
    virtual void OnRButtonDown(int x, int y);
    virtual void OnRButtonUp(int x, int y);
    /** Asks the mouse manager for the normal pointer. */
    virtual void OnMouseOver(int x, int y);
    /** Asks for cursor kind 0. */
    virtual void OnMouseLeave();
    virtual void OnDrag(int x, int y);
    virtual void OnMouseTick();
    virtual void OnThumbMove(int position, int range, CGump* thumb);
    virtual void OnThumbRelease(int position, int range, CGump* thumb);
    virtual void Resize(int width, int height, int flag);
    virtual CObj* GetObjectAt(int x, int y);
    virtual void OnChar(uint16_t character);
    virtual void OnChildChanged(CGump* child);
    virtual void OnChildTab();
    virtual void OnChildEnter();
    virtual void OnChildEscape();
    virtual void OnChildPress(CGump* child);
    virtual void OnChildDoubleClick(CGump* child);
    /** Once per interface pass, from CGumpManager::Update. */
    virtual void Update();
    virtual void OnDropDown(CGump* child);
    /** The tooltip override unless it is -123, else the art id. */
    virtual int GetToolTipId(int x, int y);
    virtual void HandleButtonPress(int buttonId);

    /**
     * What the gump is: its kind and flags. CGump answers a plain kind without flags (transparent,
     * closable); a window class answers its own. It is asked rather than stored because some answers
     * follow the window's state (a bark over an item that goes into a container, a server gump's
     * nodispose), and while a base part is being built or torn down the gump answers as that base.
     */
    virtual GumpTraits Traits() const { return {}; }

    // The kind questions generic code asks instead of looking at types: 1 or 0, from Traits.
    GumpKind Kind() const { return Traits().kind; }
    bool HasFlag(GumpFlag flag) const { return Traits().flags.has(flag); }
    int IsKind(GumpKind kind) const { return Kind() == kind ? 1 : 0; }
    int AcceptsDrop() const { return HasFlag(GumpFlag::AcceptsDrop) ? 1 : 0; }
    int IsGameAreaRelative() const { return HasFlag(GumpFlag::GameAreaRelative) ? 1 : 0; }
    int IsChatFramed() const { return HasFlag(GumpFlag::ChatFramed) ? 1 : 0; }
    int IsInputControl() const { return HasFlag(GumpFlag::InputControl) ? 1 : 0; }
    int IsTransparent() const { return HasFlag(GumpFlag::Opaque) ? 0 : 1; }
    int IsClosable() const { return HasFlag(GumpFlag::NotClosable) ? 0 : 1; }
    int IsWorldPicture() const { return HasFlag(GumpFlag::InTheWorld) ? 1 : 0; }
    int IsGenericGump() const { return IsKind(GumpKind::Generic); }
    int IsMapGump() const { return IsKind(GumpKind::Map); }
    int IsGameAreaEdge() const { return IsKind(GumpKind::GameAreaEdge); }
    int IsInputGump() const { return IsKind(GumpKind::Input); }
    int IsPaperdollGump() const { return IsKind(GumpKind::Paperdoll); }
    int IsPartyGump() const { return IsKind(GumpKind::Party); }
    /** Overhead text and the item property gump. */
    int IsBarkGump() const { return IsKind(GumpKind::Bark) | IsKind(GumpKind::ItemProp); }
    int IsDragGump() const { return IsKind(GumpKind::Drag); }
    int IsChatGump() const { return IsKind(GumpKind::Chat); }
    int IsGMChatGump() const { return IsKind(GumpKind::GMChat); }
    /** The GM chat window and its parts. */
    int IsGMChatPart() const { return IsKind(GumpKind::GMChatPart) | IsKind(GumpKind::GMChat); }
    int IsMessengerGump() const { return IsKind(GumpKind::Messenger); }
    int IsHTMLInputBox() const { return IsKind(GumpKind::HTMLInputBox); }
    int IsContainerGump() const { return IsKind(GumpKind::Container); }
    int IsTextGump() const { return IsKind(GumpKind::Text); }
    int IsThumbGump() const { return IsKind(GumpKind::Thumb); }
    int IsStackGump() const { return IsKind(GumpKind::Stack); }
    int IsShopGump() const { return IsKind(GumpKind::Shop); }
    int IsBillGump() const { return IsKind(GumpKind::Bill); }
    int IsButtonGump() const { return IsKind(GumpKind::Button); }
    int IsStatusGump() const { return IsKind(GumpKind::Status); }
    int IsTargetGump() const { return IsKind(GumpKind::Target); }
    int IsSkillGump() const { return IsKind(GumpKind::Skill); }
    int IsCourseGump() const { return IsKind(GumpKind::Course); }
    int IsCharCreationGump() const { return IsKind(GumpKind::CharCreation); }
    int IsOptionsGump() const { return IsKind(GumpKind::Options); }
    int IsToggleControl() const { return IsKind(GumpKind::Toggle); }
    int IsUnicodeInputControl() const { return IsKind(GumpKind::UnicodeInputControl); }
    /** Books and the spellbook. */
    int IsBookGump() const { return IsKind(GumpKind::Book) | IsKind(GumpKind::Spellbook); }
    int IsSpellbookGump() const { return IsKind(GumpKind::Spellbook); }
    int IsMacroCmdGump() const { return IsKind(GumpKind::MacroCmd); }
    int IsBBGump() const { return IsKind(GumpKind::BB); }
    int IsBBLineGump() const { return IsKind(GumpKind::BBLine); }
    int IsBBMsgGump() const { return IsKind(GumpKind::BBMsg); }
    int IsFightingGump() const { return IsKind(GumpKind::Fighting); }
    int IsMissileGump() const { return IsKind(GumpKind::Missile); }
    int IsSignGump() const { return IsKind(GumpKind::Sign); }
    int IsHueGump() const { return IsKind(GumpKind::Hue); }
    int IsEditListGump() const { return IsKind(GumpKind::EditList); }
    int IsUnicodeEditListGump() const { return IsKind(GumpKind::UnicodeEditList); }
    int IsSpellIconGump() const { return IsKind(GumpKind::SpellIcon); }
    int IsWaitingGump() const { return IsKind(GumpKind::Waiting); }
    int IsRadarGump() const { return IsKind(GumpKind::Radar); }
    int IsTradeGump() const { return IsKind(GumpKind::Trade); }
    int IsToolTipGump() const { return IsKind(GumpKind::ToolTip); }
    int IsProfileGump() const { return IsKind(GumpKind::Profile); }
    int IsEscalateGump() const { return IsKind(GumpKind::Escalate); }
    int IsPointerGump() const { return IsKind(GumpKind::Pointer); }
    int IsSkillStateButton() const { return IsKind(GumpKind::SkillStateButton); }
    int IsItemPropGump() const { return IsKind(GumpKind::ItemProp); }
    int IsAcctLoginGump() const { return IsKind(GumpKind::AcctLogin); }

    // Operations the framework asks of some kinds.
    /** Ends editing when the gump loses the keyboard focus (text fields and the windows that hold them). */
    virtual void EndEditOnFocusLoss() {}
    /** The gump has just taken the keyboard focus (a text field shows its caret from now on). */
    virtual void OnFocusGained() {}
    /** The text control the window procedure types into while this gump has the focus, or null. */
    virtual CFocusedControl* AsFocusedControl() { return nullptr; }
    /**
     * For windows that are their own text control over several fields: true while the field keys
     * would go to is on the screen (a server gump's active entry on a page turned away is not).
     */
    virtual bool KeyFieldShown() const { return true; }
    /** For text fields: true when the field shows its text masked (a password). */
    virtual bool MasksText() const { return false; }
    /**
     * False when an open request for that gump id finds this window of its object but must not
     * raise it as its answer (a vendor's sell window is no answer to a request for his buy window).
     */
    virtual bool AnswersGumpId(int /*gumpId*/) const { return true; }
    /** For bark gumps: the gump whose moves and raises it follows, or null. */
    virtual CGump* TiedOwner() { return nullptr; }
    /** For bark gumps: a mobile or corpse speaks it (a left click may take it). */
    virtual bool HasSpeaker() { return false; }
    /** For timed gumps (barks): true once their lifetime has run out at tick now. */
    virtual bool LifetimeOver(uint32_t /*now*/) { return false; }
    /** For buttons: the parent's minimized state in which the button is live (0 normal, 1 minimized). */
    virtual int ActiveState() { return 0; }
    /** Status bars refresh their bar display before a frame is shown. */
    virtual void BeforePresent() {}

    // Tree.
    /** Inserts the gump as the front-most child of parent, or at the front of the top-level list. */
    void AttachToParent(CGump* parent);
    CGump* Parent() const { return parent_; }
    CGump* FirstChild() const { return firstChild_; }
    CGump* LastChild() const { return lastChild_; }
    CGump* NextSibling() const { return next_; }
    CGump* PrevSibling() const { return prev_; }
    /** True for the parent itself and every gump above this one. */
    bool IsDescendantOf(const CGump* ancestor) const;
    /**
     * True while the gump is on the screen: neither it nor any gump above it is hidden or closing,
     * each stands on its parent's shown page (or on every page), it is not minimized itself, and
     * under a minimized window it lies inside that window's small form.
     */
    bool IsShown() const;

    // Placement.
    void GumpToScreenCoords(int& x, int& y) const;
    void ScreenToGumpCoords(int& x, int& y) const;
    /** The screen rectangle: the minimized size while minimized. */
    GumpRect ScreenRect() const;
    /** The screen rectangle with every child's. */
    GumpRect TreeRect() const;
    void BringToFront(bool keepFocus);
    /** Moves by (dx, dy) with the children and tied barks; the dirty area is added to *accumulator when given. */
    void MoveBy(int dx, int dy, bool top, GumpRect* accumulator, bool keepOnScreen);
    void ClampToScreen();
    void PlaceBesideGameArea();
    /**
     * Centres the window, at its present size, on the game area, never past the client window's
     * top left corner: every window that opens centred opens here (in a restored desktop's larger
     * window the game area is only a part of it, with the saved windows beside it).
     */
    void CentreOnGameArea();
    void Minimize();
    void Restore();
    /** The button callback most windows use: HandleButtonPress with the last pressed id. */
    void ForwardButtonPress();

    // Frames.
    /** Makes frame index a width x height bitmap (cleared) and returns it. */
    GumpBitmap* MakeFrame(int index, int width, int height);
    GumpBitmap* Frame(int index);
    void SetFrameCount(int count);
    int FrameCount() const { return static_cast<int>(frames_.size()); }

    // Fields (public, as derived classes and the manager read and set them freely).
    const char* name = "normal gump";
    int lastPressedId = 0;
    int childPressFlag = 0;
    int frameIndex = 0;
    int width = 0;
    int height = 0;
    int minimizedWidth = 0;
    int minimizedHeight = 0;
    int x = 0;
    int y = 0;
    CObj* object = nullptr;
    int artId = -1;
    uint8_t page = 0;
    int drawn = 0;
    int minimized = 0;
    int visible = 1;
    int grabX = 0;
    int grabY = 0;
    int normalX = 0;
    int normalY = 0;
    int minimizedX = 0;
    int minimizedY = 0;
    int slotX = 0;
    int slotY = 0;
    int toolTipOverride = kNoToolTipOverride;
    /** Set while the gump waits to be deleted at the end of the present pass. */
    bool closing = false;

protected:
    /** The base construction every derived class starts from (InitDefaults): nothing set but the defaults. */
    CGump();
    /** Draws the present frame bitmap or the art, transparent where IsTransparent answers 1. */
    void DrawOwnImage(const GumpCanvas& canvas);
    /** ScreenRect for a gump's own member functions, which run on a live gump: it is not looked up. */
    GumpRect OwnScreenRect() const;

private:
    friend class CGumpManager;
    void Unlink();
    bool HoldsSlot() const;
    /** The screen rectangle with its top-left corner at (left, top). */
    GumpRect rectAt(int left, int top) const;

    std::vector<GumpFrame> frames_;
    CGump* next_ = nullptr;
    CGump* prev_ = nullptr;
    CGump* firstChild_ = nullptr;
    CGump* lastChild_ = nullptr;
    CGump* parent_ = nullptr;
    bool inSlotList_ = false;
    bool artMissingLogged_ = false;
    uint64_t identity_ = 0;

    template <class T>
    friend class GumpRef;
};

/** True while the gump exists (constructed and not yet destroyed). */
bool IsLiveGump(const CGump* gump);

/**
 * A window held by identity rather than by address: a window that keeps another one it does not
 * own (the window it resizes, answers to or is paired with) keeps it in one of these. It gives
 * the gump while that gump lives and null from the moment it is destroyed, whichever way it went
 * and whatever kind the holder is; a later gump made at the same address is not taken for it.
 * A closing gump (hidden until the end of the pass) still lives. Main thread only.
 */
template <class T>
class GumpRef {
public:
    GumpRef() = default;
    GumpRef(T* gump) { *this = gump; }
    GumpRef& operator=(T* gump)
    {
        gump_ = gump;
        identity_ = gump != nullptr ? static_cast<const CGump*>(gump)->identity_ : 0;
        return *this;
    }
    /** The gump, or null once it is gone. */
    T* get() const
    {
        if (gump_ == nullptr || !IsLiveGump(gump_) || gump_->identity_ != identity_)
            return nullptr;
        return static_cast<T*>(gump_);
    }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    CGump* gump_ = nullptr;
    uint64_t identity_ = 0;
};

/**
 * The minimized-gump grid: 96 x 64 cells from (16, 16), column by column. Given the gump to place,
 * the first free cell where its icon covers no other window (a text, or a marker the world shows,
 * does not count), else the first free cell.
 */
bool TakeMinimizedSlot(int& x, int& y, CGump* placing = nullptr);
void ReleaseMinimizedSlot(int x, int y);
/** Empties the grid (start-up and tests). */
void ResetMinimizedSlots();
