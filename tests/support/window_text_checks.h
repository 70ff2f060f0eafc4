/** @file The lines of text the windows draw, recorded as the fonts draw them, and what makes one unreadable: too little contrast with what is behind it, ink outside its field or shortened, ink touching another line or a control. */
#pragma once

#include "client/data/text_draw_watch.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CGump;

namespace testsupport {

/** One line as drawn: its surface's pixels under the ink before and after, and where it lay. */
struct DrawnLine {
    TextLineDraw line;   // its surface pointer is good only during the draw
    PixelSurface surface;
    std::vector<uint16_t> before, after; // inside ink cut to the clip, row by row
    BlitRect shown;                      // that rectangle
    std::set<std::pair<int, int>> inked; // the pixels the draw changed
    /** The surface's pixels beside the ink (not inked themselves), as they were right after the draw. */
    std::map<std::pair<int, int>, uint16_t> ring;
};

/** Records every line of text drawn while it lives (main thread; one at a time). */
class LineRecorder final : public TextDrawWatcher {
public:
    LineRecorder();
    ~LineRecorder() override;
    LineRecorder(const LineRecorder&) = delete;
    LineRecorder& operator=(const LineRecorder&) = delete;

    void beforeLine(const TextLineDraw& line) override;
    void afterLine(const TextLineDraw& line) override;

    std::vector<DrawnLine> lines;
};

/** The relative luminance of a 5-5-5 colour (sRGB). */
double Luminance(uint16_t colour);
/** The contrast ratio of two luminances (1 to 21). */
double Contrast(double a, double b);
/** A 5-5-5 colour as #RRGGBB. */
std::string Rgb(uint16_t colour);
std::string Narrow(const std::u16string& text);

/**
 * The window-text rules over the lines drawn in one pass: each line of a window's frames (or of
 * the back buffer) reads at 4.5 : 1 or better against the art behind it (its window's pixels, or
 * its parents' where the window's own are clear), or, when an outline was drawn round it after it
 * (every pixel beside its ink now holds one colour none of them held right after the line),
 * against that outline; keeps its whole ink inside its field, is not
 * shortened, touches no other line of the same window and no control (button, check box, list,
 * text field, scroll thumb) that is not its own or one of its holders. A line with nothing behind
 * it but the world (speech, a name, a notice) carries an outline, drawn round it after it or as a
 * border in its glyphs (every inked pixel at the ink's edge holds one colour, and another lies
 * inside), and reads at 4.5 : 1 against that outline. Lines on no window's frame are not judged.
 * Returns one problem for each
 * window, text and rule, keyed by "window|text|rule", with the window's class name first.
 */
std::map<std::string, std::string> WindowTextProblems(const std::vector<DrawnLine>& lines);

/**
 * Keeps the lines last drawn on each window surface and judges a window's lines again whenever
 * one of its surfaces is drawn or comes into sight (a page's captions drawn while another page
 * showed are judged when their page is shown).
 */
class WindowTextJudge {
public:
    /** Takes the lines drawn since the last present (and empties the list). */
    void afterPresent(std::vector<DrawnLine>& drawn);

    /** Each window, text and rule once (see WindowTextProblems). */
    std::map<std::string, std::string> problems;
    /** The top-level windows that showed text. */
    std::set<const CGump*> withText;

private:
    std::map<const uint16_t*, std::vector<DrawnLine>> kept_;
    std::map<const uint16_t*, bool> inSight_;
};

/** The class name of a window (for reports). */
std::string WindowName(const CGump* gump);

/** A named way to put windows up (or texts over the world), for ExpectEachCaseReads. */
using ShownCase = std::pair<const char*, std::function<void()>>;

/**
 * Shows each case alone: runs its action, draws one frame with drawFrame, expects that lines were
 * drawn and fails once for each problem the rules find in them; then closes every window.
 */
void ExpectEachCaseReads(const std::vector<ShownCase>& cases, const std::function<void()>& drawFrame);

} // namespace testsupport
