/** @file The settings editor's main form. */
#include "cfgtool/main_form.h"

#include "cfgtool/info_form.h"
#include "platform/fs/path.h"
#include "platform/process/process.h"

#include <cstdio>
#include <optional>
#include <span>

namespace cfgtool {

using platform::forms::MessageButtons;
using platform::forms::MessageIcon;
using platform::forms::RadioGroup;

namespace {

constexpr const char* kIniName = "kzedit.ini";
constexpr const char* kBackupName = "KZcfg.bak";
constexpr size_t kIniPathLine = 1;
constexpr size_t kIniHintsLine = 4;

const char* const kPageTitles[] = {"General Properties", "Graphical Properties", "Sounds and Text", "KZ.cfg File",
                                   "Editor Options"};

std::optional<std::string> readBytes(const std::string& path)
{
    // Only a regular file of sensible size: a line naming a device such as /dev/zero would
    // otherwise be read without end.
    auto bytes = platform::readWholeFile(path, platform::kMaxConfigFileBytes);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

/** Replaces the file whole (a temporary file renamed over it, its mode kept; a link stays one). */
bool writeBytes(const std::string& path, const std::string& text)
{
    return platform::replaceFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    const auto bytes = readBytes(path);
    if (!bytes)
        return false;
    lines = splitLines(*bytes);
    return true;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines)
{
    return writeBytes(path, joinLines(lines));
}

/** The line a reset button writes: the key and "=" alone, which the client passes over. */
std::string emptyLine(int setting)
{
    return std::string(settings()[static_cast<size_t>(setting)].key) + "=";
}

std::string hexDigits(const platform::forms::Rgb& c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

} // namespace

TForm1::TForm1(EditorServices& services) : services_(services)
{
    window_ = services.forms.createWindow({"cfgtool", false, false});
    for (int p = kGeneralPage; p <= kEditorPage; ++p)
        buildPage(window_->addPage(kPageTitles[p]), static_cast<Page>(p));

    auto& buttons = window_->body().addRow();
    buttons.addButton("Save").onClick([this] { BitBtn2Click(); });
    buttons.addButton("Save & Exit").onClick([this] { BitBtn5Click(); });
    buttons.addButton("Exit").onClick([this] { BitBtn3Click(); });
    buttons.addButton("Info").onClick([this] { BitBtn4Click(); });
    window_->onCloseRequest([this] { BitBtn3Click(); });
}

TForm1::~TForm1() = default;

void TForm1::buildPage(platform::forms::Container& page, Page which)
{
    using platform::forms::Container;
    Container* row = nullptr;
    int inRow = 0;
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting& s = settings()[static_cast<size_t>(i)];
        if (s.page != which)
            continue;
        if (s.kind == SettingKind::OnOff || s.kind == SettingKind::YesNo) {
            if (row == nullptr || inRow == 4) {
                row = &page.addRow();
                inRow = 0;
            }
            ++inRow;
            groups_[static_cast<size_t>(i)] = &row->addRadioGroup(s.caption, {"On/Yes", "Off/No"}, s.key);
            groups_[static_cast<size_t>(i)]->onChange([this, i] { RadioGroupClick(i); });
            groups_[static_cast<size_t>(i)]->setHint(s.key);
        }
    }
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting& s = settings()[static_cast<size_t>(i)];
        if (s.page != which || s.kind == SettingKind::OnOff || s.kind == SettingKind::YesNo)
            continue;
        Container& line = page.addRow();
        auto* field = &line.addEntry(s.caption, s.key);
        fields_[static_cast<size_t>(i)] = field;
        field->setHint(s.key);
        if (s.limit > 0)
            field->setMaxLength(s.limit);
        field->onChange([this, i] { FieldChange(i); });
        if (s.kind == SettingKind::Colour)
            line.addButton("Pick", std::string("Pick ") + s.key).onClick([this, i] { setcolor(i); });
    }

