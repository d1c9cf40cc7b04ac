#include "platform/linux/FeedSoftwareUpdater.h"

#include "support/QtWait.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

using kavelo::platform::PlatformError;
using kavelo::platform::UpdateItem;
using kavelo::platform::UpdateListener;
using kavelo::platform::UserDefaults;
using kavelo::platform::linuxos::FeedSoftwareUpdater;
using kavelo::platform::linuxos::UpdateAnswer;
using kavelo::test::waitUntil;

namespace {

// Keeps data and booleans in two separate maps, so a key stored as one kind reads as none through
// the other getter; tests read `flags` directly to see what the updater stored.
class MemoryDefaults final : public UserDefaults {
public:
    std::optional<std::string> data(std::string_view key) override
    {
        const auto found = bytes.find(std::string(key));
        return found == bytes.end() ? std::nullopt : std::optional(found->second);
    }
    // Overwrites any earlier value under the key; the view is copied into a std::string before it
    // is stored.
    void setData(std::string_view key, std::string_view value) override { bytes[std::string(key)] = value; }
    std::optional<bool> boolean(std::string_view key) override
    {
        const auto found = flags.find(std::string(key));
        return found == flags.end() ? std::nullopt : std::optional(found->second);
    }
    void setBoolean(std::string_view key, bool value) override { flags[std::string(key)] = value; }
    // The kind of the value is not known here, so the key is erased from both maps; erasing a
    // missing key does nothing.
    void remove(std::string_view key) override
    {
        bytes.erase(std::string(key));
        flags.erase(std::string(key));
    }

    std::map<std::string, std::string> bytes;
    std::map<std::string, bool> flags;
};

// Writes every call as one line.
class RecordingListener final : public UpdateListener {
public:
    void onUpdateFound(const UpdateItem& item) override { calls.push_back("found " + item.displayVersion); }
    void onNoUpdateFound() override { calls.push_back("nothing newer"); }
    void onCheckFailed(const PlatformError& error) override { calls.push_back("failed " + error.localizedDescription); }
    // The install callback is dropped; only the version is recorded.
    void onUpdateReady(const UpdateItem& item, std::function<void()>) override
    {
        calls.push_back("ready " + item.displayVersion);
    }

    // One entry per listener call, in call order; tests compare the whole vector, so any extra or
    // missing call fails them.
    std::vector<std::string> calls;
};

// Answers every request on 127.0.0.1 with one HTTP response.
class FeedServer {
public:
    FeedServer()
    {
        // No port is given, so the system picks a free one and url() reads it back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The socket is the receiver, so this handler goes with it when the socket is
                // deleted.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Headers may arrive in pieces, so they are gathered until the blank line that
                    // ends them; anything after it is not looked at.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    // Counted only once a request is complete; check() expects exactly one more
                    // per check.
                    ++requests;
                    m_request.clear();
                    // Status and body are read at the moment of each request, so a test may change
                    // them between checks. Content-Length follows the body, e.g. just over 70 000
                    // bytes for the oversized feed.
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes after the pending bytes are written, which matches the Connection:
                    // close header.
                    socket->disconnectFromHost();
                });
                // Frees the socket once the peer or the server has closed it.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(m_server.serverPort())); }

    // Defaults to a successful answer with an empty body until a test sets one.
    QByteArray status = "200 OK";
    QByteArray body;
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_request;
};

// Answers every request on 127.0.0.1 with the headers of a feed and then its body one byte at a
// time, a byte every `pause`, as a feed that is never silent long enough for a transfer time-out;
// it stops by itself after `bytes` bytes and closes the connection.
class TricklingServer {
public:
    explicit TricklingServer(std::chrono::milliseconds pause, int bytes)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, pause, bytes] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // Each connection gets its own buffer, freed through the socket's destroyed
                // signal.
                auto* request = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [request] { delete request; });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, pause, bytes] {
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n"))
                        return;
                    request->clear();
                    // Counted when the headers go out, before any byte of the body.
                    ++requests;
                    // Content-Length announces `bytes`, and exactly that many spaces follow, one
                    // per timer tick.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(bytes) + "\r\nConnection: close\r\n\r\n");
                    // Parented to the socket, so the timer dies with it; the tick's receiver is
                    // also the socket, so no tick runs on a deleted socket.
                    auto* trickle = new QTimer(socket);
                    trickle->setInterval(pause);
                    // `sent` lives in the mutable lambda and counts per connection: with a pause
                    // of 100 ms and 200 bytes the body takes 20 s.
                    QObject::connect(trickle, &QTimer::timeout, socket, [socket, trickle, bytes, sent = 0]() mutable {
                        socket->write(" ");
                        if (++sent == bytes) {
                            // After the last byte the timer stops and the connection closes.
                            trickle->stop();
                            socket->disconnectFromHost();
                        }
                    });
                    trickle->start();
                });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(m_server.serverPort())); }

    int requests = 0;

