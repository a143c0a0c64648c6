#include "Sources/DesignSystem/Animator.h"

Animator::Animator(QObject *parent) : QObject(parent)
{
    m_clock.setStartValue(0.0);
    m_clock.setEndValue(1.0);
    connect(&m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &progress) {
        const double seconds = progress.toDouble() * m_clock.duration() / 1000.0;
        const double fraction = m_clock.state() == QAbstractAnimation::Stopped && progress.toDouble() >= 1
            ? 1.0 : T::Motion::value(m_animation, seconds);
        m_value = m_from + (m_to - m_from) * fraction;
        emit valueChanged(m_value);
    });
    connect(&m_clock, &QVariantAnimation::finished, this, [this] {
        m_value = m_to;
        emit valueChanged(m_value);
    });
}

void Animator::animateTo(double target, const T::Motion::Animation &animation, bool reduceMotion)
{
    m_clock.stop();
    if (reduceMotion || target == m_value) {
        setValue(target);
        return;
    }
    m_animation = animation;
    m_from = m_value;
    m_to = target;
    m_clock.setDuration(std::max(1, int(T::Motion::duration(animation) * 1000)));
    m_clock.start();
}

void Animator::setValue(double value)
{
    m_clock.stop();
    m_from = m_to = value;
    if (m_value != value) {
        m_value = value;
        emit valueChanged(m_value);
    }
}

bool Animator::isRunning() const { return m_clock.state() == QAbstractAnimation::Running; }
