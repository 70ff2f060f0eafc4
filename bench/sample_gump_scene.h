/** @file What the window benchmarks share: the sample install's art and fonts, the back buffer and the managers. */
#pragma once

#include "client/core/config_store.h"
#include "client/core/display_mode.h"
#include "client/data/cdhd_cache.h"
#include "client/data/data_settings.h"
#include "client/data/font_manager.h"
#include "client/gumps/framework/gump_manager.h"
#include "client/gumps/framework/mouse_manager.h"
#include "tools/sample_install/sample_install.h"
#include "tools/sample_install/write_data_files.h"
#include "tools/sample_install/write_fonts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace benchscene {

/**
 * Writes the sample install into a temporary folder named `name`, reads its art and fonts, and
 * starts a `width` x `height` back buffer with the mouse and gump managers. `beforeRead`, when
 * given, writes more files into the install before anything is read. Ends the program when the
 * install cannot be written.
 */
inline void StartSampleGumpScene(const char* name, int width, int height,
                                 const std::function<bool(const sampleinstall::Layout&, std::string&)>& beforeRead = {})
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(root);
    const sampleinstall::Layout layout(root);
    std::string error;
    if (!sampleinstall::writeInstallFolders(layout, error) || !sampleinstall::writeDataFiles(layout, error) ||
        (beforeRead && !beforeRead(layout, error))) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        std::exit(1);
    }
    sampleinstall::writeFonts(layout, error); // text stays empty without the font source
    kzdata::DataSettings& settings = kzdata::dataSettings();
    settings.hdPath = layout.install.string();
    settings.maxHd = true;
    CDHDCache::startup();
    CDHDCache::Init();
    LoadVersionFile();
    std::ifstream fonts(layout.install / "fonts.mul", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(fonts)), std::istreambuf_iterator<char>());
    if (!bytes.empty())
        FontManager::loadFontsFrom(bytes.data(), bytes.size());
    ResetConfigStore();
    ScreenWidth = width;
    ScreenHeight = height;
    RecreateBackBuffer();
    MouseManager::startup();
    CGumpManager::startup();
    CGumpManager::ResetDC();
}

} // namespace benchscene
