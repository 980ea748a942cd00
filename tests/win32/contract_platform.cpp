// The Win32 platform's side of the contract tests (tests/contract/).
#include "tests/contract/contract_platform.h"

#include "tests/win32/win32_test_support.h"

namespace ticker::test {

void pumpEvents() {
    pumpMessages();
}

const char* platformName() {
    return "Win32";
}

} // namespace ticker::test
