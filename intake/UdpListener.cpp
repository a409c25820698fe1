// A UDP listener on one local port that hands each datagram to a handler.
#include "intake/UdpListener.h"

#include <QFile>
#include <QNetworkProxy>
#include <QVariant>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <sys/stat.h>
#endif

TUdpListener::TUdpListener(int maxDatagram, Handler handler, QObject* parent)
    : QObject(parent)
    , m_maxDatagram(maxDatagram)
    , m_handler(std::move(handler))
{
}

bool TUdpListener::Open(quint16 port, QString& error, int receiveBuffer)
{
    m_socket.setProxy(QNetworkProxy::NoProxy); // a local listener: no system proxy asked

    if (!m_socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        error = m_socket.errorString();
        return false;
    }
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
#ifdef Q_OS_LINUX
    // The kernel caps the buffer at net.core.rmem_max; a privileged process may go beyond.
    if (ReceiveBufferSize() < receiveBuffer) {
        const int size = receiveBuffer;
        setsockopt(int(m_socket.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &size,
                   sizeof size);
    }
#endif
    connect(&m_socket, &QUdpSocket::readyRead, this, &TUdpListener::ReadPending);
    // Datagrams that came before the event loop looks at the socket again are not left
    // waiting for the next one.
    QMetaObject::invokeMethod(this, &TUdpListener::ReadPending, Qt::QueuedConnection);
    return true;
}

std::optional<quint64> TUdpListener::KernelDrops() const
{
#ifdef Q_OS_LINUX
    struct stat socket = {};
    if (!IsOpen() || ::fstat(int(m_socket.socketDescriptor()), &socket) != 0)
        return std::nullopt;
    // A line of /proc/net/udp per socket; its inode is the 10th field, its drops the last.
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray inode = QByteArray::number(quint64(socket.st_ino));
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 13 && fields[9] == inode)
            return fields.last().toULongLong();
    }
#endif
    return std::nullopt;
}

int TUdpListener::ReceiveBufferSize()
{
    return m_socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

void TUdpListener::ReadPending()
{
    // A bounded batch per wake-up: under a flood the event loop still gets to the timers
    // and the window between batches; the socket signals again while data is waiting.
    if (m_first)
        m_first->ReadBatch(kBatch);
    ReadBatch(kBatch);
}

int TUdpListener::ReadWaiting(int limit)
{
    int read = 0;
    while (read < limit) {
        const int asked = std::min(kBatch, limit - read);
        const int got = ReadBatch(asked);
        read += got;
        if (got < asked) // nothing more waits
            break;
    }
    return read;
}

int TUdpListener::ReadBatch(int limit)
{
    // One buffer for the life of the listener: reading costs no allocation. It holds the
    // largest UDP datagram, so that one longer than m_maxDatagram is recognised, not cut.
    static thread_local char buffer[kMaxUdpDatagram + 1];
    if (!IsOpen())
        return 0;
    QHostAddress sender;
    quint16 port = 0;
    for (int read = 0; read < limit; ++read) {
        const qint64 size = m_socket.readDatagram(buffer, sizeof buffer, &sender, &port);
        if (size < 0)
            return read;
        const QByteArrayView payload(buffer, size <= m_maxDatagram ? size : 0);
        m_handler(payload, TAddress::V4(sender.toIPv4Address()), port);
    }
    return limit;
}
