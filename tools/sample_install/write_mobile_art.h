/** @file The window art of the mobile windows (paperdoll, status bars, target markers, pointer arrow, party window), drawn by code. */
#pragma once

#include "tools/sample_install/write_login_art.h"

#include <cstdint>

namespace sampleinstall {

/** A cloak the sample can wear on layer 20 (item art, tile data and its paperdoll art). */
inline constexpr uint16_t kSampleCloak = 0x1515, kCloakAnimation = 433, kCloakLayer = 20;

/**
 * The paperdoll (backgrounds, buttons, scrolls, the bodies and the worn items of the sample's
 * clothes, hair, backpack and cloak, its mailbag: 4000 with mail, 4001 without), the status bars
 * and their bar pieces, the target marker and its bar, the pointer arrows (but 4506, the login
 * screens' arrow) and the party window's side pieces and buttons (its frame and rows are the login screens' 2600 and 1141). Drawn after the
 * login art, so it must not reuse the login art's ids.
 */
void drawMobileWindowArt(const AddGumpArt& add);

} // namespace sampleinstall
