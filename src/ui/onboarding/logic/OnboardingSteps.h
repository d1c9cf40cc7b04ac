#pragma once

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

} // namespace kavelo::ui
