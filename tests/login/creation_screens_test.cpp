/** @file Making a character: professions, stats and skills, appearance, start city and the create request. */
#include "client/core/config_store.h"
#include "client/data/span_routines.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_list_screens.h"
#include "tests/login/login_test_fixture.h"
#include "tests/support/file_damage.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace logintest {
namespace {

class Creation : public LoginScreensTest {
protected:
    void SetUp() override
    {
        LoginScreensTest::SetUp();
        connect();
        harness.sandbox().dir().write("hd/prof.txt", sampleinstall::sampleProfessionFile());
    }
    CProfessionGump* profession() { return loginState().profession; }
    CCharCreationGump* creation() { return loginState().creation; }
    CCityChoiceGump* city() { return loginState().city; }
    /** The profession button k of the page (buttons 79 pixels apart from y 100 at x 480). */
    void pressPageButton(int k) { driver.click(480 + 20, 100 + 79 * k + 20); }
    void arrow() { driver.click(610 + 5, 445 + 5); }
    void type(const std::string& text)
    {
        for (char c : text)
            driver.typeChar(static_cast<uint8_t>(c));
    }
    /** An empty character list: the character screen goes straight on to the professions. */
    void startWithoutCharacters() { OpenCharacterScreen(); }
    /** The appearance screen, after the warrior's page on an account without characters. */
    CCharCreationGump* openAppearance()
    {
        startWithoutCharacters();
        pressPageButton(0);
        pressPageButton(0);
        arrow();
        return creation();
    }
};

TEST_F(Creation, AWholeCharacterIsMadeAndTheCreateRequestCarriesEveryChoice)
{
    startWithoutCharacters();
    ASSERT_NE(profession(), nullptr);
    EXPECT_EQ(loginState().characterScreen->visible, 0);
    // Top page: Fighter (a category), Mage, Smith, then the button without a profession.
    ASSERT_EQ(profession()->pageButtons.size(), 4u);
    pressPageButton(0);
    ASSERT_EQ(profession()->pageButtons.size(), 2u); // Warrior, Archer
    pressPageButton(0);
    EXPECT_EQ(profession()->statPage, 1);
    ASSERT_NE(profession()->description, nullptr);
    EXPECT_EQ(profession()->description->Text(), u"Warrior.");
    EXPECT_EQ(profession()->stats[0]->range.value, 35);
    EXPECT_EQ((std::vector<int>{profession()->chosenSkills[0], profession()->chosenSkills[1],
                                profession()->chosenSkills[2]}),
              (std::vector<int>{40, 27, 17}));
    arrow();
    ASSERT_NE(creation(), nullptr);
    EXPECT_EQ(profession()->visible, 0);

    type("Rowan");
    driver.click(310 + 5, 408 + 5); // male becomes female
    EXPECT_EQ(creation()->sex, 1);
    driver.click(490 + 20, 140 + 10); // "Skin Tone" shows the skin colours
    EXPECT_EQ(creation()->pickers[2]->visible, 1);
    driver.click(489 + 2 + 15 * 2 + 5, 138 + 35 + 5); // column 2, row 1 of the 8 x 8 grid
    EXPECT_EQ(creation()->skinHue, 1001 + 1 + 2 * 8);
    arrow();
    ASSERT_NE(city(), nullptr);
    EXPECT_EQ(creation()->visible, 0);
    EXPECT_EQ(city()->selected, 2);
    driver.click(335 + 2, 160 + 2); // Roverozi
    EXPECT_EQ(city()->selected, 3);
    EXPECT_EQ(city()->description->Text(), u"Roverozi text.");
    arrow();

    const std::vector<Bytes> creates = sentWithId(0x00);
    ASSERT_EQ(creates.size(), 1u);
    Bytes expected = {0x00, 0xED, 0xED, 0xED, 0xED, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    const std::string name = "Rowan";
    Bytes nameField(30, 0);
    std::copy(name.begin(), name.end(), nameField.begin());
    expected.insert(expected.end(), nameField.begin(), nameField.end());
    expected.insert(expected.end(), 30, 0); // no password
    const Bytes rest = {
        1, 35, 20, 10,                 // female; strength, dexterity, intelligence
        40, 50, 27, 30, 17, 20,        // swordsmanship 50, tactics 30, healing 20
        0x03, 0xFB,                    // skin hue 1019
        0x20, 0x3B, 0x04, 0x4E,        // short hair 8251 in hue 1102
        0x00, 0x00, 0x04, 0x4E,        // no facial hair for a female; its hue 1102
        255,                           // no city list came: start location 255
        0,                             // the first free slot
        0x00, 0xCA, 0x00, 0xCA,        // shirt and pants hue 202
        0x0A, 0x00, 0x00, 0x07,        // the connection's local host address
        0x02, 0x25, 0x00, 0x5A,        // the value pair 90, 549, second first
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(creates[0], expected);
    EXPECT_EQ(messages.back(), "Creating character... ");
    EXPECT_EQ(kzCfg().find("PlayerName=Rowan"), std::string::npos) << "not before the server takes the character";
    EXPECT_EQ(kzCfg().find("DefaultChar=0"), std::string::npos);
    LoginScreensEnteredWorld();
    EXPECT_STREQ(PlayerName, "Rowan");
    EXPECT_NE(kzCfg().find("PlayerName=Rowan"), std::string::npos);
    EXPECT_NE(kzCfg().find("DefaultChar=0"), std::string::npos);
}

TEST_F(Creation, ANewCharacterGoesOutWithoutAPasswordTypedForAnother)
{
    // Save Password on, and a password kept for the character last played.
    RememberAcctPW = 1;
    harness.sandbox().dir().write("hd/kz.cfg", "Password=Dnhld\r\n");
    startWithoutCharacters();
    CopyConfigText(loginState().characterPassword, "bobs-secret");
    pressPageButton(0);
    pressPageButton(0);
    arrow();
    type("Rowan");
    arrow();
    arrow();
    const std::vector<Bytes> creates = sentWithId(0x00);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(Bytes(creates[0].begin() + 40, creates[0].begin() + 70), Bytes(30, 0));
    EXPECT_EQ(kzCfg().find("Dnhld"), std::string::npos);
    EXPECT_NE(kzCfg().find("Password="), std::string::npos);
    RememberAcctPW = 0;
}

// Cancel on "Creating character... " gives the login up with the create request's connection: the
// city screen goes with it, and its arrow cannot send a second create the server would also take.
TEST_F(Creation, CancelWhileTheCharacterIsCreatedGivesTheLoginUpAndSendsNoSecondCreate)
{
    CreateStartupGumps();
    loginState().acctLogin->visible = 0;
    startWithoutCharacters();
    pressPageButton(0);
    pressPageButton(0);
    arrow();
    type("Rowan");
    arrow();
    ASSERT_NE(city(), nullptr);
    arrow();
    ASSERT_EQ(sentWithId(0x00).size(), 1u);
    ASSERT_NE(lastMessage, nullptr);
    ASSERT_EQ(lastMessage->text, "Creating character... ");
    lastMessage->Ok();
    expectAtTheAccountLogin();
    arrow();
    EXPECT_TRUE(sentWithId(0x00).empty()) << "a second create after the cancel";
}

// prof.txt is read whole at each opening: one larger than any list of professions (a sparse one, a
// wrong file of that name) is refused as a missing one is, rather than held whole.
TEST_F(Creation, AProfessionFileLargerThanTheBoundIsRefused)
{
    for (const size_t size : {kProfessionFileMostBytes, kProfessionFileMostBytes + 1}) {
        SCOPED_TRACE(size);
        std::filesystem::resize_file(harness.sandbox().dir().path() / "hd" / "prof.txt", size); // the list, then zeros
        CProfessionGump gump;
        EXPECT_EQ(gump.pageButtons.size(), size > kProfessionFileMostBytes ? 1u : 4u);
    }
}

// Numbers at and past the bounds of an int are read without overflow and shown as missing texts.
TEST_F(Creation, ProfessionNumbersAtTheirLimitsAreShown)
{
    for (const char* number : {"2147483647", "-2147483648", "99999999999", "-99999999999"}) {
        SCOPED_TRACE(number);
        const std::string n = number;
        harness.sandbox().dir().write("hd/prof.txt", "Begin\r\nName Far\r\nDesc " + n + "\r\nGump " + n +
                                                         "\r\nTopLevel true\r\nSkill Magery " + n + "\r\nStat Str " +
                                                         n + "\r\nEnd\r\n");
        CProfessionGump gump;
        ASSERT_EQ(gump.pageButtons.size(), 2u);
        gump.ShowPage(0);
        EXPECT_EQ(gump.statPage, 1);
        EXPECT_EQ(gump.stats[0]->range.value + gump.stats[1]->range.value + gump.stats[2]->range.value, 65);
    }
}

// One button per member named, as many as the page shows: a file naming more (or one member over and
// over) makes no more.
TEST_F(Creation, APageMakesOnlyTheButtonsItShows)
{
    std::string repeated = "Begin\nName Many\nType Category\nTopLevel true\n";
    for (int line = 0; line < 1000; ++line) {
        repeated += "Children";
        for (int i = 0; i < 48; ++i)
            repeated += " One";
        repeated += "\n";
    }
    repeated += "End\nBegin\nName One\nEnd\n";
    std::string topLevels;
    for (int i = 0; i < 200; ++i)
        topLevels += "Begin\nName T" + std::to_string(i) + "\nTopLevel true\nEnd\n";
    harness.sandbox().dir().write("hd/prof.txt", repeated);
    {
        CProfessionGump gump;
        gump.ShowPage(0);
        EXPECT_EQ(gump.pageButtons.size(), 5u);
        EXPECT_EQ(gump.pageRecords, (std::vector<int>{1, 1, 1, 1, 1}));
    }
    harness.sandbox().dir().write("hd/prof.txt", topLevels);
    CProfessionGump gump;
    EXPECT_EQ(gump.pageRecords, (std::vector<int>{0, 1, 2, 3, -1}));
}

TEST_F(Creation, AProfessionPastTheTotalsIsBroughtToThemBeforeTheSlidersAndThePacket)
{
    // Every value within its slider's range, but 135 for the stats and 150 for the skills.
    harness.sandbox().dir().write("hd/prof.txt", "Begin\r\n\tName\tGreedy\r\n\tDesc\t1\r\n\tTopLevel\ttrue\r\n"
                                                 "\tSkill\tMagery 50\r\n\tSkill\tMining 50\r\n\tSkill\tTactics 50\r\n"
                                                 "\tStat\tStr 45\r\n\tStat\tDex 45\r\n\tStat\tInt 45\r\nEnd\r\n");
    startWithoutCharacters();
    ASSERT_NE(profession(), nullptr);
    pressPageButton(0);
    ASSERT_EQ(profession()->statPage, 1);
    // As if the first slider had moved: the other two give the excess up between them.
    const auto values = [](CSliderGump* const (&sliders)[3]) {
        return std::vector<int>{sliders[0]->range.value, sliders[1]->range.value, sliders[2]->range.value};
    };
    EXPECT_EQ(values(profession()->stats), (std::vector<int>{45, 10, 10}));
    EXPECT_EQ(values(profession()->skillSliders), (std::vector<int>{50, 25, 25}));
    arrow();
    type("Rowan");
    arrow();
    arrow();
    const std::vector<Bytes> creates = sentWithId(0x00);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(Bytes(creates[0].begin() + 71, creates[0].begin() + 80), (Bytes{45, 10, 10, 25, 50, 45, 25, 27, 25}));
}

TEST_F(Creation, TheStartLocationIsTheIndexTheCityListGave)
{
    screenLists().haveCities = true;
    screenLists().cityIndexes = {10, 11, 12, 13};
    startWithoutCharacters();
    pressPageButton(1); // Mage
    arrow();
    type("Ab"); // two characters pass the length test
    arrow();
    ASSERT_NE(city(), nullptr);
    arrow();
    const std::vector<Bytes> creates = sentWithId(0x00);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0][90], 12); // Dizivud, city 2

    // A list shorter than the chosen city gives no index: 255, as without a list.
    screenLists().cityIndexes = {10};
    city()->CreateStep();
    ASSERT_EQ(sentWithId(0x00).size(), 2u);
    EXPECT_EQ(sentWithId(0x00)[1][90], 255);
}

// The name field stays focused behind the city screen, hidden: keys typed there change no name.
TEST_F(Creation, KeysTypedAtTheCityScreenDoNotReachTheHiddenNameField)
{
    startWithoutCharacters();
    pressPageButton(1); // Mage
    arrow();
    type("Rowan\r"); // Enter goes on to the city screen; the name field keeps the focus
    ASSERT_NE(city(), nullptr);
    type("xx\r");
    arrow();
    const std::vector<Bytes> creates = sentWithId(0x00);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(field(creates[0], 10, 30), "Rowan");
}

TEST_F(Creation, ShortNamesAndRepeatedSkillsAreRefused)
{
    startWithoutCharacters();
    // Without a profession every skill starts as skill 0: three equal skills.
    pressPageButton(3);
    EXPECT_EQ(loginState().allCities, 1);
    arrow();
    EXPECT_EQ(messages.back(), "You must have three unique skills chosen!");
    EXPECT_EQ(creation(), nullptr);
    lastMessage->Ok();
    EXPECT_EQ(profession()->visible, 1);
    profession()->openField = 1;
    profession()->ChooseSkillRow(5);
    profession()->openField = 2;
    profession()->ChooseSkillRow(6);
    arrow();
    ASSERT_NE(creation(), nullptr);
    type("A");
    arrow();
    EXPECT_EQ(messages.back(), "Your character name is too short.");
    EXPECT_EQ(city(), nullptr);
    EXPECT_EQ(creation()->visible, 0);
}

TEST_F(Creation, AFemaleWithBunsWhoBecomesMaleHasNoHair)
{
    startWithoutCharacters();
    pressPageButton(1);
    arrow();
    CCharCreationGump* gump = creation();
    gump->ToggleSex();
    gump->hairField->value = 10;
    gump->OnChildChanged(gump->hairField);
    EXPECT_EQ(gump->hairItem, 8262);
    gump->ToggleSex();
    EXPECT_EQ(gump->hairIndex, 0);
    EXPECT_EQ(gump->hairItem, 0);
    EXPECT_EQ(gump->hairField->Text(), "NONE");
    EXPECT_EQ(gump->facialField->visible, 1);
}

TEST_F(Creation, OnlyFourCitiesAreOfferedWithAProfessionAndTheFreeSlotIsTheLowest)
{
    screenLists().characters[0].name = "Ann";
    screenLists().characters[2].name = "Cid";
    OpenCharacterScreen();
    ASSERT_EQ(loginState().characterScreen->count, 2);
    driver.click(44 + 180 + 5, 350 + 5); // new character
    ASSERT_NE(profession(), nullptr);
    pressPageButton(1);
    arrow();
    type("Bea");
    arrow();
    ASSERT_NE(city(), nullptr);
    // Viz (city 0) is not offered: its name is no target.
    EXPECT_EQ(city()->CityAt(101 + 2, 143), -1);
    EXPECT_EQ(city()->CityAt(247 + 2, 96), 1);
    driver.click(101 + 2, 143 + 2);
    EXPECT_EQ(city()->selected, 2);
    arrow();
    const std::vector<Bytes> creates = sentWithId(0x00);
    ASSERT_EQ(creates.size(), 1u);
    // Keys 0 and 2 are taken: the new character gets key 1.
    EXPECT_EQ(creates[0][91], 1);
    EXPECT_EQ(loginState().loginSlot, 1);
}

} // namespace
} // namespace logintest

