// The listening socket of the web view, with the bounds an HTTP library leaves to its user:
// how many connections are open at once, how many bytes a client may send before it gets
// an answer, and how long a connection may wait for its request or idle between requests.
// With a certificate and key, every connection is TLS.
#pragma once

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <optional>

class QTimer;

struct TConnectionBounds {
    int MaxConnections = 32;
    qint64 MaxRequestBytes = 64 * 1024; // received before an answer goes out
    int RequestTimeoutMs = 10'000;      // to send a whole request (slow clients)
    int IdleTimeoutMs = 60'000;         // between requests on a kept-alive connection
};

class TBoundedServer : public QTcpServer {
    Q_OBJECT
public:
    TBoundedServer(TConnectionBounds bounds, std::optional<QSslConfiguration> tls,
                   QObject* parent = nullptr);

    int OpenConnections() const { return m_open; }
    // Connections closed because a bound was passed, since the start.
    quint64 Refused() const { return m_refused; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void Closed();

    const TConnectionBounds m_bounds;
    const std::optional<QSslConfiguration> m_tls;
    int m_open = 0;
    quint64 m_refused = 0;
};

// A connection that counts what its client sends against the bounds.
class TBoundedSocket : public QSslSocket {
    Q_OBJECT
public:
    TBoundedSocket(const TConnectionBounds& bounds, QObject* parent);

signals:
    void BoundPassed();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Expire();

    const TConnectionBounds m_bounds;
    qint64 m_sinceAnswer = 0;
    QTimer* m_deadline;
};