private:
    QTcpServer m_server;
};

class UpdaterTest : public testing::Test {
protected:
    // Listener and presenter are set before start(), because checks asked for before start are
    // dropped; the updater reads and writes the fixture's defaults.
    std::unique_ptr<FeedSoftwareUpdater> makeUpdater(QString version = QStringLiteral("1.9"))
    {
        auto updater = std::make_unique<FeedSoftwareUpdater>(server.url(), std::move(version), defaults);
        updater->setListener(&listener);
        // Each answer shown to the person is appended, so tests can count answers per check.
        updater->setAnswerPresenter([this](const UpdateAnswer& answer) { answers.push_back(answer); });
        updater->start();
        return updater;
    }

    // Runs one check to its end.
    void check(FeedSoftwareUpdater& updater, bool background)
    {
        // Taken before the call so that exactly one request per check can be asserted.
        const int before = server.requests;
        background ? updater.checkInBackground() : updater.checkForUpdates();
        // Right after the call a check must be running; this proves the check started rather than
        // being ignored.
        ASSERT_FALSE(updater.canCheck()); // while the check runs
        // A fatal assertion here leaves only this helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(waitUntil([&] { return updater.canCheck(); }));
        EXPECT_EQ(server.requests, before + 1);
    }

    FeedServer server;
    MemoryDefaults defaults;
    RecordingListener listener;
    std::vector<UpdateAnswer> answers; // of the checks the person asked for
};

TEST_F(UpdaterTest, ANewerVersionFoundInTheBackgroundIsLeftToTheProgramToAnnounce)
{
    // "1.10" counts as newer than "1.9" because the parts are compared as numbers, 10 against 9,
    // not as text.
    server.body = R"({"version": "1.10", "url": "https://example.org/kavelo"})";
    auto updater = makeUpdater(QStringLiteral("1.9"));
    check(*updater, true);
    EXPECT_EQ(listener.calls, (std::vector<std::string> { "found 1.10" }));
}

TEST_F(UpdaterTest, AUserCheckAnnouncesANewerVersionTheSameWay)
{
    server.body = R"({"version": "2.0.1"})";
    auto updater = makeUpdater();
    check(*updater, false);
    EXPECT_EQ(listener.calls, (std::vector<std::string> { "found 2.0.1" }));
}

TEST_F(UpdaterTest, NoNewerVersionIsSaidAsSuch)
{
    // "1.9.0" equals "1.9", so a missing trailing part counts as zero; "1.8.7" is older.
    for (const char* feed : { R"({"version": "1.9"})", R"({"version": "1.9.0"})", R"({"version": "1.8.7"})" }) {
        listener.calls.clear();
        server.body = feed;
        // Each case gets a fresh updater, so no state from an earlier check carries over.
        auto updater = makeUpdater(QStringLiteral("1.9"));
        check(*updater, false);
        EXPECT_EQ(listener.calls, (std::vector<std::string> { "nothing newer" })) << feed;
    }
}