namespace logintest {
namespace {

// The colour panels are captions over the colour bars the screen draws beneath them (121 x 24 from
// x 490 at y 154, 199, 244, 289 and 334): what the player sees there is the chosen colour.
TEST_F(Creation, TheColourBarsShowThroughTheirPanels)
{
    ASSERT_NE(openAppearance(), nullptr);
    driver.pass();
    harness.drawFrame();
    const std::vector<uint16_t>& frame = harness.window().lastFrame();
    const GumpBitmap& bitmap = creation()->Bitmap();
    for (const int bar : {154, 199, 244, 289, 334}) {
        const int x = 490 + 60, y = bar + 16;
        EXPECT_EQ(frame[static_cast<size_t>(y) * 640 + x], bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x])
            << "the colour bar at y " << bar << " is hidden";
    }
}

// An open colour palette stands in the place of the colour panels: over the panels' column the
// player sees the palette's own swatches and margins, or the screen beside it, never a bit of a
// panel; a press beside it switches to no other palette; and a colour chosen in it closes it, so
// that the panels take the next press.
TEST_F(Creation, AnOpenPaletteCoversThePanelsItStandsFor)
{
    CCharCreationGump* screen = openAppearance();
    ASSERT_NE(screen, nullptr);
    struct Colour {
        const char* name;
        CPanelChoiceGump* CCharCreationGump::*panel;
        int picker;
        int CCharCreationGump::*hue;
    };
    const Colour colours[] = {
        {"skin", &CCharCreationGump::skinPanel, 2, &CCharCreationGump::skinHue},
        {"shirt", &CCharCreationGump::shirtPanel, 3, &CCharCreationGump::shirtHue},
        {"pants", &CCharCreationGump::pantsPanel, 4, &CCharCreationGump::pantsHue},
        {"hair", &CCharCreationGump::hairPanel, 0, &CCharCreationGump::hairHue},
        {"facial hair", &CCharCreationGump::facialPanel, 1, &CCharCreationGump::facialHue},
    };
    const auto shownPalettes = [&] {
        std::vector<int> shown;
        for (int i = 0; i < 5; ++i)
            if (screen->pickers[i]->visible != 0)
                shown.push_back(i);
        return shown;
    };
    GumpRect column{640, 480, 0, 0};
    for (const Colour& colour : colours) {
        const CPanelChoiceGump* panel = screen->*colour.panel;
        column = {std::min(column.left, panel->x), std::min(column.top, panel->y),
                  std::max(column.right, panel->x + panel->width), std::max(column.bottom, panel->y + panel->height)};
    }
    for (size_t k = 0; k < std::size(colours); ++k) {
        const Colour& colour = colours[k];
        SCOPED_TRACE(colour.name);
        const CPanelChoiceGump* panel = screen->*colour.panel;
        CHueControl* palette = screen->pickers[colour.picker];
        driver.click(panel->x + 20, panel->y + 10);
        ASSERT_EQ(shownPalettes(), std::vector<int>{colour.picker});
        driver.move(320, 5);
        driver.pass();
        harness.drawFrame();
        const std::vector<uint16_t>& frame = harness.window().lastFrame();
        const GumpBitmap& under = screen->Bitmap();
        const GumpBitmap& swatches = *palette->Frame(0);
        int stray = 0;
        std::string first;
        for (int y = column.top; y < column.bottom; ++y)
            for (int x = column.left; x < column.right; ++x) {
                const bool inside = x >= palette->x && x < palette->x + palette->width && y >= palette->y &&
                                    y < palette->y + palette->height;
                const uint16_t own = inside ? swatches.pixel(x - palette->x, y - palette->y) : under.pixel(x, y);
                if ((inside && own == 0) || frame[static_cast<size_t>(y) * 640 + x] != own) {
                    if (stray++ == 0)
                        first = std::to_string(x) + ", " + std::to_string(y);
                }
            }
        EXPECT_EQ(stray, 0) << "pixels of the panels show around the palette, the first at " << first;

        // A press right of the palette, on the row of another panel, opens no other palette.
        const CPanelChoiceGump* other = screen->*colours[(k + 1) % std::size(colours)].panel;
        driver.click(palette->x + palette->width + 2, other->y + 10);
        const std::vector<int> shown = shownPalettes();
        EXPECT_TRUE(shown.empty() || shown == std::vector<int>{colour.picker}) << "another palette opened";

        // Chosen: the colour is taken, the palette closes and the panels are there again.
        if (palette->visible == 0)
            driver.click(panel->x + 20, panel->y + 10);
        ASSERT_EQ(palette->visible, 1);
        driver.click(palette->x + palette->width / 2, palette->y + palette->height / 2);
        EXPECT_EQ(screen->*colour.hue, palette->selectedValue);
        EXPECT_EQ(shownPalettes(), std::vector<int>{});
        EXPECT_EQ(panel->visible, 1);
        driver.pass(MouseManager::DoubleClickTime()); // the next press is no double click's second
    }

    // The sex changed while a palette is open closes it and shows the panels of the new sex.
    driver.click(screen->pantsPanel->x + 20, screen->pantsPanel->y + 10);
    ASSERT_EQ(shownPalettes(), std::vector<int>{4});
    driver.click(310 + 5, 408 + 5);
    EXPECT_EQ(screen->sex, 1);
    EXPECT_EQ(shownPalettes(), std::vector<int>{});
    EXPECT_EQ((std::vector<int>{screen->skinPanel->visible, screen->shirtPanel->visible, screen->pantsPanel->visible,
                                screen->skirtPanel->visible, screen->hairPanel->visible, screen->facialPanel->visible}),
              (std::vector<int>{1, 1, 0, 1, 1, 0}));
}

// A colour double-clicked is chosen once: the second press, which lands where the palette stood
// (on another colour's panel), opens no palette; a press there after the double-click time does.
TEST_F(Creation, ADoubleClickedColourOpensNoOtherPalette)
{
    CCharCreationGump* screen = openAppearance();
    ASSERT_NE(screen, nullptr);
    driver.click(screen->skinPanel->x + 20, screen->skinPanel->y + 10);
    CHueControl* skin = screen->pickers[2];
    ASSERT_EQ(skin->visible, 1);
    const int x = skin->x + skin->width / 2, y = screen->hairPanel->y + 10; // over the hair panel
    const int hair = screen->hairHue;
    driver.click(x, y);
    driver.click(x, y);
    EXPECT_EQ(screen->skinHue, skin->selectedValue);
    EXPECT_EQ(screen->OpenPalette(), nullptr) << "the second press opened a palette";
    EXPECT_EQ(screen->hairHue, hair);
    driver.pass(MouseManager::DoubleClickTime());
    driver.click(x, y);
    EXPECT_EQ(screen->OpenPalette(), screen->pickers[0]) << "a press after the double-click time opens the hair palette";
}

// A double click is two presses within the double-click time of each other. A colour chosen
// slowly (held past that time) is no double click's first press: a click on a panel soon after its
// release opens that panel's palette.
TEST_F(Creation, APanelPressedSoonAfterASlowChoiceOpensItsPalette)
{
    CCharCreationGump* screen = openAppearance();
    ASSERT_NE(screen, nullptr);
    driver.click(screen->skinPanel->x + 20, screen->skinPanel->y + 10);
    CHueControl* skin = screen->pickers[2];
    ASSERT_EQ(skin->visible, 1);
    driver.pass(MouseManager::DoubleClickTime());
    const int x = skin->x + skin->width / 2, y = skin->y + 20;
    driver.move(x, y);
    driver.leftDown(x, y);
    driver.pass(MouseManager::DoubleClickTime() + 100); // held while she looks at the colour
    driver.leftUp(x, y);
    ASSERT_EQ(screen->OpenPalette(), nullptr) << "the choice closes the palette";
    driver.pass(100);
    driver.click(screen->hairPanel->x + 20, screen->hairPanel->y + 10);
    EXPECT_EQ(screen->OpenPalette(), screen->pickers[0]) << "the press on the hair panel was taken for a double click's second";
}

// A panel double-clicked opens its palette once: the second press, which lands where the panel
// stood (on the palette now), chooses no colour she has not seen, and the palette stays open.
TEST_F(Creation, ADoubleClickedPanelOpensItsPaletteAndChoosesNothing)
{
    CCharCreationGump* screen = openAppearance();
    ASSERT_NE(screen, nullptr);
    for (const bool tickBetween : {false, true}) {
        SCOPED_TRACE(tickBetween ? "a pass while the second press is held" : "a quick second press");
        const int x = screen->skinPanel->x + 20, y = screen->skinPanel->y + 10;
        const int skinBefore = screen->skinHue;
        CHueControl* skin = screen->pickers[2];
        driver.click(x, y);
        ASSERT_EQ(screen->OpenPalette(), skin);
        driver.pass(60);
        driver.leftDown(x, y);
        if (tickBetween)
            driver.pass();
        driver.leftUp(x, y);
        EXPECT_EQ(screen->skinHue, skinBefore) << "the second press chose a colour";
        EXPECT_EQ(screen->OpenPalette(), skin) << "the second press closed the palette";
        // A press of its own afterwards chooses as ever.
        driver.pass(MouseManager::DoubleClickTime());
        driver.click(skin->x + skin->width / 2, skin->y + skin->height / 2);
        EXPECT_EQ(screen->skinHue, skin->selectedValue);
        EXPECT_EQ(screen->OpenPalette(), nullptr);
        driver.pass(MouseManager::DoubleClickTime());
    }
}

// A palette held down while the screen goes (Enter, a name accepted) chooses nothing on the next
// screen: the pointer moved there does not change the colour it left.
TEST_F(Creation, APaletteHeldWhileTheScreenGoesChoosesNothingMore)
{
    CCharCreationGump* screen = openAppearance();
    ASSERT_NE(screen, nullptr);
    type("Rowan");
    driver.click(screen->skinPanel->x + 20, screen->skinPanel->y + 10);
    CHueControl* skin = screen->pickers[2];
    ASSERT_EQ(skin->visible, 1);
    driver.move(skin->x + 5, skin->y + 5);
    driver.leftDown(skin->x + 5, skin->y + 5);
    const int held = screen->skinHue;
    driver.typeChar(13);
    ASSERT_NE(city(), nullptr);
    ASSERT_EQ(screen->visible, 0);
    driver.move(skin->x + skin->width - 5, skin->y + skin->height - 5);
    driver.pass();
    EXPECT_EQ(screen->skinHue, held);
    driver.leftUp(skin->x + skin->width - 5, skin->y + skin->height - 5);
    EXPECT_EQ(screen->skinHue, held);
}

// An open palette's tool tip names it as the panel that opened it does, for either sex (the
// palette of the pants is the skirt's for a female).
TEST_F(Creation, AnOpenPaletteIsNamedAsThePanelThatOpenedIt)
{
    CCharCreationGump* screen = openAppearance();
    ASSERT_NE(screen, nullptr);
    for (const int sex : {0, 1}) {
        if (screen->sex != sex)
            screen->ToggleSex();
        for (CPanelChoiceGump* panel : {screen->skinPanel, screen->shirtPanel, screen->pantsPanel, screen->skirtPanel,
                                        screen->hairPanel, screen->facialPanel}) {
            if (panel->visible == 0)
                continue;
            SCOPED_TRACE(panel->text);
            screen->OnChildChanged(panel);
            const CHueControl* palette = screen->OpenPalette();
            ASSERT_NE(palette, nullptr);
            EXPECT_EQ(palette->toolTipOverride, panel->toolTipOverride);
            screen->ShowPalette(nullptr);
        }
    }
}

// The figure wears the colour its swatch and its bar show (table entry v for a value v), which is
// the hue the create request carries (v + 1, drawn as entry v like every hue): every entry of this
// table is one colour of its own, so the figure shows which entry it was drawn with.
TEST_F(Creation, TheFigureWearsTheColourItsSwatchShows)
{
    std::vector<uint16_t> table(static_cast<size_t>(kHueTableEntries) * kHueEntryWords, 0);
    const auto colourOf = [](int entry) { return static_cast<uint16_t>(0x4000 + entry); };
    for (int i = 0; i < kHueTableEntries; ++i)
        std::fill_n(table.begin() + static_cast<std::ptrdiff_t>(i) * kHueEntryWords, 32, colourOf(i));
    setSpanHueTable(table.data(), kHueTableEntries);
    struct Undo {
        ~Undo() { setSpanHueTable(nullptr, 0); }
    } undo;

    CCharCreationGump* screen = openAppearance();
    ASSERT_NE(screen, nullptr);
    screen->facialField->value = 1; // a goatee, so that the facial hair is drawn
    screen->OnChildChanged(screen->facialField);
    const struct {
        const char* name;
        CPanelChoiceGump* CCharCreationGump::*panel;
        int picker;
    } colours[] = {
        {"skin", &CCharCreationGump::skinPanel, 2},     {"shirt", &CCharCreationGump::shirtPanel, 3},
        {"pants", &CCharCreationGump::pantsPanel, 4},   {"hair", &CCharCreationGump::hairPanel, 0},
        {"facial hair", &CCharCreationGump::facialPanel, 1},
    };
    for (const auto& colour : colours) {
        SCOPED_TRACE(colour.name);
        const CPanelChoiceGump* panel = screen->*colour.panel;
        driver.click(panel->x + 20, panel->y + 10);
        CHueControl* palette = screen->pickers[colour.picker];
        ASSERT_EQ(palette->visible, 1);
        driver.click(palette->x + palette->width / 3, palette->y + palette->height / 3);
        const int value = palette->selectedValue;
        int shown = 0, neighbour = 0;
        const GumpBitmap& bitmap = screen->Bitmap();
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < 475; ++x) { // left of the colour bars' frame
                shown += bitmap.pixel(x, y) == colourOf(value) ? 1 : 0;
                neighbour += bitmap.pixel(x, y) == colourOf(value - 1) ? 1 : 0;
            }
        EXPECT_GT(shown, 0) << "the figure does not wear the colour of value " << value;
        EXPECT_EQ(neighbour, 0) << "the figure wears the colour of the entry before";
        driver.pass(MouseManager::DoubleClickTime());
    }
}

} // namespace
} // namespace logintest

namespace logintest {
namespace {

// prof.txt, damaged in each way, opens the profession screen without waiting and without a
// sanitizer's report: each page it makes shows, and one that cannot be read is refused as a
// missing one is (the screen keeps its own Advanced page).
TEST_F(Creation, AProfessionFileDamagedEveryWayOpensTheScreenWithoutHarm)
{
    const std::string text = sampleinstall::sampleProfessionFile();
    const std::vector<uint8_t> pristine(text.begin(), text.end());
    const std::filesystem::path path = harness.sandbox().dir().path() / "hd" / "prof.txt";
    for (const testsupport::FileDamage& damage : testsupport::fileDamages(testsupport::lineCuts(pristine))) {
        SCOPED_TRACE(damage.what);
        std::filesystem::remove_all(path);
        damage.apply(path, pristine);
        testsupport::withinSeconds(30, "the profession screen over prof.txt " + damage.what, [] {
            CProfessionGump gump;
            EXPECT_GE(gump.pageButtons.size(), 1u);
            // Each button of the first page, as a click opens it (the last, Advanced, has no record).
            const std::vector<int> records = gump.pageRecords;
            for (const int record : records)
                if (record >= 0)
                    gump.ShowPage(record);
        });
    }
}

} // namespace
} // namespace logintest
