/** @file Writes the sample install's language list and string sections through the shared language writers. */
#include "tools/sample_install/write_language.h"

#include "tools/formats/language_formats.h"
#include "tools/sample_install/write_login_art.h"

#include <system_error>
#include <utility>

namespace sampleinstall {

namespace {

std::u16string widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

formats::LanguageSectionSpec placeholderSection(const std::string& name, int count)
{
    formats::LanguageSectionSpec spec;
    spec.languageCode = "enu";
    spec.sectionName = name;
    for (int i = 0; i < count; ++i)
        spec.strings.push_back(widen(name + " text " + std::to_string(i)));
    return spec;
}

/**
 * The tool tips of the login and creation screens, by id (100000 and up: the "tooltips" section).
 * Ids no screen asks for stay empty, so nothing shows for them.
 */
constexpr std::pair<int, const char16_t*> kLoginToolTips[] = {
    {100000, u"Our home page"},
    {100001, u"Open an account"},
    {100002, u"Help on the web"},
    {100003, u"Write to the game masters"},
    {100005, u"Play the intro again"},
    {100006, u"Who made the game"},
    {100008, u"Log in"},
    {100009, u"Your account name"},
    {100010, u"Your password"},
    {100011, u"Quit"},
    {100015, u"Play on this shard"},
    {100018, u"Back to the main menu"},
    {100019, u"Play on this shard"},
    {100022, u"A character of yours"},
    {100023, u"A free place for a character"},
    {100024, u"Delete the chosen character"},
    {100025, u"Make a new character"},
    {100026, u"Back to the login"},
    {100027, u"Play the chosen character"},
    {100035, u"Hair Color"},
    {100036, u"Hair style"},
    {100037, u"Facial Hair and its Color"},
    {100038, u"Man or woman"},
    {100039, u"Skin Tone"},
    {100040, u"Shirt Color"},
    {100041, u"Pants Color"},
    {100042, u"Skirt Color"},
    {100043, u"Your character's name"},
    {100044, u"Back to the professions"},
    {100045, u"On to the start city"},
    {100058, u"Sort by answer time"},
    {100059, u"Sort by time zone"},
    {100060, u"Sort by how full"},
    // The Save Password box while kz.cfg keeps no password.
    {100061, u"Saving the password is off: turn on Remember Password in cfgtool (RememberAcctPW in kz.cfg)"},
};

/** The Save Password box's tool tip: id 1053, entry 43 of the "gt_1010" section. */
constexpr int kSavePasswordTip = 1053;
constexpr const char16_t* kSavePasswordText = u"Keep the password for the next login";

/** A section of `count` empty entries: ids the windows fall back to (their art) show no tool tip. */
formats::LanguageSectionSpec emptySection(const std::string& name, int count)
{
    formats::LanguageSectionSpec spec = placeholderSection(name, 0);
    spec.strings.assign(static_cast<size_t>(count), u"");
    return spec;
}

/** The texts of the login screens: tooltips, profession and city descriptions, and prof.txt. */
bool writeLoginTexts(const Layout& layout, const std::filesystem::path& folder, std::string& error)
{
    formats::LanguageSectionSpec tooltips = emptySection("tooltips", 62);
    for (const auto& [id, text] : kLoginToolTips)
        tooltips.strings[static_cast<size_t>(id - 100000)] = text;
    if (!writeWholeFile(folder / "tooltips.enu", formats::encodeLanguageSection(tooltips), error))
        return false;

    // Entry 0 describes the free choice; profession n is entry Desc + 1 (label and description).
    // Each is also its button's label, wrapped at 145 pixels beside the button: three lines at
    // most, so it ends before the next button (79 pixels down) and inside the screen's frame.
    formats::LanguageSectionSpec professions = placeholderSection("professn", 0);
    professions.strings = {
        u"Advanced: your own skills and stats.",
        u"",
        u"Fighter: blade and bow.",
        u"Warrior: sword, tactics and healing.",
        u"Archer: bow, bowcraft and tracking.",
        u"Mage: magery, meditation and scrolls.",
        u"Smith: smithing, mining and arms lore.",
    };
    if (!writeWholeFile(folder / "professn.enu", formats::encodeLanguageSection(professions), error))
        return false;

    formats::LanguageSectionSpec cities = placeholderSection("citytext", 0);
    const char* const names[9] = {"Viz", "Kovaru", "Dizivud", "Roverozi", "Tezulor",
                                  "Mavizeda", "Zoruvad", "Vavuz Odor", "Vedozi"};
    for (const char* name : names) {
        cities.strings.push_back(widen(std::string(name) + " lies where the roads meet."));
        cities.strings.push_back(widen("Its market opens at dawn and the inn keeps a room for new arrivals."));
        cities.strings.push_back(u".END");
    }
    if (!writeWholeFile(folder / "citytext.enu", formats::encodeLanguageSection(cities), error))
        return false;
    return writeWholeFile(layout.install / "prof.txt", std::string_view(sampleProfessionFile()), error);
}

} // namespace

bool writeLanguage(const Layout& layout, std::string& error)
{
    const std::filesystem::path folder = layout.install / "language";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }

    const formats::Bytes codes = formats::encodeLanguageCodes({
        {"enu", 101, "English", "United States"},
        {"deu", 7, "German", "Germany"},
        {"fra", 12, "French", "France"},
        {"esp", 10, "Spanish", "Spain"},
        {"jpn", 17, "Japanese", "Japan"},
    });
    if (!writeWholeFile(folder / "langcode.iff", codes, error))
        return false;

    formats::LanguageSectionSpec intro = placeholderSection("intro", 2);
    intro.frames = {{30, 120}, {150, 240}};
    if (!writeWholeFile(folder / "intro.enu", formats::encodeLanguageSection(intro), error))
        return false;

    for (const char* name : {"skilname", "chat"}) {
        if (!writeWholeFile(folder / (std::string(name) + ".enu"), formats::encodeLanguageSection(placeholderSection(name, 8)),
                       error))
            return false;
    }
    // The window texts by id: a window without an id of its own asks by its art's number, so the
    // sections hold empty entries (no tool tip) but for the Save Password box's.
    for (const char* name : {"gt_0000", "gt_1010", "gt_2000", "gt_2310", "gt_2400", "gt_5000", "gt_5400"}) {
        formats::LanguageSectionSpec section = emptySection(name, 8);
        if (std::string(name) == "gt_1010") {
            section.strings.resize(static_cast<size_t>(kSavePasswordTip - 1010 + 1));
            section.strings.back() = kSavePasswordText;
        }
        if (!writeWholeFile(folder / (std::string(name) + ".enu"), formats::encodeLanguageSection(section), error))
            return false;
    }

    // Entry 0 of the options section is the restart notice; the window reads nothing further here.
    formats::LanguageSectionSpec options = placeholderSection("options", 0);
    options.strings = {u"Some settings take effect when the client starts again."};
    if (!writeWholeFile(folder / "options.enu", formats::encodeLanguageSection(options), error))
        return false;

    if (!writeLoginTexts(layout, folder, error))
        return false;

    formats::LanguageSectionSpec cliloc = placeholderSection("cliloc-1", 4);
    cliloc.strings[1] = u"~1_NAME~ greets you.";
    if (!writeWholeFile(folder / "cliloc-1.enu", formats::encodeLanguageSection(cliloc), error))
        return false;

    // The client looks for each section under its plain name first, then in the language folder:
    // a copy beside the client is found at the first try.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".enu")
            continue;
        std::filesystem::copy_file(entry.path(), layout.install / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy " + entry.path().string() + ": " + ec.message();
            return false;
        }
    }
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace sampleinstall
