// Proxies between the export and a MariaDB server, for the tests of the export: each passes
// everything through but what it changes on the way, and cuts a connection where it says.
#pragma once

#include "TestServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

// A proxy between the export and the server: it passes everything through but what a
// derived class changes on the way, and cuts a connection where it says so.
class Proxy : public QObject {
public:
    // To the server on 127.0.0.1:serverPort; 0: the test server.
    explicit Proxy(quint16 serverPort = 0)
        : m_serverPort(serverPort ? serverPort : quint16(TestServer::Port()))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, &Proxy::Accept);
    }
    quint16 Port() const { return m_server.serverPort(); }

protected:
    // What goes on to the server, or to the client; nothing cuts the connection.
    virtual std::optional<QByteArray> ToServer(const QByteArray& data) { return data; }
    virtual std::optional<QByteArray> ToClient(const QByteArray& data) { return data; }
    virtual bool LetThrough() const { return true; }
    // Sends data to the export as if the server had sent it.
    void AnswerClient(const QByteArray& data)
    {
        if (m_client)
            m_client->write(data);
    }

    // Listens no more: a client that tries to connect is refused.
    void StopListening() { m_server.close(); }

private:
    void Accept()
    {
        QTcpSocket* client = m_server.nextPendingConnection();
        m_client = client;
        if (!LetThrough()) {
            client->abort();
            client->deleteLater();
            return;
        }
        auto* server = new QTcpSocket(client);
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        const auto pass = [=](QTcpSocket* to, const std::optional<QByteArray>& data) {
            if (data) {
                to->write(*data);
                return;
            }
            client->abort();
            server->abort();
        };
        connect(client, &QTcpSocket::readyRead, this,
                [=, this] { pass(server, ToServer(client->readAll())); });
        connect(server, &QTcpSocket::readyRead, this,
                [=, this] { pass(client, ToClient(server->readAll())); });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    }

    const quint16 m_serverPort;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client; // the latest connection's
};

// Answers the first COMMIT with an error and keeps the connection: either in the server's
// stead, as a server does that cannot commit (a deadlock, say), so that the server never sees
// that COMMIT; or after the server has committed (Applied), as a server or a proxy does whose
// answer fails after the work is done.
class CommitRefuser : public Proxy {
public:
    enum When { InsteadOfTheServer, Applied };
    explicit CommitRefuser(When when = InsteadOfTheServer)
        : m_when(when)
    {
    }
    int Refused() const { return m_refused; }

private:
    std::optional<QByteArray> ToServer(const QByteArray& data) override
    {
        if (m_refused > 0 || !data.contains("\x03"
                                            "COMMIT"))
            return data;
        ++m_refused;
        if (m_when == Applied) {
            m_spoilAnswer = true;
            return data;
        }
        AnswerClient(Error(char(data[3] + 1)));
        return QByteArray();
    }
    std::optional<QByteArray> ToClient(const QByteArray& data) override
    {
        if (!m_spoilAnswer || data.size() < 4)
            return data;
        m_spoilAnswer = false;
        return Error(data[3]); // in place of the server's OK
    }
    // An error packet: 0xFF, the error number (1213, a deadlock), "#", its SQL state, a text;
    // numbered as the answer it stands for.
    static QByteArray Error(char number)
    {
        const QByteArray error = QByteArray("\xFF\xBD\x04#40001") + "Deadlock found";
        const char header[] = {char(error.size()), 0, 0, number};
        return QByteArray(header, sizeof header) + error;
    }

    When m_when;
    bool m_spoilAnswer = false;
    int m_refused = 0;
};

// Cuts the connection once at a COMMIT: either after the server has committed (its answer
// never reaches the export) or before the COMMIT reaches the server.
class CommitCutter : public Proxy {
public:
    enum Cut { AnswerLost, CommitLost };

    // After its cut: the server stays in reach, or it lets no connection through any more
    // (out of reach until the program ends), or it is gone (a node that died: connecting
    // is refused).
    enum After { Reachable, Unreachable, Gone };

    explicit CommitCutter(Cut cut, After after = Reachable, quint16 serverPort = 0)
        : Proxy(serverPort)
        , m_cut(cut)
        , m_after(after)
    {
    }
    int Cuts() const { return m_cuts; }

private:
    std::optional<QByteArray> ToServer(const QByteArray& data) override
    {
        const bool commit = m_cuts == 0 && data.contains("\x03"
                                                         "COMMIT");
        if (commit && m_cut == CommitLost)
            return Cutting();
        m_awaitingAnswer = commit;
        return data;
    }
    std::optional<QByteArray> ToClient(const QByteArray& data) override
    {
        if (!m_awaitingAnswer)
            return data;
        m_awaitingAnswer = false; // the server has committed; its answer goes nowhere
        return Cutting();
    }
    bool LetThrough() const override { return m_after == Reachable || m_cuts == 0; }
    std::nullopt_t Cutting()
    {
        ++m_cuts;
        if (m_after == Gone)
            StopListening();
        return std::nullopt;
    }

    Cut m_cut;
    After m_after;
    int m_cuts = 0;
    bool m_awaitingAnswer = false;
};
