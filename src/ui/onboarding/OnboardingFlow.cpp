/*
 * Keeps the first-run flow's step as QML state and leaves every rule to OnboardingSteps.
 * canAdvance is derived from step and granted, so each setter compares it before and after the
 * change and signals only when it flips.
 */
#include "ui/onboarding/OnboardingFlow.h"

#include <QPointer>
#include <algorithm>

namespace kavelo::ui {

void OnboardingFlow::setStep(int step)
{
    if (m_step == step)
        return;
    // Read before the step changes, so canAdvanceChanged fires only when the derived value
    // differs.
    const bool couldAdvance = canAdvance();
    m_step = step;
    emit stepChanged();
    if (couldAdvance != canAdvance())
        emit canAdvanceChanged();
}

void OnboardingFlow::setGranted(bool granted)
{
    if (m_granted == granted)
        return;
    const bool couldAdvance = canAdvance();
    m_granted = granted;
    emit grantedChanged();
    if (couldAdvance != canAdvance())
        emit canAdvanceChanged();
    // Losing the permission past the permission step pulls the flow back to it. When the rule
    // keeps the step, setStep returns early.
    setStep(OnboardingSteps::afterPermissionChange(m_step, m_granted));
}

void OnboardingFlow::setOnboarded(bool onboarded)
{
    if (m_onboarded == onboarded)
        return;
    m_onboarded = onboarded;
    emit onboardedChanged();
}

void OnboardingFlow::start()
{
    // Only a flow still at the intro is moved, so a second start after the person has moved on
    // does nothing.
    if (m_step == OnboardingSteps::intro)
        setStep(OnboardingSteps::initial(m_onboarded, m_granted));
}

void OnboardingFlow::advance()
{
    if (canAdvance())
        setStep(OnboardingSteps::next(m_step));
}

void OnboardingFlow::finish(app::AppModel* model, bool saveFirstWorkspace)
{
    // The guarded pointer is checked again before the capture, so a model destroyed while
    // onboarding is marked done is not used.
    const QPointer<app::AppModel> guarded = model;
    if (!guarded)
        return;
    guarded->settings()->setOnboarded(true);
    if (saveFirstWorkspace && guarded)
        guarded->beginCapture(app::WorkspaceRef(), true);
}

} // namespace kavelo::ui