TEST_F(UpdaterTest, AFeedThatCannotBeReadFailsTheCheckWithItsReasonAndAnnouncesNothing)
{
    struct Case {
        QByteArray status;
        QByteArray body;
        std::string error;
    };
    // Each bad feed must give exactly one failed call with this exact text, whatever its status
    // says; the last body is padded past 70 000 bytes.
    const std::vector<Case> cases {
        { "200 OK", "not json", "The update feed is not a JSON object." },
        { "200 OK", "[\"1.2\"]", "The update feed is not a JSON object." },
        { "200 OK", "{\"url\": \"x\"}", "The update feed has no valid \"version\"." },
        { "200 OK", "{\"version\": 3}", "The update feed has no valid \"version\"." },
        { "200 OK", "{\"version\": \"beta\"}",
            "The update feed's \"version\" is not a plain version number such as 1.2.3." },
        { "200 OK", "{\"version\": \"9\", \"url\": 1}", "The update feed's \"url\" is not a text." },
        { "200 OK", "{\"version\": \"9\", \"pad\": \"" + QByteArray(70000, 'x') + "\"}",
            "The update feed is too large." },
    };
    for (const Case& c : cases) {
        listener.calls.clear();
        server.status = c.status;
        server.body = c.body;
        auto updater = makeUpdater();
        // A background check still reports its failure through the listener.
        check(*updater, true);
        EXPECT_EQ(listener.calls, (std::vector<std::string> { "failed " + c.error })) << c.body.left(40).toStdString();
    }

    listener.calls.clear();
    // For an HTTP error only the prefix is fixed; the reason after it is not checked.
    server.status = "404 Not Found";
    server.body = "{\"version\": \"9\"}";
    auto updater = makeUpdater();
    check(*updater, false);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_TRUE(listener.calls.front().starts_with("failed The update feed could not be read: "))
        << listener.calls.front();
}

TEST_F(UpdaterTest, WithoutAFeedNothingCanBeChecked)
{
    // An empty address means no feed: canCheck() stays false even after start(), and both checks
    // neither call the listener nor send a request.
    FeedSoftwareUpdater updater(QUrl(), QStringLiteral("1.0"), defaults);
    updater.setListener(&listener);
    updater.start();
    EXPECT_FALSE(updater.hasFeed());
    EXPECT_FALSE(updater.canCheck());
    updater.checkForUpdates();
    updater.checkInBackground();
    // Gives any queued work 100 ms to run before the absence of calls is asserted.
    kavelo::test::runEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(server.requests, 0);
}

TEST_F(UpdaterTest, ChecksWaitForStart)
{
    server.body = R"({"version": "5"})";
    FeedSoftwareUpdater updater(server.url(), QStringLiteral("1.0"), defaults);
    updater.setListener(&listener);
    EXPECT_TRUE(updater.hasFeed());
    EXPECT_FALSE(updater.canCheck());
    // Asked for before start(), the check is dropped, not kept for later: no request arrives after
    // start.
    updater.checkForUpdates();
    updater.start();
    EXPECT_TRUE(updater.canCheck());
    kavelo::test::runEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requests, 0);
}

TEST_F(UpdaterTest, TheFlagsAreKeptInTheDefaultsAndObserved)
{
    int notices = 0;
    {
        auto updater = makeUpdater();
        EXPECT_FALSE(updater->automaticChecks());
        EXPECT_FALSE(updater->automaticDownloads());
        updater->observeFlags([&] { ++notices; });
        // The observer is called once as soon as it is set, then once for each change: 1 + 2 = 3.
        EXPECT_EQ(notices, 1); // at once
        updater->setAutomaticChecks(true);
        updater->setAutomaticDownloads(true);
        EXPECT_EQ(notices, 3);
        updater->observeFlags({});
    }
    // The flags are kept in the defaults under these keys, so a later updater on the same defaults
    // reads them back.
    EXPECT_EQ(defaults.flags,
        (std::map<std::string, bool> { { "automaticUpdateChecks", true }, { "automaticUpdateDownloads", true } }));
    FeedSoftwareUpdater again(server.url(), QStringLiteral("1.0"), defaults);
    EXPECT_TRUE(again.automaticChecks());
    EXPECT_TRUE(again.automaticDownloads());
    // Starting never checks by itself: the program asks for the first background check.
    again.start();
    kavelo::test::runEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requests, 0);
}

