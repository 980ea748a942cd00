// Not compiled: the includes of a source in news/, for the test of the build's include
// check. Three of them go the wrong way, one of them in angle brackets.
#include "news/news_engine.h"
#include "platform/http_fetch.h"
#include "platform/qt/qt_timers.h"
#include "schedule/daytime.h"
#include "settings/settings.h"
#include "ticker_config.h"
#include "window/bar_model.h"

#include <QTimer>
#include <string>
#include <window/bar_controls.h>
