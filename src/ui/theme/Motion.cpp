/*
 * Turns spring responses into animation durations and holds the reduce-motion flag for the views.
 */
#include "ui/theme/Motion.h"

#include <QEasingCurve>
#include <cmath>

namespace kavelo::ui {

int Motion::durationFor(double response)
{
    // For example, 0.24 s gives 254.4 ms, which rounds to 254.
    return static_cast<int>(std::lround(response * 1.06 * 1000));
}

int Motion::easing() const
{
    return QEasingCurve::OutCubic;
}

void Motion::setReduceMotion(bool reduce)
{
    // Setting the same value emits nothing.
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

} // namespace kavelo::ui
