/** @file The character profile window (0xB8): title, the owner's text (editable on the player's own) and the server's fixed text. */
#pragma once

#include "client/gumps/game/wide_edit_window.h"

#include <cstdint>
#include <string>

struct ProfilePacket;

/**
 * One character's profile. On the player's own profile the text is typed in place (at most 511
 * characters; a longer profile as received is kept whole, and only typing stops at the limit);
 * closing the window sends the text back when it changed. Main thread only.
 */
class CProfileGump final : public CWideEditWindow {
public:
    static constexpr size_t kLimit = 511;
    static constexpr int kMinimizedArt = 2516;

    CProfileGump(uint32_t serial, bool own, const std::string& title, const std::u16string& fixedText,
                 const std::u16string& profileText);
    ~CProfileGump() override;

    uint32_t Serial() const { return serial_; }
    bool Own() const { return own_; }
    GumpTraits Traits() const override { return {GumpKind::Profile}; }

protected:
    bool Editable() const override { return own_; }
    int DrawScrolled(GumpBitmap& frame, int& caretBottom) override;
    // The title's line starts at 56: the clip starts there too, so its top rows are not cut.
    int ClipTop() const override { return 56; }
    int ClipBottom() const override { return height - 70; }

private:
    uint32_t serial_ = 0;
    bool own_ = false;
    std::u16string title_, fixed_, received_;
};

/** Raises the profile window of the packet's serial, or opens one (the player's own when the serial is the player's). */
CProfileGump* OpenProfileGump(const ProfilePacket& p, uint32_t playerSerial);
/** The open profile window of a serial, or null. */
CProfileGump* FindProfileGump(uint32_t serial);
