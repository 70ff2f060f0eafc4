/** @file The window on SDL2. */
#include "platform/sdl/sdl_window.h"

#include "platform/exit/exit.h"
#include "platform/memory/prefault.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/x11_guard.h"
#include "platform/window/utf16_text.h"
#include "platform/window/virtual_keys.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

using Kind = WindowMessage::Kind;

Uint32 sdlFormat(PixelLayout layout)
{
    return layout == PixelLayout::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
}

/**
 * Widens a 5-bit or 6-bit channel to 8 bits: c * 255 / 31 (or / 63), rounded down, as SDL's own
 * conversion does for 5-bit channels; full intensity stays full.
 */
constexpr uint16_t widen5(uint16_t v)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(v * 1053u) >> 7);
}
constexpr uint16_t widen6(uint16_t v)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(v * 259u + 3u) >> 6);
}
static_assert(widen5(31) == 255 && widen5(4) == 32 && widen6(63) == 255 && widen6(21) == 85);

/** Where the three channels go in a 32-bit format with 8-bit channels, and the bits set to opaque. */
struct WideFormat {
    int redShift = 0;
    int greenShift = 0;
    int blueShift = 0;
    uint32_t opaque = 0;
};

/** The target's layout when it is a 32-bit format with 8-bit red, green and blue; none otherwise. */
bool wideFormatOf(const SDL_Surface* target, WideFormat& out)
{
    const SDL_PixelFormat* f = target->format;
    if (f->BytesPerPixel != 4 || f->Rmask != (0xFFu << f->Rshift) || f->Gmask != (0xFFu << f->Gshift) ||
        f->Bmask != (0xFFu << f->Bshift))
        return false;
    out.redShift = f->Rshift;
    out.greenShift = f->Gshift;
    out.blueShift = f->Bshift;
    out.opaque = f->Amask;
    return true;
}

/**
 * Converts one row of 16-bit pixels into a 32-bit format. A plain loop the compiler turns into
 * vector code: a general blit looks the formats up for every pixel.
 */
template <bool k565>
void widenRow(const uint16_t* from, uint32_t* to, int count, const WideFormat& format)
{
    const int rs = format.redShift;
    const int gs = format.greenShift;
    const int bs = format.blueShift;
    const uint32_t opaque = format.opaque;
    for (int i = 0; i < count; ++i) {
        // The channels are widened in 16 bits (the products fit), so the loop runs on eight pixels at once.
        const uint16_t p = from[i];
        const uint16_t r = k565 ? widen5(static_cast<uint16_t>(p >> 11)) : widen5(static_cast<uint16_t>((p >> 10) & 31));
        const uint16_t g = k565 ? widen6(static_cast<uint16_t>((p >> 5) & 63)) : widen5(static_cast<uint16_t>((p >> 5) & 31));
        const uint16_t b = widen5(static_cast<uint16_t>(p & 31));
        to[i] = (uint32_t{r} << rs) | (uint32_t{g} << gs) | (uint32_t{b} << bs) | opaque;
    }
}

/** A lost connection to the window's X display becomes a close request instead of ending the process. */
void guardDisplay(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        x11guard::guardWindowDisplay(info.info.x11.display);
}

} // namespace

SdlWindow::SdlWindow() = default;

