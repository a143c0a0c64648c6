#pragma once
// Runs one of the design system's animations: a QVariantAnimation drives the
// elapsed time and the value follows the token's evaluator, so springs keep
// their overshoot and Bézier curves their shape. With reduce motion the
// value jumps to its end at once.

#include "Sources/DesignSystem/Theme.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>

class Animator : public QObject {
    Q_OBJECT
public:
    explicit Animator(QObject *parent = nullptr);

    // Animates from the current value to `target` (both numbers);
    // `apply` receives every intermediate value on the main thread.
    void animateTo(double target, const T::Motion::Animation &animation, bool reduceMotion);
    // Sets the value at once, stopping any running animation.
    void setValue(double value);
    double value() const { return m_value; }
    double target() const { return m_to; }
    bool isRunning() const;

signals:
    void valueChanged(double value);

private:
    QVariantAnimation m_clock;
    T::Motion::Animation m_animation = T::Motion::fade();
    double m_from = 0;
    double m_to = 0;
    double m_value = 0;
};
