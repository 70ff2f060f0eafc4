/** @file The credits roll. */
#include "client/gumps/login/credits_roll.h"

#include "client/core/display_mode.h"
#include "client/core/frame_damage.h"
#include "client/core/kz_report.h"
#include "client/core/main_window.h"
#include "client/core/media_services.h"
#include "client/data/data_settings.h"
#include "client/data/unicode_font.h"
#include "client/gumps/framework/gump_drawing.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

using Kind = platform::WindowMessage::Kind;

// The roll whose loop is running: `Run` sets it before its loop and clears it after, and `Rolling`
// returns it, so it is null at any other time.
const CCredits* g_rolling = nullptr;

/** Waits are cut into slices of this many milliseconds, a window message taken after each. */
constexpr uint32_t kWaitSlice = 20;

/** Lays a screen-sized bitmap into the back buffer (which wraps at its view offset). */
void toBackBuffer(const GumpBitmap& screen)
{
    const size_t total = BackBuffer.size();
    if (total == 0 || ScreenWidth <= 0)
        return;
    const int64_t scroll = static_cast<int64_t>(ViewScrollY) * ScreenWidth + ViewScrollX;
    // `first` is the buffer index of the view's top-left pixel: the view offset minus the scroll
    // counted in pixels, wrapped into the buffer. For example, total 1000, offset 10 and scroll 30
    // give -20, which wraps to 980.
    int64_t first = (static_cast<int64_t>(ViewBufferOffset) - scroll) % static_cast<int64_t>(total);
    if (first < 0)
        first += static_cast<int64_t>(total);
    framedamage::MarkWhole();
    const int rows = std::min<int>(screen.height, ScreenHeight);
    const int cols = std::min<int>(screen.width, ScreenWidth);
    for (int y = 0; y < rows; ++y) {
        const uint16_t* from = screen.pixels.data() + static_cast<size_t>(y) * screen.stride();
        const size_t at = (static_cast<size_t>(first) + static_cast<size_t>(y) * ScreenWidth) % total;
        // A row may cross the end of the buffer once.
        const size_t before = std::min(static_cast<size_t>(cols), total - at);
        std::copy(from, from + before, BackBuffer.begin() + static_cast<std::ptrdiff_t>(at));
        // This copies the part of the row past the buffer's end to its start; when the whole row
        // fitted, `before` equals `cols` and nothing is copied.
        std::copy(from + before, from + cols, BackBuffer.begin());
    }
}

} // namespace

CreditsPacer::Plan CreditsPacer::plan()
{
    Plan p;
    if (balance_ < 0) {
        // Behind: catch up with more steps; the remainder keeps its sign.
        p.steps = 1 + (-balance_ / kPeriod);
        balance_ %= kPeriod;
    } else {
        // When the roll is not behind, the whole balance becomes this frame's wait and `steps`
        // stays 1.
        p.wait = static_cast<uint32_t>(balance_);
        balance_ = 0;
    }
    return p;
}

bool CCredits::Load(CreditsScript script)
{
    script_ = std::move(script);
    current_ = 0;
    scroll_ = kStartScroll;
    // With no lines the roll is done at once, so `Step` never indexes an empty list.
    done_ = script_.lines.empty();
    return !done_;
}

void CCredits::Step()
{
    if (done_)
        return;
    ++scroll_;
    const int height = script_.lines[current_].height;
    // With `y = 480 - scroll_` from `Draw`, the current line spans -height to 0 when `scroll_`
    // reaches height + 480, so it has just left the top.
    if (scroll_ < height + kScreenHeight)
        return;
    ++current_;
    if (current_ >= script_.lines.size()) {
        done_ = true;
        return;
    }
    scroll_ = height - script_.lines[current_].height + kScreenHeight;
}

void CCredits::Draw(GumpBitmap& screen) const
{
    screen.clear();
    TileGumpArt(kBackgroundArt, screen);
    const PixelSurface surface = BitmapSurface(screen);
    const BlitRect clip{0, 0, screen.width, screen.height};
    const int32_t font = UnicodeGetFont();
    // The current line's top starts at 480 + 30 = 510, below the screen, and rises one pixel with
    // each step.
    int y = kScreenHeight - scroll_;
    // Drawing stops at the first line whose top is below the screen's last row.
    for (size_t i = current_; i < script_.lines.size() && y <= kScreenHeight - 1; ++i) {
        const CreditsLine& line = script_.lines[i];
        UnicodeSetFont(line.font);
        UnicodeDrawString(surface, line.text.c_str(), (kScreenWidth - line.width) / 2, y, line.colour, clip);
        y += line.height;
    }
    // This puts back the font read before the loop, since each line set its own.
    UnicodeSetFont(font);
}