SdlWindow::~SdlWindow()
{
    releaseWindow();
    if (x11guard::windowDisplayLost())
        return; // nothing more can be said to a display that is gone
    if (shownSurface_ != nullptr)
        SDL_FreeSurface(shownSurface_);
    if (stretchSource_ != nullptr)
        SDL_FreeSurface(stretchSource_);
    if (waitCursor_ != nullptr)
        SDL_FreeCursor(waitCursor_);
    if (arrowCursor_ != nullptr)
        SDL_FreeCursor(arrowCursor_);
    if (videoReady_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlWindow::ensureVideo()
{
    if (videoReady_)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return false;
    videoReady_ = true;
    postedEventType_ = SDL_RegisterEvents(1);
    // Under X the window's surface reaches the display through shared memory. SDL's default there
    // shows it through an OpenGL texture instead, which without a graphics card is a software
    // rasteriser that loads tens of megabytes and wakes a thread per core on every frame.
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still decides when it is set.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return true;
}

DesktopInfo SdlWindow::desktop()
{
    DesktopInfo info;
    SDL_DisplayMode mode;
    if (ensureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        info.width = mode.w;
        info.height = mode.h;
        info.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
            info.workArea = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    }
    return info;
}

bool SdlWindow::open(const std::string& title, int clientWidth, int clientHeight)
{
    if (window_ != nullptr || !ensureVideo())
        return false;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientWidth,
                               clientHeight, SDL_WINDOW_SHOWN);
    if (window_ == nullptr)
        return false;
    if (SDL_GetWindowSurface(window_) == nullptr) {
        releaseWindow();
        return false;
    }
    mustPresent_ = true;
    guardDisplay(window_);
    SDL_StartTextInput();
    queue(WindowMessage::of(Kind::Create));
    return true;
}

void SdlWindow::releaseWindow()
{
    displayHandle_ = -1;
    displayHandleKnown_ = false;
    if (x11guard::windowDisplayLost() || (terminationRequested() && !fullScreen_)) {
        // The process is ending: the display server frees the window with the connection. With
        // the display gone SDL would wait for ever for the server to confirm that the window is
        // hidden; otherwise the teardown (the server's answers) only keeps the process from
        // ending. A full-screen window is left the long way, which puts the desktop's own mode
        // back.
        window_ = nullptr;
        locked_ = false;
        fullScreen_ = false;
        return;
    }
    locked_ = false;
    if (window_ != nullptr) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
    fullScreen_ = false;
}

void SdlWindow::destroy()
{
    if (window_ == nullptr)
        return;
    releaseWindow();
    queue(WindowMessage::of(Kind::Destroy));
}

bool SdlWindow::isVisible() const
{
    if (window_ == nullptr)
        return false;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void SdlWindow::queue(const WindowMessage& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(message);
}

bool SdlWindow::pollMessage(WindowMessage& out)
{
    // A termination signal caught by the process closes the window like its close button.
    if (takeTerminationRequest())
        queue(WindowMessage::of(Kind::Close));
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!pending_.empty()) {
                out = pending_.front();
                pending_.pop_front();
                const bool drop = dropChar_ && out.kind == Kind::Char;
                dropChar_ = false;
                if (drop)
                    continue;
                return true;
            }
        }
        if (!videoReady_)
            return false;
        SDL_Event event;
        if (SDL_PollEvent(&event) == 0)
            return false;
        translate(event);
    }
}

void SdlWindow::postMessage(const WindowMessage& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (videoReady_ && postedEventType_ != static_cast<uint32_t>(-1)) {
        // The marker keeps the posted message in its place among the system's events.
        SDL_Event marker;
        std::memset(&marker, 0, sizeof marker);
        marker.type = postedEventType_;
        posted_.push_back(message);
        if (SDL_PushEvent(&marker) == 1) {
            wake_.raise();
            return;
        }
        posted_.pop_back();
    }
    pending_.push_back(message);
    wake_.raise();
}

int SdlWindow::displayHandle()
{
    if (displayHandleKnown_ || window_ == nullptr)
        return displayHandle_;
    displayHandleKnown_ = true;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display != nullptr)
        displayHandle_ = ConnectionNumber(info.info.x11.display);
#endif
    return displayHandle_;
}

void SdlWindow::waitMessage(uint32_t timeoutMs, const SocketWaitList& sockets)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pending_.empty())
            return;
    }
    const int wake = wake_.handle();
    if (!videoReady_) {
        waitForHandles(sockets, &wake, 1, timeoutMs);
        wake_.drain();
        return;
    }
    // Events already read from the display wait in SDL's queue, where no handle shows them.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        return;
    const int display = displayHandle();
    if (display >= 0) {
        // A message posted from now on raises the wake signal, so the wait cannot miss it.
        const int handles[2] = {display, wake};
        waitForHandles(sockets, handles, 2, timeoutMs);
        wake_.drain();
        return;
    }
    // A video driver without a display handle: SDL's own wait, in short slices between which the
    // sockets and the wake signal are looked at.
    constexpr uint32_t kSlice = 10;
    for (uint32_t waited = 0; waited < timeoutMs;) {
        const uint32_t slice = std::min(kSlice, timeoutMs - waited);
        if (SDL_WaitEventTimeout(nullptr, static_cast<int>(slice)) == 1)
            return;
        waited += slice;
        if (waitForHandles(sockets, &wake, 1, 0)) {
            wake_.drain();
            return;
        }
    }
}

