/** @file The in-game windows' pieces of the client as the wiring installs them. */
#include "tests/support/client_pieces.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/input_window.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/container_gump.h"
#include "client/gumps/game/shop_gump.h"
#include "client/gumps/game/speech_display.h"
#include "client/gumps/game/spellbook_gump.h"
#include "client/gumps/game/weather_display.h"
#include "client/gumps/game/world_view.h"
#include "client/gumps/game/world_view_services.h"
#include "client/render/text_manager.h"
#include "client/world/weather_manager.h"
#include "client/world/world_services.h"

namespace testsupport {

// On, the world view's share of the world's window services is chained first and only then is the
// view opened. Off unchains that share and does nothing else, so the view opened earlier stays in
// the gump list.
void InstallWorldView(bool on)
{
    if (on) {
        ChainWorldGumpServices(WorldViewGumps());
        OpenWorldView();
        return;
    }
    UnchainWorldGumpServices(WorldViewGumps());
}

// The container factory and the stack amount factory at id 49 are registered before the services
// are chained. Off undoes these steps in the reverse order.
void InstallContainerServices(bool on)
{
    if (on) {
        CGumpManager::RegisterGumpFactory(CGumpManager::kContainerFactory, MakeContainerGump);
        CGumpManager::RegisterGumpFactory(49, MakeStackGump);
        ChainWorldGumpServices(ContainerWorldGumps());
        return;
    }
    UnchainWorldGumpServices(ContainerWorldGumps());
    CGumpManager::UnregisterGumpFactory(49);
    CGumpManager::UnregisterGumpFactory(CGumpManager::kContainerFactory);
}

// This follows the container pattern for the spellbook: factory 0xFFFF first, then its services.
// Off unchains the services before unregistering the factory.
void InstallSpellbookServices(bool on)
{
    if (on) {
        CGumpManager::RegisterGumpFactory(0xFFFF, MakeSpellbookGump);
        ChainWorldGumpServices(SpellbookWorldGumps());
        return;
    }
    UnchainWorldGumpServices(SpellbookWorldGumps());
    CGumpManager::UnregisterGumpFactory(0xFFFF);
}

// On registers the shop factory at id 48 and chains the shop services. Off reverses both steps.
void InstallShopServices(bool on)
{
    if (on) {
        CGumpManager::RegisterGumpFactory(48, MakeShopGump);
        ChainWorldGumpServices(ShopWorldGumps());
        return;
    }
    UnchainWorldGumpServices(ShopWorldGumps());
    CGumpManager::UnregisterGumpFactory(48);
}

// On sets the bark maker, the overhead texts and the typed line in that order. Off clears them in
// reverse, and the typed line is unset as the display before it is closed.
void InstallSpeechDisplay(bool on)
{
    if (on) {
        systemBarkMakerSlot().install(&SystemBarkGumpMaker());
        SetOverheadMessageServices(&SpeechOverheadMessages());
        SetInputLineDisplay(&SpeechInputLineDisplay());
        return;
    }
    SetInputLineDisplay(nullptr);
    SpeechInputLineDisplay().Close();
    SetOverheadMessageServices(nullptr);
    systemBarkMakerSlot().reset();
}

// On only swaps in the display's services. Nothing is started here.
void InstallWeatherDisplay(bool on)
{
    if (on) {
        WeatherManager::SetServices(&WeatherDisplayServices());
        return;
    }
    // Only what this display started is stopped: a second take-back finds nothing installed.
    if (WeatherManager::weatherServicesSlot().current() == &WeatherDisplayServices())
        WeatherManager::Stop();
    // Cleared whether or not Stop ran, so a later on starts from an empty slot.
    WeatherManager::SetServices(nullptr);
}

} // namespace testsupport
