#pragma once

// The exit code of a test program: a run whose tests passed but some skipped ends with the code
// that ctest shows as skipped, not as passed.
namespace TestOutcome {

int exitCode(int testsResult);

} // namespace TestOutcome
