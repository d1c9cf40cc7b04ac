#include "platform/linux/FeedSoftwareUpdater.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QVersionNumber>

#include <chrono>
#include <variant>

namespace kavelo::platform::linuxos {

namespace {

constexpr auto automaticChecksKey = "SUEnableAutomaticChecks";
constexpr auto automaticDownloadsKey = "SUAutomaticallyUpdate";
constexpr auto errorDomain = "Kavelo.UpdateFeed";
constexpr qint64 largestFeed = qint64 { 64 } * 1024;
constexpr std::chrono::hours checkInterval { 24 };
constexpr std::chrono::seconds transferTimeout { 30 };

struct FeedEntry {
    QString version;
};

// The feed's newest version, or the reason it cannot be read.
std::variant<FeedEntry, QString> parseFeed(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("The update feed is not a JSON object.");
    const QJsonValue version = document.object().value(QLatin1String("version"));
    if (!version.isString() || QVersionNumber::fromString(version.toString()).isNull())
        return QStringLiteral("The update feed has no valid \"version\".");
    const QJsonValue url = document.object().value(QLatin1String("url"));
    if (!url.isUndefined() && !url.isString())
        return QStringLiteral("The update feed's \"url\" is not a text.");
    return FeedEntry { version.toString() };
}

} // namespace

class FeedSoftwareUpdater::Impl {
public:
    Impl(QUrl feed, QString currentVersion, UserDefaults& defaults)
        : m_feed(std::move(feed))
        , m_currentVersion(QVersionNumber::fromString(currentVersion).normalized())
        , m_defaults(defaults)
    {
        m_timer.setInterval(checkInterval);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { checkInBackground(); });
    }

    ~Impl()
    {
        if (m_reply) {
            m_reply->disconnect();
            m_reply->abort();
            delete m_reply;
        }
    }

    bool hasFeed() const { return m_feed.isValid() && !m_feed.isEmpty(); }

    bool canCheck() const { return hasFeed() && m_started && !m_reply; }

    bool automaticChecks() const { return m_defaults.boolean(automaticChecksKey).value_or(false); }
    bool automaticDownloads() const { return m_defaults.boolean(automaticDownloadsKey).value_or(false); }

    void setAutomaticChecks(bool on)
    {
        m_defaults.setBoolean(automaticChecksKey, on);
        schedule();
        flagsChanged();
    }

    void setAutomaticDownloads(bool on)
    {
        m_defaults.setBoolean(automaticDownloadsKey, on);
        flagsChanged();
    }

    void start()
    {
        if (m_started)
            return;
        m_started = true;
        schedule();
        flagsChanged();
    }

    void check(bool background)
    {
        if (!canCheck())
            return;
        QNetworkRequest request(m_feed);
        request.setTransferTimeout(int(std::chrono::milliseconds(transferTimeout).count()));
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        m_reply = m_network.get(request);
        QNetworkReply* reply = m_reply;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > largestFeed) {
                reply->setProperty("kaveloTooLarge", true);
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, background] {
            reply->deleteLater();
            m_reply = nullptr;
            flagsChanged();
            finished(*reply, background);
        });
        flagsChanged();
    }

    void checkInBackground() { check(true); }

    void observe(std::function<void()> changed)
    {
        m_observer = std::move(changed);
        if (m_observer)
            m_observer();
    }

    SoftwareUpdaterDelegate* m_delegate = nullptr;

private:
    void schedule()
    {
        if (m_started && automaticChecks() && hasFeed())
            m_timer.start();
        else
            m_timer.stop();
    }

    void flagsChanged()
    {
        if (m_observer)
            m_observer();
    }

    void abort(QString description, std::int64_t code)
    {
        if (m_delegate)
            m_delegate->didAbortWithError(PlatformError { errorDomain, code, description.toStdString() });
    }

    void finished(QNetworkReply& reply, bool background)
    {
        const QByteArray body = reply.readAll();
        if (reply.error() != QNetworkReply::NoError) {
            const bool tooLarge = reply.property("kaveloTooLarge").toBool();
            abort(tooLarge ? QStringLiteral("The update feed is too large.")
                           : QStringLiteral("The update feed could not be read: %1").arg(reply.errorString()),
                reply.error());
            return;
        }
        if (body.size() > largestFeed) {
            abort(QStringLiteral("The update feed is too large."), QNetworkReply::UnknownContentError);
            return;
        }
        const auto parsed = parseFeed(body);
        if (const auto* problem = std::get_if<QString>(&parsed)) {
            abort(*problem, QNetworkReply::UnknownContentError);
            return;
        }
        const FeedEntry& entry = std::get<FeedEntry>(parsed);
        if (m_delegate == nullptr)
            return;
        // Normalised, so that 1.9.0 is the same release as 1.9.
        if (QVersionNumber::compare(QVersionNumber::fromString(entry.version).normalized(), m_currentVersion) <= 0) {
            m_delegate->standardWillFinishUpdateSession();
            return;
        }
        const UpdateItem item { entry.version.toStdString() };
        // This updater has no windows of its own: every update found is left to the program to
        // announce.
        if (background)
            m_delegate->standardShouldHandleShowingScheduledUpdate(item, false);
        m_delegate->standardWillHandleShowingUpdate(false, item);
    }

    QUrl m_feed;
    QVersionNumber m_currentVersion;
    UserDefaults& m_defaults;
    QNetworkAccessManager m_network;
    QTimer m_timer;
    QPointer<QNetworkReply> m_reply;
    std::function<void()> m_observer;
    bool m_started = false;
};

FeedSoftwareUpdater::FeedSoftwareUpdater(QUrl feed, QString currentVersion, UserDefaults& defaults)
    : m_impl(std::make_unique<Impl>(std::move(feed), std::move(currentVersion), defaults))
{
}

FeedSoftwareUpdater::~FeedSoftwareUpdater() = default;

void FeedSoftwareUpdater::setDelegate(SoftwareUpdaterDelegate* delegate)
{
    m_impl->m_delegate = delegate;
}

void FeedSoftwareUpdater::start()
{
    m_impl->start();
}

bool FeedSoftwareUpdater::canCheckForUpdates()
{
    return m_impl->canCheck();
}

bool FeedSoftwareUpdater::automaticallyChecksForUpdates()
{
    return m_impl->automaticChecks();
}

void FeedSoftwareUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    m_impl->setAutomaticChecks(on);
}

bool FeedSoftwareUpdater::automaticallyDownloadsUpdates()
{
    return m_impl->automaticDownloads();
}

void FeedSoftwareUpdater::setAutomaticallyDownloadsUpdates(bool on)
{
    m_impl->setAutomaticDownloads(on);
}

void FeedSoftwareUpdater::checkForUpdates()
{
    m_impl->check(false);
}

void FeedSoftwareUpdater::checkForUpdatesInBackground()
{
    m_impl->checkInBackground();
}

void FeedSoftwareUpdater::observeFlags(std::function<void()> changed)
{
    m_impl->observe(std::move(changed));
}

QUrl FeedSoftwareUpdater::configuredFeed(const char* buildTimeAddress)
{
    QString address = qEnvironmentVariable("KAVELO_UPDATE_FEED");
    if (address.isEmpty() && buildTimeAddress != nullptr)
        address = QString::fromUtf8(buildTimeAddress);
    if (address.isEmpty())
        return {};
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

} // namespace kavelo::platform::linuxos
