#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The animation presets. Each stands for a critically damped spring of a given response; Qt Quick
// animates it as an OutCubic curve of about 1.06 × the response. With `reduceMotion` the views
// drop movement and scaling (colour and opacity changes stay).
class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int press READ press CONSTANT)
    Q_PROPERTY(int quick READ quick CONSTANT)
    Q_PROPERTY(int standard READ standard CONSTANT)
    Q_PROPERTY(int sheet READ sheet CONSTANT)
    Q_PROPERTY(int easing READ easing CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    using QObject::QObject;

    // Durations in milliseconds for a spring of `response` seconds.
    static int durationFor(double response);

    int press() const { return durationFor(0.12); }
    int quick() const { return durationFor(0.18); }
    int standard() const { return durationFor(0.24); }
    int sheet() const { return durationFor(0.28); }
    int easing() const; // QEasingCurve::OutCubic
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

signals:
    void reduceMotionChanged();

private:
    bool m_reduceMotion = false;
};

} // namespace kavelo::ui
