/** @file The in-game windows' world services and the installation of the world view. */
#include "client/gumps/game/world_view_services.h"

#include "client/core/app.h"
#include "client/data/map_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/list_box.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/game/target_answers.h"
#include "client/gumps/game/world_view.h"
#include "client/world/game_state.h"
#include "client/render/draw_grid.h"
#include "client/render/graphic_manager.h"
#include "client/render/scene_state.h"
#include "client/render/text_manager.h"
#include "client/render/world_drawing.h"
#include "client/world/object_manager.h"
#include "client/world/world_objects.h"

#include <functional>

namespace {

GameWorldGumps g_worldGumps;

} // namespace

GameWorldGumps& WorldViewGumps()
{
    return g_worldGumps;
}

bool GameWorldGumps::IsPartyMember(uint32_t serial)
{
    return Game().party.find(serial) != nullptr || next->IsPartyMember(serial);
}

namespace {

/** Every gump of the tree from `first` on that shows the object lets go of it (closing ones too). */
void forgetObjectInGumps(CGump* first, const CObj* object)
{
    for (CGump* g = first; g != nullptr; g = g->NextSibling()) {
        if (g->object == object)
            g->object = nullptr;
        forgetObjectInGumps(g->FirstChild(), object);
    }
}

} // namespace

void GameWorldGumps::ForgetObject(CDynamicObj& object)
{
    if (CMapGump* view = MapGump())
        view->ForgetObject(object.serial);
    if (Scene().view.hoveredObject == &object)
        Scene().view.hoveredObject = nullptr;
    // A gump opened for the object (a plain gump of 0x24, a sign, a stack amount gump) outlives
    // it: the pointer would be read or matched after the object's memory went back.
    forgetObjectInGumps(CGumpManager::First(), &object);
    next->ForgetObject(object);
}

void GameWorldGumps::BringToFront(CGump* gump)
{
    if (gump != nullptr && IsLiveGump(gump))
        gump->BringToFront(false);
    else
        next->BringToFront(gump);
}

void GameWorldGumps::StartScrollTarget(int32_t type)
{
    BeginTargetedCommand("scroll", type, 0);
}

void GameWorldGumps::ShowSystemMessage(const char* text)
{
    TextManager::AddSystemMessage(0, 3, text);
}

void GameWorldGumps::ClearPendingObject()
{
    if (CMapGump* view = MapGump())
        view->ClearPendingObject();
    next->ClearPendingObject();
}

void AskYesNoInGump(const char* question, std::function<void()> yes, std::function<void()> no)
{
    auto answer = [](std::function<void()> action) {
        return [action = std::move(action)](CYesNoGump& gump) {
            if (action)
                action();
            CGumpManager::DestroyGump(&gump);
        };
    };
    new CYesNoGump(question, answer(std::move(yes)), answer(std::move(no)), 0);
}

void OpenWorldView()
{
    if (MapGump() == nullptr)
        new CMapGump();
}

void EnterWorldView()
{
    CMapGump* view = MapGump();
    if (view == nullptr)
        return;
    // A logout hid it.
    view->visible = 1;
    view->Update();
}