    switch (which) {
    case kGeneralPage: {
        auto& row2 = page.addRow();
        row2.addButton("System Defaults").onClick([this] { BitBtn7Click(); });
        row2.addButton("Launch Client.exe").onClick([this] { Button1Click(); });
        row2.addButton("Launch KZ.exe").onClick([this] { Button2Click(); });
        break;
    }
    case kGraphicalPage:
        page.addButton("Reset Combat Colors").onClick([this] { BitBtn6Click(); });
        break;
    case kSoundsPage:
        page.addButton("Reset Blood Color").onClick([this] { BitBtn8Click(); });
        break;
    case kFilePage: {
        location_ = &page.addEntry("KZ.cfg location:", "location");
        location_->onChange([this] { Edit3Change(); });
        auto& row2 = page.addRow();
        row2.addButton("Browse").onClick([this] { BitBtn17Click(); });
        locationSave_ = &row2.addButton("Save", "location Save");
        locationSave_->onClick([this] { BitBtn18Click(); });
        locationSave_->setEnabled(false);
        open_ = &row2.addButton("Open");
        open_->onClick([this] { BitBtn16Click(); });
        open_->setEnabled(false);
        row2.addButton("Restore Default").onClick([this] { FormCreate(); });
        break;
    }
    case kEditorPage:
        hints_ = &page.addCheckBox("Hints on");
        hints_->onToggle([this] { CheckBox1Click(); });
        page.addFolderList(services_.startFolder, "start folder");
        break;
    }
}

void TForm1::setItem(int setting, int item)
{
    RadioGroup* group = groups_[static_cast<size_t>(setting)];
    if (group->selected() == item)
        return;
    group->setSelected(item);
    RadioGroupClick(setting);
}

void TForm1::setText(int setting, const std::string& text)
{
    platform::forms::Entry* field = fields_[static_cast<size_t>(setting)];
    if (field->text() == text)
        return;
    field->setText(text);
    FieldChange(setting);
}

std::vector<std::string> TForm1::workingCopy() const
{
    std::vector<std::string> texts;
    for (const ConfigLine& line : lines_)
        texts.push_back(line.text);
    return texts;
}

void TForm1::write(int setting, const std::string& text)
{
    // The client reads the last line of a key, so that is the one replaced; the setting's other
    // lines go, whatever the case of their key, so no older line is read in its place.
    bool written = false;
    for (size_t i = lines_.size(); i-- > 0;) {
        if (settingOfLine(lines_[i].text) != setting)
            continue;
        if (!written) {
            lines_[i].text = text;
            written = true;
        } else {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (written)
        return;
    // A missing setting goes before the first empty line, so a second one goes right after it;
    // without an empty line, at the end.
    size_t at = 0;
    while (at < lines_.size() && !lines_[at].text.empty())
        ++at;
    if (at == lines_.size() && at > 0 && lines_[at - 1].end.empty())
        lines_[at - 1].end = lineEnd_; // a last line without its end would be glued to the new one
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), ConfigLine{text, lineEnd_});
}

bool TForm1::hasLine(int setting) const
{
    for (const ConfigLine& line : lines_)
        if (settingOfLine(line.text) == setting)
            return true;
    return false;
}

void TForm1::resetLine(int setting)
{
    setText(setting, "");
    // Only a setting that has a line is reset; a missing one stays missing.
    if (hasLine(setting))
        write(setting, emptyLine(setting));
}

void TForm1::RadioGroupClick(int setting)
{
    const int item = groups_[static_cast<size_t>(setting)]->selected();
    if (item != RadioGroup::kNone)
        write(setting, settingLine(setting, item, {}));
}

void TForm1::FieldChange(int setting)
{
    write(setting, settingLine(setting, -1, fields_[static_cast<size_t>(setting)]->text()));
}

void TForm1::cannotOpen(const std::string& path)
{
    services_.forms.messageBox(window_.get(), "Cannot open file \"" + path + "\".", "cfgtool", MessageButtons::Ok,
                               MessageIcon::Stop);
}

void TForm1::cannotCreate(const std::string& path)
{
    services_.forms.messageBox(window_.get(), "Cannot create file \"" + path + "\".", "cfgtool", MessageButtons::Ok,
                               MessageIcon::Stop);
}

bool TForm1::readIni(std::vector<std::string>& lines)
{
    const std::string path = services_.startFolder + kIniName;
    if (readLines(path, lines))
        return true;
    cannotOpen(path);
    return false;
}

void TForm1::setIniLine(size_t index, const std::string& text)
{
    // A missing or short kzedit.ini gets the lines it lacks, empty.
    if (ini_.size() <= index)
        ini_.resize(index + 1);
    ini_[index] = text;
}

bool TForm1::saveIni()
{
    const std::string path = services_.startFolder + kIniName;
    if (writeLines(path, ini_))
        return true;
    cannotCreate(path);
    return false;
}

void TForm1::applyHints(bool on)
{
    setIniLine(kIniHintsLine, on ? "hints=on" : "hints=off");
    window_->setHintsEnabled(on);
    saveIni();
}

void TForm1::FormCreate()
{
    for (int i = 0; i < kSettingCount; ++i) {
        const auto s = static_cast<size_t>(i);
        if (groups_[s] != nullptr)
            groups_[s]->setSelected(RadioGroup::kNone);
        if (fields_[s] != nullptr)
            fields_[s]->setText("");
    }
    // Until the load succeeds nothing is loaded: a failed Open leaves no file that Save could
    // write over the one that failed, nor the previous file's lines under empty controls.
    lines_.clear();
    loaded_.clear();

    const std::string backup = services_.startFolder + kBackupName;
    if (loadState_ == 1) {
        locationChanges_ = 0;
        if (!readIni(ini_)) {
            // Without kzedit.ini the field is still the load's to fill (with nothing), so the
            // user's first change of it, typing or pasting a path, enables the location Save.
            location_->setText("");
            Edit3Change();
            return;
        }
        const std::string hints = ini_.size() > kIniHintsLine ? ini_[kIniHintsLine] : std::string();
        if (hints == "hints=on" || hints == "hints=off") {
            hints_->setChecked(hints == "hints=on");
            applyHints(hints == "hints=on");
        }
        const std::string path = ini_.size() > kIniPathLine ? ini_[kIniPathLine] : std::string();
        // Filling the field is the load's own change, counted also when the text is already
        // there (after Open), so that the user's first change enables the location Save.
        location_->setText(path);
        Edit3Change();
        const auto config = readBytes(path);
        if (!config) {
            cannotOpen(path);
            return;
        }
        if (!writeBytes(backup, *config)) {
            cannotCreate(backup);
            return;
        }
        backupOf_ = path;
        loadState_ = 2;
    }
    const auto bytes = readBytes(backup);
    if (!bytes) {
        cannotOpen(backup);
        return;
    }
    lines_ = splitConfigLines(*bytes);
    loaded_ = backupOf_;
    lineEnd_ = "\r\n";
    for (const ConfigLine& line : lines_) {
        if (!line.end.empty()) {
            lineEnd_ = line.end;
            break;
        }
    }

    // The whole file is read, and the last line that sets a setting counts, as in the client.
    std::array<std::optional<Recognised>, kSettingCount> shown;
    for (const ConfigLine& line : lines_)
        if (auto match = recogniseLine(line.text))
            shown[static_cast<size_t>(match->setting)] = std::move(match);
    for (const auto& match : shown) {
        if (!match)
            continue;
        const auto s = static_cast<size_t>(match->setting);
        if (groups_[s] != nullptr && match->keepLine)
            groups_[s]->setSelected(match->item); // shown only: the remark stays until the user changes it
        else if (groups_[s] != nullptr)
            setItem(match->setting, match->item);
        else if (match->keepLine)
            fields_[s]->setText(match->text); // shown only: the line stays until the user edits
        else
            setText(match->setting, match->text);
    }
}

bool TForm1::save()
{
    if (loaded_.empty()) {
        services_.forms.messageBox(window_.get(),
                                   "No kz.cfg is loaded, so nothing was saved. Open one on the KZ.cfg File page.",
                                   "cfgtool", MessageButtons::Ok, MessageIcon::Stop);
        return false;
    }
    if (writeBytes(loaded_, joinConfigLines(lines_)))
        return true;
    cannotCreate(loaded_);
    return false;
}

void TForm1::BitBtn2Click()
{
    save();
}

void TForm1::BitBtn5Click()
{
    if (save())
        window_->close();
}

void TForm1::BitBtn3Click()
{
    window_->close();
}

void TForm1::BitBtn4Click()
{
    window_->setEnabled(false);
    if (info_ != nullptr)
        info_->window().show();
}

void TForm1::BitBtn7Click()
{
    struct Default {
        const char* key;
        const char* value;
    };
    const Default defaults[] = {{"CacheSize", "25"},
                                {"HdUsage", "max"},
                                {"CdRomDataPath", kDefaultClientFolder},
                                {"JournalSaveFile", kDefaultJournalFile}};
    for (const Default& d : defaults) {
        const int i = findSetting(d.key);
        if (hasLine(i))
            write(i, settingLine(i, -1, d.value));
    }
    for (const Default& d : defaults)
        setText(findSetting(d.key), d.value);
}

void TForm1::BitBtn8Click()
{
    resetLine(findSetting("CensoredBloodColor"));
}

void TForm1::BitBtn6Click()
{
    for (const char* key : {"HighlightColorInnocent", "HighlightColorFriend", "HighlightColorCanAttack",
                            "HighlightColorCriminal", "HighlightColorEnemy", "HighlightColorMurderer"})
        resetLine(findSetting(key));
}

void TForm1::setcolor(int setting)
{
    // The exact colour picked, as RRGGBB: no detour through colour names.
    if (auto colour = services_.forms.chooseColour(window_.get(), std::nullopt))
        setText(setting, hexDigits(*colour));
}

void TForm1::launch(const char* program)
{
    // A failed start is not reported.
    services_.processes.spawn({fields_[static_cast<size_t>(findSetting("CdRomDataPath"))]->text() + "/" + program},
                              "");
}

void TForm1::Button1Click()
{
    launch("client");
}

void TForm1::Button2Click()
{
    launch("kz");
}

void TForm1::CheckBox1Click()
{
    applyHints(hints_->checked());
}

void TForm1::BitBtn16Click()
{
    open_->setEnabled(false);
    loadState_ = 1;
    FormCreate();
}

void TForm1::BitBtn17Click()
{
    platform::forms::FileDialogOptions options;
    options.title = "Select your KZ.cfg file:";
    options.filters.push_back({"KZ cfg files", {"kz.cfg"}});
    options.initialFolder = fields_[static_cast<size_t>(findSetting("CdRomDataPath"))]->text();
    if (auto path = services_.forms.openFile(window_.get(), options)) {
        if (location_->text() != *path) {
            location_->setText(*path);
            Edit3Change();
        }
    }
}

void TForm1::BitBtn18Click()
{
    setIniLine(kIniPathLine, location_->text());
    saveIni();
    open_->setEnabled(true);
    locationSave_->setEnabled(false);
}

void TForm1::Edit3Change()
{
    // The first change is the load filling the field; the user's changes come after it.
    if (++locationChanges_ > 1)
        locationSave_->setEnabled(true);
}

} // namespace cfgtool
