/** @file What the renderer keeps of one session's world, and its reset. */
#include "client/render/scene_state.h"

#include "client/render/animated_list.h"
#include "client/render/effects.h"

SceneState& Scene()
{
    static SceneState s;
    return s;
}

bool SceneState::IsFresh() const
{
    return view == ViewCutState{} && lights == LightLevels{} && effects == EffectList{} && sequences.IsFresh() &&
           animated == AnimatedMobiles{};
}

void ResetScene()
{
    SceneState& s = Scene();
    // The effects first: an effect that ends drops the sequence it would have moved on. Then no
    // effect is left to name a sequence, and the next one is numbered 1 again.
    DestroyMissileGumps();
    Sequences::Reset();
    s.sequences.nextId = 1;
    AnimatedList::EndAll();
    s.lights = LightLevels{};
    s.view = ViewCutState{};
}
