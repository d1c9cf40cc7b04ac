/*
 * Adapts SettingsRules and the adapter registry for QML. Each method converts its Qt arguments to
 * std types, calls one rule and packs the result into a QString, QStringList or QVariantMap under
 * the keys QML reads. Login status ints from QML are cast straight to LoginStatus. No state is
 * kept between calls.
 */
#include "ui/settings/SettingsLogic.h"

#include "app/controllers/UpdateController.h"
#include "app/records/WorkspaceRef.h"
#include "engine/adapters/Adapters.h"
#include "engine/model/Workspace.h"
#include "ui/logic/Texts.h"
#include "ui/settings/logic/SettingsRules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>

namespace kavelo::ui {

namespace {

// Copies with an explicit length, since a string_view need not end in a null character.
QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

SettingsRules::LoginStatus loginStatus(int status)
{
    // The int is cast without a check, so QML must pass a LoginItemController::Status value.
    return static_cast<SettingsRules::LoginStatus>(status);
}

} // namespace

QStringList SettingsLogic::panes() const
{
    QStringList out;
    // allPanes is in the picker's order, so the titles are too.
    for (const auto pane : SettingsRules::allPanes)
        out.push_back(text(SettingsRules::paneTitle(pane)));
    return out;
}

QVariantList SettingsLogic::adapters() const
{
    QVariantList out;
    // Each map holds id, name and privacyNote, in the order Adapters::all returns.
    for (const auto* adapter : Adapters::all()) {
        out.push_back(QVariantMap { { "id", QString::fromStdString(adapter->id()) },
            { "name", QString::fromStdString(adapter->name()) },
            { "privacyNote", QString::fromStdString(adapter->privacyNote()) } });
    }
    return out;
}

QVariantList SettingsLogic::unavailableAdapters() const
{
    QVariantList out;
    for (const auto& adapter : Adapters::unavailable()) {
        out.push_back(QVariantMap { { "id", QString::fromStdString(adapter.id) },
            { "name", QString::fromStdString(adapter.name) }, { "reason", QString::fromStdString(adapter.reason) } });
    }
    return out;
}

QString SettingsLogic::version() const
{
    return QCoreApplication::applicationVersion();
}

QString SettingsLogic::normalizedDomain(const QString& entry) const
{
    const auto domain = SettingsRules::normalizedDomain(entry.toStdString());
    // An entry that stands for no host gives an empty QString.
    return domain ? QString::fromStdString(*domain) : QString();
}

QString SettingsLogic::loginSubtitle(int status, const QString& errorMessage) const
{
    return QString::fromStdString(SettingsRules::loginSubtitle(loginStatus(status), errorMessage.toStdString()));
}

bool SettingsLogic::loginSwitchOn(int status) const
{
    return SettingsRules::loginSwitchOn(loginStatus(status));
}

bool SettingsLogic::loginNeedsApproval(int status) const
{
    return SettingsRules::loginNeedsApproval(loginStatus(status));
}

QVariantMap SettingsLogic::updateRow(app::UpdateController* updates, bool canRelaunchForUpdate) const
{
    // Without a controller the row is an empty map.
    if (updates == nullptr)
        return {};
    // The strings are held in locals because the string_views passed below point into them; each
    // version counts only when its has-flag is set.
    const std::string ready = updates->readyVersion().toStdString();
    const std::string available = updates->availableVersion().toStdString();
    const auto row
        = SettingsRules::updateRow(updates->hasReadyVersion() ? std::optional<std::string_view>(ready) : std::nullopt,
            updates->hasAvailableVersion() ? std::optional<std::string_view>(available) : std::nullopt,
            canRelaunchForUpdate, updates->canCheckForUpdates(), updates->hasFeed());
    // The row's buttonEnabled goes out under the key "enabled".
    return { { "title", QString::fromStdString(row.title) }, { "subtitle", QString::fromStdString(row.subtitle) },
        { "button", QString::fromStdString(row.button) }, { "enabled", row.buttonEnabled },
        { "relaunches", row.relaunches }, { "help", QString::fromStdString(row.help) } };
}

QVariantMap SettingsLogic::updatesGroup(bool hasFeed) const
{
    const auto group = SettingsRules::updatesGroup(hasFeed);
    return { { "automaticSubtitle", QString::fromStdString(group.automaticSubtitle) },
        { "automaticEnabled", group.automaticEnabled }, { "footer", QString::fromStdString(group.footer) } };
}

QStringList SettingsLogic::ascending(const QStringList& texts) const
{
    std::vector<std::string> list;
    for (const auto& entry : texts)
        list.push_back(entry.toStdString());
    QStringList out;
    // The rule takes the list by value, so the converted strings are moved in, not copied.
    for (const auto& entry : SettingsRules::ascending(std::move(list)))
        out.push_back(QString::fromStdString(entry));
    return out;
}

QVariantList SettingsLogic::runningAppsMenu(const QVariantList& applications) const
{
    std::vector<SettingsRules::RunningApp> list;
    for (const auto& entry : applications) {
        // A non-map entry gives an empty map: process identifier 0 and an empty bundle identifier.
        const QVariantMap map = entry.toMap();
        SettingsRules::RunningApp app;
        app.processIdentifier = map.value("processIdentifier").toInt();
        app.bundleIdentifier = map.value("bundleIdentifier").toString().toStdString();
        // A missing localizedName stays unset, so the title falls back to the bundle identifier;
        // an empty name present stays an empty title.
        if (map.contains("localizedName"))
            app.localizedName = map.value("localizedName").toString().toStdString();
        list.push_back(std::move(app));
    }
    QVariantList out;
    // localizedName is folded into title, so only processIdentifier, bundleIdentifier and title
    // come out.
    for (const auto& app : SettingsRules::menuOrder(std::move(list))) {
        out.push_back(QVariantMap { { "processIdentifier", app.processIdentifier },
            { "bundleIdentifier", QString::fromStdString(app.bundleIdentifier) },
            { "title", QString::fromStdString(app.title()) } });
    }
    return out;
}

QString SettingsLogic::captureTime(const app::WorkspaceRef& record) const
{
    // An invalid reference gives an empty string.
    if (!record.valid())
        return {};
    const auto micros = record.get().snapshot.capturedAt.unixMicroseconds();
    // Integer division drops the sub-millisecond part: 1700000000123456 µs becomes 1700000000123
    // ms.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    return QLocale().toString(time, QLocale::ShortFormat);
}

QString SettingsLogic::abbreviatingHome(const QString& path) const
{
    // The home folder is read from QDir::homePath on each call.
    return QString::fromStdString(Texts::abbreviatingHome(path.toStdString(), QDir::homePath().toStdString()));
}

} // namespace kavelo::ui
