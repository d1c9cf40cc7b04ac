#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kavelo::ui {

// One running program per person: the first start listens on a local socket with a per-user name;
// a later start finds it there, asks it to open its main window and leaves.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` is the socket's name; by default serverName().
    explicit SingleInstance(QString name = serverName(), QObject* parent = nullptr);

    // The per-user name: a socket in $XDG_RUNTIME_DIR when set (private to the person's session),
    // else in the temporary folder with the user id in its name.
    static QString serverName();

    // Asks a running program to open its main window. True when one answered.
    bool tellRunning(int timeoutMs = 2000);
    // Starts listening (a socket left behind by a program that crashed is removed first). False
    // when the name cannot be taken.
    bool listen();
    QString errorString() const { return m_server.errorString(); }

signals:
    // A later start asked for the main window.
    void openRequested();

private:
    void accept();

    QString m_name;
    QLocalServer m_server;
};

} // namespace kavelo::ui
