/*
 * Checks a JSON feed over HTTP for a version newer than the program's own. FeedSoftwareUpdater
 * forwards every call to Impl. A check starts from checkForUpdates, checkInBackground or the
 * hourly timer, and sends one GET request. finished() runs when that reply ends, whether it
 * completed, failed, hit its deadline or grew too large. The listener hears about every check; the
 * answer presenter hears only about checks the person asked for. At most one request is under way
 * at a time, held in m_reply. start() must come first, and the flag observer is called whenever a
 * flag or the check state changes.
 */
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
#include <utility>
#include <variant>

namespace kavelo::platform::linuxos {

namespace {

// This is the domain of the PlatformError that onCheckFailed receives.
constexpr auto errorDomain = "Kavelo.UpdateFeed";
// 64 KiB. The limit is enforced both while the body arrives and again on the whole body.
constexpr qint64 largestFeed = qint64 { 64 } * 1024;
// Qt's transfer time-out ends a transfer only after this long without data.
constexpr std::chrono::seconds transferTimeout { 30 };
constexpr qsizetype largestVersionGroups = 4;
constexpr qsizetype largestGroupDigits = 9;

struct FeedEntry {
    QString version;
    QUrl page;
};

// One to four groups of one to nine ASCII digits joined by dots, nothing before or after.
bool isPlainVersion(const QString& text)
{
    // The bound is 4 groups × (9 digits + 1 dot) = 40 characters. Longer text is rejected before
    // the scan.
    if (text.size() > largestVersionGroups * (largestGroupDigits + 1))
        return false;
    qsizetype groups = 1;
    qsizetype digits = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            // A dot with no digits before it ("1..2", ".1") fails here, and so does a fifth group:
            // "1.2.3.4.5" fails at its fourth dot.
            if (digits == 0 || ++groups > largestVersionGroups)
                return false;
            digits = 0;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (++digits > largestGroupDigits)
                return false;
        } else {
            return false;
        }
    }
    // Empty text or a trailing dot ("1.") leaves no digits in the last group.
    return digits > 0;
}

// The feed's newest version, or the reason it cannot be read.
std::variant<FeedEntry, QString> parseFeed(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Text that does not parse, and parsed JSON that is not an object (for example an array), give
    // the same message.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("The update feed is not a JSON object.");
    const QJsonValue version = document.object().value(QLatin1String("version"));
    if (!version.isString())
        return QStringLiteral("The update feed has no valid \"version\".");
    if (!isPlainVersion(version.toString()))
        return QStringLiteral("The update feed's \"version\" is not a plain version number such as 1.2.3.");
    const QJsonValue url = document.object().value(QLatin1String("url"));
    // A missing "url" is accepted. A present "url" that is not a string, including null, fails.
    if (!url.isUndefined() && !url.isString())
        return QStringLiteral("The update feed's \"url\" is not a text.");
    QUrl page;
    if (url.isString()) {
        page = QUrl(url.toString(), QUrl::StrictMode);
        const QString scheme = page.scheme();
        // Strict parsing, a non-empty host, and the http or https scheme are all required.
        if (!page.isValid() || page.host().isEmpty()
            || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
            return QStringLiteral("The update feed's \"url\" is not a web address.");
    }
    // When "url" was absent, page stays an empty QUrl.
    return FeedEntry { version.toString(), page };
}

} // namespace

