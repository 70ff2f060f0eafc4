/** @file The game windows' art and files of the sample install: pickers, text query, fighting style, radar, course map, credits. */
#pragma once

#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_login_art.h"

#include <cstdint>
#include <string>

namespace sampleinstall {

/** The pickers', the fighting style window's, the radar's, the course map's and the credits roll's art (drawn after the mobile windows' art: ids of their own). */
void drawGameWindowArt(const AddGumpArt& add);

/** A window of the sample's saved desktop: its record kind and its place on the screen. */
struct SavedWindow {
    uint8_t kind;
    int x, y;
};
/** The paperdoll, the status sheet and the fighting style window, right of the game area. */
inline constexpr SavedWindow kSampleDesktop[] = {{0, 650, 0}, {1, 650, 334}, {7, 650, 484}};
/** The chat window's remembered place and size: under the game area, as wide as it. */
inline constexpr int kSampleChatRect[4] = {0, 484, 640, 250};

/**
 * The saved desktop of the ready-made character (guest on Brindle, Tessa) with the paperdoll,
 * the status sheet and the fighting style window (which only a saved desktop opens), placed
 * beside the game area, and the place the chat window opens at (under the game area, which a
 * chat window of its own default size would cover); the credits text; the radar's colour table;
 * the course maps' world overview (mdavavep.rle).
 */
bool writeGameWindowFiles(const Layout& layout, std::string& error);

} // namespace sampleinstall
