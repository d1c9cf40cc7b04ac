#pragma once

#include <QAbstractListModel>
#include <vector>

#ifndef Q_MOC_RUN
#include "engine/restore/RestoreReport.h"
#endif

namespace kavelo::app {

// The items of one restore run as the engine reports them, in order. A list of rows (the
// application's name as display text) that the restore panel's model follows and describes.
class RestoreItemListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit RestoreItemListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int count() const { return static_cast<int>(m_items.size()); }

    const std::vector<RestoreReport::Item>& items() const { return m_items; }
    void append(const RestoreReport::Item& item);

signals:
    void countChanged();

private:
    std::vector<RestoreReport::Item> m_items;
};

} // namespace kavelo::app