bool CCredits::takeMessage()
{
    platform::Window* window = DisplayWindow();
    platform::WindowMessage message;
    // With no window, or no message waiting, the roll goes on.
    if (window == nullptr || !window->pollMessage(message))
        return true;
    switch (message.kind) {
    case Kind::Close:
    case Kind::Destroy:
        // The program ends: the window procedure starts its usual ending.
        MainWndProc(message);
        return false;
    case Kind::Quit:
        // The main loop still has to see it.
        window->postMessage(message);
        return false;
    case Kind::KeyDown:
    case Kind::SysKeyDown:
        // The key's character must not reach the menu under the roll.
        window->dropNextChar();
        return false;
    case Kind::LButtonDown:
    case Kind::LButtonUp:
    case Kind::RButtonDown:
    case Kind::RButtonUp:
        return false;
    // When a song ends, the playlist's next one plays; a negative index plays nothing.
    case Kind::MusicNotify: {
        const int song = script_.playlist.next();
        if (song >= 0)
            musicManager().PlaySong(song, 1, 1);
        return true;
    }
    default:
        return true;
    }
}

void CCredits::present()
{
    // A width of 0 means the bitmap is not yet made; it is made once and reused for every frame.
    if (screen_.width == 0)
        screen_ = GumpBitmap(kScreenWidth, kScreenHeight);
    Draw(screen_);
    toBackBuffer(screen_);
    PresentFrame();
}

bool CCredits::Run()
{
    std::optional<std::vector<uint8_t>> bytes = kzdata::ReadDataFile("credits.dat", kCreditsMostBytes);
    if (!bytes) {
        KZReport::message("CCredits::Run: credits.dat cannot be read.\n");
        return false;
    }
    CreditsScript script = ParseCredits(bytes->data(), bytes->size());
    // The lines are measured before `Load` because `Step` uses their heights and `Draw` uses their
    // widths.
    MeasureCreditsLines(script.lines);
    if (!Load(std::move(script))) {
        KZReport::message("CCredits::Run: credits.dat holds no text.\n");
        return false;
    }
    platform::Clock& clock = *platform::current().clock;
    g_rolling = this;
    musicManager().Stop();
    if (script_.playlist.current() >= 0)
        musicManager().PlaySong(script_.playlist.current(), 1, 1);
    CreditsPacer pacer;
    bool ended = false;
    while (!done_ && !ended) {
        const CreditsPacer::Plan plan = pacer.plan();
        // The wait is slept in slices of at most 20 ms, with a message taken before each, so a key
        // ends the roll quickly. For example, a wait of 45 ms gives slices of 20, 20 and 5.
        for (uint32_t waited = 0; waited < plan.wait && !ended;) {
            ended = !takeMessage();
            const uint32_t slice = std::min(kWaitSlice, plan.wait - waited);
            clock.sleep(slice);
            waited += slice;
        }
        // A message is taken even when the plan has no wait.
        if (ended || !takeMessage())
            break;
        // The frame's time covers the steps and `present`, and `frameEnded` adds 33 minus that
        // time to the balance.
        pacer.frameStarted(clock.tickCount());
        for (int i = 0; i < plan.steps; ++i)
            Step();
        present();
        pacer.frameEnded(clock.tickCount());
    }
    g_rolling = nullptr;
    musicManager().Stop();
    // The roll leaves the title picture behind it until the menu draws again.
    GumpBitmap screen(kScreenWidth, kScreenHeight);
    DrawGumpArtAt(kAfterArt, screen, 0, 0);
    // The buffer is cleared so that nothing of the roll stays outside the screen-sized copy.
    std::fill(BackBuffer.begin(), BackBuffer.end(), uint16_t{0});
    toBackBuffer(screen);
    PresentFrame();
    return true;
}

const CCredits* CCredits::Rolling()
{
    return g_rolling;
}

void RollCredits()
{
    CCredits credits;
    // `Run`'s result is dropped: a file that is missing or holds no text is only reported.
    credits.Run();
}
