// The listening socket of the web view, with bounds.
#include "web/BoundedServer.h"

#include <QTimer>
#include <algorithm>

// IPv4 clients are keyed by their address as decimal text, and IPv6 clients by their first 8
// bytes, their /64. All addresses of one such prefix therefore share one key, one connection share
// and one guess record.
QByteArray ClientKey(const QHostAddress& client)
{
    bool v4 = false;
    const quint32 ipv4 = client.toIPv4Address(&v4);
    if (v4)
        return QByteArray::number(ipv4);
    const Q_IPV6ADDR ipv6 = client.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(ipv6.c), 8);
}

TBoundedServer::TBoundedServer(TConnectionBounds bounds, std::optional<QSslConfiguration> tls,
                               QObject* parent)
    : QTcpServer(parent)
    , m_bounds(bounds)
    , m_tls(std::move(tls))
{
}

void TBoundedServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new TBoundedSocket(m_bounds, m_activity, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Room is made before the new socket joins m_open, so it can never be picked for closing
    // itself.
    socket->SetClient(ClientKey(socket->peerAddress()));
    MakeRoomFor(socket->peerAddress());
    m_open.push_back(socket);
    // destroyed removes the socket from m_open however it goes: by disconnecting, by Close, or
    // with the server.
    connect(socket, &QObject::destroyed, this, &TBoundedServer::Forget);
    connect(socket, &TBoundedSocket::BoundPassed, this, [this] { ++m_refused; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    if (m_tls) {
        socket->setSslConfiguration(*m_tls);
        // A client that fails the handshake is closed; the library never sees it.
        connect(socket, &QSslSocket::sslErrors, socket, &QAbstractSocket::abort);
        connect(socket, &QSslSocket::encrypted, this, [this, socket] {
            // The connection reaches the pending queue only once encryption is set up, later than
            // a plain one, so newConnection is emitted here by hand.
            addPendingConnection(socket);
            emit newConnection();
        });
        socket->startServerEncryption();
        return;
    }
    addPendingConnection(socket);
}

// The client's own connection idle longest goes when it has its share, and the one idle
// longest of all when every place is taken.
void TBoundedServer::MakeRoomFor(const QHostAddress& client)
{
    const QByteArray key = ClientKey(client);
    const auto idlest = [this](auto&& counts) {
        TBoundedSocket* found = nullptr;
        for (TBoundedSocket* socket : m_open) {
            if (counts(socket) && (!found || socket->LastActivity() < found->LastActivity()))
                found = socket;
        }
        return found;
    };
    const auto ofClient = [&key](const TBoundedSocket* socket) { return socket->Client() == key; };
    const auto shared = std::count_if(m_open.cbegin(), m_open.cend(), ofClient);
    // Say MaxPerClient is 2 and the client already has 2 open: its least recently active one goes.
    // Then, if the total is still at MaxConnections, the least recently active of all goes, so at
    // most two close per new connection.
    if (shared >= m_bounds.MaxPerClient)
        Close(idlest(ofClient));
    if (int(m_open.size()) >= m_bounds.MaxConnections)
        Close(idlest([](const TBoundedSocket*) { return true; }));
}

void TBoundedServer::Close(TBoundedSocket* socket)
{
    if (!socket)
        return;
    ++m_refused;
    // The socket leaves m_open before abort can emit disconnected. Each socket closed here counts
    // as one refused.
    Forget(socket);
    socket->abort();
    socket->deleteLater();
}

void TBoundedServer::Forget(QObject* socket)
{
    const auto found = std::find(m_open.begin(), m_open.end(), socket);
    if (found != m_open.end())
        m_open.erase(found);
}

TBoundedSocket::TBoundedSocket(const TConnectionBounds& bounds, quint64& activity, QObject* parent)
    : QSslSocket(parent)
    , m_bounds(bounds)
    , m_activity(activity)
    , m_lastActivity(++activity)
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
    m_lastActivity = ++m_activity;
    // The deadline restarts only on a request's first bytes, so the whole request must arrive
    // within RequestTimeoutMs of its start.
    if (m_sinceAnswer == 0)
        m_deadline->start(m_bounds.RequestTimeoutMs); // a request begins
    m_sinceAnswer += read;
    // More than MaxRequestBytes since the last answer ends the connection.
    if (m_sinceAnswer > m_bounds.MaxRequestBytes)
        QTimer::singleShot(0, this, &TBoundedSocket::Expire); // not from within a read
    return read;
}

qint64 TBoundedSocket::writeData(const char* data, qint64 size)
{
    // An answer goes out: the next request starts from nothing, after an idle wait.
    m_sinceAnswer = 0;
    m_lastActivity = ++m_activity;
    // Between requests, IdleTimeoutMs or UntrustedIdleTimeoutMs applies, as m_trusted says.
    m_deadline->start(m_trusted ? m_bounds.IdleTimeoutMs : m_bounds.UntrustedIdleTimeoutMs);
    return QSslSocket::writeData(data, size);
}

void TBoundedSocket::Expire()
{
    // A socket that is already closed is neither counted by BoundPassed nor aborted again.
    if (state() == UnconnectedState)
        return;
    emit BoundPassed();
    abort();
}
