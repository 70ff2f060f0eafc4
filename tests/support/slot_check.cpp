/** @file The slot check of the test build: a gtest listener, installed while the test program starts, that reports a slot's default reached where the test did not expect it. */
#include "tests/support/slot_check.h"

#include "client/core/service_slot.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// Shared by the reporter and the listener, and guarded by `lock`. `reported` holds the slots
// already failed in the running test; `suites` maps a suite name to the slots every test in it
// expects.
struct CheckState {
    std::mutex lock;
    std::set<std::string> reported;
    std::map<std::string, std::vector<std::string>> suites;
};

// A function-local static, so file-scope SuiteDefaults objects in other files find it constructed
// whatever the order of static initialisation.
CheckState& state()
{
    static CheckState instance;
    return instance;
}

/** Fails the running test, once per slot. */
void reportDefaultUse(const char* slot)
{
    CheckState& s = state();
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        // A duplicate insert returns false, so each slot fails a test at most once. The lock is
        // released before ADD_FAILURE.
        if (!s.reported.insert(slot).second)
            return;
    }
    ADD_FAILURE() << "a call reached the default of the service slot \"" << slot
                  << "\", which nothing installed: install a fake, or say testsupport::ExpectDefaults({\"" << slot
                  << "\"}) when the default is what the test means";
}

// An unknown slot name fails the test instead of being ignored.
void expect(const std::string& name)
{
    ServiceSlotBase* slot = ServiceSlotBase::Find(name.c_str());
    if (slot == nullptr) {
        ADD_FAILURE() << "no service slot is named \"" << name << "\"";
        return;
    }
    slot->expectDefault();
}

class SlotCheck final : public testing::EmptyTestEventListener {
public:
    // Clears the last test's state first, copies the suite's list under the lock, then marks each
    // slot outside the lock.
    void OnTestStart(const testing::TestInfo& test) override
    {
        restart();
        std::vector<std::string> expected;
        {
            CheckState& s = state();
            const std::lock_guard<std::mutex> hold(s.lock);
            if (auto it = s.suites.find(test.test_suite_name()); it != s.suites.end())
                expected = it->second;
        }
        for (const std::string& name : expected)
            expect(name);
    }
    // Clearing at the end as well keeps expectations from reaching the next test.
    void OnTestEnd(const testing::TestInfo&) override { restart(); }

private:
    static void restart()
    {
        ServiceSlotBase::ClearExpectedDefaults();
        CheckState& s = state();
        const std::lock_guard<std::mutex> hold(s.lock);
        s.reported.clear();
    }
};

/** Installs the listener and the reporter before `main` runs the tests. */
const bool g_installed = [] {
    // gtest owns the appended listener.
    testing::UnitTest::GetInstance()->listeners().Append(new SlotCheck);
    ServiceSlotBase::SetDefaultUseReporter(reportDefaultUse);
    return true;
}();

} // namespace

namespace testsupport {

void ExpectDefaults(std::initializer_list<const char*> slots)
{
    for (const char* name : slots)
        expect(name);
}

void ExpectDefault(const char* slot)
{
    expect(slot);
}

// Appends to the suite's list, so the same suite declared twice gets both lists.
SuiteDefaults::SuiteDefaults(const char* suite, std::initializer_list<const char*> slots)
{
    CheckState& s = state();
    const std::lock_guard<std::mutex> hold(s.lock);
    std::vector<std::string>& names = s.suites[suite];
    for (const char* name : slots)
        names.emplace_back(name);
}

} // namespace testsupport
