#include "platform/qt/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPaintDevice>
#include <QScreen>

#include <clocale>
#include <fontconfig/fontconfig.h>
#include <locale.h>
#include <vector>

namespace ticker {

namespace {

constexpr double kPointsPerInch = 72.0;
/// What Qt assumes when there is no screen to ask.
constexpr double kQtFallbackDpi = 100.0;

struct Substitution {
    const char* family;
    QStringList faces;
    /// The weight the substitute is drawn at when the program asks for a regular face.
    QFont::Weight weight = QFont::Normal;
};

/// The program's fonts and the faces of Debian's standard font packages that take
/// their place: "Arial" has a metric-compatible twin; the headline's display face is
/// stood in for by a clear sans in bold, as solid as a headline should be; the narrow
/// description face by a condensed one.
const std::vector<Substitution>& substitutionTable() {
    static const std::vector<Substitution> table = {
        {"D4 Urodovov", {"DejaVu Sans", "Liberation Sans"}, QFont::Bold},
        {"Arial", {"Liberation Sans", "DejaVu Sans"}},
        {"Arial Narrow", {"Liberation Sans Narrow", "DejaVu Sans Condensed", "Liberation Sans"}},
        {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
    };
    return table;
}

} // namespace

QStringList installedFaces(const QStringList& candidates) {
    const QStringList families = QFontDatabase::families();
    QStringList installed;
    for (const QString& face : candidates) {
        if (families.contains(face, Qt::CaseInsensitive)) {
            installed.append(face);
        }
    }
    return installed;
}

/// The substitution for `family` when the family itself is not installed; looked up
/// once per family, since every label measurement asks.
static const Substitution* substitutionFor(const QString& family) {
    static QHash<QString, const Substitution*> known;
    const auto it = known.constFind(family);
    if (it != known.constEnd()) {
        return *it;
    }
    const Substitution* found = nullptr;
    for (const Substitution& s : substitutionTable()) {
        if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0 &&
            !QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
            found = &s;
        }
    }
    known.insert(family, found);
    return found;
}

QStringList substitutesFor(const QString& family) {
    for (const Substitution& s : substitutionTable()) {
        if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0) {
            return installedFaces(s.faces);
        }
    }
    return {};
}

void installFontSubstitutions() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    for (const Substitution& s : substitutionTable()) {
        const QString family = QLatin1String(s.family);
        // A machine that has the real font keeps it.
        if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
            continue;
        }
        const QStringList faces = installedFaces(s.faces);
        if (!faces.isEmpty()) {
            QFont::insertSubstitutions(family, faces);
        }
    }
}

FontConfigurationReading::FontConfigurationReading()
    : thread_([] {
          // In a locale of this thread's own: the start-up thread sets the process's locale
          // meanwhile, and fontconfig reads numbers in the configuration by the locale.
          const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
          const locale_t previous = c ? uselocale(c) : nullptr;
          FcInit();
          if (c) {
              uselocale(previous);
              freelocale(c);
          }
      }) {}

FontConfigurationReading::~FontConfigurationReading() {
    wait();
}

void FontConfigurationReading::wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

double defaultFontDpi() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return qRound(screen->logicalDotsPerInchY());
    }
    return kQtFallbackDpi;
}

double fontDpiOf(const QPaintDevice& device) {
    return device.logicalDpiY();
}

QFont makeFont(const FontSpec& spec, double deviceDpi) {
    installFontSubstitutions();
    QFont font(QString::fromStdString(spec.name));
    // Qt turns points into pixels at the device's resolution; asking for the points
    // that give points * 96 / 72 pixels there fixes the size at the layout's 96 dpi.
    const double pixels = spec.points * kLayoutDpi / kPointsPerInch;
    const double dpi = deviceDpi > 0 ? deviceDpi : kLayoutDpi;
    if (pixels > 0) {
        font.setPointSizeF(pixels * kPointsPerInch / dpi);
    }
    const Substitution* substitute = substitutionFor(font.family());
    font.setWeight(spec.bold ? QFont::Bold : substitute ? substitute->weight : QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace ticker
