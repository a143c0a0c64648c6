#pragma once
// What the heads-up display reads: the state to show and the microphone's
// level and spectrum bands while listening, each with a change signal. The
// application model owns one and keeps it current; tests drive one by hand.
// Main thread only.

#include "Sources/App/HUDState.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>

class HUDSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const HUDState &state() const { return m_state; }
    double level() const { return m_level; }
    const QList<float> &bands() const { return m_bands; }

    // Every assignment is announced, also of a state equal to the current one.
    void setState(const HUDState &state);
    void setLevel(double level);
    void setBands(const QList<float> &bands);

signals:
    void stateChanged();
    void levelChanged();
    void bandsChanged();

private:
    HUDState m_state;
    double m_level = 0;
    QList<float> m_bands;
};

// What a click on the display asks of the application model.
struct HUDActions {
    std::function<void(const QString &eventID)> undoCalendarEvent;
    std::function<void(const QUuid &cardID)> openCardFromToast;
    std::function<void(double seconds)> scheduleHide;
};
