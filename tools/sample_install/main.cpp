/** @file sample_install <out>: writes a sample install into <out> for scripts/run.sh and manual runs, with a link to the built client. */
#include "tools/sample_install/sample_install.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: sample_install <out>\n";
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::printf("%s", kUsage);
        return 0;
    }
    // A folder is named, not an option: an option it does not know never becomes a folder.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const sampleinstall::Layout layout(argv[1]);
    std::string error;
    // The client built beside this program: the key store's ExePath names it through a link.
    if (!sampleinstall::writeSampleInstall(layout, error) ||
        !sampleinstall::writeClientLink(layout, KZ_BUILT_CLIENT, error)) {
        std::fprintf(stderr, "sample_install: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample_install: wrote %s\n", layout.root.string().c_str());
    return 0;
}
