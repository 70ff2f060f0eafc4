/** @file The list of service slots and the report of a default used where none was expected. */
#include "client/core/service_slot.h"

#include <cstring>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    std::vector<ServiceSlotBase*> slots;
};

// Made on first call, so a slot constructed during static start-up in any translation unit finds
// the list and its mutex ready.
Registry& registry()
{
    static Registry instance;
    return instance;
}

std::atomic<ServiceSlotBase::DefaultUseReporter> g_reporter{nullptr};

} // namespace

ServiceSlotBase::ServiceSlotBase(const char* name) : name_(name)
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.slots.push_back(this);
}

std::vector<ServiceSlotBase*> ServiceSlotBase::All()
{
    Registry& r = registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    // Returns a copy, so Find and ClearExpectedDefaults walk it without holding the lock; a slot
    // made after the copy is not in it.
    return r.slots;
}

ServiceSlotBase* ServiceSlotBase::Find(const char* name)
{
    for (ServiceSlotBase* slot : All())
        if (std::strcmp(slot->name(), name) == 0)
            return slot;
    return nullptr;
}

void ServiceSlotBase::ClearExpectedDefaults()
{
    for (ServiceSlotBase* slot : All())
        slot->expectDefault(false);
}

void ServiceSlotBase::SetDefaultUseReporter(DefaultUseReporter reporter)
{
    g_reporter.store(reporter);
}

void ServiceSlotBase::defaultUsed() const
{
    // An expected default is not reported, and the flag stays set until ClearExpectedDefaults
    // clears it.
    if (defaultExpected())
        return;
    // The reporter is loaded once, so one replaced at the same moment is either called or not. A
    // null reporter means nothing is reported.
    if (DefaultUseReporter reporter = g_reporter.load(); reporter != nullptr)
        reporter(name_);
}
