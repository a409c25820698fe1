// A UDP listener on one local port that hands each datagram to a handler.
#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QUdpSocket>
#include <functional>

class TUdpListener : public QObject {
    Q_OBJECT
public:
    // Datagrams up to this size are delivered; a longer one arrives with an empty payload.
    static constexpr int kMaxDatagram = 2048;
    // Asked of the kernel so that bursts are not dropped while the event loop is busy.
    static constexpr int kReceiveBuffer = 8 * 1024 * 1024;
    // Datagrams read per wake-up before the event loop gets its turn.
    static constexpr int kBatch = 256;

    // payload, sender's dotted address, sender's port
    using Handler = std::function<void(QByteArrayView, QByteArrayView, quint16)>;

    TUdpListener(Handler handler, QObject* parent = nullptr);

    // Binds to the port on all local IPv4 interfaces. On failure returns false and sets
    // error to the socket's reason.
    bool Open(quint16 port, QString& error);
    quint16 LocalPort() const { return m_socket.localPort(); }
    // The receive buffer the kernel granted, in bytes.
    int ReceiveBufferSize();

private:
    void ReadPending();

    Handler m_handler;
    QUdpSocket m_socket;
};
