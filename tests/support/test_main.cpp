// The start-up of the unit and scenario tests. It keeps the contract of each platform's
// start-up (platform/character_type.h).
#include "platform/character_type.h"

#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!ticker::useProgramCharacterType()) {
        std::fputs("the tests' start-up: the character type cannot be set as the program "
                   "needs it; capitals beyond ASCII will fail\n",
                   stderr);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
