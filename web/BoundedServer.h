// The listening socket of the web view, with the bounds an HTTP library leaves to its user:
// how many connections are open at once, in all and from one client, how many bytes a client
// may send before it gets an answer, and how long a connection may wait for its request or
// idle between requests. A newcomer always gets in: where a bound is reached, the
// connection idle longest (of its client, or of all) makes room, so that idle connections
// cannot lock the view out. A client that has not yet been let in (a password, the Host
// check) idles only a few seconds. With a certificate and key, every connection is TLS.
#pragma once

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <optional>
#include <vector>

class QTimer;

struct TConnectionBounds {
    int MaxConnections = 32;
    int MaxPerClient = 8;               // from one address (an IPv6 client: its /64)
    qint64 MaxRequestBytes = 64 * 1024; // received before an answer goes out
    int RequestTimeoutMs = 10'000;      // to send a whole request (slow clients)
    int IdleTimeoutMs = 60'000;         // between requests on a kept-alive connection
    int UntrustedIdleTimeoutMs = 5'000; // the same, before a request was let in
};

class TBoundedSocket;

// The key under which a client's connections and guesses are counted: its address, an IPv6
// client's /64 (one host commonly has the whole of it).
QByteArray ClientKey(const QHostAddress& client);

class TBoundedServer : public QTcpServer {
    Q_OBJECT
public:
    TBoundedServer(TConnectionBounds bounds, std::optional<QSslConfiguration> tls,
                   QObject* parent = nullptr);

    int OpenConnections() const { return int(m_open.size()); }
    // Connections closed because a bound was passed, since the start.
    quint64 Refused() const { return m_refused; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void MakeRoomFor(const QHostAddress& client);
    void Close(TBoundedSocket* socket);
    void Forget(QObject* socket);

    const TConnectionBounds m_bounds;
    const std::optional<QSslConfiguration> m_tls;
    std::vector<TBoundedSocket*> m_open; // oldest first
    quint64 m_activity = 0;              // ticks at every read and answer
    quint64 m_refused = 0;
};

// A connection that counts what its client sends against the bounds.
class TBoundedSocket : public QSslSocket {
    Q_OBJECT
public:
    // activity: the server's tick, advanced and kept at every read and answer.
    TBoundedSocket(const TConnectionBounds& bounds, quint64& activity, QObject* parent);

    // A request of the client was let in: from now on it idles as long as the bound allows.
    void Trust() { m_trusted = true; }
    // The server's tick at the last read or answer: the lowest has idled longest.
    quint64 LastActivity() const { return m_lastActivity; }
    // The client's key for the per-client bound.
    const QByteArray& Client() const { return m_client; }
    void SetClient(QByteArray client) { m_client = std::move(client); }

signals:
    void BoundPassed();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Expire();

    const TConnectionBounds m_bounds;
    quint64& m_activity;
    quint64 m_lastActivity = 0;
    QByteArray m_client;
    bool m_trusted = false;
    qint64 m_sinceAnswer = 0;
    QTimer* m_deadline;
};
