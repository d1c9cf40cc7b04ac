#pragma once

#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The shared one-line texts for QML (`TextHelpers.summary(workspace)` ...).
//
// Relative times ("saved 2 min. ago") are measured from `clock`, one instant for every view of the
// engine (milliseconds since the epoch, a number: a date handed from QML to C++ goes through the
// local time zone): the time taken when the helpers are made and again at each tick of a minute
// timer that runs from that moment. A card or row made between two ticks measures from the same
// clock as those made before it, so times saved together read alike side by side, and no text is
// more than a minute behind; a time since the last tick reads "just now" (Texts::relative). A
// text bound to the clock (`relative(at, TextHelpers.clock)`) follows it in a view that stays
// open, or is kept and shown again. The time is read through Clock::current(); `now`, while
// valid, stands in for the clock.
class TextHelpers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)
    Q_PROPERTY(double clock READ clock NOTIFY clockChanged)

public:
    explicit TextHelpers(QObject* parent = nullptr);

    QDateTime now() const { return m_now; }
    void setNow(const QDateTime& now);
    double clock() const;

    Q_INVOKABLE QString summary(const kavelo::app::WorkspaceRef& workspace) const;
    Q_INVOKABLE QString snapshotSummary(const kavelo::app::SnapshotRef& snapshot) const;
    Q_INVOKABLE QString liveSummary(const kavelo::app::SnapshotRef& snapshot) const;
    // `at` in milliseconds since the epoch, relative to `clockAt` when given (as `clock` gives
    // it), else to the clock; NaN gives no text.
    Q_INVOKABLE QString relative(double at, double clockAt = 0) const;
    Q_INVOKABLE QString count(int number, const QString& word) const;
    // `text` with the spaces inside each of its parts between " · " made non-breaking, so that a
    // wrapped line breaks between two counts, never inside one ("2 apps · 1 desktop").
    Q_INVOKABLE QString keptTogether(const QString& text) const;
    // As many of `text`'s parts between " · " as fit whole in `width` drawn in `font`: a narrow
    // row shows its first counts whole rather than cut the last one short ("5 desktops · 6…").
    // The whole text when it fits, or when not even its first part does (the view elides it then).
    Q_INVOKABLE QString wholeParts(const QString& text, const QFont& font, qreal width) const;
    // The height of a line in `font` as the font's metrics give it (a Text rounds its own up).
    Q_INVOKABLE qreal lineHeight(const QFont& font) const;

signals:
    void nowChanged();
    void clockChanged();

private:
    // Takes the clock from the time it is, and runs the minute from there.
    void takeClock();

    // `text`'s width in `font`, remembered: cards and rows made again for the same workspaces
    // (every key typed in the search) measure the same few texts again and again.
    qreal advance(const QString& text, const QFont& font) const;

    QDateTime m_now;
    double m_clock = 0; // as taken at the last tick
    QTimer m_minute { this };
    mutable QHash<QString, QHash<QString, qreal>> m_advances; // by the font's key, then the text
};

} // namespace kavelo::ui
