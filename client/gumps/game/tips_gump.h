/** @file The tips and notice window: a text the server sends, in the scroll column. */
#pragma once

#include "client/gumps/framework/column_window.h"

#include <string>
#include <vector>

class CToggleControlGump;

/**
 * A tip (with previous and next buttons, which close it, and the "Don't show again" box) or a
 * notice. It holds up to 100 lines of up to 79 bytes, drawn in font 6 14 pixels apart from the
 * first shown line; a press in the track column pages 10 lines, the thumb picks the first line.
 * Closing a tip saves ShowTips from the box. Main thread only.
 */
class CTipsGump final : public CColumnWindow {
public:
    static constexpr size_t kMaxLines = 100, kMaxLineBytes = 79;
    static constexpr int kLineStep = 14, kPageLines = 10;
    enum Button { kPrevious = 1, kNext = 2 };

    /** A notice is placed at (20, 20) whatever the place asked. */
    CTipsGump(int x, int y, const std::vector<std::string>& lines, bool tip);
    ~CTipsGump() override;

    void OnLButtonDown(int x, int y) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    bool OnDragStart(int px, int) override { return px < width - 48 || px > width - 25; }
    void HandleButtonPress(int buttonId) override;

    const std::vector<std::string>& Lines() const { return lines_; }
    size_t FirstLine() const { return first_; }
    bool IsTip() const { return tip_; }
    CToggleControlGump* DontShowBox() const { return dontShow_; }
    GumpRect TextArea() const;

protected:
    void DrawContent(GumpBitmap& frame) override;

private:
    std::vector<std::string> lines_;
    size_t first_ = 0;
    bool tip_ = true;
    CToggleControlGump* dontShow_ = nullptr;
};

/**
 * Packet 0xA6's window: a tip or a notice, its text already cut into lines. A tip opens at (450, 500) when the desktop came
 * from the default layout on a screen of at least 800 x 600, else at (200, 100).
 */
CTipsGump* OpenTipsGump(const std::vector<std::string>& lines, bool tip);
