/** @file A watcher told of every line of text the fonts draw: where its ink lies and where it may draw. */
#pragma once

#include "client/data/font_manager.h"

#include <string>

/** One line of text about to be drawn (or just drawn) on a surface. */
struct TextLineDraw {
    const PixelSurface* surface = nullptr;
    /** The rectangle (right and bottom excluded) holding every pixel of the whole line's ink, before clipping. */
    BlitRect ink;
    /** Where the draw may write (already cut to the surface). */
    BlitRect clip;
    std::u16string text;
    /** The text was shortened to fit (an ellipsis took the place of its end). */
    bool shortened = false;
};

/**
 * Told before and after each line of text the 8-bit and the Unicode fonts draw; the layout and
 * contrast checks of the windows look through it. None is set while the game runs.
 */
class TextDrawWatcher {
public:
    virtual ~TextDrawWatcher() = default;
    virtual void beforeLine(const TextLineDraw& line) = 0;
    virtual void afterLine(const TextLineDraw& line) = 0;
};

/** The watcher of the main thread's drawing; null (the default) for none. */
void setTextDrawWatcher(TextDrawWatcher* watcher);
TextDrawWatcher* textDrawWatcher();

/** Calls the watcher's beforeLine now and its afterLine when it goes out of scope; nothing without a watcher. */
class WatchedTextLine {
public:
    /** makeLine is called only when a watcher is set. */
    template <class MakeLine>
    explicit WatchedTextLine(const MakeLine& makeLine) : watcher_(textDrawWatcher())
    {
        if (watcher_ != nullptr) {
            line_ = makeLine();
            watcher_->beforeLine(line_);
        }
    }
    ~WatchedTextLine()
    {
        if (watcher_ != nullptr)
            watcher_->afterLine(line_);
    }
    WatchedTextLine(const WatchedTextLine&) = delete;
    WatchedTextLine& operator=(const WatchedTextLine&) = delete;

private:
    TextDrawWatcher* watcher_;
    TextLineDraw line_;
};
