/** @file What the renderer keeps of one session's world: the view's cut-away state, the light levels, the effects, the replayed sequences and the animated mobiles. */
#pragma once

#include "client/render/effect_sequence.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class CDrawItem;
class CMobile;
class MissileEffect;

/** The cut-away state of the world view (WorldView works it out). */
struct ViewCutState {
    /** 127 when nothing covers the player; items and mobiles at or above it are not drawn. */
    int32_t roofCutoff = 127;
    /** The cut-off before it was raised to the player's z + 16 (a change redraws the view). */
    int32_t rawRoof = 127;
    /** While on, each dirty rectangle is cleared to black and what lies at or above the cut level is cut away. */
    bool zCutMode = false;
    int32_t zCutLevel = 0;
    /** Set by the walk: the next roof update also recomputes which foliage hides the player. */
    bool foliageUpdate = false;
    /** The object under the pointer in the world view, drawn with hue index 53 (null: none). */
    const CDrawItem* hoveredObject = nullptr;
    /** True while the roof update recomputes the stored foliage-hidden flags. */
    bool recomputingFoliage = false;

    bool operator==(const ViewCutState&) const = default;
};

/** The global light level L (0 daylight .. 31 black) and the personal light P; the darkness is L - P. */
struct LightLevels {
    int32_t globalLevel = 0;
    int32_t personalLevel = 0;

    bool operator==(const LightLevels&) const = default;
};

/** The live effects, oldest first; each is disposed of by its holder (the gump list, or the list itself). */
struct EffectList {
    /**
     * The most effects alive together: many times what a busy fight shows, as an effect lasts a
     * few seconds at most. A server's effect past it is not made.
     */
    static constexpr size_t kMaxLive = 1024;

    std::vector<MissileEffect*> live;
    /** Set while every effect is being ended: none starts meanwhile. */
    bool destroyingAll = false;
    /** An effect past kMaxLive was refused and logged, and none has been made since. */
    bool refusalSaid = false;

    bool operator==(const EffectList&) const = default;
};

/** The replayed sequences by id, the one being recorded and the mobiles playing one of their animations. */
struct SequenceList {
    std::map<uint32_t, std::unique_ptr<CSequence>> live;
    uint32_t nextId = 1;
    /** The sequence being recorded, 0 while not recording. */
    uint32_t recording = 0;
    /** Mobiles playing a replayed animation, and the sequence each one moves on. */
    std::unordered_map<uint32_t, uint32_t> animations;
    bool capLogged = false;

    bool IsFresh() const { return live.empty() && nextId == 1 && recording == 0 && animations.empty() && !capLogged; }
};

/** The mobiles playing an action animation (not owned), and those whose animation ended since the last step. */
struct AnimatedMobiles {
    std::vector<CMobile*> entries;
    std::vector<uint32_t> ended;

    bool operator==(const AnimatedMobiles&) const = default;
};

/**
 * The renderer's state of one session: what the world of that session put into it. The light
 * files, the drawing tables, the see-through circle and the draw grid's storage are the
 * program's and stay. One instance, main thread only.
 */
struct SceneState {
    ViewCutState view;
    LightLevels lights;
    EffectList effects;
    SequenceList sequences;
    AnimatedMobiles animated;

    bool IsFresh() const;
};
SceneState& Scene();

/**
 * Back to a fresh scene, safe while the world view is hidden and the gump list runs on: every
 * effect ends (no follow-up plays) and goes to its holder, every sequence is deleted, every
 * animation ends on its standing frame, the levels and the cut-away state start again.
 */
void ResetScene();
