/** @file The sign and the hue picker opened by server packets, and the death screen's clean-up. */
#include "client/gumps/game/game_windows.h"

#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/game/bark_gump.h"
#include "client/gumps/game/drag_gump.h"
#include "client/gumps/framework/hue_gumps.h"
#include "client/gumps/framework/message_gumps.h"
#include "client/world/object_manager.h"

#include <algorithm>
#include <vector>

void OpenSignGump(uint32_t serial, uint16_t art, const std::string& text)
{
    // A serial of 0 looks up no object and skips the check below, so signs without a serial can
    // open any number of times. An unknown serial gives a null object, which never matches an open
    // sign.
    CObj* object = serial != 0 ? CObjectManager::FindObject(serial) : nullptr;
    // Signs already closing are passed over, so one being torn down does not block a new one for
    // the same object.
    if (serial != 0)
        // One sign per object: a second packet for it changes nothing.
        for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
            if (g->IsSignGump() != 0 && !g->closing && g->object != nullptr && g->object == object)
                return;
    // Every sign opens at 100, 100 on the top level.
    auto* sign = new CSignGump(100, 100, art, 0, text.c_str(), object);
    sign->AttachToParent(nullptr);
}

void OpenHuePickerGump(uint32_t serial, uint16_t value, uint16_t graphic)
{
    CHueGump::OpenForItem(serial, value, graphic);
}

void CloseModalMessage()
{
    CGump* modal = CGumpManager::Modal();
    // A modal window already closing is left alone rather than destroyed a second time.
    if (modal != nullptr && !modal->closing)
        CGumpManager::DestroyGump(modal);
}

void EndDrag()
{
    if (CDragGump* drag = CDragGump::Current())
        drag->End();
}

void DeleteAllTexts()
{
    // Distinct speakers are gathered first, so the walk over the gump list ends before any chain
    // is deleted. A speaker with several texts is handled once.
    std::vector<CObj*> speakers;
    for (CGump* g = CGumpManager::First(); g != nullptr; g = g->NextSibling())
        if (const auto* bark = dynamic_cast<const CBarkGump*>(g); bark != nullptr && bark->Speaker() != nullptr)
            if (std::find(speakers.begin(), speakers.end(), bark->Speaker()) == speakers.end())
                speakers.push_back(bark->Speaker());
    for (CObj* speaker : speakers) {
        CBarkGump::DeleteChain(*speaker, false);
        // The object's list of overhead messages is emptied after its chain has gone.
        speaker->overheadMessages = nullptr;
    }
    // Closes the system text at the head repeatedly, until SystemHead reports none.
    while (CBarkGump* text = CBarkGump::SystemHead())
        text->Close();
}
