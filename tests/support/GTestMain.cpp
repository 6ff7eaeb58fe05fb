/*
 * Runs a test program's GoogleTest suites without creating a Qt application.
 */
#include "TestOutcome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return TestOutcome::exitCode(RUN_ALL_TESTS());
}
