#include "ui/shell/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace kavelo::ui {

namespace {
constexpr QByteArrayView openRequest = "open-main-window\n";
constexpr QByteArrayView answer = "ok\n";
} // namespace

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

SingleInstance::Reply SingleInstance::tellRunning(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        // Refused or absent: nobody listens, and the name may be taken over. A connection that
        // does not complete in time means a program holds the socket and does not accept.
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
            ? Reply::nobody
            : Reply::noAnswer;
    }
    socket.write(openRequest.data(), openRequest.size());
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return Reply::noAnswer;
    // The running program answers once it has handled the request.
    while (!socket.canReadLine() && socket.bytesAvailable() < answer.size()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    const QByteArray line = socket.readLine(answer.size() + 1);
    socket.abort();
    return line == answer.toByteArray() ? Reply::answered : Reply::noAnswer;
}

bool SingleInstance::listen()
{
    // Qt puts its socket in place by renaming it over whatever has the name, so a program still
    // listening there is looked for first: a socket that accepts a connection (or does not
    // answer in time) belongs to a running program; one that refuses is a leftover of a program
    // that is gone, and is taken over.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500) || probe.error() == QLocalSocket::SocketTimeoutError)
        return false;
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Qt reads no more than one message ahead, so a client that never ends its line holds at
        // most this much; it is dropped once it has sent that much, or after staying silent.
        socket->setReadBufferSize(maxMessageBytes + 1);
        auto* silence = new QTimer(socket);
        silence->setSingleShot(true);
        connect(silence, &QTimer::timeout, socket, &QLocalSocket::abort);
        silence->start(m_clientTimeout);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, silence] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maxMessageBytes)
                    socket->abort();
                return;
            }
            silence->stop();
            const QByteArray line = socket->readLine(maxMessageBytes + 1);
            if (line == openRequest.toByteArray()) {
                emit openRequested();
                socket->write(answer.data(), answer.size());
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace kavelo::ui