// Only a plain version number is taken from the feed: anything else fails the check with a clear
// text, and nothing of it is announced or shown.
TEST_F(UpdaterTest, OnlyAPlainVersionNumberIsAccepted)
{
    const QByteArray notPlain = "The update feed's \"version\" is not a plain version number such as 1.2.3.";
    // "1" followed by 20 000 copies of ".1": 20 001 parts and 40 001 characters.
    QByteArray segments = "1";
    for (int i = 0; i < 20'000; ++i)
        segments += ".1";
    const struct {
        QByteArray version; // as it stands in the feed's JSON text
        QByteArray error; // empty: accepted as newer
    } cases[] {
        { "2.0", "" },
        { "2", "" },
        { "2.0.0.1", "" },
        { "999999999.0", "" },
        { "1e999", notPlain },
        { " 2.0", notPlain },
        { "2.0 ", notPlain },
        { "0.2.0-rc1", notPlain },
        { "v2.0", notPlain },
        { "2..0", notPlain },
        { "2.0.", notPlain },
        { ".2", notPlain },
        { "", notPlain },
        { "1.2.3.4.5", notPlain },
        { "1234567890.0", notPlain },
        // JSON escapes, so the feed's text carries them as a feed would.
        { "\\u0662.0", notPlain }, // an Arabic-Indic digit
        { "2.0\\u202Eevil", notPlain }, // a right-to-left override
        { "2.0\\u0007", notPlain },
        { "2.0\\n3", notPlain },
        { "2.0\\u0000", notPlain },
        { "2.0\x07", notPlain }, // raw, which the JSON reader lets through
        { QByteArray(60'000, '9'), notPlain },
        { segments, notPlain },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.left(30).toStdString());
        listener.calls.clear();
        answers.clear();
        // The version goes between quotes as it stands, so escapes are decoded by the JSON reader,
        // and the empty case yields {"version": ""}.
        server.body = "{\"version\": \"" + c.version + "\"}";
        auto updater = makeUpdater(QStringLiteral("1.9"));
        check(*updater, false);
        ASSERT_EQ(listener.calls.size(), 1u);
        ASSERT_EQ(answers.size(), 1u);
        if (c.error.isEmpty()) {
            EXPECT_EQ(listener.calls[0], "found " + c.version.toStdString());
            EXPECT_EQ(answers[0].kind, UpdateAnswer::Kind::available);
            continue;
        }
        EXPECT_EQ(listener.calls[0], "failed " + c.error.toStdString());
        EXPECT_EQ(answers[0].kind, UpdateAnswer::Kind::failed);
        // A failed answer is the fixed lead "Couldn't check for updates. " plus the same text the
        // listener got, and it carries no version.
        EXPECT_EQ(answers[0].text, QStringLiteral("Couldn't check for updates. ") + QString::fromUtf8(c.error));
        EXPECT_TRUE(answers[0].version.isEmpty());
    }
}

// A check the person asked for always answers: up to date, the newer version with its page, or
// why it failed; a background check answers only through the listener.
TEST_F(UpdaterTest, ACheckThePersonAskedForAlwaysAnswers)
{
    const struct {
        QByteArray status;
        QByteArray body;
        UpdateAnswer::Kind kind;
        QString text;
        QUrl page;
    } cases[] {
        { "200 OK", R"({"version": "1.9.0"})", UpdateAnswer::Kind::upToDate,
            "Kavelo is up to date: 1.9 is the newest version.", {} },
        { "200 OK", R"({"version": "1.10", "url": "https://example.org/kavelo/1.10"})", UpdateAnswer::Kind::available,
            "Kavelo 1.10 is available; you have 1.9. Install it with your system's package manager.",
            QUrl("https://example.org/kavelo/1.10") },
        { "200 OK", R"({"version": "2"})", UpdateAnswer::Kind::available,
            "Kavelo 2 is available; you have 1.9. Install it with your system's package manager.", {} },
        { "200 OK", R"({"version": "2", "url": "file:///etc/passwd"})", UpdateAnswer::Kind::failed,
            "Couldn't check for updates. The update feed's \"url\" is not a web address.", {} },
        { "200 OK", R"json({"version": "2", "url": "javascript:alert(1)"})json", UpdateAnswer::Kind::failed,
            "Couldn't check for updates. The update feed's \"url\" is not a web address.", {} },
        { "200 OK", "[]", UpdateAnswer::Kind::failed,
            "Couldn't check for updates. The update feed is not a JSON object.", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        answers.clear();
        server.status = c.status;
        server.body = c.body;
        auto updater = makeUpdater(QStringLiteral("1.9"));
        // The same updater checks twice: the background check shows nothing, then the user check
        // shows one answer, and each sends its own request.
        check(*updater, true);
        EXPECT_TRUE(answers.empty());
        check(*updater, false);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].kind, c.kind);
        EXPECT_EQ(answers[0].text, c.text);
        EXPECT_EQ(answers[0].page, c.page);
    }

    answers.clear();
    // The body of the last case stays; with status 500 only the failure prefix is checked.
    server.status = "500 Internal Server Error";
    auto updater = makeUpdater();
    check(*updater, false);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, UpdateAnswer::Kind::failed);
    EXPECT_TRUE(answers[0].text.startsWith("Couldn't check for updates. The update feed could not be read: "))
        << answers[0].text.toStdString();
}

