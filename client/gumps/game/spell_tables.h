/** @file The spells as the spellbook shows them: names, reagents and circles, and the last spell cast. */
#pragma once

#include <string>

/** Spells are numbered 1 to 64 (index 0 to 63); a spell's circle is (number - 1) / 8 + 1. */
inline constexpr int kSpellCount = 64;

/** True for a spell number a book or an icon may hold (1 to 64). */
inline bool IsSpellNumber(int number)
{
    return number >= 1 && number <= kSpellCount;
}

/** The circle (1 to 8) of a spell index (0 to 63). */
inline int SpellCircle(int index)
{
    return index / 8 + 1;
}

/** The language section that names the spells: entry n names spell n + 1, written like "Name (Words)". */
inline constexpr const char* kSpellNameSection = "spells";
/** The longest spell name kept (longer entries are cut). */
inline constexpr size_t kSpellNameLimit = 80;

/**
 * Fills the spell name table (MacroSpellNames) from the user language's spell section: 64
 * entries, each the section's entry or empty when the section lacks it (characters above 255
 * become '?'). Without the section every entry is empty and each spell shows as its number.
 */
void LoadSpellNames();

/**
 * The name of a spell index: the spell name table's entry when it holds one, else the spell's
 * number. An index outside 0-63 gives an empty text.
 */
std::string SpellName(int index);
/** The spell's reagents as digits 1 to 8 (ReagentName); empty outside 0-63. */
const char* SpellReagents(int index);
/** "Bloodmoss" for '1' ... "Black pearl" for '8'; "Bad reagent" for any other. */
const char* ReagentName(char digit);
/** "First Circle" ... "Eighth Circle" for 1 to 8; "Bad Circle" for any other. */
const char* CircleName(int circle);
/** The name up to its first "(" (the whole name without one). */
std::string NameBeforeParen(const std::string& name);

/**
 * The last spell cast from a book or an icon, as an index (0 to 63; -1: none). Books open at its
 * circle and mark it; the last-spell macro casts it.
 */
int& LastCastSpell();
