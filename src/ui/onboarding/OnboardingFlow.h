#pragma once

#include "app/AppModel.h"
#include "ui/onboarding/logic/OnboardingSteps.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The flow's current step as view state, following OnboardingSteps. The view binds `granted` and
// `onboarded` to the model and calls `start()` once it is shown.
class OnboardingFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(bool granted READ granted WRITE setGranted NOTIFY grantedChanged)
    Q_PROPERTY(bool onboarded READ onboarded WRITE setOnboarded NOTIFY onboardedChanged)
    Q_PROPERTY(bool canAdvance READ canAdvance NOTIFY canAdvanceChanged)
public:
    using QObject::QObject;

    int step() const { return m_step; }
    bool granted() const { return m_granted; }
    void setGranted(bool granted);
    bool onboarded() const { return m_onboarded; }
    void setOnboarded(bool onboarded);
    bool canAdvance() const { return OnboardingSteps::canAdvance(m_step, m_granted); }

    // The flow came on screen.
    Q_INVOKABLE void start();
    // The current step's forward button; ignored where the step does not allow it.
    Q_INVOKABLE void advance();
    // The last step: onboarding is marked done (stored and applied) and then, for "Save current
    // desktop", a capture begins whose saved workspace is restored at once as a test. Only the
    // model is used, so the call is safe even when marking done replaces the flow's view.
    Q_INVOKABLE static void finish(kavelo::app::AppModel* model, bool saveFirstWorkspace);

signals:
    void stepChanged();
    void grantedChanged();
    void onboardedChanged();
    void canAdvanceChanged();

private:
    void setStep(int step);

    int m_step = OnboardingSteps::intro;
    bool m_granted = false;
    bool m_onboarded = false;
};

} // namespace kavelo::ui
