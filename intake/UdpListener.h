// A UDP listener on one local port that hands each datagram to a handler. It reads its socket
// itself, many datagrams per system call where the system offers it (recvmmsg), since at
// millions of flows a second the calls, not the decoding, are what costs.
#pragma once

#include "core/Address.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QSocketNotifier;

class TUdpListener : public QObject {
    Q_OBJECT
public:
    // Datagrams are taken whole up to the UDP maximum.
    static constexpr int kMaxUdpDatagram = 65535;
    // Asked of the kernel so that bursts are not dropped while the event loop is busy.
    static constexpr int kReceiveBuffer = 8 * 1024 * 1024;
    // Datagrams read per wake-up before the event loop gets its turn.
    static constexpr int kBatch = 256;

    // payload, sender's address, sender's port
    using Handler = std::function<void(QByteArrayView, const TAddress&, quint16)>;

    // maxDatagram: the longest datagram delivered with its payload.
    TUdpListener(int maxDatagram, Handler handler, QObject* parent = nullptr);
    ~TUdpListener() override;

    // Binds to the port on all local IPv4 interfaces and hands every datagram to the
    // handler from then on. On failure returns false and sets error to the system's reason.
    bool Open(quint16 port, QString& error, int receiveBuffer = kReceiveBuffer);
    bool IsOpen() const { return m_socket >= 0; }
    // Before each batch of its own, this listener has first take in what waits for it (at
    // most a batch): a station report sent before a flow is then handled before it.
    void TakeInFirst(TUdpListener* first) { m_first = first; }
    // Takes in what waits now, at most limit datagrams (at the program's end); how many.
    int ReadWaiting(int limit);
    quint16 LocalPort() const;
    // The receive buffer the kernel granted, in bytes.
    int ReceiveBufferSize() const;
    // Datagrams the system dropped for this socket because its receive buffer was full
    // (Linux: the socket's own counter); nothing where it cannot be read.
    std::optional<quint64> KernelDrops() const;

private:
    void ReadPending();
    // Reads at most limit waiting datagrams; how many there were.
    int ReadBatch(int limit);
    // Hands one received datagram of size bytes (more than the buffer held when cut) on.
    void Deliver(const char* data, qint64 size, bool cut, const void* sender);

    int m_maxDatagram;
    Handler m_handler;
    TUdpListener* m_first = nullptr;
    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<char> m_buffers; // one per datagram read in one call, each one byte longer
};
