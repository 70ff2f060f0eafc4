/** @file Small functions shared across the client. */
#include "client/core/shared_functions.h"

#include "client/core/app.h"
#include "client/core/display_mode.h"
#include "client/core/main_window.h"
#include "client/core/memory_manager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

unsigned char foldAscii(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // Only bytes 'A'..'Z' are folded, so bytes above 127 stay as they are; the unsigned result
    // lets them index the 256-entry bad-character table directly.
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

/** suffix[i]: length of the longest substring ending at i that is also a suffix of the pattern. */
std::vector<int32_t> suffixLengths(const std::vector<unsigned char>& p)
{
    // The pattern must not be empty, since suffix[m - 1] is written at once; FindSubstringNoCase
    // returns before this for an empty pattern.
    const int32_t m = static_cast<int32_t>(p.size());
    std::vector<int32_t> suffix(m);
    suffix[m - 1] = m;
    int32_t g = m - 1;
    int32_t f = m - 1;
    for (int32_t i = m - 2; i >= 0; --i) {
        // Inside the window (g, f], reuse the length already found at the mirrored position when
        // it stays inside the window; otherwise extend the match by direct comparison.
        if (i > g && suffix[i + m - 1 - f] < i - g) {
            suffix[i] = suffix[i + m - 1 - f];
        } else {
            if (i < g)
                g = i;
            f = i;
            while (g >= 0 && p[g] == p[g + m - 1 - f])
                --g;
            suffix[i] = f - g;
        }
    }
    return suffix;
}

/** goodSuffix[j]: the shift after a mismatch at j with p[j+1..] matched. */
std::vector<int32_t> goodSuffixShifts(const std::vector<unsigned char>& p)
{
    const int32_t m = static_cast<int32_t>(p.size());
    const std::vector<int32_t> suffix = suffixLengths(p);
    std::vector<int32_t> shift(m, m);
    int32_t j = 0;
    for (int32_t i = m - 1; i >= 0; --i) {
        // The pattern's first i + 1 bytes equal its last i + 1, so every mismatch position left of
        // m - 1 - i that has no smaller shift yet may shift by m - 1 - i.
        if (suffix[i] == i + 1) {
            for (; j < m - 1 - i; ++j) {
                if (shift[j] == m)
                    shift[j] = m - 1 - i;
            }
        }
    }
    // Runs second so that a suffix recurring inside the pattern overrides the prefix-based shifts;
    // later i gives smaller shifts.
    for (int32_t i = 0; i <= m - 2; ++i)
        shift[m - 1 - suffix[i]] = m - 1 - i;
    return shift;
}

/** The full-screen toggle, the scroll reset and the redraw that both full-screen functions share. */
void toggleFullScreenAndRedraw()
{
    SendFullScreenToggle();
    ViewScrollX = 0;
    // The scroll is reset before the redraw so that the redraw starts from the view's origin.
    ViewScrollY = 0;
    sharedFunctions().RedrawAll();
}

} // namespace

int32_t FindSubstringNoCase(const char* pattern, const char* text)
{
    if (pattern == nullptr || text == nullptr)
        return -1;
    const int32_t m = static_cast<int32_t>(std::strlen(pattern));
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    if (m == 0)
        return 0;
    if (m > n)
        return -1;

    std::vector<unsigned char> p(m);
    for (int32_t i = 0; i < m; ++i)
        p[i] = foldAscii(pattern[i]);

    // Bad-character rule: each byte's distance from the pattern's end (its last place before the end).
    int32_t badChar[256];
    std::fill(std::begin(badChar), std::end(badChar), m);
    // The last pattern byte is left out, so a byte found only there keeps the shift m; for "abc",
    // 'a' gets 2, 'b' gets 1 and every other byte gets 3.
    for (int32_t i = 0; i < m - 1; ++i)
        badChar[p[i]] = m - 1 - i;
    const std::vector<int32_t> goodSuffix = goodSuffixShifts(p);

    int32_t s = 0;
    while (s <= n - m) {
        int32_t j = m - 1;
        // The window is compared right to left, so j ends on the rightmost mismatch.
        while (j >= 0 && p[j] == foldAscii(text[s + j]))
            --j;
        if (j < 0)
            return s;
        // This can be zero or negative when the text byte occurs right of j in the pattern; the
        // max with 1 below keeps s advancing.
        const int32_t badShift = badChar[foldAscii(text[s + j])] - (m - 1 - j);
        s += std::max({goodSuffix[j], badShift, 1});
    }
    return -1;
}

uint32_t TickDifference(uint32_t now, uint32_t then)
{
    if (then > now)
        return 0xFFFFFFFFu - then + now;
    return now - then;
}

CLifetimeGuard::~CLifetimeGuard()
{
    while (head_ != nullptr)
        delete std::exchange(head_, head_->next);
}

bool IsValidObjectPointer(const void* pointer)
{
    return pointer != nullptr && !MemoryManager::isFreedMarker(pointer);
}

bool IsGodClient()
{
    return false;
}

void EmptyHandler(void*, int32_t)
{
}

KZ_SERVICE_SLOT(SharedFunctionServices, sharedFunctionSlot, "shared functions")

SharedFunctionServices& sharedFunctions()
{
    return sharedFunctionSlot().get();
}

void LeaveFullScreen()
{
    if (FullScreenActive != 0)
        toggleFullScreenAndRedraw();
}

void SetFullScreen(int flag)
{
    // Both sides are compared as booleans, so flag 2 while FullScreenActive is 1 does not toggle.
    if ((flag != 0) != (FullScreenActive != 0))
        toggleFullScreenAndRedraw();
}

void SendAsciiSpeech(const char* text, int32_t length, int mode)
{
    if (text == nullptr || length < 0)
        return;
    // length + 1 units: the widened text keeps its terminator, and a length shorter than the
    // text cuts it there instead of reading on.
    std::vector<WideChar> wide(static_cast<size_t>(length) + 1, 0);
    for (int32_t i = 0; i < length && text[i] != 0; ++i)
        wide[static_cast<size_t>(i)] = static_cast<unsigned char>(text[i]);
    // The length sent is measured on the widened buffer, not taken from the argument.
    sharedFunctions().SendUnicodeSpeech(wide.data(), WideStrLen(wide.data()), mode);
}

void SendSpeechRateLimited(const char* text, int32_t length, int mode)
{
    if (text == nullptr || length < 0)
        return;
    if (IsUnderSpamLimit()) {
        SendAsciiSpeech(text, length, mode);
        // The argument length is counted, even when a NUL ended the widened text sooner.
        AddSpamCount(length);
        return;
    }
    sharedFunctions().ShowSystemText(SpeechQueuedNotice());
    QueueSpeech(text, length, mode);
}
