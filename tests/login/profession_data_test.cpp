/** @file The profession file reader and the slider groups' rebalancing. */
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/profession_data.h"
#include "client/world/game_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// The parser is expected to accept keys in any letter case ("NAME", "type", "Name") and lines
// ending in either CRLF or LF, with each record running from a Begin line to an End line.
TEST(ProfessionFile, RecordsTheirFieldsAndTheCategoriesTheyBelongTo)
{
    const std::vector<ProfessionRecord> records = ParseProfessions(
        "Begin\r\n"
        "  NAME Fighter\r\n"
        "  TrueName \"Brave Fighter\"\r\n"
        "  Desc 7\r\n"
        "  TopLevel TRUE\r\n"
        "  Gump 5571\r\n"
        "  type category\r\n"
        "  Children \"Warrior\",Archer.Ghost\r\n"
        "End\r\n"
        "Begin\n"
        "  Name Warrior\n"
        "  TopLevel no\n"
        "  Type Plain\n"
        "  Skill swordsmanship 50\n"
        "  Skill Juggling 10\n"
        "  Stat STR 35\n"
        "  Stat dex 20\n"
        "  Stat Int 10\n"
        "  Colour red\n"
        "End\n"
        "Begin\n"
        "  Name Archer\n"
        "End\n");
    ASSERT_EQ(records.size(), 3u);
    const ProfessionRecord& fighter = records[0];
    EXPECT_EQ(fighter.name, "Fighter");
    EXPECT_EQ(fighter.trueName, "Brave Fighter");
    EXPECT_EQ(fighter.descriptionId, 7);
    EXPECT_TRUE(fighter.topLevel);
    EXPECT_TRUE(fighter.category);
    EXPECT_EQ(fighter.gumpArt, 5571);
    // Both "," and "." split the Children list, and the quotes around "Warrior" are dropped.
    EXPECT_EQ(fighter.children, (std::vector<std::string>{"Warrior", "Archer", "Ghost"}));
    // A record that is nobody's child keeps parent -1; Warrior and Archer get 0 because the
    // Fighter record at index 0 names them.
    EXPECT_EQ(fighter.parent, -1);

    const ProfessionRecord& warrior = records[1];
    EXPECT_FALSE(warrior.topLevel);
    EXPECT_FALSE(warrior.category);
    // An unknown skill name is kept as -1.
    EXPECT_EQ(warrior.skills, (std::vector<std::pair<int, int>>{{40, 50}, {-1, 10}}));
    // The Stat keys match STR, dex and Int in any case, and the unknown Colour key does not stop
    // the record from being read.
    EXPECT_EQ(warrior.strength, 35);
    EXPECT_EQ(warrior.dexterity, 20);
    EXPECT_EQ(warrior.intelligence, 10);
    EXPECT_EQ(warrior.parent, 0);
    EXPECT_EQ(records[2].parent, 0);
    // Ghost is named as a child but has no record of its own, so a lookup finds nothing.
    EXPECT_EQ(FindProfession(records, "Ghost"), -1);
}

TEST(ProfessionFile, ALineHoldingEndClosesTheRecordThere)
{
    // "Endurance" holds "End": the record is appended at that line, before its name is read.
    const std::vector<ProfessionRecord> records = ParseProfessions("Begin\nDesc 3\nName Endurance\nGump 9\nEnd\n");
    // The early close gives two records: the one closed at the Name line, and a fresh one that the
    // Gump line fills and the real End appends.
    ASSERT_EQ(records.size(), 2u);
    // The record was appended before its Name line was parsed, so its name stays empty.
    EXPECT_EQ(records[0].name, "");
    EXPECT_EQ(records[0].descriptionId, 3);
    EXPECT_EQ(records[1].gumpArt, 9);
}

TEST(ProfessionFile, SkillNamesMatchWithoutCaseAndTheChoiceListLeavesStealthOut)
{
    EXPECT_EQ(ProfessionSkillIndex("ALCHEMY"), 0);
    EXPECT_EQ(ProfessionSkillIndex("disarm"), 48);
    // "Remove Trap" is not in the name table, while "disarm" is, at index 48.
    EXPECT_EQ(ProfessionSkillIndex("Remove Trap"), -1);
    const std::vector<int> offered = OfferedSkills();
    // The choice list holds 48 skills, and stealth is not one of them.
    EXPECT_EQ(offered.size(), 48u);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), ProfessionSkillIndex("stealth")), 0);
}

// The choice list and the chosen rows name a skill as the skills window does: by the install's
// name; a skill the install does not name keeps the built-in one.
TEST(ProfessionFile, TheScreensNameASkillAsTheInstallNamesIt)
{
    // SkillNames returns shared state, so a copy is kept and restored at the end; the checks use
    // EXPECT, so a failure does not skip the restore.
    const SkillNameTable kept = SkillNames();
    SkillNameTable& names = SkillNames();
    // A table of count 3 naming only index 2: index 1 lies inside the count but has no name, and
    // index 40 lies beyond it, so both fall back to the built-in names.
    names = SkillNameTable{};
    names.count = 3;
    std::snprintf(names.names[2].name, sizeof names.names[2].name, "Pebble Reading");
    EXPECT_STREQ(ShownSkillName(2), "Pebble Reading");
    EXPECT_STREQ(ShownSkillName(40), "Swordsmanship");
    EXPECT_STREQ(ShownSkillName(1), "Anatomy") << "a record without a name";
    SkillNames() = kept;
}

// One case: the three starting values, which slider moves and its new value, the bounds all three
// share, the sum the group must return to, and the values expected afterwards.
struct RebalanceCase {
    const char* what;
    int start[3];
    int moved;
    int movedTo;
    int minimum, maximum, total;
    int expected[3];
};

TEST(SliderGroup, RebalancesTheOtherSlidersToTheTotal)
{
    // Traced: {10,11,10} sums to 31, 34 under 65, so each other slider gains 17. In case three,
    // {30,10,45} is 20 over; slider 1 is already at its minimum, so slider 0 gives up all 20. In
    // case four, {0,50,0} is 50 under; slider 1 is already at its maximum, so slider 2 takes all
    // 50.
    const RebalanceCase cases[] = {
        {"strength from 44 to 10 gives 17 to each other stat", {44, 11, 10}, 0, 10, 10, 45, 65, {10, 28, 27}},
        {"a third skill raised to 50 takes 25 from each other", {50, 50, 0}, 2, 50, 0, 50, 100, {25, 25, 50}},
        {"a shortfall below the minimum moves to the other slider", {30, 10, 25}, 2, 45, 10, 45, 65, {10, 10, 45}},
        {"what one slider cannot take at its maximum the second pass and the floor make up", {50, 50, 0}, 0, 0, 0, 50,
         100, {0, 50, 50}},
    };
    for (const RebalanceCase& c : cases) {
        SliderValue sliders[3];
        for (int i = 0; i < 3; ++i)
            sliders[i] = {c.minimum, c.maximum, c.start[i]};
        // Only the moved slider is set before the call; the call must bring the other two back so
        // the group sums to the total.
        sliders[c.moved].value = c.movedTo;
        RebalanceSliders(sliders, c.moved, c.total, c.total);
        EXPECT_EQ((std::vector<int>{sliders[0].value, sliders[1].value, sliders[2].value}),
                  (std::vector<int>{c.expected[0], c.expected[1], c.expected[2]}))
            << c.what;
    }
}

} // namespace
