#pragma once

#include "app/CaptureDraft.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kavelo::ui {

// The capture review's rows and footer over one draft: one row per captured application (roles
// bundleIdentifier, name, detail, applicationUrl, ticked, windows, addresses; the last two lists
// of maps with key, label or text, ticked, enabled ...), the summary of what will be saved and
// whether it may be saved. Follows every change of the draft's exclusions; a row's data changes
// only when what it shows changes.
class ReviewModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::CaptureDraft* draft READ draft WRITE setDraft NOTIFY draftChanged)
    // The folder written "~" at the start of file addresses; the user's home folder by default.
    Q_PROPERTY(QString homePath READ homePath WRITE setHomePath NOTIFY homePathChanged)
    // The capture as taken (invalid without a draft).
    Q_PROPERTY(kavelo::app::SnapshotRef snapshot READ snapshot NOTIFY draftChanged)
    // The capture's notes, in order, and what to do when it found nothing to save.
    Q_PROPERTY(QStringList notes READ notes NOTIFY draftChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY summaryChanged)
    Q_PROPERTY(int windowCount READ windowCount NOTIFY summaryChanged)

public:
    enum Role {
        BundleIdentifierRole = Qt::UserRole + 1,
        NameRole,
        DetailRole,
        ApplicationUrlRole,
        TickedRole,
        WindowsRole,
        AddressesRole,
    };

    explicit ReviewModel(QObject* parent = nullptr);
    ~ReviewModel() override;

    app::CaptureDraft* draft() const { return m_draft; }
    void setDraft(app::CaptureDraft* draft);
    QString homePath() const { return m_homePath; }
    void setHomePath(const QString& path);
    app::SnapshotRef snapshot() const;
    QStringList notes() const;
    QString summary() const { return m_summary; }
    bool canSave() const { return m_canSave; }
    int windowCount() const { return m_windowCount; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The person's ticks, written into the draft.
    Q_INVOKABLE void setApplicationTicked(const QString& bundleIdentifier, bool ticked);
    Q_INVOKABLE void setWindowTicked(const QString& windowKey, bool ticked);
    Q_INVOKABLE void setAddressTicked(const QString& addressKey, bool ticked);

signals:
    void draftChanged();
    void homePathChanged();
    void summaryChanged();

private:
    struct Row;
    void rebuild(bool reset);

    QPointer<app::CaptureDraft> m_draft;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_destroyedConnection;
    QString m_homePath;
    QString m_summary;
    bool m_canSave = false;
    int m_windowCount = 0;
    std::vector<std::unique_ptr<Row>> m_rows;
};

} // namespace kavelo::ui
