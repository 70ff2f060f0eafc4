/** @file The login and creation screens' texts stand clear of each other and of the pictures and frames beside them. */
#include "client/data/text_draw_watch.h"
#include "client/gumps/framework/art_frame.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/html_box.h"
#include "client/gumps/login/creation_screens.h"
#include "client/gumps/login/login_screens.h"
#include "client/gumps/login/login_widgets.h"
#include "tests/login/login_test_fixture.h"
#include "tests/support/drawn_texts.h"

#include <string>
#include <vector>

namespace logintest {
namespace {

using Lines = testsupport::DrawnTexts;

bool meets(const BlitRect& a, const BlitRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class ScreenLayout : public LoginScreensTest {
protected:
    void SetUp() override
    {
        LoginScreensTest::SetUp();
        harness.sandbox().dir().write("hd/prof.txt", sampleinstall::sampleProfessionFile());
    }

    /**
     * Opens character creation on the page of the first profession with professions under it
     * (and, when asked, a description beside them); null, with a failure, when none has one.
     */
    CProfessionGump* professionPage(bool withDescription = false)
    {
        NewCharacterCallback(nullptr);
        driver.pass();
        CProfessionGump* professions = loginState().profession;
        if (professions == nullptr) {
            ADD_FAILURE() << "no profession screen";
            return nullptr;
        }
        for (size_t record = 0; record < professions->professions.size(); ++record) {
            professions->ChooseButton(static_cast<int>(record));
            if (!professions->pageButtons.empty() && (!withDescription || professions->description != nullptr))
                return professions;
        }
        ADD_FAILURE() << "no profession shows a page of professions";
        return nullptr;
    }

    /** The first profession of that page, on to the appearance screen. */
    CCharCreationGump* appearanceScreen(CProfessionGump* professions)
    {
        professions->ChooseButton(professions->pageRecords.front());
        professions->HandleButtonPress(CProfessionGump::kArrow);
        driver.pass();
        return loginState().creation;
    }

    /** The appearance screen named, on to the city screen. */
    CCityChoiceGump* cityScreen()
    {
        loginState().creation->nameField->SetText("Rowan");
        loginState().creation->NameCheck();
        driver.pass();
        return loginState().city;
    }
};

// The shard list's rows stand apart: no letter of one row touches a letter of the next.
TEST_F(ScreenLayout, TheShardListsRowsDoNotTouch)
{
    ScreenShard brindle, farwater;
    brindle.id = 1;
    brindle.name = "Brindle";
    farwater.id = 2;
    farwater.name = "Farwater";
    screenLists().shards = {brindle, farwater};
    Lines lines;
    OpenShardScreen();
    driver.pass();
    harness.drawFrame();
    const BlitRect a = lines.last(u"Brindle").ink, b = lines.last(u"Farwater").ink;
    EXPECT_GE(b.top, a.bottom + 1) << "Brindle ends at " << a.bottom << ", Farwater starts at " << b.top;
}

// A profession page's labels start right of its description box; each city's name stands beside
// its marker; a colour panel's caption stands inside the panel's rim.
TEST_F(ScreenLayout, CreationTextsStandClearOfBoxesMarkersAndFrames)
{
    // A profession with professions under it: its page shows their buttons beside its description.
    CProfessionGump* professions = professionPage(true);
    ASSERT_NE(professions, nullptr);
    {
        Lines lines;
        professions->Render();
        const CGump* box = professions->description;
        int labels = 0;
        for (size_t i = 0; i < lines.drawn.size(); ++i) {
            const TextLineDraw& line = lines.drawn[i];
            if (lines.surfaces[i] != professions->Frame(0)->pixels.data() || line.ink.top < box->y)
                continue;
            ++labels;
            EXPECT_GE(line.ink.left, box->x + box->width) << std::string(line.text.begin(), line.text.end());
        }
        EXPECT_GT(labels, 0);
    }

    // One of them, then on to the appearance.
    ASSERT_NE(appearanceScreen(professions), nullptr);
    for (CPanelChoiceGump* panel : {loginState().creation->skinPanel, loginState().creation->facialPanel}) {
        Lines lines;
        panel->Render();
        ASSERT_EQ(lines.drawn.size(), 1u);
        const TextLineDraw& caption = lines.drawn.front();
        SCOPED_TRACE(std::string(caption.text.begin(), caption.text.end()));
        EXPECT_FALSE(caption.shortened);
        EXPECT_GE(caption.ink.left, GumpArtExtent(3503).w);
        EXPECT_GE(caption.ink.top, GumpArtExtent(3507).h);
        EXPECT_LE(caption.ink.right, panel->width - GumpArtExtent(3505).w);
    }

    CCityChoiceGump* city = cityScreen();
    ASSERT_NE(city, nullptr);
    Lines lines;
    city->Render();
    const ArtSize marker = GumpArtExtent(1209);
    int names = 0;
    for (int i = 0; i < 9; ++i) {
        if (!city->Offered(i))
            continue;
        ++names;
        const std::string name = kStartCities[i].name;
        const TextLineDraw& line = lines.last(std::u16string(name.begin(), name.end()));
        const int markerX = CityMarkerX(i);
        const BlitRect at{markerX, kStartCities[i].y, markerX + marker.w, kStartCities[i].y + marker.h};
        EXPECT_FALSE(meets(line.ink, at)) << name << " under its marker";
    }
    EXPECT_GT(names, 0);
}

// Every row of the hair and beard lists, and of the shard list, is chosen by a click on its text
// (scrolled to it when it is past the shown rows), and every style shows without scrolling.
TEST_F(ScreenLayout, EachListRowIsChosenByAClickOnItsText)
{
    CProfessionGump* professions = professionPage();
    ASSERT_NE(professions, nullptr);
    CCharCreationGump* creation = appearanceScreen(professions);
    ASSERT_NE(creation, nullptr);
    for (CGump* field : {static_cast<CGump*>(creation->hairField), static_cast<CGump*>(creation->facialField)}) {
        creation->OnDropDown(field);
        CScrollChoiceGump* list = creation->styleList;
        ASSERT_NE(list, nullptr);
        for (size_t i = 0; i < list->entries.size(); ++i) {
            SCOPED_TRACE(list->entries[i].text);
            Lines lines;
            list->RenderList();
            const std::string& t = list->entries[i].text;
            const TextLineDraw& line = lines.last(std::u16string(t.begin(), t.end()));
            EXPECT_LE(line.ink.bottom, list->listBottom);
            EXPECT_EQ(list->RowAt((line.ink.left + line.ink.right) / 2, (line.ink.top + line.ink.bottom) / 2),
                      static_cast<int>(i));
            EXPECT_EQ(list->RowAt(line.ink.left + 1, line.ink.top), static_cast<int>(i));
            EXPECT_EQ(list->RowAt(line.ink.left + 1, line.ink.bottom - 1), static_cast<int>(i));
        }
    }
}

// With every city offered, a click on a city's name or on its marker chooses that city.
TEST_F(ScreenLayout, EachCityIsChosenByItsNameAndItsMarker)
{
    CProfessionGump* professions = professionPage();
    ASSERT_NE(professions, nullptr);
    ASSERT_NE(appearanceScreen(professions), nullptr);
    CCityChoiceGump* city = cityScreen();
    ASSERT_NE(city, nullptr);
    loginState().allCities = 1;
    Lines lines;
    city->Render();
    const ArtSize marker = GumpArtExtent(1209);
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(city->Offered(i));
        const std::string name = kStartCities[i].name;
        SCOPED_TRACE(name);
        const TextLineDraw& line = lines.last(std::u16string(name.begin(), name.end()));
        for (int px : {line.ink.left, (line.ink.left + line.ink.right) / 2, line.ink.right - 1})
            for (int py : {line.ink.top, line.ink.bottom - 1})
                EXPECT_EQ(city->CityAt(px, py), i) << "name at " << px << "," << py;
        const int markerX = CityMarkerX(i);
        EXPECT_EQ(city->CityAt(markerX + marker.w / 2, kStartCities[i].y + marker.h / 2), i) << "marker";
    }
}

// The chosen skills' values stand on their names' lines.
TEST_F(ScreenLayout, TheChosenSkillsValuesStandOnTheirNamesLines)
{
    NewCharacterCallback(nullptr);
    driver.pass();
    CProfessionGump* professions = loginState().profession;
    ASSERT_NE(professions, nullptr);
    professions->ChooseNoProfession();
    for (int i = 0; i < 3; ++i) {
        professions->openField = i;
        professions->ChooseSkillRow(i);
        professions->skillSliders[i]->range.value = i + 1; // apart from the stats' values (10 and up)
    }
    Lines lines;
    professions->Render();
    harness.drawFrame();
    for (int i = 0; i < 3; ++i) {
        const CGump* field = professions->skillFields[i];
        const std::string name = ShownSkillName(professions->chosenSkills[i]);
        SCOPED_TRACE(name);
        const TextLineDraw& shown = lines.last(std::u16string(name.begin(), name.end()));
        const TextLineDraw& value = lines.last(std::u16string(1, static_cast<char16_t>(u'1' + i)));
        // The name is drawn in its field, the value on the screen.
        EXPECT_EQ(field->y + shown.ink.top, value.ink.top);
        EXPECT_EQ(field->y + shown.ink.bottom, value.ink.bottom);
    }
}

} // namespace
} // namespace logintest
