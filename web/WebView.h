// The web view: the main window's tables, chart and flow log in a browser, the same values
// as JSON for scripts, and the collector's figures for Prometheus. It reads only: GET and
// HEAD are answered, any other method refused. Listening is off until asked for, on
// loopback unless another address is named, and anywhere else behind a password and HTTPS.
//
//   /                 the page (index.html with its script and style, no inline script)
//   /api/page         what the page shows, every section in one answer
//   /api/routers, /api/hosts, /api/clients, /api/flows   a list of rows each
//   /api/history?host=ADDRESS   a host's traffic over the last hour and day
//   /metrics          Prometheus text format
//
// Threading: runs on the user-interface thread, like the collector it reads.
#pragma once

#include "core/Data.h"
#include "web/Access.h"
#include "web/BoundedServer.h"
#include "web/HostHistory.h"
#include "web/WebOptions.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>

class QHttpServerRequest;
class QTimer;
class TCollector;

class TWebView : public QAbstractHttpServer {
    Q_OBJECT
public:
    // historyFile keeps the hosts' traffic history across a restart.
    TWebView(TDaten& daten, TCollector& collector, QString historyFile, QObject* parent = nullptr);
    ~TWebView() override;

    // Listens as fixed says (the command line), or else as the settings say, and from then
    // on follows the settings. What it cannot do goes to the error line; returned too.
    QString Begin(std::optional<TWebOptions> fixed);
    // Listens as the options say; the error text when it cannot (unsafe options, a port
    // taken, a certificate that cannot be read), empty when it listens.
    QString Start(const TWebOptions& options);
    // Stops listening and keeps the history.
    void Stop();
    bool Listening() const { return m_server != nullptr; }
    // The port it listens on (the one asked for, or the one given for port 0).
    quint16 Port() const;

    // Looks at the hosts' totals for the history now (every 10 s while listening).
    void LookAtHosts();
    const THostHistory& History() const { return m_history; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct TAnswer {
        int Status = 200;
        QByteArray Type;
        QByteArray Body;
        QList<std::pair<QByteArray, QByteArray>> Headers = {};
    };

    TAnswer Answer(const QHttpServerRequest& request, QTcpSocket* socket);
    std::optional<TAnswer> Refusal(const QHttpServerRequest& request, QTcpSocket* socket);
    TAnswer Cached(const QString& key, const std::function<QByteArray()>& make);
    void Send(const QHttpServerRequest& request, QTcpSocket* socket, const TAnswer& answer);
    void FollowSettings();
    void ShowError(const QString& error);
    void LoadHistory();
    void SaveHistory();

    TDaten& m_daten;
    TCollector& m_collector;
    bool m_fixed = false;                  // listening as the command line said
    std::optional<TWebOptions> m_followed; // what the settings said when last followed
    const QString m_historyFile;
    TWebAccess m_access;
    TBoundedServer* m_server = nullptr;
    QTimer* m_lookTimer;
    QTimer* m_saveTimer;
    THostHistory m_history;
    // Answers of the last second, by path and query: several pages cost one computation.
    struct TCachedAnswer {
        qint64 Made = 0;
        QByteArray Body;
    };
    QHash<QString, TCachedAnswer> m_cache;
    QElapsedTimer m_clock;
    quint64 m_pageRequests = 0;
    quint64 m_apiRequests = 0;
    quint64 m_metricsRequests = 0;
};
