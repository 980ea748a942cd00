// The Qt platform's side of the contract tests (tests/contract/).
#include "tests/contract/contract_platform.h"

#include <QEventLoop>
#include <QTimer>

namespace ticker::test {

void pumpEvents() {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
}

const char* platformName() {
    return "Qt";
}

} // namespace ticker::test
