// One running collector at a time: a lock file decides, a local socket carries "raise".
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>

namespace {
const QByteArray kRaise = "raise";
}

// The lock file lies in the system's temporary folder, named after name plus ".lock"; the same
// name identifies the local server.
TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_lock(QDir::temp().filePath(name + QStringLiteral(".lock")))
{
    // Only a lock whose process is gone counts as stale, however old it is.
    m_lock.setStaleLockTime(0);
    // Every pending connection is taken in one pass; each client's data goes to ReadRequest, and
    // the socket is deleted after it disconnects.
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server.nextPendingConnection()) {
            connect(client, &QLocalSocket::readyRead, this, &TSingleInstance::ReadRequest);
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

TSingleInstance::Outcome TSingleInstance::TryBecomePrimary()
{
    // tryLock(0) does not wait: LockFailedError means another live process holds the lock, while
    // any other error means the lock file could not be made.
    if (!m_lock.tryLock(0))
        return m_lock.error() == QLockFile::LockFailedError ? Secondary : Failed;
    QLocalServer::removeServer(m_name); // a socket left by a crashed instance
    // The socket is restricted to the user running this process.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_name);
    return Primary;
}

QString TSingleInstance::FailureReason() const
{
    const QString file = m_lock.fileName();
    switch (m_lock.error()) {
    case QLockFile::PermissionError:
        return QStringLiteral("the lock file %1 cannot be created (no permission)").arg(file);
    default:
        return QStringLiteral("the lock file %1 cannot be created (is the folder full?)").arg(file);
    }
}

QString TSingleInstance::AskPrimaryToRaise()
{
    // getLockInfo reads the holder's process id from the lock file; when it cannot, the fallback
    // text is just "a process".
    qint64 pid = 0;
    QString host, application;
    const QString byLock = m_lock.getLockInfo(&pid, &host, &application)
                               ? QStringLiteral("process %1").arg(pid)
                               : QStringLiteral("a process");
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(2000))
        return byLock;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(2000))
        return byLock;
    // The answer: one line of at most a path's length.
    QByteArray answer;
    // Reads go on until a newline arrives, 8192 bytes have come, or two seconds pass without data;
    // each read asks only for the room left, so answer never exceeds 8192 bytes.
    while (!answer.contains('\n') && answer.size() < 8192 && socket.waitForReadyRead(2000))
        answer += socket.read(8192 - answer.size());
    socket.disconnectFromServer();
    // Without a newline the reply counts as incomplete and the lock's text is returned; with one,
    // only the text before the first newline is kept.
    return answer.contains('\n') ? QString::fromUtf8(answer.left(answer.indexOf('\n'))) : byLock;
}

void TSingleInstance::ReadRequest()
{
    auto* client = qobject_cast<QLocalSocket*>(sender());
    // Data that does not contain "raise" gets no answer and raises nothing.
    if (!client || !client->readAll().contains(kRaise))
        return;
    client->write(QStringLiteral("process %1 in %2\n")
                      .arg(QCoreApplication::applicationPid())
                      .arg(QDir::currentPath())
                      .toUtf8());
    emit RaiseRequested();
}
