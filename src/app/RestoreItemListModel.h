#pragma once

#include <QAbstractListModel>
#include <vector>

#ifndef Q_MOC_RUN
#include "engine/restore/RestoreReport.h"
#endif

namespace kavelo::app {

// The items of one restore run as the engine reports them, in order, for the restore panel.
// Roles: itemId, app, bundleIdentifier, title (empty when none), hasTitle, status ("restored",
// "adjusted", "launched", "createdDesktops", "opened", "note", "skipped", "failed"), statusText
// (the text of a note, skip or failure) and count (of createdDesktops and opened).
class RestoreItemListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        AppRole,
        BundleIdentifierRole,
        TitleRole,
        HasTitleRole,
        StatusRole,
        StatusTextRole,
        CountRole
    };

    explicit RestoreItemListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_items.size()); }

    // The name a status kind has in the status role.
    static QString statusName(RestoreReport::Status::Kind kind);

    const std::vector<RestoreReport::Item>& items() const { return m_items; }
    void append(const RestoreReport::Item& item);

signals:
    void countChanged();

private:
    std::vector<RestoreReport::Item> m_items;
};

} // namespace kavelo::app