void SdlWindow::dropNextChar()
{
    dropChar_ = true;
}

void SdlWindow::translate(const SDL_Event& event)
{
    if (event.type == postedEventType_) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!posted_.empty()) {
            pending_.push_back(posted_.front());
            posted_.pop_front();
        }
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        queue(WindowMessage::of(Kind::Close));
        break;
    case SDL_WINDOWEVENT:
        // Shown, moved, exposed or resized: the next frame goes to the screen even if it is unchanged.
        mustPresent_ = true;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            queue(WindowMessage::of(Kind::Close));
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            WindowMessage m = WindowMessage::of(Kind::Size);
            m.width = event.window.data1;
            m.height = event.window.data2;
            queue(m);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            WindowMessage m = WindowMessage::of(Kind::Activate);
            m.active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            queue(m);
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
            queue(WindowMessage::of(Kind::Paint));
            break;
        case SDL_WINDOWEVENT_ENTER:
            pointerInside_ = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            pointerInside_ = false;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const uint32_t key = virtualKeyFromSdl(event.key.keysym.sym);
        if (key == 0)
            break;
        const Uint16 mod = event.key.keysym.mod;
        WindowMessage m;
        m.key = key;
        m.repeat = event.key.repeat != 0;
        m.ctrl = (mod & KMOD_CTRL) != 0;
        m.shift = (mod & KMOD_SHIFT) != 0;
        m.alt = (mod & KMOD_ALT) != 0;
        if (event.type == SDL_KEYUP) {
            m.kind = Kind::KeyUp;
            queue(m);
            break;
        }
        m.kind = (m.alt || key == vk::F1 + 9) ? Kind::SysKeyDown : Kind::KeyDown;
        queue(m);
        // SDL types no text for these keys; the window procedure expects their characters.
        const uint16_t ch = vk::controlCharacterFor(key);
        if (ch != 0 && !m.alt) {
            WindowMessage c = WindowMessage::of(Kind::Char);
            c.character = ch;
            queue(c);
        }
        break;
    }
    case SDL_TEXTINPUT:
        for (const uint16_t unit : utf16FromUtf8(event.text.text)) {
            WindowMessage c = WindowMessage::of(Kind::Char);
            c.character = unit;
            queue(c);
        }
        break;
    case SDL_MOUSEMOTION: {
        pointerX_ = event.motion.x;
        pointerY_ = event.motion.y;
        pointerInside_ = true;
        WindowMessage m = WindowMessage::of(Kind::MouseMove);
        m.x = event.motion.x;
        m.y = event.motion.y;
        queue(m);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        WindowMessage m;
        if (event.button.button == SDL_BUTTON_LEFT)
            m.kind = down ? Kind::LButtonDown : Kind::LButtonUp;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            m.kind = down ? Kind::RButtonDown : Kind::RButtonUp;
        else
            break;
        m.x = event.button.x;
        m.y = event.button.y;
        const KeyModifiers held = modifiers();
        m.ctrl = held.ctrl;
        m.shift = held.shift;
        m.alt = held.alt;
        queue(m);
        break;
    }
    default:
        break;
    }
}

void SdlWindow::setTitle(const std::string& title)
{
    if (window_ != nullptr)
        SDL_SetWindowTitle(window_, title.c_str());
}

void SdlWindow::clientSize(int& width, int& height)
{
    width = 0;
    height = 0;
    if (window_ != nullptr)
        SDL_GetWindowSize(window_, &width, &height);
}

void SdlWindow::setClientSize(int width, int height)
{
    if (window_ != nullptr && !fullScreen_)
        SDL_SetWindowSize(window_, width, height);
}

