#pragma once

#include "platform/handler_gate.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace ticker {

/// Runs a task from Qt's event loop (the application's thread), after the event handled now.
inline RunSoon qtRunSoon() {
    return [](std::function<void()> task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task),
                                  Qt::QueuedConnection);
    };
}

} // namespace ticker
