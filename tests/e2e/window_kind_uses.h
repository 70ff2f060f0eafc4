/** @file The window kinds a session in the world opens, moves, minimizes and closes, each with how it is opened; the kinds left out, each with the reason. */
#pragma once

#include "client/gumps/framework/gump_kind.h"
#include "tests/e2e/client_harness.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CGump;

namespace e2e {

/**
 * A window kind the first session opens, moves, minimizes and closes: how it is opened (null
 * when an earlier step of the session opened it). Both sessions open those with an opener, so
 * that the second shows where each lands.
 */
struct KindUse {
    GumpKind kind;
    std::function<void()> open;
};

/** Every kind the sessions use, in the order the first session of the next-session check opens them. */
std::vector<KindUse> kindUses(uint32_t player, uint32_t vendor);
/** The kinds no session opens, each with the reason. */
const std::map<GumpKind, std::string>& kindsNotUsed();
/** The open top windows of a kind. */
std::set<CGump*> windowsOfKind(GumpKind kind);
/**
 * A step's wait for a new window of the kind (none of those open at the first look), opened
 * again every ten passes until it shows; the window goes to `shown`.
 */
std::function<bool()> opened(const KindUse& use, std::shared_ptr<CGump*> shown);
/** Every kind of the table opened, moved, minimized and closed, one after another. */
void useEveryKind(ClientRun& client, uint32_t player, uint32_t vendor);
/** Each kind with an opener opened again, so that its place is seen. */
void openEveryKind(ClientRun& client, uint32_t player, uint32_t vendor);

} // namespace e2e
