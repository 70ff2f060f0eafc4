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
    // The effects first: an effect that ends drops the sequence it would have moved on.
    DestroyMissileGumps();
    Sequences::Reset();
    AnimatedList::EndAll();
    s.lights = LightLevels{};
    s.view = ViewCutState{};
}