void SdlWindow::setPosition(int x, int y)
{
    if (window_ != nullptr && !fullScreen_)
        SDL_SetWindowPosition(window_, x, y);
}

void SdlWindow::position(int& x, int& y)
{
    x = 0;
    y = 0;
    if (window_ != nullptr)
        SDL_GetWindowPosition(window_, &x, &y);
}

void SdlWindow::setSizeLimits(bool resizable, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    if (window_ == nullptr)
        return;
    SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE);
    if (minWidth > 0 && minHeight > 0)
        SDL_SetWindowMinimumSize(window_, minWidth, minHeight);
    if (maxWidth > 0 && maxHeight > 0)
        SDL_SetWindowMaximumSize(window_, maxWidth, maxHeight);
}

bool SdlWindow::enterFullScreen(int width, int height, PixelLayout& modeLayout)
{
    mustPresent_ = true;
    if (window_ == nullptr || x11guard::windowDisplayLost())
        return false;
    const int display = SDL_GetWindowDisplayIndex(window_);
    const int count = SDL_GetNumDisplayModes(display < 0 ? 0 : display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display < 0 ? 0 : display, i, &mode) != 0 || mode.w != width || mode.h != height)
            continue;
        if (SDL_SetWindowDisplayMode(window_, &mode) != 0)
            continue;
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
            SDL_SetWindowFullscreen(window_, 0);
            return false;
        }
        fullScreen_ = true;
        modeLayout = mode.format == SDL_PIXELFORMAT_RGB555 ? PixelLayout::Rgb555 : PixelLayout::Rgb565;
        return true;
    }
    return false;
}

void SdlWindow::leaveFullScreen(int clientWidth, int clientHeight)
{
    mustPresent_ = true;
    if (window_ == nullptr || x11guard::windowDisplayLost())
        return;
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    fullScreen_ = false;
    if (clientWidth > 0 && clientHeight > 0)
        SDL_SetWindowSize(window_, clientWidth, clientHeight);
}

bool SdlWindow::configureSurface(int width, int height, PixelLayout layout)
{
    locked_ = false;
    mustPresent_ = true;
    if (width <= 0 || height <= 0 || window_ == nullptr)
        return false;
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    surfaceLayout_ = layout;
    assignPrefaulted(frame_, static_cast<size_t>(width) * static_cast<size_t>(height), uint16_t{0});
    return true;
}

bool SdlWindow::lockSurface(FrameSurface& out)
{
    if (window_ == nullptr || frame_.empty() || locked_)
        return false;
    locked_ = true;
    out.pixels = frame_.data();
    out.pitchPixels = surfaceWidth_;
    out.width = surfaceWidth_;
    out.height = surfaceHeight_;
    out.layout = surfaceLayout_;
    return true;
}

SDL_Surface* SdlWindow::shownSurface()
{
    const Uint32 format = sdlFormat(surfaceLayout_);
    if (shownSurface_ != nullptr && shownSurface_->pixels == shown_.pixels() && shownSurface_->w == shown_.width() &&
        shownSurface_->h == shown_.height() && shownSurface_->format->format == format)
        return shownSurface_;
    if (shownSurface_ != nullptr)
        SDL_FreeSurface(shownSurface_);
    // The kept frame's pixels are only read through this surface.
    shownSurface_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t*>(shown_.pixels()), shown_.width(),
                                                       shown_.height(), 16, shown_.width() * 2, format);
    return shownSurface_;
}

