// The web view: the main window's tables, chart and flow log in a browser, the same values
// as JSON for scripts, and the collector's figures for Prometheus, in three parts: serving
// with its bounds (web/BoundedServer.h), who may look (web/Access.h), and what each path
// answers (web/Routes.h). This class listens where the command line or the settings say,
// follows the settings, and puts the three together. It reads only: GET and HEAD are
// answered, any other method refused. Listening is off until asked for, on loopback unless
// another address is named, and anywhere else behind a password and HTTPS.
//
// Threading: runs on the user-interface thread, like the collector it reads.
#pragma once

#include "core/Data.h"
#include "web/Access.h"
#include "web/BoundedServer.h"
#include "web/Routes.h"
#include "web/WebOptions.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>

class QHttpServerRequest;
class TCollector;

class TWebView : public QAbstractHttpServer {
    Q_OBJECT
public:
    TWebView(TDaten& daten, TCollector& collector, QObject* parent = nullptr);
    ~TWebView() override;

    // Listens as fixed says (the command line), or else as the settings say, and from then
    // on follows the settings. What it cannot do goes to the error line; returned too.
    QString Begin(std::optional<TWebOptions> fixed);
    // Listens as the options say; the error text when it cannot (unsafe options, a port
    // taken, a certificate that cannot be read), empty when it listens.
    QString Start(const TWebOptions& options);
    // Stops listening.
    void Stop();
    bool Listening() const { return m_server != nullptr; }
    // The port it listens on (the one asked for, or the one given for port 0).
    quint16 Port() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    TWebAnswer Answer(const QHttpServerRequest& request, QTcpSocket* socket);
    std::optional<TWebAnswer> Refusal(const QHttpServerRequest& request, QTcpSocket* socket);
    void Send(const QHttpServerRequest& request, QTcpSocket* socket, const TWebAnswer& answer);
    void FollowSettings();
    void ShowError(const QString& error);

    TDaten& m_daten;
    TCollector& m_collector;
    bool m_fixed = false;                  // listening as the command line said
    std::optional<TWebOptions> m_followed; // what the settings said when last followed
    TWebAccess m_access;
    TBoundedServer* m_server = nullptr;
    TWebRoutes m_routes;
    QElapsedTimer m_clock; // for the wait between password guesses
};
