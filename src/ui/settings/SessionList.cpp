/*
 * Presents the model's session list to QML. setModel routes every reset, insert, removal, move and
 * data change of the sessions item model into one changed signal. QML then rereads times and
 * count. times formats each record in the list's own order through SettingsLogic, and restore
 * hands one record to the model with the "keep" option.
 */
#include "ui/settings/SessionList.h"

#include "app/WorkspaceListModel.h"
#include "ui/settings/SettingsLogic.h"

namespace kavelo::ui {

void SessionList::setModel(app::AppModel* model)
{
    if (m_model == model)
        return;
    // Removes every connection from the old list to this object, so a replaced model no longer
    // fires changed.
    if (m_model)
        disconnect(m_model->sessions(), nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        auto* list = m_model->sessions();
        connect(list, &QAbstractItemModel::modelReset, this, &SessionList::changed);
        connect(list, &QAbstractItemModel::rowsInserted, this, &SessionList::changed);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &SessionList::changed);
        connect(list, &QAbstractItemModel::rowsMoved, this, &SessionList::changed);
        connect(list, &QAbstractItemModel::dataChanged, this, &SessionList::changed);
    }
    emit modelChanged();
    // Emitted for a null model as well, so QML rereads an empty list and a count of 0.
    emit changed();
}

QStringList SessionList::times() const
{
    QStringList out;
    if (!m_model)
        return out;
    // SettingsLogic keeps no state, so a local instance does the formatting.
    const SettingsLogic logic;
    for (const auto& record : m_model->sessions()->items())
        out.push_back(logic.captureTime(record));
    return out;
}

int SessionList::count() const
{
    return m_model ? m_model->sessions()->count() : 0;
}

void SessionList::restore(int index)
{
    // An index outside 0..count()-1, such as one from a list QML read before a change, is ignored.
    if (m_model && index >= 0 && index < count())
        m_model->restore(m_model->sessions()->at(index), QStringLiteral("keep"));
}

} // namespace kavelo::ui