void SdlWindow::presentSurface()
{
    if (!locked_)
        return;
    locked_ = false;
    if (window_ == nullptr || x11guard::windowDisplayLost())
        return;
    // The window's surface is made anew by SDL when the window changed size; it keeps what was
    // blitted into it, so only the parts of the frame that changed since the last present are
    // converted and sent. An unchanged frame costs the display nothing.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr)
        return;
    const bool stretched = target->w != surfaceWidth_ || target->h != surfaceHeight_;
    SDL_Surface* converted = target;
    if (stretched) {
        // The frame is stretched over the whole window from a copy in the window's own format:
        // a stretch between equal formats is a plain one, converting while stretching is slow.
        if (stretchSource_ == nullptr || stretchSource_->w != surfaceWidth_ || stretchSource_->h != surfaceHeight_ ||
            stretchSource_->format->format != target->format->format) {
            if (stretchSource_ != nullptr)
                SDL_FreeSurface(stretchSource_);
            stretchSource_ = SDL_CreateRGBSurfaceWithFormat(0, surfaceWidth_, surfaceHeight_, 32, target->format->format);
            mustPresent_ = true; // the copy starts empty
            if (stretchSource_ == nullptr)
                return;
        }
        converted = stretchSource_;
    }
    if (mustPresent_ || target->w != targetWidth_ || target->h != targetHeight_)
        shown_.forget();
    const std::vector<FrameRect>& changes = shown_.take(frame_.data(), surfaceWidth_, surfaceWidth_, surfaceHeight_);
    if (changes.empty())
        return;
    mustPresent_ = false;
    targetWidth_ = target->w;
    targetHeight_ = target->h;
    SDL_Rect rects[ShownFrame::kMaxRects];
    int count = 0;
    WideFormat wide;
    if (wideFormatOf(converted, wide) && SDL_LockSurface(converted) == 0) {
        // The usual window format: converted here, row by row.
        const bool is565 = surfaceLayout_ == PixelLayout::Rgb565;
        for (const FrameRect& change : changes) {
            for (int y = change.y; y < change.y + change.height; ++y) {
                const uint16_t* from = shown_.pixels() + static_cast<size_t>(y) * surfaceWidth_ + change.x;
                auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(converted->pixels) +
                                                       static_cast<size_t>(y) * converted->pitch) +
                           change.x;
                if (is565)
                    widenRow<true>(from, to, change.width, wide);
                else
                    widenRow<false>(from, to, change.width, wide);
            }
            rects[count++] = SDL_Rect{change.x, change.y, change.width, change.height};
        }
        SDL_UnlockSurface(converted);
    } else {
        SDL_Surface* source = shownSurface();
        if (source == nullptr) {
            mustPresent_ = true;
            return;
        }
        for (const FrameRect& change : changes) {
            SDL_Rect from{change.x, change.y, change.width, change.height};
            SDL_Rect to = from;
            if (SDL_BlitSurface(source, &from, converted, &to) != 0)
                mustPresent_ = true;
            rects[count++] = from;
        }
    }
    if (stretched) {
        if (SDL_BlitScaled(converted, nullptr, target, nullptr) != 0)
            mustPresent_ = true;
        SDL_UpdateWindowSurface(window_);
        return;
    }
    SDL_UpdateWindowSurfaceRects(window_, rects, count);
}

void SdlWindow::showSystemCursor(bool show)
{
    if (videoReady_)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::setWaitCursor(bool wait)
{
    if (!videoReady_)
        return;
    SDL_Cursor*& cursor = wait ? waitCursor_ : arrowCursor_;
    if (cursor == nullptr)
        cursor = SDL_CreateSystemCursor(wait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    if (cursor != nullptr)
        SDL_SetCursor(cursor);
}

bool SdlWindow::hasFocus() const
{
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool SdlWindow::pointerPosition(int& x, int& y)
{
    x = pointerX_.load();
    y = pointerY_.load();
    return pointerInside_.load();
}

void SdlWindow::captureMouse(bool on)
{
    if (window_ != nullptr)
        SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

KeyModifiers SdlWindow::modifiers() const
{
    const SDL_Keymod mod = SDL_GetModState();
    KeyModifiers held;
    held.ctrl = (mod & KMOD_CTRL) != 0;
    held.shift = (mod & KMOD_SHIFT) != 0;
    held.alt = (mod & KMOD_ALT) != 0;
    return held;
}

std::string SdlWindow::clipboardText()
{
    if (!videoReady_ || SDL_HasClipboardText() == SDL_FALSE)
        return {};
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return {};
    std::string result(text);
    SDL_free(text);
    return result;
}

} // namespace platform
