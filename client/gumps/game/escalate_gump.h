/** @file The help escalation window: a game master's text for one call of the help queue, sent as a text command. */
#pragma once

#include "client/gumps/game/wide_edit_window.h"

#include <cstdint>

/**
 * The escalation text (at most 255 characters) for a call of the page queue. OK sends it
 * (0x12 type 239) and closes the window and the page-queue window that opened it; Cancel
 * closes it. Main thread only.
 */
class CEscalateGump final : public CWideEditWindow {
public:
    static constexpr size_t kLimit = 255;
    static constexpr int kMinimizedArt = 2516;
    enum Button { kCancel = 20, kOk = 21 };

    CEscalateGump(int32_t callNumber, CGump* owner);

    void HandleButtonPress(int buttonId) override;
    GumpTraits Traits() const override { return {GumpKind::Escalate}; }
    int32_t CallNumber() const { return call_; }
    /** The page-queue window that opened it, or null once that window is gone. */
    CGump* Owner() const { return owner_; }

protected:
    int DrawScrolled(GumpBitmap& frame, int& caretBottom) override;
    int ClipTop() const override { return 60; }
    int ClipBottom() const override { return height - 70; }
    int ScrollSlack() const override { return 100; }

private:
    int32_t call_ = 0;
    GumpRef<CGump> owner_;
};

/** Opens the escalation window for a call (owner: the page-queue window, or null). */
CEscalateGump* OpenEscalateGump(int32_t callNumber, CGump* owner);