class FeedSoftwareUpdater::Impl {
public:
    // Members are initialized in declaration order, so m_currentVersion reads currentVersion
    // before m_currentText moves from it. The normalized form drops trailing zeros, while the text
    // is kept as given for messages.
    Impl(QUrl feed, QString currentVersion, UserDefaults& defaults)
        : m_feed(std::move(feed))
        , m_currentVersion(QVersionNumber::fromString(currentVersion).normalized())
        , m_currentText(std::move(currentVersion))
        , m_defaults(defaults)
    {
        m_timer.setInterval(checkInterval);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { checkInBackground(); });
        m_deadlineTimer.setSingleShot(true);
        // The reply is marked before the abort so that finished() can tell the deadline apart from
        // other cancellations. The abort itself ends in the finished signal.
        QObject::connect(&m_deadlineTimer, &QTimer::timeout, [this] {
            if (!m_reply)
                return;
            m_reply->setProperty("kaveloTooLate", true);
            m_reply->abort();
        });
    }

    ~Impl()
    {
        if (m_reply) {
            // Disconnecting first keeps the finished signal raised by abort() from reaching the
            // handler, which uses this Impl.
            m_reply->disconnect();
            m_reply->abort();
            delete m_reply;
        }
    }

    bool hasFeed() const { return m_feed.isValid() && !m_feed.isEmpty(); }

    // This is false while a check is under way.
    bool canCheck() const { return hasFeed() && m_started && !m_reply; }

    // A flag that was never stored counts as off.
    bool automaticChecks() const { return m_defaults.boolean(automaticChecksKey).value_or(false); }
    bool automaticDownloads() const { return m_defaults.boolean(automaticDownloadsKey).value_or(false); }

    void setAutomaticChecks(bool on)
    {
        m_defaults.setBoolean(automaticChecksKey, on);
        // Only automatic checks drive the timer. The downloads flag is stored and reported but
        // starts nothing.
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
        // start() is idempotent. Until it is called, no check runs and the timer stays stopped.
        if (m_started)
            return;
        m_started = true;
        schedule();
        flagsChanged();
    }

    void check(bool background)
    {
        if (!hasFeed() || !m_started)
            return;
        // A check under way answers the person who asks meanwhile; it ends by its deadline.
        if (m_reply) {
            // A request from the person during a background check upgrades that check, so its
            // result is presented. A background request never downgrades a check.
            m_asked = m_asked || !background;
            return;
        }
        m_asked = !background;
        QNetworkRequest request(m_feed);
        // Qt takes milliseconds, so this passes 30000.
        request.setTransferTimeout(int(std::chrono::milliseconds(transferTimeout).count()));
        // This bypasses the HTTP cache, so every check reads the feed as it currently is.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        m_reply = m_network.get(request);
        // The lambdas capture a plain pointer because m_reply is cleared before the reply is used
        // in finished().
        QNetworkReply* reply = m_reply;
        // Only the received count is checked, because the total may be unknown. Exceeding 64 KiB
        // marks the reply and aborts it, which also ends in finished.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > largestFeed) {
                reply->setProperty("kaveloTooLarge", true);
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            // deleteLater keeps the reply alive while finished() reads it below.
            reply->deleteLater();
            // m_reply is cleared before the listener and presenter run, so canCheck() is already
            // true and any of them can start a new check.
            m_reply = nullptr;
            m_deadlineTimer.stop();
            flagsChanged();
            // std::exchange resets m_asked for the next check and passes background as the
            // opposite of whether the person asked.
            finished(*reply, !std::exchange(m_asked, false));
        });
        // The transfer time-out ends a feed that falls silent, not one that keeps sending a byte now
        // and then: the deadline ends every check.
        m_deadlineTimer.start(m_deadline);
        flagsChanged();
    }

    void checkInBackground() { check(true); }

    // The new observer is called once right away, so it can read the current flags.
    void observe(std::function<void()> changed)
    {
        m_observer = std::move(changed);
        if (m_observer)
            m_observer();
    }

    // These fields are public so the outer class's setters can assign them directly.
    UpdateListener* m_listener = nullptr;
    std::function<void(const UpdateAnswer&)> m_present;
    std::chrono::milliseconds m_deadline = checkDeadline;

