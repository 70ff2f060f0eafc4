/** @file Opening the program's own modules with dlopen(3). */
#include "platform/module/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace platform {

// Reads the program's path from the /proc/self/exe link; if that fails or no such file sits in its
// directory, the bare name lets dlopen search the system's paths.
std::string moduleBesideProgram(const char* fileName)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path() / fileName;
        if (std::filesystem::exists(beside, error))
            return beside.string();
    }
    return fileName;
}

void* loadModuleEntry(const std::string& path, const char* symbol, const char* what, std::string& why)
{
    // RTLD_NOW resolves every symbol now, so a missing dependency fails here, not at a later call.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = ::dlerror();
        why = error != nullptr ? error : ("cannot load " + path);
        return nullptr;
    }
    void* entry = ::dlsym(module, symbol);
    if (entry == nullptr) {
        // Only a module whose entry point was found stays open.
        why = path + " has no " + what + " entry point";
        ::dlclose(module);
    }
    return entry;
}

} // namespace platform
