/** @file The effect gump: each graphic effect lives in the top-level gump list, which ticks it once per interface pass. */
#include "client/gumps/framework/missile_gump.h"

#include "client/gumps/framework/gump_manager.h"

CMissileGump::CMissileGump()
{
    name = "missile gump";
}

void CMissileGump::Dispose() { CGumpManager::DestroyGump(this); }

namespace {

class MissileGumpMaker final : public EffectMaker {
public:
    MissileEffect* MakeEffect() override
    {
        auto* gump = new CMissileGump();
        gump->AttachToParent(nullptr);
        return gump;
    }
};

} // namespace

EffectMaker& MissileGumps()
{
    static MissileGumpMaker maker;
    return maker;
}
