#include "ui/components/TextHelpers.h"

#include "base/Timestamp.h"
#include "engine/model/Workspace.h"
#include "ui/logic/Texts.h"

#include <QChar>
#include <QFontMetricsF>
#include <QLatin1Char>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <utility>

namespace kavelo::ui {

namespace {
QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// The installed clock's time, in milliseconds since the epoch.
double millisecondsNow()
{
    const std::int64_t milliseconds = Timestamp::now().unixMicroseconds() / 1000;
    return static_cast<double>(milliseconds);
}
} // namespace

TextHelpers::TextHelpers(QObject* parent)
    : QObject(parent)
{
    // Precise: a coarse timer may be late by a twentieth of its interval, and the texts with it.
    m_minute.setTimerType(Qt::PreciseTimer);
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        m_clock = millisecondsNow();
        if (!m_now.isValid())
            emit clockChanged();
    });
    takeClock();
}

void TextHelpers::takeClock()
{
    m_clock = millisecondsNow();
    m_minute.start();
}

void TextHelpers::setNow(const QDateTime& now)
{
    if (now == m_now)
        return;
    m_now = now;
    if (!m_now.isValid())
        takeClock();
    emit nowChanged();
    emit clockChanged();
}

double TextHelpers::clock() const
{
    return m_now.isValid() ? static_cast<double>(m_now.toMSecsSinceEpoch()) : m_clock;
}

QString TextHelpers::summary(const kavelo::app::WorkspaceRef& workspace) const
{
    if (!workspace.valid())
        return {};
    // A list row's record lacks its desktops, windows, tabs and folders; the reference counts
    // them and draws its desktops.
    const auto applications = static_cast<std::int64_t>(workspace.get().snapshot.applications.size());
    const auto desktops = static_cast<std::int64_t>(workspace.snapshot().get().desktopCount());
    return qt(
        Texts::summary(applications, workspace.windowCount(), desktops, workspace.tabCount(), workspace.folderCount()));
}

QString TextHelpers::snapshotSummary(const kavelo::app::SnapshotRef& snapshot) const
{
    return snapshot.valid() ? qt(Texts::summary(snapshot.get())) : QString();
}

QString TextHelpers::liveSummary(const kavelo::app::SnapshotRef& snapshot) const
{
    return snapshot.valid() ? qt(Texts::liveSummary(snapshot.get())) : QString();
}

QString TextHelpers::keptTogether(const QString& text) const
{
    static const QString separator = QStringLiteral(" · ");
    QStringList parts = text.split(separator);
    for (QString& part : parts)
        part.replace(QLatin1Char(' '), QChar(0x00A0));
    return parts.join(separator);
}

qreal TextHelpers::advance(const QString& text, const QFont& font) const
{
    // A bound on what is remembered: past it the font's widths are measured afresh.
    constexpr qsizetype remembered = 4096;
    QHash<QString, qreal>& widths = m_advances[font.key()];
    if (const auto known = widths.constFind(text); known != widths.cend())
        return *known;
    if (widths.size() >= remembered)
        widths.clear();
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    widths.insert(text, width);
    return width;
}

qreal TextHelpers::lineHeight(const QFont& font) const
{
    return QFontMetricsF(font).height();
}

QString TextHelpers::wholeParts(const QString& text, const QFont& font, qreal width) const
{
    static const QString separator = QStringLiteral(" · ");
    // Not laid out yet (a card being made has no width): nothing to measure against.
    if (width <= 0 || text.isEmpty())
        return text;
    // A point of room kept, as the view lays text out a little differently from the metrics.
    const qreal room = width - 1;
    if (advance(text, font) <= room)
        return text;
    const QStringList parts = text.split(separator);
    QString shown = parts.front();
    if (advance(shown, font) > room)
        return text;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString longer = shown + separator + parts[i];
        if (advance(longer, font) > room)
            break;
        shown = std::move(longer);
    }
    return shown;
}

QString TextHelpers::relative(double at, double clockAt) const
{
    if (!std::isfinite(at))
        return {};
    const auto from = static_cast<std::int64_t>(clockAt > 0 ? clockAt : clock());
    return qt(Texts::relative(Timestamp::fromUnixMicroseconds(static_cast<std::int64_t>(at) * 1000),
        Timestamp::fromUnixMicroseconds(from * 1000), Timestamp::now()));
}

QString TextHelpers::count(int number, const QString& word) const
{
    return qt(Texts::count(number, word.toStdString()));
}

} // namespace kavelo::ui
