// The listening socket of the web view, with bounds.
#include "web/BoundedServer.h"

#include <QTimer>

TBoundedServer::TBoundedServer(TConnectionBounds bounds, std::optional<QSslConfiguration> tls,
                               QObject* parent)
    : QTcpServer(parent)
    , m_bounds(bounds)
    , m_tls(std::move(tls))
{
}

void TBoundedServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new TBoundedSocket(m_bounds, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_open >= m_bounds.MaxConnections) {
        // Closed at once: the client may try again when others have gone.
        ++m_refused;
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_open;
    connect(socket, &QObject::destroyed, this, &TBoundedServer::Closed);
    connect(socket, &TBoundedSocket::BoundPassed, this, [this] { ++m_refused; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    if (m_tls) {
        socket->setSslConfiguration(*m_tls);
        // A client that fails the handshake is closed; the library never sees it.
        connect(socket, &QSslSocket::sslErrors, socket, &QAbstractSocket::abort);
        connect(socket, &QSslSocket::encrypted, this, [this, socket] {
            addPendingConnection(socket);
            emit newConnection();
        });
        socket->startServerEncryption();
        return;
    }
    addPendingConnection(socket);
}

void TBoundedServer::Closed()
{
    --m_open;
}

TBoundedSocket::TBoundedSocket(const TConnectionBounds& bounds, QObject* parent)
    : QSslSocket(parent)
    , m_bounds(bounds)
    , m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &TBoundedSocket::Expire);
    m_deadline->start(m_bounds.RequestTimeoutMs);
}

qint64 TBoundedSocket::readData(char* data, qint64 maxSize)
{
    const qint64 read = QSslSocket::readData(data, maxSize);
    if (read <= 0)
        return read;
    if (m_sinceAnswer == 0)
        m_deadline->start(m_bounds.RequestTimeoutMs); // a request begins
    m_sinceAnswer += read;
    if (m_sinceAnswer > m_bounds.MaxRequestBytes)
        QTimer::singleShot(0, this, &TBoundedSocket::Expire); // not from within a read
    return read;
}

qint64 TBoundedSocket::writeData(const char* data, qint64 size)
{
    // An answer goes out: the next request starts from nothing, after an idle wait.
    m_sinceAnswer = 0;
    m_deadline->start(m_bounds.IdleTimeoutMs);
    return QSslSocket::writeData(data, size);
}

void TBoundedSocket::Expire()
{
    if (state() == UnconnectedState)
        return;
    emit BoundPassed();
    abort();
}
