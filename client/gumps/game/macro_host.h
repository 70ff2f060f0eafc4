/** @file What macros do in the world: the macro host of the running client. */
#pragma once

#include "client/gumps/framework/macros.h"

#include <cstdint>
#include <string>

/** What the macros remember of one session. One instance, main thread only. */
struct MacroHostState {
    /** The skill used last, -1 for none. */
    int lastSkill = -1;
    /** The weapons put away by the hands (right: layer 1, left: layer 2). */
    uint32_t rightHand = 0;
    uint32_t leftHand = 0;

    bool operator==(const MacroHostState&) const = default;
    /** Nothing remembered: as at start-up. */
    bool IsFresh() const { return *this == MacroHostState{}; }
};
MacroHostState& MacroHostSession();
/** Forgets the last skill and the weapons put away (a log-out). */
void ResetMacroHostSession();
/** Forgets the weapons put away, objects of the world left for another shard's (whose serials are its own). */
void ForgetPutAwayWeapons();

/**
 * What macros do in the world: walking, the player's windows, the last used object, skill and
 * spell, the names on screen, the target cursor's answers, the hands and the last target.
 */
class MacroHostOfTheWorld final : public MacroHost {
public:
    void Walk(int direction) override;
    void OpenWindow(int window) override;
    void TextCommand(int type, const std::string& text) override;
    int LastSkill() override;
    int LastSpell() override;
    void UseLastObject() override;
    void QuitGame() override;
    void AllNames() override;
    bool TargetCursorUp() override;
    void TargetLast() override;
    void TargetSelf() override;
    int ArmDisarm(int layer) override;
    void TargetNext() override;
    void AttackLast() override;
    void ToggleSeeThroughCircle() override;
    void SystemMessage(const std::string& text) override;
};
