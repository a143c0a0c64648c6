#include "Sources/HUD/HUDSource.h"

void HUDSource::setState(const HUDState &state)
{
    m_state = state;
    emit stateChanged();
}

void HUDSource::setLevel(double level)
{
    m_level = level;
    emit levelChanged();
}

void HUDSource::setBands(const QList<float> &bands)
{
    m_bands = bands;
    emit bandsChanged();
}
