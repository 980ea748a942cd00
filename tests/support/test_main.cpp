// The start-up of the unit and scenario tests: it starts a child task when the executable
// was started again as one (child_task.h).
#include "tests/support/child_task.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (const auto exitCode = ticker::test::runChildTaskIfAsked(argc, argv)) {
        return *exitCode;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
