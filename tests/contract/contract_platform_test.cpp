/*
 * Checks the event-loop hook every platform supplies: `runEventsUntil` stops on the turn its
 * condition first holds, gives false once the time-out passes, and `platformName` is not empty.
 */
#include "tests/contract/contract_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace ticker::test {
namespace {

using namespace std::chrono_literals;

TEST(ContractPlatform, TheEventLoopTurnsUntilTheConditionHoldsOrTheTimeIsUp) {
    const auto start = std::chrono::steady_clock::now();
    int turns = 0;
    EXPECT_TRUE(runEventsUntil([&] { return ++turns >= 3; }, 5s));
    EXPECT_EQ(turns, 3);
    EXPECT_FALSE(runEventsUntil([] { return false; }, 50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_FALSE(std::string(platformName()).empty());
}

} // namespace
} // namespace ticker::test
