#include "Sources/Onboarding/OnboardingModel.h"

void OnboardingModel::setImportState(const ImportState &state)
{
    if (state == m_importState)
        return;
    m_importState = state;
    emit importStateChanged(m_importState);
}
