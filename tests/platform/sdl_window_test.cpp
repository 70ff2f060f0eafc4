/** @file Tests of the SDL window backend under SDL's dummy video driver, and of its key table. */
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_window.h"
#include "platform/window/null_window.h"
#include "platform/window/utf16_text.h"
#include "platform/window/virtual_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using Kind = platform::WindowMessage::Kind;
namespace vk = platform::vk;

// Both Return and keypad Enter give the same code, so the mapping is many-to-one. SDLK_UNKNOWN,
// which has no entry, gives 0.
TEST(SdlKeyTable, GivesTheVirtualKeyCodes)
{
    const struct {
        SDL_Keycode sdl;
        uint32_t virtualKey;
    } cases[] = {
        {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},      {SDLK_RETURN, 0x0D},    {SDLK_KP_ENTER, 0x0D},
        {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},    {SDLK_PAGEUP, 0x21},    {SDLK_PAGEDOWN, 0x22},
        {SDLK_END, 0x23},       {SDLK_HOME, 0x24},     {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},
        {SDLK_RIGHT, 0x27},     {SDLK_DOWN, 0x28},     {SDLK_INSERT, 0x2D},    {SDLK_DELETE, 0x2E},
        {SDLK_0, 0x30},         {SDLK_9, 0x39},        {SDLK_a, 0x41},         {SDLK_z, 0x5A},
        {SDLK_KP_0, 0x60},      {SDLK_KP_9, 0x69},     {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},
        {SDLK_KP_MINUS, 0x6D},  {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DIVIDE, 0x6F}, {SDLK_F1, 0x70},
        {SDLK_F12, 0x7B},       {SDLK_F24, 0x87},      {SDLK_LSHIFT, 0x10},    {SDLK_RCTRL, 0x11},
        {SDLK_LALT, 0x12},      {SDLK_CAPSLOCK, 0x14}, {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
        {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB},   {SDLK_COMMA, 0xBC},     {SDLK_MINUS, 0xBD},
        {SDLK_PERIOD, 0xBE},    {SDLK_SLASH, 0xBF},    {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB},
        {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE}, {SDLK_UNKNOWN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::virtualKeyFromSdl(c.sdl), c.virtualKey) << SDL_GetKeyName(c.sdl);

    // One entry per SDL key, and every letter and digit of the keyboard is there.
    std::set<SDL_Keycode> seen;
    // Uniqueness is checked only on the SDL side, since virtual codes may repeat.
    for (const platform::SdlKeyMapping& m : platform::sdlKeyTable())
        EXPECT_TRUE(seen.insert(m.sdl).second) << "twice: " << SDL_GetKeyName(m.sdl);
    // This relies on SDLK_a to SDLK_z being consecutive values, so k - SDLK_a runs 0 to 25.
    for (SDL_Keycode k = SDLK_a; k <= SDLK_z; ++k)
        EXPECT_EQ(platform::virtualKeyFromSdl(k), static_cast<uint32_t>('A' + (k - SDLK_a)));
}

// A four-byte sequence becomes two units, a surrogate pair. That is why nine bytes of two-, three-
// and four-byte sequences give four units.
TEST(Utf16Text, DecodesWellFormedSequencesAndSkipsBrokenBytes)
{
    using Units = std::vector<uint16_t>;
    const struct {
        const char* name;
        std::string_view text;
        Units units;
    } cases[] = {
        {"plain", "ab", {'a', 'b'}},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0xD83D, 0xDE00}},
        {"a sequence cut by the end", "a\xE2\x82", {'a'}},
        {"a bad continuation byte is read again as a lead", "\xC3" "A", {'A'}},
        {"stray continuation and invalid bytes", "\x80x\xFFy", {'x', 'y'}},
        {"beyond the last code point", "\xF4\x90\x80\x80z", {'z'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::utf16FromUtf8(c.text), c.units) << c.name;
}

class SdlWindowTest : public ::testing::Test {
protected:
    // The dummy driver is chosen before the window opens, so the tests need no display. Passing 1
    // to setenv overrides any value already set.
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(window_.open("test", 64, 48)) << SDL_GetError();
    }

    // Polls until the queue is empty and returns the messages in the order they arrived.
    std::vector<platform::WindowMessage> drain()
    {
        std::vector<platform::WindowMessage> out;
        platform::WindowMessage m;
        while (window_.pollMessage(m))
            out.push_back(m);
        return out;
    }

    // Zeroing the event first leaves every field not set here, such as the scancode and the window
    // id, at zero instead of stack garbage.
    static void pushKey(SDL_Keycode key, Uint16 mod = 0)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    static void pushText(const char* text)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_TEXTINPUT;
        // Copying at most size - 1 bytes keeps the last byte zero from the memset, so the text is
        // always terminated.
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }

    platform::SdlWindow window_;
};

