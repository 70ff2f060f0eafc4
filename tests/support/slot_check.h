/** @file In every test: a call that reaches the default of a service slot nothing installed fails the test, unless the test says it expects that default. */
#pragma once

#include <initializer_list>

namespace testsupport {

/**
 * Says that the running test may reach the defaults of these slots (by their names; an unknown
 * name fails the test). Cleared when the test ends.
 */
void ExpectDefaults(std::initializer_list<const char*> slots);
void ExpectDefault(const char* slot);

/**
 * Says it for every test of a suite: `const testsupport::SuiteDefaults kDefaults("Suite", {"sound"});`
 * at file scope, for suites whose code under test reaches facilities the test does not install.
 */
class SuiteDefaults {
public:
    SuiteDefaults(const char* suite, std::initializer_list<const char*> slots);
};

} // namespace testsupport
