/** @file Modules of the program's own opened at run time: a backend whose libraries only some runs need. */
#pragma once

#include <string>

namespace platform {

/**
 * Where a module named `fileName` is opened from: beside the running program when it is there,
 * else the plain name, for the system's library search.
 */
std::string moduleBesideProgram(const char* fileName);

/**
 * Opens the module at `path` and returns its entry point `symbol`; the module stays for the life
 * of the process. Null with the reason in `why` (naming `what` when the entry point is missing).
 */
void* loadModuleEntry(const std::string& path, const char* symbol, const char* what, std::string& why);

} // namespace platform
