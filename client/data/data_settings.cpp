/** @file What the data readers take from the configuration and the install. */
#include "client/data/data_settings.h"

#include "platform/exit/exit.h"
#include "platform/fs/path.h"

#include <cstdio>

namespace kzdata {

namespace {

// Adds a separator only when the folder lacks a trailing one of either kind: "data" with "art.def"
// gives "data/art.def", while "C:\kz\" gives "C:\kz\art.def".
std::string joinPath(const std::string& folder, const std::string& name)
{
    // With no folder set, names resolve against the current directory.
    if (folder.empty()) return "./" + name;
    if (folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

} // namespace

DataSettings& dataSettings()
{
    // One shared instance, built on the first call; start-up, readers and tests all see the same
    // object.
    static DataSettings settings;
    return settings;
}

std::string DataPath(const std::string& name)
{
    return joinPath(dataSettings().hdPath, name);
}

std::string CdDataPath(const std::string& name)
{
    // An unset folder gives an empty path rather than "./name", so callers can tell that no
    // data-source folder exists.
    if (dataSettings().cdPath.empty()) return {};
    return joinPath(dataSettings().cdPath, name);
}

std::optional<std::vector<uint8_t>> ReadDataFile(const std::string& name, size_t most)
{
    return platform::readWholeFile(DataPath(name), most);
}

std::optional<std::vector<uint8_t>> ReadDataFileHead(const std::string& name, size_t most)
{
    return platform::readFileHead(DataPath(name), most);
}

void EndProgram(int code)
{
    platform::exitProcess(code);
}

} // namespace kzdata
