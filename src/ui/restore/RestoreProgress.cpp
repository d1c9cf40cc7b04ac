#include "ui/restore/RestoreProgress.h"

#include "engine/model/Workspace.h"
#include "ui/restore/logic/RestoreTexts.h"

#include <algorithm>

namespace kavelo::ui {

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

RestoreProgress::RestoreProgress(QObject* parent)
    : QObject(parent)
{
}

void RestoreProgress::setRun(app::RestoreRun* run)
{
    if (run == m_run)
        return;
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    m_run = run;
    if (run) {
        m_connections << connect(run, &app::RestoreRun::finished, this, &RestoreProgress::changed);
        m_connections << connect(
            run->items(), &app::RestoreItemListModel::countChanged, this, &RestoreProgress::changed);
    }
    emit runChanged();
    emit changed();
}

QString RestoreProgress::title() const
{
    if (!m_run || !m_run->workspace().valid())
        return {};
    return qt(RestoreTexts::title(m_run->workspace().get().name, m_run->report()));
}

QString RestoreProgress::subtitle() const
{
    if (!m_run)
        return {};
    return qt(RestoreTexts::subtitle(m_run->items()->items(), m_run->report()));
}

QStringList RestoreProgress::reached() const
{
    QStringList out;
    if (!m_run)
        return out;
    for (const auto& item : m_run->items()->items()) {
        const auto bundle = qt(item.bundleIdentifier);
        if (!out.contains(bundle))
            out.push_back(bundle);
    }
    return out;
}

bool RestoreProgress::isReached(const QString& bundleIdentifier) const
{
    if (!m_run)
        return false;
    const auto bundle = bundleIdentifier.toStdString();
    const auto& items = m_run->items()->items();
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.bundleIdentifier == bundle; });
}

const RestoreReport::Item* RestoreProgress::item(int row) const
{
    if (!m_run || row < 0 || row >= m_run->items()->count())
        return nullptr;
    return &m_run->items()->items()[static_cast<std::size_t>(row)];
}

QString RestoreProgress::rowText(int row) const
{
    const auto* i = item(row);
    return i ? qt(RestoreTexts::rowText(*i)) : QString();
}

QString RestoreProgress::reason(int row) const
{
    const auto* i = item(row);
    return i ? qt(RestoreTexts::reason(*i)) : QString();
}

QString RestoreProgress::dotColor(int row) const
{
    const auto* i = item(row);
    return i ? qt(RestoreTexts::dotColor(i->status)) : QString();
}

} // namespace kavelo::ui
