#include "Sources/Onboarding/OnboardingModel.h"

void OnboardingModel::setImportState(const ImportState &state)
{
    if (state == m_importState)
        return;
    m_importState = state;
    emit importStateChanged(m_importState);
}

void OnboardingModel::setShowingDemo(bool showing)
{
    if (showing == m_showingDemo)
        return;
    m_showingDemo = showing;
    emit showingDemoChanged(m_showingDemo);
}
