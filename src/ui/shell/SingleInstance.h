#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

namespace kavelo::ui {

// One running program per person: the first start listens on a local socket with a per-user name;
// a later start finds it there, asks it to open its main window and leaves.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // The longest message a client may send, its end of line included; a longer one ends the
    // connection.
    static constexpr qint64 maxMessageBytes = 4096;
    // How long a connected client may stay without sending a whole message before it is dropped.
    static constexpr std::chrono::milliseconds defaultClientTimeout { 2000 };

    // What a later start found on the socket.
    enum class Reply {
        // A running program opened its main window.
        answered,
        // No program listens there (no socket, or one left behind by a program that is gone).
        nobody,
        // Something holds the socket but did not answer in time, or answered something else.
        noAnswer,
    };

    // `name` is the socket's name; by default serverName().
    explicit SingleInstance(QString name = serverName(), QObject* parent = nullptr);

    // The per-user name: a socket in $XDG_RUNTIME_DIR when set (private to the person's session),
    // else in the temporary folder with the user id in its name.
    static QString serverName();
    QString name() const { return m_name; }

    // Asks a running program to open its main window, waiting at most `timeoutMs` in all.
    Reply tellRunning(int timeoutMs = 2000);
    // Starts listening (a socket left behind by a program that is gone is removed first). False
    // when the name cannot be taken, or another program still listens on it.
    bool listen();
    QString errorString() const { return m_server.errorString(); }

    // How long a silent client is kept (tests shorten it).
    void setClientTimeout(std::chrono::milliseconds timeout) { m_clientTimeout = timeout; }

signals:
    // A later start asked for the main window.
    void openRequested();

private:
    void accept();

    QString m_name;
    QLocalServer m_server;
    std::chrono::milliseconds m_clientTimeout = defaultClientTimeout;
};

} // namespace kavelo::ui
