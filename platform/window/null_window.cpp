/** @file The window's null twin. */
#include "platform/window/null_window.h"

#include <algorithm>

namespace platform {

NullWindow::NullWindow() = default;

// Always succeeds: it records the title and size and queues a Create message.
bool NullWindow::open(const std::string& title, int clientWidth, int clientHeight)
{
    title_ = title;
    width_ = clientWidth;
    height_ = clientHeight;
    open_ = true;
    postMessage(WindowMessage::of(WindowMessage::Kind::Create));
    return true;
}

void NullWindow::destroy()
{
    // Destroy is queued only once for each open.
    if (!open_)
        return;
    open_ = false;
    postMessage(WindowMessage::of(WindowMessage::Kind::Destroy));
}

// The drop flag covers only the next message taken. A Char is discarded and polling goes on; any
// other kind is returned and clears the flag too. So a KeyDown followed by a Char after
// dropNextChar() drops nothing.
bool NullWindow::pollMessage(WindowMessage& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    while (!queue_.empty()) {
        out = queue_.front();
        queue_.pop_front();
        const bool drop = dropChar_ && out.kind == WindowMessage::Kind::Char;
        dropChar_ = false;
        if (!drop)
            return true;
    }
    return false;
}

void NullWindow::postMessage(const WindowMessage& message)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(message);
    }
    // Raised after the lock is released, so a waitMessage() on another thread wakes.
    wake_.raise();
}

// Returns at once while messages wait. Otherwise it waits on the sockets and the wake handle up to
// the time-out, then drains the signal so an old raise does not end the next wait early.
void NullWindow::waitMessage(uint32_t timeoutMs, const SocketWaitList& sockets)
{
    if (queuedMessages() != 0)
        return;
    // A message posted after the look above has raised the signal: the wait ends at once.
    const int wake = wake_.handle();
    waitForHandles(sockets, &wake, 1, timeoutMs);
    wake_.drain();
}

void NullWindow::dropNextChar()
{
    std::lock_guard<std::mutex> lock(mutex_);
    dropChar_ = true;
}

size_t NullWindow::queuedMessages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void NullWindow::clientSize(int& width, int& height)
{
    width = width_;
    height = height_;
}

void NullWindow::setClientSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

void NullWindow::setPosition(int x, int y)
{
    x_ = x;
    y_ = y;
}

void NullWindow::position(int& x, int& y)
{
    // Reports 0,0 while closed, even though setPosition() stored a value.
    x = open_ ? x_ : 0;
    y = open_ ? y_ : 0;
}

void NullWindow::setSizeLimits(bool resizable, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    resizable_ = resizable;
    // A limit changes only when both of its values are positive; zeros keep the earlier limit.
    if (minWidth > 0 && minHeight > 0) {
        limits_.minWidth = minWidth;
        limits_.minHeight = minHeight;
    }
    if (maxWidth > 0 && maxHeight > 0) {
        limits_.maxWidth = maxWidth;
        limits_.maxHeight = maxHeight;
    }
}

bool NullWindow::enterFullScreen(int width, int height, PixelLayout& modeLayout)
{
    // Every request is recorded, refused ones included. A request is refused while closed or for a
    // size in refused_, and only a success writes modeLayout.
    modeRequests_.push_back({width, height});
    if (!open_ || refused_.count({width, height}) != 0)
        return false;
    fullScreen_ = true;
    width_ = width;
    height_ = height;
    modeLayout = modeLayout_;
    return true;
}

void NullWindow::leaveFullScreen(int clientWidth, int clientHeight)
{
    fullScreen_ = false;
    width_ = clientWidth;
    height_ = clientHeight;
}

bool NullWindow::configureSurface(int width, int height, PixelLayout layout)
{
    // The old surface is dropped before the size is checked, so a refused size leaves no surface.
    surface_.clear(); // the old surface is gone, whether or not a new one can be made
    locked_ = false;
    if (width <= 0 || height <= 0 || refusedSurfaces_.count({width, height}) != 0)
        return false;
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    surfaceLayout_ = layout;
    // Each row has kPitchPadding spare pixels, so the pitch differs from the width, like a real
    // surface.
    surface_.assign(static_cast<size_t>(width + kPitchPadding) * static_cast<size_t>(height), 0);
    return true;
}

bool NullWindow::lockSurface(FrameSurface& out)
{
    // One lock at a time: a second lock before presentSurface() fails.
    if (surface_.empty() || locked_)
        return false;
    locked_ = true;
    out.pixels = surface_.data();
    out.pitchPixels = surfaceWidth_ + kPitchPadding;
    out.width = surfaceWidth_;
    out.height = surfaceHeight_;
    out.layout = surfaceLayout_;
    return true;
}

void NullWindow::presentSurface()
{
    // Only a locked surface is presented. The visible width of each row is copied into the packed
    // lastFrame_, dropping the padding, and each present is counted.
    if (!locked_)
        return;
    locked_ = false;
    ++presentCount_;
    lastFrame_.resize(static_cast<size_t>(surfaceWidth_) * static_cast<size_t>(surfaceHeight_));
    const size_t pitch = static_cast<size_t>(surfaceWidth_ + kPitchPadding);
    for (int row = 0; row < surfaceHeight_; ++row)
        std::copy_n(surface_.begin() + static_cast<std::ptrdiff_t>(pitch * static_cast<size_t>(row)), surfaceWidth_,
                    lastFrame_.begin() + static_cast<std::ptrdiff_t>(row) * surfaceWidth_);
}

void NullWindow::showSystemCursor(bool show)
{
    cursorShown_ = show;
    // Every call is counted, even one repeating the current value.
    ++cursorShowCalls_;
}

bool NullWindow::pointerPosition(int& x, int& y)
{
    // Read under the mutex because setPointer() may run on another thread.
    std::lock_guard<std::mutex> lock(mutex_);
    x = pointerX_;
    y = pointerY_;
    return pointerInside_;
}

void NullWindow::setPointer(int x, int y, bool inside)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pointerX_ = x;
    pointerY_ = y;
    pointerInside_ = inside;
}

} // namespace platform