// Backspace yields a KeyDown plus a Char 8 that the backend makes itself. Ctrl+A yields only its
// KeyDown. The two-character text event yields one Char per character. That gives 2 + 1 + 2 = 5
// messages.
TEST_F(SdlWindowTest, KeysAndTextBecomeKeyAndCharacterMessages)
{
    drain();
    pushKey(SDLK_BACKSPACE);
    pushKey(SDLK_a, KMOD_LCTRL);
    pushText("\xC3\xA9!");
    const auto messages = drain();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].kind, Kind::KeyDown);
    EXPECT_EQ(messages[0].key, vk::Back);
    EXPECT_EQ(messages[1].kind, Kind::Char); // SDL types nothing for Backspace
    EXPECT_EQ(messages[1].character, 8);
    EXPECT_EQ(messages[2].key, static_cast<uint32_t>('A'));
    EXPECT_TRUE(messages[2].ctrl);
    EXPECT_EQ(messages[3].character, 0xE9);
    EXPECT_EQ(messages[4].character, '!');
}

// The q text is still queued when dropNextChar is called after the key message, so the next Char
// the window returns is 'w'.
TEST_F(SdlWindowTest, AltKeysAreSystemKeysAndTheirCharacterCanBeDropped)
{
    drain();
    pushKey(SDLK_q, KMOD_LALT);
    pushText("q");
    pushText("w");
    platform::WindowMessage m;
    ASSERT_TRUE(window_.pollMessage(m));
    EXPECT_EQ(m.kind, Kind::SysKeyDown);
    window_.dropNextChar();
    ASSERT_TRUE(window_.pollMessage(m));
    EXPECT_EQ(m.character, 'w');
}

// Joining before draining ensures both posts have happened. The messages then come out in the
// order they were posted.
TEST_F(SdlWindowTest, PostedMessagesArriveFromAnyThreadInOrder)
{
    drain();
    std::thread poster([this] {
        platform::WindowMessage m = platform::WindowMessage::of(Kind::MusicNotify);
        window_.postMessage(m);
        m.kind = Kind::Command;
        m.command = 40089;
        window_.postMessage(m);
    });
    poster.join();
    const auto messages = drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, Kind::MusicNotify);
    EXPECT_EQ(messages[1].command, 40089u);
}

TEST_F(SdlWindowTest, TheWorkAreaLiesOnTheDesktop)
{
    const platform::DesktopInfo desktop = window_.desktop();
    ASSERT_FALSE(desktop.workArea.empty());
    EXPECT_GE(desktop.workArea.left, 0);
    EXPECT_GE(desktop.workArea.top, 0);
    EXPECT_LE(desktop.workArea.right, desktop.width);
    EXPECT_LE(desktop.workArea.bottom, desktop.height);
}

// A maximum height of 0 leaves the whole earlier maximum in place, so maxWidth stays 640 instead
// of 1024 until a call gives both sizes.
TEST(NullWindowTest, TheSizeLimitsLastSetAreKeptForTheTestsToCheck)
{
    platform::NullWindow window;
    ASSERT_TRUE(window.open("limits", 640, 480));
    EXPECT_EQ(window.sizeLimits().maxWidth, 0) << "none until set";
    window.setSizeLimits(false, 640, 480, 640, 480);
    window.setSizeLimits(true, 640, 480, 1024, 0);
    EXPECT_TRUE(window.resizable());
    EXPECT_EQ(window.sizeLimits().minWidth, 640);
    EXPECT_EQ(window.sizeLimits().maxWidth, 640) << "a maximum without its height leaves the old one";
    window.setSizeLimits(true, 640, 480, 1024, 768);
    EXPECT_EQ(window.sizeLimits().maxWidth, 1024);
    EXPECT_EQ(window.sizeLimits().maxHeight, 768);
}

