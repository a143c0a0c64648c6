#pragma once
// The application's look in one place: colours that follow the appearance,
// the heads-up display's fixed colours, the display face with its fallback,
// and the named animations. Views take their colours, display type and
// motion from here, never from literals.
//
// Sizes are logical pixels. Colours resolve per widget: the nearest ancestor
// with a forced appearance decides, else the application's appearance (the
// application is fixed light; the desktop's dark scheme is not followed).

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

class QWidget;

namespace T {

enum class Appearance { light, dark };

// Forces the appearance of a widget and its subtree; nullopt removes it.
void setForcedAppearance(QWidget *widget, std::optional<Appearance> appearance);
// The appearance a widget draws in.
Appearance appearance(const QWidget *widget);
// The application's own appearance (light unless a caller sets it).
Appearance applicationAppearance();
void setApplicationAppearance(Appearance appearance);

struct Color {
    QColor light;
    QColor dark;

    QColor resolved(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }
    QColor resolve(const QWidget *widget) const { return resolved(appearance(widget)); }
    // The resolved colour with its opacity multiplied.
    QColor resolve(const QWidget *widget, qreal opacity) const;
};

const Color &ground();
const Color &surface();
const Color &well();
const Color &ink();
const Color &inkSecondary();
const Color &hairline();
const Color &accent();
const Color &accentWash();
const Color &hold();
const Color &holdWash();
const Color &inkTertiary();

namespace HUD {
// Fixed: the heads-up display looks the same in either appearance.
QColor ground();
QColor amber();
} // namespace HUD

// ---- Type ------------------------------------------------------------------

// A font whose size is `pixels` logical pixels (points of the layout), set
// through the point size so that it stays fractional.
QFont sized(QFont font, qreal pixels);
// The system font at a fixed size and weight.
QFont system(qreal pixels, QFont::Weight weight);
// The display face at a fixed size: Manrope Regular for weights up to medium,
// Manrope SemiBold from semibold up; without the face, Quicksand Bold (the
// rounded fallback) whatever weight was asked for.
QFont display(qreal pixels, QFont::Weight weight);
// The same rule for a given family answer (nullopt: the fallback).
QFont display(const std::optional<QString> &family, qreal pixels, QFont::Weight weight);
// The rounded face (Quicksand) at the given weight, used by keycaps.
QFont rounded(qreal pixels, QFont::Weight weight);

// How the display face is found and registered, so the rules can be run
// against files that are or aren't there.
struct FontEnvironment {
    // The file of a face, if it ships.
    std::function<std::optional<QString>(const QString &face)> locate;
    // QFontDatabase::addApplicationFont: an id, or -1 for a refusal.
    std::function<int(const QString &path)> registerFont;
    // Whether the family has a DemiBold (semibold) style once registered.
    std::function<bool(const QString &family)> hasSemiBold;
    // Analytics::failure.
    std::function<void(const QString &kind, const QString &detail)> failure;

    static FontEnvironment live();
};
// The display family ("Manrope") when both faces registered and the
// semibold style can be opened; nullopt otherwise. Each missing or refused
// face is reported once.
std::optional<QString> resolveDisplayFamily(const FontEnvironment &environment);
// The process-wide answer, resolved once on first use.
std::optional<QString> displayFamily();

// ---- Motion ------------------------------------------------------------------

// The desktop's reduce-motion setting (Platform::Capabilities), which views
// follow unless told otherwise.
bool reduceMotion();

namespace Motion {

struct Spring {
    double response = 0.5; // seconds
    double damping = 1.0;  // damping fraction
};
struct TimingCurve {
    QPointF c1;
    QPointF c2;
    double duration = 0.25;
};
using Animation = std::variant<Spring, TimingCurve>;

Animation drop();
Animation resize();
Animation fade();
Animation draw();
Animation rubOut();
Animation pane();
Animation arrive();
Animation overlay();

Animation easeOut(double duration);

// Progress from 0 to 1 (a spring may pass 1) `seconds` after the start.
double value(const Animation &animation, double seconds);
// When the animation has come to rest (a spring: within 0.1 % of its end).
double duration(const Animation &animation);
QEasingCurve bezierCurve(const TimingCurve &curve);

} // namespace Motion

} // namespace T
