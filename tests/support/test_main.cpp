// The start-up of the unit and scenario tests. It keeps the contract of each platform's
// start-up (platform/character_type.h), and starts a child task when the executable was
// started again as one (child_task.h).
#include "platform/character_type.h"
#include "tests/support/child_task.h"

#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (const auto exitCode = ticker::test::runChildTaskIfAsked(argc, argv)) {
        return *exitCode;
    }
    if (!ticker::useProgramCharacterType()) {
        std::fputs("the tests' start-up: the character type cannot be set as the program "
                   "needs it; capitals beyond ASCII will fail\n",
                   stderr);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
