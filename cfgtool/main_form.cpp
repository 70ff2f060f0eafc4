/** @file The settings editor's main form. */
#include "cfgtool/main_form.h"

#include "cfgtool/info_form.h"
#include "platform/fs/path.h"
#include "platform/fs/shared_files.h"
#include "platform/process/process.h"

#include <algorithm>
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

/** The end a new line of the file gets: that of its first ended line, else CR LF. */
std::string lineEndOf(const std::vector<ConfigLine>& lines)
{
    for (const ConfigLine& line : lines)
        if (!line.end.empty())
            return line.end;
    return "\r\n";
}

/**
 * Gives a setting the one line text in lines, or (nullopt) no line at all. The client reads the
 * last line of a key, so that is the one replaced; the setting's other lines go, whatever the
 * case of their key, so no older line is read in its place. A missing setting goes before the
 * first empty line, so a second one goes right after it; without an empty line, at the end.
 */
void putSettingLine(std::vector<ConfigLine>& lines, int setting, const std::optional<std::string>& text)
{
    const std::string end = lineEndOf(lines);
    bool written = false;
    for (size_t i = lines.size(); i-- > 0;) {
        if (settingOfLine(lines[i].text) != setting)
            continue;
        if (!written && text) {
            lines[i].text = *text;
            written = true;
        } else {
            // The file's byte-order mark stays at its head.
            const std::string mark = std::move(lines[i].mark);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            if (!mark.empty())
                (lines.empty() ? lines.emplace_back() : lines[0]).mark = mark;
        }
    }
    if (written || !text)
        return;
    size_t at = 0;
    while (at < lines.size() && !lines[at].text.empty())
        ++at;
    if (at == lines.size() && at > 0 && lines[at - 1].end.empty())
        lines[at - 1].end = end; // a last line without its end would be glued to the new one
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), ConfigLine{*text, end, {}});
}

/** The setting's last line (the one the client reads), or nullopt. */
std::optional<std::string> lastLineOf(const std::vector<ConfigLine>& lines, int setting)
{
    for (size_t i = lines.size(); i-- > 0;)
        if (settingOfLine(lines[i].text) == setting)
            return lines[i].text;
    return std::nullopt;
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
        row2.addButton("Launch client").onClick([this] { Button1Click(); });
        row2.addButton("Launch kz").onClick([this] { Button2Click(); });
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
    putSettingLine(lines_, setting, text);
    if (std::find(changed_.begin(), changed_.end(), setting) == changed_.end())
        changed_.push_back(setting);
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

bool TForm1::saveIni(size_t index, const std::string& text)
{
    // The line goes into kzedit.ini as it is now: another program's lines stay, and a file that
    // is there but cannot be read (too large, not readable) is never written over.
    const std::string path = services_.startFolder + kIniName;
    auto lock = platform::FileChangeLock::take(services_.startFolder);
    std::vector<ConfigLine> lines;
    if (const auto bytes = readBytes(path)) {
        lines = splitConfigLines(*bytes);
    } else if (platform::fileExists(path)) {
        lock.reset(); // no other program waits while the box does
        services_.forms.messageBox(window_.get(),
                                   "Cannot read file \"" + path + "\", so it was not written over.", "cfgtool",
                                   MessageButtons::Ok, MessageIcon::Stop);
        return false;
    }
    const std::string end = lineEndOf(lines);
    if (!lines.empty() && lines.back().end.empty())
        lines.back().end = end;
    while (lines.size() <= index)
        lines.push_back(ConfigLine{"", end, {}});
    lines[index].text = text;
    if (!writeBytes(path, joinConfigLines(lines))) {
        lock.reset();
        cannotCreate(path);
        return false;
    }
    ini_.clear();
    for (const ConfigLine& line : lines)
        ini_.push_back(line.text);
    return true;
}

void TForm1::applyHints(bool on)
{
    window_->setHintsEnabled(on);
    saveIni(kIniHintsLine, on ? "hints=on" : "hints=off");
}

void TForm1::show()
{
    // The whole file is read, and the last line that sets a setting counts, as in the client.
    std::array<std::optional<Recognised>, kSettingCount> shown;
    for (const ConfigLine& line : lines_)
        if (auto match = recogniseLine(line.text))
            shown[static_cast<size_t>(match->setting)] = std::move(match);
    const bool loaded = !loaded_.empty();
    for (int i = 0; i < kSettingCount; ++i) {
        const auto s = static_cast<size_t>(i);
        const auto& match = shown[s];
        // Shown only: a line changes when the user changes its control, so the file keeps every
        // line the user did not touch as it stands. A switch without a line shows what the
        // client does without one.
        if (groups_[s] != nullptr) {
            int item = match ? match->item : RadioGroup::kNone;
            if (!match && loaded && !lastLineOf(lines_, i))
                item = settings()[s].clientDefault < 0 ? RadioGroup::kNone : settings()[s].clientDefault;
            groups_[s]->setSelected(item);
        }
        if (fields_[s] != nullptr)
            fields_[s]->setText(match ? match->text : std::string());
    }
}

void TForm1::FormCreate()
{
    // "Restore Default" after a load: every setting goes back to the first load's lines at the
    // next Save, the other lines of the file staying as they are then.
    const bool restoring = loadState_ == 2;
    // Until the load succeeds nothing is loaded: a failed Open leaves no file that Save could
    // write over the one that failed, nor the previous file's lines under empty controls.
    lines_.clear();
    loaded_.clear();
    changed_.clear();
    show();

    const std::string backup = services_.startFolder + kBackupName;
    if (loadState_ == 1) {
        firstLoad_.clear();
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
        // The backup holds what kz.cfg holds, the password too: it is no more readable than kz.cfg.
        const unsigned mode = platform::fileMode(path).value_or(0600);
        auto lock = platform::FileChangeLock::take(services_.startFolder);
        if (!platform::replaceFileWithMode(
                backup, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(config->data()), config->size()),
                mode)) {
            lock.reset();
            cannotCreate(backup);
            return;
        }
        backupOf_ = path;
        firstLoad_ = *config;
        loadState_ = 2;
    }
    // What this window loaded, kept in memory: the backup file is shared by every editor started
    // in this folder, and another one's load replaces it.
    lines_ = splitConfigLines(firstLoad_);
    loaded_ = backupOf_;
    if (restoring)
        for (int i = 0; i < kSettingCount; ++i)
            changed_.push_back(i);
    show();
}

