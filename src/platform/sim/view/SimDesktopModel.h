#pragma once

#include "platform/sim/view/DesktopPicture.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kavelo::sim {
class SimDesktop;
}

namespace kavelo::simview {

// The simulated desktop as its window shows it, and what a person does there. It looks at the
// desktop every 100 ms (settling it, so that scheduled changes happen even while nothing else
// looks) and announces `changed` when anything it shows is different: the picture is compared
// whole, so changes made by any facility, by tests or by Kavelo are all seen.
class SimDesktopModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The simulated desktop's model is made by the program.")
    // Per display: {number, name, width, height, share (of all displays' widths), desktops: [{id,
    // label, shown, fullscreen}]}.
    Q_PROPERTY(QVariantList displays READ displays NOTIFY changed)
    Q_PROPERTY(int displayCount READ displayCount NOTIFY displayCountChanged)
    // The running regular applications: {pid, name, bundleIdentifier, windows, windowsText, hidden}.
    Q_PROPERTY(QVariantList applications READ applications NOTIFY changed)
    Q_PROPERTY(QString trustText READ trustText NOTIFY changed)

public:
    explicit SimDesktopModel(sim::SimDesktop& desktop, QObject* parent = nullptr);

    const DesktopPicture& picture() const { return m_picture; }
    sim::SimDesktop& desktop() { return m_desktop; }

    QVariantList displays() const;
    int displayCount() const { return int(m_picture.displays.size()); }
    QVariantList applications() const;
    QString trustText() const;

    // Looks at the desktop now.
    Q_INVOKABLE void refresh();

    // What the person does. Each looks at the desktop again at once.
    Q_INVOKABLE void showSpace(qint64 space);
    Q_INVOKABLE void dragWindow(quint32 window, double x, double y); // new origin, global points
    Q_INVOKABLE void minimize(quint32 window);
    Q_INVOKABLE void unminimize(quint32 window);
    Q_INVOKABLE void quit(int pid);
    Q_INVOKABLE void unhide(int pid); // as clicking a hidden application in the Dock does
    Q_INVOKABLE void scramble();

    // The seed of the next scramble (each one takes the next).
    void setScrambleSeed(quint64 seed) { m_seed = seed; }

signals:
    void changed();
    void displayCountChanged();

private:
    sim::SimDesktop& m_desktop;
    DesktopPicture m_picture;
    QTimer m_timer;
    quint64 m_seed;
};

} // namespace kavelo::simview
