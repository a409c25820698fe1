// A UDP listener on one local port that hands each datagram to a handler.
#include "intake/UdpListener.h"

#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Datagrams read in one system call, and the memory their buffers may take together.
constexpr int kPerCall = 64;
// Pages of a slot that no datagram reached are never touched, so the memory in use stays
// near what the datagrams fill.
constexpr size_t kBufferMemory = 4 * 1024 * 1024;

QString SystemReason()
{
    return qt_error_string(errno);
}

TAddress SenderAddress(const sockaddr_storage& sender, quint16& port)
{
    if (sender.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(sender);
        port = ntohs(v6.sin6_port);
        return TAddress::V6(v6.sin6_addr.s6_addr);
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(sender);
    port = ntohs(v4.sin_port);
    return TAddress::V4(ntohl(v4.sin_addr.s_addr));
}
} // namespace

TUdpListener::TUdpListener(int maxDatagram, Handler handler, QObject* parent)
    : QObject(parent)
    , m_maxDatagram(maxDatagram)
    , m_handler(std::move(handler))
{
}

TUdpListener::~TUdpListener()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool TUdpListener::Open(quint16 port, QString& error, int receiveBuffer)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket < 0) {
        error = SystemReason();
        return false;
    }
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = SystemReason();
        ::close(socket);
        return false;
    }
    m_socket = socket;
    ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
#ifdef SO_RCVBUFFORCE
    // The kernel caps the buffer at net.core.rmem_max; a privileged process may go beyond.
    if (ReceiveBufferSize() < receiveBuffer)
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBuffer, sizeof receiveBuffer);
#endif
    const size_t slot = size_t(m_maxDatagram) + 1; // a longer datagram is recognised, not cut
    const size_t places = std::clamp<size_t>(kBufferMemory / slot, 1, kPerCall);
    m_buffers.assign(slot * places, 0);
    m_notifier = new QSocketNotifier(qintptr(m_socket), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TUdpListener::ReadPending);
    // Datagrams that came before the event loop looks at the socket again are not left
    // waiting for the next one.
    QMetaObject::invokeMethod(this, &TUdpListener::ReadPending, Qt::QueuedConnection);
    return true;
}

quint16 TUdpListener::LocalPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (!IsOpen() || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

int TUdpListener::ReceiveBufferSize() const
{
    int size = 0;
    socklen_t length = sizeof size;
    if (!IsOpen() || ::getsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return 0;
    return size;
}

std::optional<quint64> TUdpListener::KernelDrops() const
{
#ifdef Q_OS_LINUX
    struct stat socket = {};
    if (!IsOpen() || ::fstat(m_socket, &socket) != 0)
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

void TUdpListener::ReadPending()
{
    // A bounded batch per wake-up: under a flood the event loop still gets to the timers
    // and the window between batches; the notifier fires again while data is waiting.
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

void TUdpListener::Deliver(const char* data, qint64 size, bool cut, const void* sender)
{
    quint16 port = 0;
    const TAddress from = SenderAddress(*static_cast<const sockaddr_storage*>(sender), port);
    const bool whole = !cut && size <= m_maxDatagram;
    m_handler(QByteArrayView(data, whole ? size : 0), from, port);
}

#ifdef Q_OS_LINUX
int TUdpListener::ReadBatch(int limit)
{
    if (!IsOpen())
        return 0;
    const size_t slot = size_t(m_maxDatagram) + 1;
    const int places = int(m_buffers.size() / slot);
    iovec parts[kPerCall];
    mmsghdr messages[kPerCall];
    sockaddr_storage senders[kPerCall];
    int read = 0;
    while (read < limit) {
        const int asked = std::min(places, limit - read);
        for (int i = 0; i < asked; ++i) {
            parts[i] = {m_buffers.data() + size_t(i) * slot, slot};
            messages[i] = {};
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
        }
        const int got = ::recvmmsg(m_socket, messages, unsigned(asked), MSG_DONTWAIT, nullptr);
        if (got <= 0)
            break;
        for (int i = 0; i < got; ++i)
            Deliver(static_cast<const char*>(parts[i].iov_base), messages[i].msg_len,
                    messages[i].msg_hdr.msg_flags & MSG_TRUNC, &senders[i]);
        read += got;
        if (got < asked) // nothing more waits
            break;
    }
    return read;
}
#else
int TUdpListener::ReadBatch(int limit)
{
    if (!IsOpen())
        return 0;
    const size_t slot = size_t(m_maxDatagram) + 1;
    for (int read = 0; read < limit; ++read) {
        sockaddr_storage sender{};
        socklen_t length = sizeof sender;
        const ssize_t size = ::recvfrom(m_socket, m_buffers.data(), slot, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&sender), &length);
        if (size < 0)
            return read;
        Deliver(m_buffers.data(), size, false, &sender);
    }
    return limit;
}
#endif
