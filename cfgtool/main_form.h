/** @file The settings editor's main form: five pages of settings over a working copy of kz.cfg. */
#pragma once

#include "cfgtool/settings.h"
#include "platform/forms/forms.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ProcessLauncher;
}

namespace cfgtool {

class TForm2;

/** What the editor works with; every reference outlives the form. */
struct EditorServices {
    platform::forms::FormKit& forms;
    platform::ProcessLauncher& processes;
    /** The folder current at start-up, with a trailing "/": kzedit.ini and KZcfg.bak live there. */
    std::string startFolder;
};

/**
 * The main form. Every change the user makes to a control is written at once into the working
 * copy: the setting gets one line with the new value, in the place of its last line in the file
 * (its other lines, in any case, are removed), or a missing setting is inserted at the first empty
 * line. The load only shows the file: every line the user does not change stays as it stands.
 * Save reads the file it was loaded from again and puts into it the lines of the settings the
 * user changed, nothing else, so what another program wrote meanwhile (the launcher's account
 * lines) stays; and only while one is loaded: a location saved but not yet opened, or a load that
 * failed, never receives another file's settings.
 */
class TForm1 {
public:
    explicit TForm1(EditorServices& services);
    ~TForm1();

    platform::forms::Window& window() { return *window_; }
    void setInfoBox(TForm2* info) { info_ = info; }

    /** Load: from kzedit.ini and the file it names when the load state is 1 (copied to KZcfg.bak), else what that load read. */
    void FormCreate();
    void RadioGroupClick(int setting);
    /** A colour, short or path field changed. */
    void FieldChange(int setting);
    void BitBtn2Click();  ///< Save
    void BitBtn5Click();  ///< Save & Exit
    void BitBtn3Click();  ///< Exit
    void BitBtn4Click();  ///< Info
    void BitBtn7Click();  ///< system defaults
    void BitBtn8Click();  ///< blood colour reset
    void BitBtn6Click();  ///< combat colour reset
    void setcolor(int setting);
    void Button1Click();  ///< Launch the client
    void Button2Click();  ///< Launch kz
    void CheckBox1Click(); ///< hints on or off
    void BitBtn16Click(); ///< Open
    void BitBtn17Click(); ///< Browse
    void BitBtn18Click(); ///< location Save
    void Edit3Change();   ///< location field

    /** The lines of the working copy, without their ends. */
    std::vector<std::string> workingCopy() const;
    /** The file Save writes to; empty while nothing is loaded. */
    const std::string& loadedFile() const { return loaded_; }

private:
    void buildPage(platform::forms::Container& page, Page which);
    void setText(int setting, const std::string& text);
    void write(int setting, const std::string& line);
    bool hasLine(int setting) const;
    void resetLine(int setting);
    bool readIni(std::vector<std::string>& lines);
    /** Sets one line of kzedit.ini as the file is now (a missing or short file gets the lines it lacks, empty). */
    bool saveIni(size_t index, const std::string& text);
    /** Sets every control from the working copy, writing nothing. */
    void show();
    void applyHints(bool on);
    void cannotOpen(const std::string& path);
    void cannotCreate(const std::string& path);
    bool save();
    void launch(const char* program);

    EditorServices& services_;
    std::unique_ptr<platform::forms::Window> window_;
    TForm2* info_ = nullptr;
    std::array<platform::forms::RadioGroup*, kSettingCount> groups_{};
    std::array<platform::forms::Entry*, kSettingCount> fields_{};
    platform::forms::Entry* location_ = nullptr;
    platform::forms::CheckBox* hints_ = nullptr;
    platform::forms::Button* open_ = nullptr;
    platform::forms::Button* locationSave_ = nullptr;
    std::vector<ConfigLine> lines_;     // the working copy
    std::vector<int> changed_;          // the settings Save puts into the file, in the order changed
    std::string loaded_;                // the file the working copy came from; empty: none
    std::string backupOf_;              // the file KZcfg.bak holds
    std::string firstLoad_;             // that file's bytes at this window's load
    std::vector<std::string> ini_;      // kzedit.ini
    int loadState_ = 1;
    int locationChanges_ = 0;
};

} // namespace cfgtool
