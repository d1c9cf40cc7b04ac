#pragma once

#include "app/AppModel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The steps of the first-run flow and the rules that move between them.
namespace OnboardingSteps {

enum Step { intro = 0, permission = 1, shortcuts = 2, firstSave = 3 };

// Where a newly shown flow starts: at the permission step for an onboarded person whose
// permission went missing, else at the welcome.
int initial(bool onboarded, bool granted);
// The step after the forward button of `step`; the last step stays.
int next(int step);
// The step after the permission changed to `granted`: a step past the permission goes back to
// it when the permission is lost; nothing else moves.
int afterPermissionChange(int step, bool granted);
// Whether the forward button of `step` may be pressed (the permission step needs the permission).
bool canAdvance(int step, bool granted);

} // namespace OnboardingSteps

// The flow's current step as view state, following the rules above. The view binds `granted` and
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
