#pragma once

#include "platform/text_measurer.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <thread>

class QPaintDevice;

namespace ticker {

/// Labels are laid out at this fixed resolution: a point is 96/72 pixel on every
/// display, so the bar looks the same whatever the screen reports.
inline constexpr double kLayoutDpi = 96.0;

/// The installed faces that stand in for a font the program asks for, best first,
/// among `candidates`; empty when none of them is installed.
QStringList installedFaces(const QStringList& candidates);

/// The faces the program's fonts are drawn in, best first: none of the fonts it
/// names ("D4 Urodovov", "Arial", "Arial Narrow", "MS Sans Serif") comes with the
/// desktop, so each is mapped on purpose onto a face of the same kind that is
/// installed. Empty for a font that needs no substitute.
QStringList substitutesFor(const QString& family);

/// Registers `substitutesFor` with Qt's font matching for every font the program
/// names. Needs a `QGuiApplication`; only the first call does anything.
void installFontSubstitutions();

/// Reads the system's font configuration (fontconfig's configuration files and font
/// caches, most of what making the font database costs) on a thread of its own, while
/// start-up goes on: made before the application object, it reads while that is made.
/// `wait()` before the first font is looked up; the destructor waits too.
class FontConfigurationReading {
  public:
    FontConfigurationReading();
    ~FontConfigurationReading();
    FontConfigurationReading(const FontConfigurationReading&) = delete;
    FontConfigurationReading& operator=(const FontConfigurationReading&) = delete;
    void wait();

  private:
    std::thread thread_;
};

/// The font a label in `spec` is drawn and measured in: `spec.points` become
/// `points * 96 / 72` pixels (fractional) on a device of `deviceDpi` logical dots
/// per inch. Installs the substitutions when that has not happened yet.
QFont makeFont(const FontSpec& spec, double deviceDpi);

/// The logical resolution Qt resolves fonts at when no paint device is named
/// (the primary screen's), as `QFontMetricsF(font)` uses it.
double defaultFontDpi();

/// The logical resolution fonts are resolved at on `device`.
double fontDpiOf(const QPaintDevice& device);

} // namespace ticker
