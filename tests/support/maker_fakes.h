/** @file The makers that lower layers call through their slots (message gumps, tool tips, system barks, effects), made from a function for a test: each call installs one, null takes it back to the default. */
#pragma once

#include "client/gumps/framework/gump_manager.h"
#include "client/render/effects.h"
#include "client/render/text_manager.h"

#include <functional>
#include <utility>

namespace testsupport {

using MessageGumpFunction = std::function<CGump*(const char* text, CGump* owner, int okButton, int flag, int unicode)>;
// The Maker lives in a function-local static, so the pointer the slot keeps stays valid after the
// call returns, and there is only one maker of this kind: a later call replaces its function
// instead of adding a second maker.
inline void InstallMessageGumpMaker(MessageGumpFunction make)
{
    struct Maker final : MessageGumpMaker {
        MessageGumpFunction make;
        CGump* MakeMessageGump(const char* text, CGump* owner, int okButton, int flag, int unicode) override
        {
            return make(text, owner, okButton, flag, unicode);
        }
    };
    static Maker maker;
    maker.make = std::move(make);
    // An empty function installs a null pointer rather than a maker whose call would hit an empty
    // std::function and throw std::bad_function_call.
    messageGumpMakerSlot().install(maker.make ? &maker : nullptr);
}

using ToolTipFunction = std::function<CGump*(const CUnicodeString& text)>;
// Works as InstallMessageGumpMaker does: one static maker for this kind, its function replaced on
// each call.
inline void InstallToolTipMaker(ToolTipFunction make)
{
    struct Maker final : ToolTipMaker {
        ToolTipFunction make;
        CGump* MakeToolTip(const CUnicodeString& text) override { return make(text); }
    };
    static Maker maker;
    maker.make = std::move(make);
    toolTipMakerSlot().install(maker.make ? &maker : nullptr);
}

using SystemBarkFunction = std::function<CGump*(const char* text, int32_t hue, int32_t font)>;
// Same shape as the makers above; the hue and font reach the function unchanged.
inline void InstallSystemBarkMaker(SystemBarkFunction make)
{
    struct Maker final : SystemBarkMaker {
        SystemBarkFunction make;
        CGump* MakeBark(const char* text, int32_t hue, int32_t font) override { return make(text, hue, font); }
    };
    static Maker maker;
    maker.make = std::move(make);
    systemBarkMakerSlot().install(maker.make ? &maker : nullptr);
}

using EffectFunction = std::function<MissileEffect*()>;
// Same shape again; the function takes no arguments and returns the effect it makes.
inline void InstallEffectMaker(EffectFunction make)
{
    struct Maker final : EffectMaker {
        EffectFunction make;
        MissileEffect* MakeEffect() override { return make(); }
    };
    static Maker maker;
    maker.make = std::move(make);
    effectMakerSlot().install(maker.make ? &maker : nullptr);
}

} // namespace testsupport
