/** @file The pieces of the client that the wiring (client/wiring.cpp) installs at start-up, installed the same way for tests that need them: true installs, false takes the piece back. Main thread only. */
#pragma once

namespace testsupport {

/** The manager's message gump (ShowMessageGump makes the framework's waiting gump). */
void InstallMessageGumps(bool on);
/** Every new effect a missile gump in the top-level list. */
void InstallMissileGumps(bool on);
/** The waiting gumps' OK is the login message's. */
void InstallLoginScreens(bool on);
/**
 * The world view: its part of the world's window services and the view itself at the back of
 * the gump list (made once; it goes with the gump list).
 */
void InstallWorldView(bool on);
/** The container and stack amount gumps' factories and their part of the world's window services, over what is installed. */
void InstallContainerServices(bool on);
/** The spellbook's gump id 0xFFFF and its part of the world's window services, over what is installed. */
void InstallSpellbookServices(bool on);
/** The shops' notices of the world (items and vendors that change or go) and the shop's gump id 48. */
void InstallShopServices(bool on);
/** The text manager's barks, the world's overhead texts and the typed line. */
void InstallSpeechDisplay(bool on);
/** The weather shown over the game area (off stops the weather first). */
void InstallWeatherDisplay(bool on);
/** The player's walk and the world's use and pick-up requests over the main connection. */
void InstallWalkServices(bool on);

} // namespace testsupport
