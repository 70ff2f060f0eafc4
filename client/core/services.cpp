/** @file The slots of the higher subsystems' services that the core calls, and their do-nothing defaults. */
#include "client/core/effect_services.h"
#include "client/core/gump_services.h"
#include "client/core/input_services.h"
#include "client/core/media_services.h"
#include "client/core/mouse_services.h"
#include "client/core/net_services.h"

// Each service gets the same three pieces. The slot is made and listed at start-up under the
// quoted name that ServiceSlotBase::Find matches. The setter installs a service, and the accessor
// returns the installed service or the do-nothing default.
KZ_SERVICE_SLOT(GumpManagerServices, gumpManagerServicesSlot, "gumps")
void SetGumpServices(GumpManagerServices* services) { gumpManagerServicesSlot().install(services); }
// The setter drops what install returns, so the previously installed service cannot be recovered
// through it. Passing null sends later calls back to the default.
GumpManagerServices& gumpManager() { return gumpManagerServicesSlot().get(); }
KZ_SERVICE_SLOT(InputLineServices, inputLineServicesSlot, "input line")
void SetInputLineServices(InputLineServices* services) { inputLineServicesSlot().install(services); }
// While nothing is installed, each call through the accessor goes to the reporter, unless this
// slot's default was marked as expected.
InputLineServices& inputLine() { return inputLineServicesSlot().get(); }
KZ_SERVICE_SLOT(MacroServices, macroServicesSlot, "macros")
void SetMacroServices(MacroServices* services) { macroServicesSlot().install(services); }
MacroServices& macros() { return macroServicesSlot().get(); }
// The mouse timer thread also reads this slot; the atomic slot lets an install made on the main
// thread be seen there without a lock.
KZ_SERVICE_SLOT(MouseServices, mouseServicesSlot, "mouse manager")
void SetMouseServices(MouseServices* services) { mouseServicesSlot().install(services); }
MouseServices& mouseManager() { return mouseServicesSlot().get(); }
// Music and sound are separate slots, so either can be installed while the other still serves its
// default.
KZ_SERVICE_SLOT(MusicServices, musicServicesSlot, "music")
void SetMusicServices(MusicServices* services) { musicServicesSlot().install(services); }
MusicServices& musicManager() { return musicServicesSlot().get(); }
KZ_SERVICE_SLOT(SoundServices, soundServicesSlot, "sound")
void SetSoundServices(SoundServices* services) { soundServicesSlot().install(services); }
SoundServices& soundManager() { return soundServicesSlot().get(); }
// Its setter takes the player itself rather than a services object, and installs it the same way.
KZ_SERVICE_SLOT(MoviePlayerServices, moviePlayerServicesSlot, "movie player")
void SetMoviePlayer(MoviePlayerServices* player) { moviePlayerServicesSlot().install(player); }
MoviePlayerServices& moviePlayer() { return moviePlayerServicesSlot().get(); }
KZ_SERVICE_SLOT(NetServices, netServicesSlot, "net")
void SetNetServices(NetServices* services) { netServicesSlot().install(services); }
NetServices& netServices() { return netServicesSlot().get(); }
KZ_SERVICE_SLOT(EffectServices, effectServicesSlot, "effects")
void SetEffectServices(EffectServices* services) { effectServicesSlot().install(services); }
EffectServices& effectServices() { return effectServicesSlot().get(); }
// Names must stay distinct, since Find returns the first slot listed with the name asked for.
KZ_SERVICE_SLOT(TextServices, textServicesSlot, "texts")
void SetTextServices(TextServices* services) { textServicesSlot().install(services); }
TextServices& textServices() { return textServicesSlot().get(); }
