/** @file The one place that installs the client's service slots and hooks: each call wires the subsystems that the start-up order has just started. */
#pragma once

#include "client/core/main_loop.h"

#include <memory>

class CInputWindow;
namespace platform {
class AudioDevice;
class MidiPlayer;
class MpegMovie;
class Window;
}

/**
 * `RunClient` calls these in its start-up order, each right after the managers it names have
 * started and registered their shutdown on the exit list. A slot is installed no earlier than its
 * manager has started (a call made during an earlier start-up step still finds the do-nothing
 * default, as the configuration's volume and size settings rely on), and each call registers the
 * uninstall of what it installed on the exit list, so the slot goes back to its default just
 * before its manager shuts down.
 */
namespace wiring {

/** The file manager: the data readers' folders and the configuration's data settings. */
void FilesStarted();
/** After the configuration is read: the data settings it gave. */
void ConfigurationRead();
/** The mouse manager serves the core (the mouse timer thread reads it). */
void MouseStarted();
/** The graphic manager, draw manager, world view and see-through circle: frame, play size, circle, world drawing. */
void RendererStarted();
/** The text manager: the core's texts. */
void TextsStarted();
/** The gump manager: the core's gumps, the macros, the message gumps. */
void GumpsStarted();
/** The effects, drawn as gumps: the missile gumps and the core's effects. */
void EffectsStarted();
/** Speech, system texts and the typed line shown as gumps. */
void SpeechDisplayStarted();
/** The packet manager: the net services and every packet handler, the renderer's side of the game packets. */
void NetStarted();
/** The music manager. */
void MusicStarted();
/** The sound manager and the movie player, and where the intro's MPEG decoder comes from. */
void SoundStarted();
/** Before the path manager starts: the walk rules and the path search read the cells of the live world. */
void PathsStarting();
/**
 * Once the sound device is open (null: none): where the music manager's synthesiser comes from,
 * made into `midi` at the first song; a song's end comes back through the window's queue.
 */
void SoundDeviceOpened(platform::AudioDevice* device, platform::Window& window, std::unique_ptr<platform::MidiPlayer>& midi);
/**
 * The in-game windows over the started gump list, once the typed line's window exists: the input
 * line, the world view, containers, signs and hue pickers, the weather display, the
 * frame's death text and typed line, the player's war mode and death, the walk of the
 * world tick, the login screens.
 */
void WindowsStarted(CInputWindow& inputWindow);
/** Before the typed line's window goes at the end of the run. */
void InputWindowClosing();
/** What the main loop calls between its passes. */
MainLoopServices& MainLoop();

} // namespace wiring