bool TForm1::save()
{
    if (loaded_.empty()) {
        services_.forms.messageBox(window_.get(),
                                   "No kz.cfg is loaded, so nothing was saved. Open one on the KZ.cfg File page.",
                                   "cfgtool", MessageButtons::Ok, MessageIcon::Stop);
        return false;
    }
    // The file as it is now, not as it was at the load: another program (the launcher writing
    // another account, the client) may have changed it since, and only what the user changed here
    // goes in. A file that is there but cannot be read is not written over; one that is gone
    // gets the changed settings alone.
    // Under the install's lock, which every program's change of kz.cfg takes: nothing changes
    // the file between this read and the write.
    auto lock = platform::FileChangeLock::take(loaded_.substr(0, loaded_.find_last_of('/') + 1));
    std::vector<ConfigLine> now;
    if (const auto bytes = readBytes(loaded_)) {
        now = splitConfigLines(*bytes);
    } else if (platform::fileExists(loaded_)) {
        lock.reset(); // no other program waits while the box does
        cannotOpen(loaded_);
        return false;
    }
    // In the order the user changed them, so a missing setting lands where it did in the working copy.
    for (const int setting : changed_)
        putSettingLine(now, setting, lastLineOf(lines_, setting));
    if (!writeBytes(loaded_, joinConfigLines(now))) {
        lock.reset();
        cannotCreate(loaded_);
        return false;
    }
    lines_ = std::move(now);
    changed_.clear();
    show();
    return true;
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
    // The program of that name in the folder the "Directory for KZ" field names, run in that
    // folder (the client runs in its install folder). What keeps it from starting is said.
    const std::string folder = fields_[static_cast<size_t>(findSetting("CdRomDataPath"))]->text();
    std::string why;
    if (folder.empty()) {
        why = "The \"Directory for KZ\" field is empty: it names the folder of the client, and no program was "
              "started.";
    } else {
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + program;
        if (!platform::isRegularFile(path))
            why = "There is no program " + path + ", so nothing was started. The \"Directory for KZ\" field "
                  "names the folder that holds it.";
        else if (!services_.processes.spawn({path}, folder))
            why = "Could not start " + path + ".";
    }
    if (!why.empty())
        services_.forms.messageBox(window_.get(), why, "cfgtool", MessageButtons::Ok, MessageIcon::Exclamation);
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
    if (!saveIni(kIniPathLine, location_->text()))
        return;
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
