/** @file The credits roll started from the main menu: the lines of credits.dat scrolled up over a background at one pixel per 33 ms, with its songs, until a key or a button ends it. */
#pragma once

#include "client/data/credits_file.h"
#include "client/gumps/framework/gump.h"

#include <cstdint>
#include <functional>

/**
 * Keeps the roll's pace when frames take longer than planned: each frame adds (33 - its time) to
 * a balance; a frame that finds the balance negative makes 1 + (-balance / 33) steps and keeps
 * the remainder (with its sign), otherwise it waits the balance and makes one step.
 */
class CreditsPacer {
public:
    static constexpr int kPeriod = 33;
    struct Plan {
        int steps = 1;
        uint32_t wait = 0;
    };

    /** The steps of the coming frame and the wait before them; the balance takes what it used. */
    Plan plan();
    void frameStarted(uint32_t now) { start_ = now; }
    void frameEnded(uint32_t now) { balance_ += kPeriod - static_cast<int32_t>(now - start_); }
    int32_t balance() const { return balance_; }

private:
    uint32_t start_ = 0;
    int32_t balance_ = 0;
};

/** The roll: its lines, the scroll and the current line, and the loop that shows it. */
class CCredits {
public:
    static constexpr int kStartScroll = -30;
    static constexpr int kScreenHeight = 480, kScreenWidth = 640;
    static constexpr int kBackgroundArt = 1280, kAfterArt = 5500;

    /** Takes a parsed text (its lines measured); false when it holds no text line. */
    bool Load(CreditsScript script);
    /**
     * Reads credits.dat of the install and rolls it in its own loop on the window's messages:
     * false at once when the file cannot be read or holds no text line (nothing plays); true
     * once a key, a mouse button, the end of the text or the window's closing ended it.
     */
    bool Run();

    /** One pixel up; the next line becomes current once the current one has left the top. */
    void Step();
    /** Paints the background and the lines from the current one into a screen-sized bitmap. */
    void Draw(GumpBitmap& screen) const;

    /** The roll that is running, or null. */
    static const CCredits* Rolling();

    bool done() const { return done_; }
    int scroll() const { return scroll_; }
    size_t currentLine() const { return current_; }
    const CreditsPlaylist& playlist() const { return script_.playlist; }

private:
    /** One window message: false once it ends the roll. */
    bool takeMessage();
    void present();

    CreditsScript script_;
    /** The frame the roll paints, made at the first one. */
    GumpBitmap screen_;
    size_t current_ = 0;
    int scroll_ = kStartScroll;
    bool done_ = false;
};

/** Rolls the credits from the main menu (nothing when the install has none). */
void RollCredits();
