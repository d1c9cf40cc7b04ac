#pragma once

#include "app/controllers/UpdateController.h"
#include "app/records/WorkspaceRef.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The settings screen's decisions for its QML (SettingsRules): the rows' texts and states, the
// website entry's host, the lists' orders, the integrations and the panes. One instance per
// engine; it keeps no state.
class SettingsLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList panes READ panes CONSTANT)
    Q_PROPERTY(QVariantList adapters READ adapters CONSTANT)
    Q_PROPERTY(QVariantList unavailableAdapters READ unavailableAdapters CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    using QObject::QObject;

    // "General", "Integrations", "Privacy", "About".
    QStringList panes() const;
    // Each integration: { id, name, privacyNote }, in the registry's order.
    QVariantList adapters() const;
    // Each integration that cannot be offered: { id, name, reason }.
    QVariantList unavailableAdapters() const;
    // The running program's version ("" when it has none).
    QString version() const;

    // The host the website field stands for; "" when none.
    Q_INVOKABLE QString normalizedDomain(const QString& text) const;
    // The login row; `status` is a LoginItemController::Status.
    Q_INVOKABLE QString loginSubtitle(int status, const QString& errorMessage) const;
    Q_INVOKABLE bool loginSwitchOn(int status) const;
    Q_INVOKABLE bool loginNeedsApproval(int status) const;
    // The update row: { title, subtitle, button, enabled, relaunches, help }.
    Q_INVOKABLE QVariantMap updateRow(kavelo::app::UpdateController* updates, bool canRelaunchForUpdate) const;
    // The rest of the "Updates" group: { automaticSubtitle, automaticEnabled, footer }.
    Q_INVOKABLE QVariantMap updatesGroup(bool hasFeed) const;
    // Texts in ascending order (character codes, case-sensitive).
    Q_INVOKABLE QStringList ascending(const QStringList& texts) const;
    // The running-applications menu: the model's list ({ processIdentifier, bundleIdentifier,
    // localizedName? }) in its order, each with its `title`.
    Q_INVOKABLE QVariantList runningAppsMenu(const QVariantList& applications) const;
    // A session record's capture time: numeric date and short time in the user's locale.
    Q_INVOKABLE QString captureTime(const kavelo::app::WorkspaceRef& record) const;
    // A path with the home folder written "~".
    Q_INVOKABLE QString abbreviatingHome(const QString& path) const;
};

} // namespace kavelo::ui
