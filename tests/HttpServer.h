// A small HTTP or HTTPS server on loopback for the tests of the MAC-name import and the
// webhooks: it answers each path with a chosen status, headers and body, at once or when the
// test releases it, and remembers the requests it got, with their bodies.
#pragma once

#include <QHash>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <vector>

class TestHttpServer : public QObject {
public:
    struct Answer {
        int Status = 200;
        QByteArray Body;
        QByteArray Headers; // extra header lines, each ending in "\r\n"
        bool Held = false;  // answered only when the test calls Release()
    };
    struct Request {
        QByteArray Path;
        QByteArray Authorization; // the header's value, empty when it was not sent
        QByteArray Body;          // as long as its Content-Length said
    };

    explicit TestHttpServer(const QHostAddress& address = QHostAddress::LocalHost)
        : m_server(new QTcpServer(this))
    {
        Listen(address);
    }
    // An HTTPS server with the certificate and key of the configuration.
    TestHttpServer(const QSslConfiguration& tls, const QHostAddress& address)
        : m_server(new QSslServer(this))
        , m_tls(true)
    {
        static_cast<QSslServer*>(m_server)->setSslConfiguration(tls);
        Listen(address);
    }

    QString Url(const QString& path) const
    {
        return QStringLiteral("%1://%2:%3%4")
            .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(m_server->serverAddress().toString())
            .arg(m_server->serverPort())
            .arg(path);
    }

    void SetAnswer(const QByteArray& path, Answer answer) { m_answers.insert(path, answer); }

    // Sends the answers held so far.
    void Release()
    {
        for (const auto& send : std::exchange(m_held, {}))
            send();
    }

    QList<Request> Requests;

private:
    void Listen(const QHostAddress& address)
    {
        m_server->listen(address);
        // A TLS connection is handed over once its handshake is done.
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* client = m_server->nextPendingConnection())
                Serve(client);
        });
    }

    void Serve(QTcpSocket* client)
    {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] {
            QByteArray& received = m_received[client];
            received += client->readAll();
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = received.left(end).split('\n');
            Request request;
            request.Path = lines.value(0).split(' ').value(1);
            qsizetype length = 0;
            for (const QByteArray& line : lines) {
                if (line.toLower().startsWith("authorization:"))
                    request.Authorization = line.mid(14).trimmed();
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (received.size() < end + 4 + length)
                return; // the body is still on its way
            request.Body = received.mid(end + 4, length);
            Requests.append(request);
            m_received.remove(client);
            const Answer answer = m_answers.value(request.Path, Answer{404, "not here", {}, false});
            const QPointer<QTcpSocket> open(client);
            const auto send = [open, answer] {
                QTcpSocket* socket = open.data();
                if (!socket)
                    return; // the client gave up meanwhile
                socket->write(
                    "HTTP/1.1 " + QByteArray::number(answer.Status) +
                    " Answer\r\nContent-Length: " + QByteArray::number(answer.Body.size()) +
                    "\r\nConnection: close\r\n" + answer.Headers + "\r\n" + answer.Body);
                socket->disconnectFromHost();
            };
            if (answer.Held)
                m_held.push_back(send);
            else
                send();
        });
    }

    QTcpServer* m_server;
    bool m_tls = false;
    QHash<QByteArray, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_received;
    std::vector<std::function<void()>> m_held;
};
