#include "ui/shell/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

namespace kavelo::ui {

namespace {
constexpr QByteArrayView openRequest = "open-main-window\n";
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

QString SingleInstance::serverName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("kavelo.socket"));
    return QDir::temp().filePath(QStringLiteral("kavelo-%1.socket").arg(::getuid()));
}

bool SingleInstance::tellRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(openRequest.data(), openRequest.size());
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running program answers once it has handled the request.
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    if (m_server.listen(m_name))
        return true;
    // Nobody answered on the name (tellRunning came first), so the socket is a leftover.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            if (line == openRequest.toByteArray()) {
                emit openRequested();
                socket->write("ok\n");
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace kavelo::ui