// A feed that keeps sending a byte now and then never falls silent for the transfer time-out: each
// check still ends by its deadline, a check the person asked for meanwhile gets that check's
// answer, and the next check is sent and answered.
TEST_F(UpdaterTest, ACheckOfAFeedThatTricklesEndsByItsDeadlineAndAnswers)
{
    // At 100 ms per byte the 200 bytes would take 20 s; the 1.5 s deadline must end the check
    // first.
    TricklingServer trickling(std::chrono::milliseconds(100), 200); // 20 s, if nothing ends it
    const QString tooLate = QStringLiteral("Couldn't check for updates. The update feed took too long to answer.");
    FeedSoftwareUpdater updater(trickling.url(), QStringLiteral("1.9"), defaults);
    updater.setListener(&listener);
    updater.setAnswerPresenter([this](const UpdateAnswer& answer) { answers.push_back(answer); });
    // Set before start(), so it applies to the first check.
    updater.setCheckDeadline(std::chrono::milliseconds(1500));
    updater.start();

    updater.checkInBackground();
    EXPECT_FALSE(updater.canCheck());
    // No second request is sent; the person's check receives the answer of the check already
    // running, as the request count of 1 below shows.
    updater.checkForUpdates(); // while the background check is under way
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(updater.canCheck());
    EXPECT_EQ(trickling.requests, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, UpdateAnswer::Kind::failed);
    EXPECT_EQ(answers[0].text, tooLate);
    // The listener hears the time-out once, as the failure of the single check.
    EXPECT_EQ(listener.calls, (std::vector<std::string> { "failed The update feed took too long to answer." }));

    answers.clear();
    // Once the first check has ended, a new check sends a new request and meets the same deadline.
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(trickling.requests, 2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, tooLate);
    EXPECT_TRUE(updater.canCheck());
}

TEST(UpdateFeedAddress, TheEnvironmentOverridesTheBuildsAddress)
{
    // The variable is process-wide, so it is saved here and restored at the end.
    const QByteArray saved = qgetenv("KAVELO_UPDATE_FEED");
    qunsetenv("KAVELO_UPDATE_FEED");
    // With neither a build address nor the variable, there is no feed.
    EXPECT_EQ(FeedSoftwareUpdater::configuredFeed(""), QUrl());
    EXPECT_EQ(FeedSoftwareUpdater::configuredFeed("https://a.example/feed.json"), QUrl("https://a.example/feed.json"));
    // When set, the variable wins over the build's address.
    qputenv("KAVELO_UPDATE_FEED", "http://127.0.0.1:8080/feed.json");
    EXPECT_EQ(
        FeedSoftwareUpdater::configuredFeed("https://a.example/feed.json"), QUrl("http://127.0.0.1:8080/feed.json"));
    // An address that does not parse gives no feed at all, rather than the build's address.
    qputenv("KAVELO_UPDATE_FEED", "http://[bad");
    EXPECT_EQ(FeedSoftwareUpdater::configuredFeed("https://a.example/feed.json"), QUrl());
    if (saved.isEmpty())
        qunsetenv("KAVELO_UPDATE_FEED");
    else
        qputenv("KAVELO_UPDATE_FEED", saved);
}

} // namespace
