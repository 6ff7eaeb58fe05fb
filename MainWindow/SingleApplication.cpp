/*
 * Lets a lock file decide which process is the first instance and carries messages to it over a
 * local socket. The constructor derives both file names from the application name, the program's
 * path and the user id, tries the lock and, when it gets it, starts listening. A process that
 * finds isRunning() true can call sendMessage, which succeeds only when receive() on the other
 * side answers with the acknowledging byte.
 */
#include "SingleApplication.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr char kAcknowledge = '1';

QString instanceIdentity()
{
    const QByteArray key = QCoreApplication::applicationFilePath().toUtf8() + ':' + QByteArray::number(getuid());
    // 16 hex digits are 8 of the hash's 20 bytes, which keeps the socket path short.
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

QByteArray frame(const QString& message)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream puts a 4-byte length before the UTF-16 text, which tells the receiver when a
    // message is whole: "ok" takes 4 + 4 = 8 bytes.
    stream << message;
    return bytes;
}

} // namespace

SingleApplication::SingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/"
                         + applicationName() + "-" + instanceIdentity();
    m_socketPath = base + ".socket";
    m_lock = std::make_unique<QLockFile>(base + ".lock");
    // Zero turns off expiry by age; by default a lock older than 30 seconds counts as stale,
    // though its owner may still run.
    m_lock->setStaleLockTime(0);
    m_running = !m_lock->tryLock(0);
    if (!m_running)
        listen();
}

SingleApplication::~SingleApplication() = default;

bool SingleApplication::isRunning() const
{
    return m_running;
}

bool SingleApplication::sendMessage(const QString& message, int timeoutMs) const
{
    // One deadline for all steps: of 1000 ms, a connection that took 300 leaves 700 for the rest.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(frame(message));
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (socket.bytesAvailable() == 0) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.read(1) == QByteArray(1, kAcknowledge);
}

// The lock is ours, so a socket file left behind is a dead instance's.
void SingleApplication::listen()
{
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    // Takes effect only when set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::receive);
    m_server->listen(m_socketPath);
}

void SingleApplication::receive()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream stream(socket);
            stream.startTransaction();
            QString message;
            stream >> message;
            // An incomplete message is rolled back into the socket and read again from its start
            // when more bytes arrive.
            if (!stream.commitTransaction())
                return;
            // Answered before the signal, so a slow slot does not use up the sender's time.
            socket->write(QByteArray(1, kAcknowledge));
            socket->flush();
            emit messageReceived(message);
        });
    }
}