private:
    void schedule()
    {
        // QTimer::start() restarts the interval, so each change of the flag restarts the hourly
        // countdown.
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

    void answer(bool background, UpdateAnswer answer)
    {
        // Background checks are never presented, and an empty presenter drops every answer.
        if (!background && m_present)
            m_present(answer);
    }

    void abort(QString description, std::int64_t code, bool background)
    {
        // The listener is told about every failure, asked for or not. The error code is the
        // QNetworkReply error, or UnknownContentError for content problems.
        if (m_listener)
            m_listener->onCheckFailed(PlatformError { errorDomain, code, description.toStdString() });
        answer(background,
            { UpdateAnswer::Kind::failed, QStringLiteral("Couldn't check for updates. %1").arg(description), {}, {} });
    }

    void finished(QNetworkReply& reply, bool background)
    {
        const QByteArray body = reply.readAll();
        if (reply.error() != QNetworkReply::NoError) {
            QString description;
            // An abort shows up as a cancellation error, so the marks set by the deadline timer
            // and the size check name the real cause.
            if (reply.property("kaveloTooLate").toBool())
                description = QStringLiteral("The update feed took too long to answer.");
            else if (reply.property("kaveloTooLarge").toBool())
                description = QStringLiteral("The update feed is too large.");
            else
                description = QStringLiteral("The update feed could not be read: %1").arg(reply.errorString());
            abort(description, reply.error(), background);
            return;
        }
        // This second size check applies to the whole body read above.
        if (body.size() > largestFeed) {
            abort(QStringLiteral("The update feed is too large."), QNetworkReply::UnknownContentError, background);
            return;
        }
        const auto parsed = parseFeed(body);
        if (const auto* problem = std::get_if<QString>(&parsed)) {
            abort(*problem, QNetworkReply::UnknownContentError, background);
            return;
        }
        const FeedEntry& entry = std::get<FeedEntry>(parsed);
        // Normalised, so that 1.9.0 is the same release as 1.9.
        if (QVersionNumber::compare(QVersionNumber::fromString(entry.version).normalized(), m_currentVersion) <= 0) {
            if (m_listener)
                m_listener->onNoUpdateFound();
            answer(background,
                { UpdateAnswer::Kind::upToDate,
                    QStringLiteral("Kavelo is up to date: %1 is the newest version.").arg(m_currentText), {}, {} });
            return;
        }
        // The program announces every update found; for a check the person asked for, this updater
        // answers too.
        if (m_listener)
            m_listener->onUpdateFound(UpdateItem { entry.version.toStdString() });
        answer(background,
            { UpdateAnswer::Kind::available,
                QStringLiteral("Kavelo %1 is available; you have %2. Install it with your system's package manager.")
                    .arg(entry.version, m_currentText),
                entry.version, entry.page });
    }

    QUrl m_feed;
    QVersionNumber m_currentVersion;
    QString m_currentText;
    UserDefaults& m_defaults;
    QNetworkAccessManager m_network;
    QTimer m_timer;
    QTimer m_deadlineTimer;
    QPointer<QNetworkReply> m_reply;
    bool m_asked = false; // the person asked for the check under way
    std::function<void()> m_observer;
    bool m_started = false;
};

FeedSoftwareUpdater::FeedSoftwareUpdater(QUrl feed, QString currentVersion, UserDefaults& defaults)
    : m_impl(std::make_unique<Impl>(std::move(feed), std::move(currentVersion), defaults))
{
}

FeedSoftwareUpdater::~FeedSoftwareUpdater() = default;

void FeedSoftwareUpdater::setListener(UpdateListener* listener)
{
    m_impl->m_listener = listener;
}

void FeedSoftwareUpdater::start()
{
    m_impl->start();
}

bool FeedSoftwareUpdater::hasFeed()
{
    return m_impl->hasFeed();
}

bool FeedSoftwareUpdater::canCheck()
{
    return m_impl->canCheck();
}

bool FeedSoftwareUpdater::automaticChecks()
{
    return m_impl->automaticChecks();
}

void FeedSoftwareUpdater::setAutomaticChecks(bool on)
{
    m_impl->setAutomaticChecks(on);
}

bool FeedSoftwareUpdater::automaticDownloads()
{
    return m_impl->automaticDownloads();
}

void FeedSoftwareUpdater::setAutomaticDownloads(bool on)
{
    m_impl->setAutomaticDownloads(on);
}

void FeedSoftwareUpdater::checkForUpdates()
{
    m_impl->check(false);
}

void FeedSoftwareUpdater::checkInBackground()
{
    m_impl->checkInBackground();
}

void FeedSoftwareUpdater::observeFlags(std::function<void()> changed)
{
    m_impl->observe(std::move(changed));
}

void FeedSoftwareUpdater::setCheckDeadline(std::chrono::milliseconds deadline)
{
    m_impl->m_deadline = deadline;
}

void FeedSoftwareUpdater::setAnswerPresenter(std::function<void(const UpdateAnswer&)> present)
{
    m_impl->m_present = std::move(present);
}

// The environment variable wins over the address the build was configured with. An address that
// fails strict parsing gives an empty URL, so hasFeed() is false.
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