TEST_F(SdlWindowTest, FramesArePresentedAndUnknownModesAreRefused)
{
    EXPECT_GE(window_.desktop().bitsPerPixel, 16);
    ASSERT_TRUE(window_.configureSurface(64, 48, platform::PixelLayout::Rgb555));
    platform::FrameSurface surface;
    ASSERT_TRUE(window_.lockSurface(surface));
    // pitchPixels may exceed the width, because rows can be padded.
    EXPECT_GE(surface.pitchPixels, 64);
    surface.pixels[0] = 0x7FFF;
    window_.presentSurface();

    platform::PixelLayout layout;
    // 123 by 45 is a size the display does not offer, so the request fails and the window stays
    // windowed.
    EXPECT_FALSE(window_.enterFullScreen(123, 45, layout));
    EXPECT_FALSE(window_.isFullScreen());

    window_.destroy();
    EXPECT_FALSE(window_.isOpen());
    const auto messages = drain();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().kind, Kind::Destroy);
}

/** The SDL window the backend opened with the title "test" (the fixture's), read back through SDL. */
SDL_Window* openedTestWindow()
{
    // Window ids are tried from 1 to 999. SDL_GetWindowFromID gives null for an unused id, and
    // null is returned if no window has the fixture's title.
    for (Uint32 id = 1; id < 1000; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window != nullptr && std::strcmp(SDL_GetWindowTitle(window), "test") == 0)
            return window;
    }
    return nullptr;
}

/** The colour of a pixel of the window's surface as 0xRRGGBB. */
uint32_t shownColour(SDL_Window* window, int x, int y)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    // Rows lie pitch bytes apart, which can be more than width times the bytes per pixel.
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t value = 0;
    std::memcpy(&value, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    // The channels are packed as 0xRRGGBB, so pure red reads 0xFF0000.
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

void setShownColour(SDL_Window* window, int x, int y, uint32_t rgb)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    const uint32_t value = SDL_MapRGB(surface->format, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
    auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
    std::memcpy(row + x * surface->format->BytesPerPixel, &value, surface->format->BytesPerPixel);
}

// Writes only the width by height pixels, stepping rows by pitchPixels so row padding is left
// untouched.
void fill(const platform::FrameSurface& surface, uint16_t pixel)
{
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x)
            surface.pixels[y * surface.pitchPixels + x] = pixel;
}

TEST_F(SdlWindowTest, AFrameReachesTheWindowSurfaceAndLaterOnlyWhatChangedIsSentAgain)
{
    SDL_Window* sdl = openedTestWindow();
    ASSERT_NE(sdl, nullptr);
    ASSERT_TRUE(window_.configureSurface(64, 48, platform::PixelLayout::Rgb565));
    platform::FrameSurface surface;
    ASSERT_TRUE(window_.lockSurface(surface));
    fill(surface, 0xF800); // red in 5-6-5
    window_.presentSurface();
    EXPECT_EQ(shownColour(sdl, 10, 10), 0xFF0000u);
    EXPECT_EQ(shownColour(sdl, 63, 47), 0xFF0000u);

    // A pixel of the window's surface spoilt behind the backend's back stays spoilt while its part
    // of the frame does not change: only the changed part is converted and sent.
    setShownColour(sdl, 30, 30, 0x000000);
    ASSERT_TRUE(window_.lockSurface(surface));
    fill(surface, 0xF800);
    surface.pixels[6 * surface.pitchPixels + 5] = 0x001F; // blue
    window_.presentSurface();
    EXPECT_EQ(shownColour(sdl, 5, 6), 0x0000FFu);
    EXPECT_EQ(shownColour(sdl, 30, 30), 0x000000u);

    // The window exposed: the next frame goes whole, unchanged or not.
    SDL_Event exposed;
    std::memset(&exposed, 0, sizeof exposed);
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(sdl);
    SDL_PushEvent(&exposed);
    // Draining lets the backend handle the exposed event before the next frame is presented.
    drain();
    ASSERT_TRUE(window_.lockSurface(surface));
    fill(surface, 0xF800);
    surface.pixels[6 * surface.pitchPixels + 5] = 0x001F;
    window_.presentSurface();
    // The full resend repaints the spoilt pixel with the frame's red, even though that part of the
    // frame did not change.
    EXPECT_EQ(shownColour(sdl, 30, 30), 0xFF0000u);
    EXPECT_EQ(shownColour(sdl, 5, 6), 0x0000FFu);
}

