/** @file The sample install writer's file groups. */
#include "tools/sample_install/sample_install.h"

#include "tools/sample_install/write_audio.h"
#include "tools/sample_install/write_config_files.h"
#include "tools/sample_install/write_data_files.h"
#include "tools/sample_install/write_game_windows.h"
#include "tools/sample_install/write_options_art.h"
#include "tools/sample_install/write_fonts.h"
#include "tools/sample_install/write_intro.h"
#include "tools/sample_install/write_language.h"
#include "tools/sample_install/write_chat.h"
#include "tools/sample_install/write_item_texts.h"
#include "tools/sample_install/write_player_files.h"
#include "tools/sample_install/write_skill_files.h"
#include "tools/sample_install/write_spell_names.h"

#include "platform/keystore/key_store.h"

#include <fstream>
#include <system_error>

namespace sampleinstall {

namespace {

// The key the client reads its install folder from.
constexpr const char* kInstallKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane Worlds Vevovo\\Tavorn Vevovo\\1.0";

// Creates the folder with every missing parent. A folder that already exists is not an error. On
// failure, error names the folder and the system's message.
bool makeFolder(const std::filesystem::path& folder, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

// Opening with trunc drops any longer earlier content, so no old tail is left behind. A stream
// that failed to open does nothing on write and close, so the single check after close catches
// both a failed open and a failed write.
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream holds the last bytes until it is closed: only the close shows they were written.
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Views the same bytes as chars without copying them, with the same length, and writes them
// through the string_view overload.
bool writeWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    return writeWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

// Root is made absolute once, so every path taken from it, and every path stored in the key store,
// stays right whatever the working directory is later. Run from /tmp, the argument "out" gives
// root /tmp/out and install /tmp/out/install.
Layout::Layout(const std::filesystem::path& rootPath)
    : root(std::filesystem::absolute(rootPath)), install(root / "install"), config(root / "config"),
      run(root / "run")
{
}

// The && chain stops at the first folder that fails, so error keeps that folder's message and no
// later folder is tried.
bool writeInstallFolders(const Layout& layout, std::string& error)
{
    return makeFolder(layout.install, error) && makeFolder(layout.install / "tutorial", error) &&
           makeFolder(layout.run, error);
}

bool writeKeyStore(const Layout& layout, std::string& error)
{
    // The key store's file lives in the config folder, so the folder has to exist before the store
    // is opened.
    if (!makeFolder(layout.config, error))
        return false;
    platform::FileKeyStore keys((layout.config / "registry.ini").string());
    // The client takes its folder from ExePath, cut after the last separator, and searches
    // "<InstCDPath>client/" after it: the sample's stands-in for a disc, an empty folder.
    const std::filesystem::path disc = layout.root / "cd";
    // Making cd/client also makes cd itself.
    if (!makeFolder(disc / "client", error))
        return false;
    // The trailing "/" is kept because the client appends "client/" directly. With root /tmp/out,
    // InstCDPath is "/tmp/out/cd/" and the client searches "/tmp/out/cd/client/". ExePath names
    // the link that writeClientLink creates.
    if (!keys.setString(kInstallKey, "ExePath", (layout.install / "client").string()) ||
        !keys.setString(kInstallKey, "InstCDPath", disc.string() + "/")) {
        error = "cannot write the key store " + keys.path();
        return false;
    }
    return true;
}

bool writeClientLink(const Layout& layout, const std::filesystem::path& client, std::string& error)
{
    const std::filesystem::path link = layout.install / "client";
    std::error_code ec;
    // Clears a file or link left by an earlier run. A missing one is not an error here, and
    // create_symlink then sets ec afresh, so the link's own result decides success.
    std::filesystem::remove(link, ec);
    // The target is made absolute because a relative target would be resolved from the link's
    // folder, not from the caller's working directory.
    std::filesystem::create_symlink(std::filesystem::absolute(client), link, ec);
    if (ec) {
        error = "cannot link " + link.string() + " to " + client.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool writeSampleInstall(const Layout& layout, std::string& error)
{
    // Folders and the key store come first, and the file groups follow. The first group that fails
    // stops the rest and leaves its reason in error. Files already written stay in place.
    return writeInstallFolders(layout, error) && writeKeyStore(layout, error) && writeDataFiles(layout, error)
           && writeSongs(layout, error)
           && writeItemPropertyTexts(layout, error)
           && writeSpellNames(layout, error)
           && writeFonts(layout, error) && writeLanguage(layout, error) && writeChatTexts(layout, error) && writeConfigFiles(layout, error)
           && writeIntroMovie(layout, error) && writePlayerFiles(layout, error)
           && writeGameWindowFiles(layout, error)
           && writeOptionsTexts(layout, error)
           && writeSkillFiles(layout, error);
}

} // namespace sampleinstall
