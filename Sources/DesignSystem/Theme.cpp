#include "Sources/DesignSystem/Theme.h"

#include "Platform/Capabilities.h"
#include "Sources/Services/Analytics.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <mutex>

namespace T {

namespace {

const char *const appearanceProperty = "crayoned.appearance";
std::atomic<Appearance> g_applicationAppearance{Appearance::light};

Color rgb(double lr, double lg, double lb, double dr, double dg, double db)
{
    return Color{QColor::fromRgbF(float(lr), float(lg), float(lb)), QColor::fromRgbF(float(dr), float(dg), float(db))};
}

} // namespace

void setForcedAppearance(QWidget *widget, std::optional<Appearance> appearance)
{
    if (!widget)
        return;
    widget->setProperty(appearanceProperty,
                        appearance ? QVariant(*appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   : QVariant());
    widget->update();
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->update();
}

Appearance appearance(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant forced = w->property(appearanceProperty);
        if (forced.isValid())
            return forced.toString() == QLatin1String("dark") ? Appearance::dark : Appearance::light;
    }
    return applicationAppearance();
}

Appearance applicationAppearance() { return g_applicationAppearance.load(); }
void setApplicationAppearance(Appearance appearance) { g_applicationAppearance.store(appearance); }

QColor Color::resolve(const QWidget *widget, qreal opacity) const
{
    QColor c = resolve(widget);
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// Function-local statics: built once, on first use, thread-safely.
const Color &ground() { static const Color c = rgb(0.98, 0.973, 0.957, 0.106, 0.122, 0.141); return c; }
const Color &surface() { static const Color c = rgb(1, 1, 1, 0.137, 0.157, 0.188); return c; }
const Color &well() { static const Color c = rgb(0.945, 0.933, 0.91, 0.169, 0.192, 0.227); return c; }
const Color &ink() { static const Color c = rgb(0.11, 0.098, 0.09, 0.914, 0.918, 0.906); return c; }
const Color &inkSecondary() { static const Color c = rgb(0.443, 0.416, 0.384, 0.635, 0.659, 0.69); return c; }
const Color &hairline() { static const Color c = rgb(0.898, 0.882, 0.851, 0.224, 0.251, 0.29); return c; }
const Color &accent() { static const Color c = rgb(0.153, 0.443, 0.286, 0.384, 0.702, 0.514); return c; }
const Color &accentWash() { static const Color c = rgb(0.898, 0.941, 0.906, 0.114, 0.2, 0.153); return c; }
const Color &hold() { static const Color c = rgb(0.561, 0.384, 0.063, 0.902, 0.702, 0.353); return c; }
const Color &holdWash() { static const Color c = rgb(0.969, 0.925, 0.839, 0.169, 0.141, 0.086); return c; }
const Color &inkTertiary() { static const Color c = rgb(0.663, 0.631, 0.588, 0.431, 0.459, 0.498); return c; }

namespace HUD {
QColor ground() { return QColor(0, 0, 0); }
QColor amber() { return QColor::fromRgbF(0.984f, 0.796f, 0.451f); }
} // namespace HUD

// ---- Type ------------------------------------------------------------------

namespace {

qreal logicalDpi()
{
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (QScreen *screen = gui->primaryScreen())
            return screen->logicalDotsPerInchY();
    return 96.0;
}

const QString displayRegular = QStringLiteral("Manrope-Regular");
const QString displaySemiBold = QStringLiteral("Manrope-SemiBold");

// The rounded faces, registered once from the resources: the family name of
// each face file ("Quicksand" for Bold; Medium may come as its own family).
struct RoundedFaces {
    std::optional<QString> bold;
    std::optional<QString> medium;
};

const RoundedFaces &roundedFaces()
{
    static const RoundedFaces faces = [] {
        auto load = [](const QString &face) -> std::optional<QString> {
            const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/%1.ttf").arg(face));
            const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            return families.isEmpty() ? std::nullopt : std::optional<QString>(families.first());
        };
        return RoundedFaces{load(QStringLiteral("Quicksand-Bold")), load(QStringLiteral("Quicksand-Medium"))};
    }();
    return faces;
}

} // namespace

QFont sized(QFont font, qreal pixels)
{
    font.setPointSizeF(std::max<qreal>(pixels, 0.5) * 72.0 / logicalDpi());
    return font;
}

QFont system(qreal pixels, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setWeight(weight);
    return sized(font, pixels);
}

QFont rounded(qreal pixels, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    const RoundedFaces &faces = roundedFaces();
    const auto family = (weight <= QFont::Medium && faces.medium) ? faces.medium : faces.bold;
    if (family)
        font.setFamilies({*family});
    font.setWeight(weight);
    return sized(font, pixels);
}

FontEnvironment FontEnvironment::live()
{
    FontEnvironment e;
    e.locate = [](const QString &face) -> std::optional<QString> {
        const QString path = QStringLiteral(":/Fonts/%1.ttf").arg(face);
        return QFile::exists(path) ? std::optional<QString>(path) : std::nullopt;
    };
    e.registerFont = [](const QString &path) { return QFontDatabase::addApplicationFont(path); };
    e.hasSemiBold = [](const QString &family) {
        const QStringList styles = QFontDatabase::styles(family);
        for (const QString &style : styles)
            if (QFontDatabase::weight(family, style) == QFont::DemiBold)
                return true;
        return false;
    };
    e.failure = [](const QString &kind, const QString &detail) { Analytics::failure(kind, detail); };
    return e;
}

std::optional<QString> resolveDisplayFamily(const FontEnvironment &environment)
{
    bool registered = false;
    for (const QString &face : {displayRegular, displaySemiBold}) {
        const std::optional<QString> path = environment.locate(face);
        if (!path) {
            environment.failure(QStringLiteral("display_font_missing"), face);
            continue;
        }
        const int id = environment.registerFont(*path);
        if (id >= 0)
            registered = true;
        else
            environment.failure(QStringLiteral("display_font_register_failed"), QStringLiteral("%1 %2").arg(face).arg(id));
    }
    if (!registered)
        return std::nullopt;
    const QString family = QStringLiteral("Manrope");
    // Both weights or neither: a Regular face is never mixed with a
    // synthesised semibold.
    if (!environment.hasSemiBold(family))
        return std::nullopt;
    return family;
}

std::optional<QString> displayFamily()
{
    static const std::optional<QString> family = resolveDisplayFamily(FontEnvironment::live());
    return family;
}

QFont display(qreal pixels, QFont::Weight weight) { return display(displayFamily(), pixels, weight); }

QFont display(const std::optional<QString> &family, qreal pixels, QFont::Weight weight)
{
    if (family) {
        QFont font(*family);
        font.setWeight(weight >= QFont::DemiBold ? QFont::DemiBold : QFont::Normal);
        font.setStyleName(weight >= QFont::DemiBold ? QStringLiteral("SemiBold") : QStringLiteral("Regular"));
        return sized(font, pixels);
    }
    return rounded(pixels, QFont::Bold);
}

// ---- Motion ------------------------------------------------------------------

bool reduceMotion() { return Platform::Capabilities::shared().reduceMotion(); }

namespace Motion {

Animation drop() { return Spring{0.42, 0.72}; }
Animation resize() { return Spring{0.34, 0.86}; }
Animation fade() { return Spring{0.3, 1.0}; }
Animation draw() { return TimingCurve{{0.3, 0.7}, {0.3, 1.0}, 0.65}; }
Animation rubOut() { return TimingCurve{{0.4, 0.0}, {0.7, 0.4}, 0.3}; }
Animation pane() { return Spring{0.3, 1.0}; }
Animation arrive() { return Spring{0.44, 0.78}; }
Animation overlay() { return Spring{0.34, 0.85}; }

Animation easeOut(double duration) { return TimingCurve{{0.0, 0.0}, {0.58, 1.0}, duration}; }

namespace {

// The unit step response of a spring with ω₀ = 2π / response.
double springValue(const Spring &spring, double t)
{
    if (t <= 0)
        return 0;
    const double w = 2 * M_PI / std::max(spring.response, 1e-6);
    const double z = spring.damping;
    if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        return 1 - std::exp(-z * w * t) * (std::cos(wd * t) + z * w / wd * std::sin(wd * t));
    }
    if (z == 1)
        return 1 - (1 + w * t) * std::exp(-w * t);
    const double s = w * std::sqrt(z * z - 1);
    const double r1 = -z * w + s;
    const double r2 = -z * w - s;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

} // namespace

QEasingCurve bezierCurve(const TimingCurve &curve)
{
    QEasingCurve easing(QEasingCurve::BezierSpline);
    easing.addCubicBezierSegment(curve.c1, curve.c2, QPointF(1, 1));
    return easing;
}

double value(const Animation &animation, double seconds)
{
    if (const auto *spring = std::get_if<Spring>(&animation))
        return springValue(*spring, seconds);
    const auto &curve = std::get<TimingCurve>(animation);
    if (seconds <= 0)
        return 0;
    if (seconds >= curve.duration)
        return 1;
    return bezierCurve(curve).valueForProgress(seconds / curve.duration);
}

double duration(const Animation &animation)
{
    if (const auto *curve = std::get_if<TimingCurve>(&animation))
        return curve->duration;
    const auto &spring = std::get<Spring>(animation);
    const double w = 2 * M_PI / std::max(spring.response, 1e-6);
    const double decay = std::max(std::min(spring.damping, 1.0), 0.05) * w;
    // The envelope (1 + ωt)·e^(−ζωt) under 0.001 bounds the error from above.
    double t = 0;
    while (t < 10 && (1 + w * t) * std::exp(-decay * t) > 0.001)
        t += 0.01;
    return t;
}

} // namespace Motion

} // namespace T