TEST_F(SdlWindowTest, EveryPixelValueReachesTheWindowWithItsChannelsWidenedToEightBits)
{
    // The backend widens 16-bit pixels into the window's format itself: each channel c of n bits
    // becomes c * 255 / (2^n - 1), rounded down, for all 65,536 values of both layouts. For 5-5-5
    // that is exactly what SDL's own converter gives (its 5-6-5 one tops green out at 254).
    SDL_Window* sdl = openedTestWindow();
    ASSERT_NE(sdl, nullptr);
    for (const platform::PixelLayout layout : {platform::PixelLayout::Rgb555, platform::PixelLayout::Rgb565}) {
        const bool is565 = layout == platform::PixelLayout::Rgb565;
        ASSERT_TRUE(window_.configureSurface(64, 48, layout));
        constexpr int kPixels = 64 * 48;
        std::vector<uint16_t> frame(kPixels);
        // 65,536 values over 3,072-pixel frames take 22 frames. The last frame starts at 64,512,
        // and its values past 0xFFFF wrap through the uint16_t cast to 0 to 2,047.
        for (int first = 0; first < 0x10000; first += kPixels) {
            for (int i = 0; i < kPixels; ++i)
                frame[static_cast<size_t>(i)] = static_cast<uint16_t>(first + i);
            platform::FrameSurface surface;
            ASSERT_TRUE(window_.lockSurface(surface));
            for (int y = 0; y < 48; ++y)
                std::memcpy(surface.pixels + y * surface.pitchPixels, frame.data() + y * 64, 64 * 2);
            window_.presentSurface();

            SDL_Surface* shown = SDL_GetWindowSurface(sdl);
            // The per-pixel read below takes exactly four bytes, so a different window format
            // would make it wrong.
            ASSERT_EQ(shown->format->BytesPerPixel, 4);
            std::vector<uint32_t> converted(kPixels);
            ASSERT_EQ(SDL_ConvertPixels(64, 48, is565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555, frame.data(),
                                        64 * 2, shown->format->format, converted.data(), 64 * 4),
                      0);
            for (int i = 0; i < kPixels; ++i) {
                const uint32_t p = frame[static_cast<size_t>(i)];
                // For 5-6-5, red is the top five bits and green the six bits from bit 5. For
                // 5-5-5, red is bits 10 to 14 and bit 15 is ignored. For example, 5-6-5 green 32
                // widens to 32 * 255 / 63 = 129.
                const uint32_t r = is565 ? p >> 11 : (p >> 10) & 31;
                const uint32_t g = is565 ? (p >> 5) & 63 : (p >> 5) & 31;
                const uint32_t b = p & 31;
                const uint32_t expected = SDL_MapRGB(shown->format, static_cast<Uint8>(r * 255 / 31),
                                                     static_cast<Uint8>(g * 255 / (is565 ? 63 : 31)),
                                                     static_cast<Uint8>(b * 255 / 31));
                uint32_t value = 0;
                std::memcpy(&value, static_cast<const uint8_t*>(shown->pixels) + (i / 64) * shown->pitch + (i % 64) * 4, 4);
                ASSERT_EQ(value, expected) << "pixel 0x" << std::hex << p << (is565 ? " (5-6-5)" : " (5-5-5)");
                // Only 5-5-5 is compared with SDL's converter, since the two agree on every value
                // only for that layout.
                if (!is565) {
                    ASSERT_EQ(value, converted[static_cast<size_t>(i)]) << "pixel 0x" << std::hex << p;
                }
            }
        }
    }
}

// A 32 by 24 frame on the 64 by 48 window scales by two. Window pixel (1, 1) comes from frame
// pixel (0, 0), and (2, 2) comes from the red frame pixel (1, 1).
TEST_F(SdlWindowTest, AFrameOfAnotherSizeIsStretchedOverTheWindow)
{
    SDL_Window* sdl = openedTestWindow();
    ASSERT_NE(sdl, nullptr);
    ASSERT_TRUE(window_.configureSurface(32, 24, platform::PixelLayout::Rgb555));
    platform::FrameSurface surface;
    ASSERT_TRUE(window_.lockSurface(surface));
    EXPECT_EQ(surface.layout, platform::PixelLayout::Rgb555);
    fill(surface, 0x7C00);   // red in 5-5-5
    surface.pixels[0] = 0x03E0; // green
    window_.presentSurface();
    EXPECT_EQ(shownColour(sdl, 1, 1), 0x00FF00u) << "the frame's first pixel covers two by two";
    EXPECT_EQ(shownColour(sdl, 2, 2), 0xFF0000u);
    EXPECT_EQ(shownColour(sdl, 63, 47), 0xFF0000u);
}

} // namespace
