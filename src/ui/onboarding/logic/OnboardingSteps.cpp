/*
 * Pure rules over the Step numbers, with no state of their own.
 */
#include "ui/onboarding/logic/OnboardingSteps.h"

#include <algorithm>

namespace kavelo::ui {

namespace OnboardingSteps {

int initial(bool onboarded, bool granted)
{
    return onboarded && !granted ? permission : intro;
}

int next(int step)
{
    // A negative step counts as the intro, so next(-1) is 1; next(3) stays 3.
    return std::min(std::max(step, 0) + 1, int(firstSave));
}

int afterPermissionChange(int step, bool granted)
{
    // Only a loss moves the flow: (shortcuts, false) gives permission, while (intro, false) and
    // (firstSave, true) stay where they are.
    return !granted && step > permission ? permission : step;
}

bool canAdvance(int step, bool granted)
{
    return step != permission || granted;
}

} // namespace OnboardingSteps

} // namespace kavelo::ui
