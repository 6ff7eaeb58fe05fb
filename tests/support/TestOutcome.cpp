/*
 * Replaces a passing result with the skip code when tests were skipped; failures keep their own
 * code.
 */
#include "TestOutcome.h"

#include <gtest/gtest.h>

namespace TestOutcome {

int exitCode(int testsResult)
{
    if (testsResult == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return ZR_TEST_SKIPPED_CODE;
    return testsResult;
}

} // namespace TestOutcome
