// The web view: the page, the API and the metrics.
#include "web/WebView.h"

#include "naming/VendorList.h"
#include "present/FlowLogView.h"
#include "present/Refresh.h"
#include "service/Collector.h"
#include "web/JsonText.h"
#include "web/Metrics.h"
#include "web/ViewJson.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrlQuery>
#include <cstdio>

namespace {
// No script but the page's own file, nothing from elsewhere, no frames around it.
const QByteArray kSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
} // namespace

// The clock starts at construction, so the times passed to the access check count from here.
TWebView::TWebView(TDaten& daten, TCollector& collector, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_daten(daten)
    , m_collector(collector)
    , m_routes(daten, collector)
{
    m_clock.start();
}

TWebView::~TWebView()
{
    Stop();
}

QString TWebView::Begin(std::optional<TWebOptions> fixed)
{
    m_fixed = fixed.has_value();
    // The connection is made even for fixed options, but FollowSettings then returns at once.
    // UniqueConnection keeps a second Begin from connecting twice.
    connect(&m_collector, &TCollector::SettingsChanged, this, &TWebView::FollowSettings,
            Qt::UniqueConnection);
    if (!fixed) {
        FollowSettings();
        // FollowSettings leaves its outcome on the error line, so the return value is read back
        // from there.
        return m_collector.ErrorLine().ConditionText(TCondition::WebView);
    }
    const QString error = Start(*fixed);
    ShowError(error);
    return error;
}

void TWebView::FollowSettings()
{
    if (m_fixed)
        return;
    QString error;
    std::optional<TWebOptions> options = WebOptionsFromSettings(m_daten.Settings(), error);
    // Every option field is compared, and two absent option sets count as the same.
    const bool same =
        m_followed.has_value() == options.has_value() &&
        (!options ||
         (m_followed->Address == options->Address && m_followed->Port == options->Port &&
          m_followed->Password == options->Password &&
          m_followed->CertificateFile == options->CertificateFile &&
          m_followed->KeyFile == options->KeyFile && m_followed->HostNames == options->HostNames));
    // Unchanged settings are skipped only while listening, or while off. Options that failed to
    // listen before are tried again on the next settings change.
    if (same && error.isEmpty() && (Listening() || !options))
        return;
    // Failing options are remembered too, so the next change is compared against them.
    m_followed = options;
    Stop();
    if (options)
        error = Start(*options);
    ShowError(error);
}

void TWebView::ShowError(const QString& error)
{
    m_collector.ErrorLine().SetCondition(
        TCondition::WebView,
        error.isEmpty() ? QString() : QStringLiteral("Web view off: ") + error);
}

QString TWebView::Start(const TWebOptions& options)
{
    // Stopping first means a failed Start leaves nothing listening and the old access rules
    // unused.
    Stop();
    if (const QString unsafe = UnsafeWebOptions(options); !unsafe.isEmpty())
        return unsafe;
    std::optional<QSslConfiguration> tls;
    if (options.Tls()) {
        const auto certificates = QSslCertificate::fromPath(options.CertificateFile);
        QFile keyFile(options.KeyFile);
        // The key is read as RSA first; if that gives a null key, the file is rewound and read
        // again as EC. If the file never opened, seek fails and the EC key stays null as well.
        const QSslKey key =
            keyFile.open(QIODevice::ReadOnly) ? QSslKey(keyFile.readAll(), QSsl::Rsa) : QSslKey();
        const QSslKey ecKey =
            key.isNull() && keyFile.seek(0) ? QSslKey(keyFile.readAll(), QSsl::Ec) : QSslKey();
        if (certificates.isEmpty() || (key.isNull() && ecKey.isNull()))
            return QStringLiteral("the certificate %1 or the key %2 cannot be read")
                .arg(options.CertificateFile, options.KeyFile);
        tls = QSslConfiguration::defaultConfiguration();
        tls->setLocalCertificateChain(certificates);
        tls->setPrivateKey(key.isNull() ? ecKey : key);
        // Browsers are not asked for client certificates; the password is the check.
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
    }
    // The server is parented to this object, with default connection bounds.
    auto* server = new TBoundedServer(TConnectionBounds{}, tls, this);
    if (!server->listen(options.Address, options.Port)) {
        const QString why = server->errorString();
        delete server;
        return QStringLiteral("the web view cannot listen on port %1 of %2: %3")
            .arg(options.Port)
            .arg(options.Address.toString(), why);
    }
    bind(server);
    m_server = server;
    // An IPv6 address is bracketed so the printed URL can be used as is. serverPort reports the
    // port actually given when port 0 was asked for.
    std::printf("Web view on %s://%s:%u/\n", options.Tls() ? "https" : "http",
                qPrintable(options.Address.protocol() == QAbstractSocket::IPv6Protocol
                               ? QLatin1Char('[') + options.Address.toString() + QLatin1Char(']')
                               : options.Address.toString()),
                unsigned(server->serverPort()));
    std::fflush(stdout);
    // Access rules are replaced only once listening has succeeded.
    m_access = TWebAccess(options.Password, options.Address, options.HostNames);
    return {};
}

void TWebView::Stop()
{
    if (!m_server)
        return;
    // deleteLater leaves the deletion to the event loop instead of deleting the server at once.
    m_server->close();
    m_server->deleteLater();
    m_server = nullptr;
    m_routes.Forget();
}

quint16 TWebView::Port() const
{
    return m_server ? m_server->serverPort() : 0;
}

// Nothing but who may look, before any data: a wrong Host without a password, a missing
// or wrong password, a guess too soon after a wrong one. A connection whose request is let
// in may idle longer.
std::optional<TWebAnswer> TWebView::Refusal(const QHttpServerRequest& request, QTcpSocket* socket)
{
    using TVerdict = TWebAccess::TVerdict;
    // The decision rests on the Host and Authorization headers, the peer's address and the
    // milliseconds since construction.
    const TWebAccess::TDecision decision =
        m_access.Decide(request.value("Host"), request.value("Authorization"),
                        socket->peerAddress(), m_clock.elapsed());
    switch (decision.Verdict) {
    case TVerdict::Allowed:
        if (auto* bounded = qobject_cast<TBoundedSocket*>(socket))
            bounded->Trust();
        return std::nullopt;
    case TVerdict::WrongHost:
        return TWebAnswer{421, "text/plain",
                          "This view answers to localhost and the address it listens on; name "
                          "other host names with --http-host or the \"Web view names\" setting.\n"};
    case TVerdict::TooSoon:
        return TWebAnswer{429,
                          "text/plain",
                          "Too many wrong passwords: try again later.\n",
                          {{"Retry-After", QByteArray::number(decision.RetryAfterSec)}}};
    case TVerdict::NeedsPassword:
        break;
    }
    // NeedsPassword ends up here. The Basic challenge is what makes a browser show its password
    // prompt.
    return TWebAnswer{401,
                      "text/plain",
                      "A password is needed.\n",
                      {{"WWW-Authenticate", R"(Basic realm="Tarvik Collector", charset="UTF-8")"}}};
}

TWebAnswer TWebView::Answer(const QHttpServerRequest& request, QTcpSocket* socket)
{
    using Method = QHttpServerRequest::Method;
    // The method is checked before access, so a POST gets 405 without any password check.
    if (request.method() != Method::Get && request.method() != Method::Head)
        return {405,
                "text/plain",
                "Only GET and HEAD: this view reads only.\n",
                {{"Allow", "GET, HEAD"}}};
    if (std::optional<TWebAnswer> refusal = Refusal(request, socket))
        return *refusal;
    // Open and refused connection counts are passed along for the metrics; both are 0 when there
    // is no server.
    return m_routes.Answer(request.url(), {m_server ? m_server->OpenConnections() : 0,
                                           m_server ? m_server->Refused() : 0});
}

void TWebView::Send(const QHttpServerRequest& request, QTcpSocket* socket, const TWebAnswer& answer)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(answer.Status));
    responder.writeHeader("Content-Type", answer.Type);
    // The length counts the full body even for HEAD, so a HEAD answer announces the size a GET
    // would get.
    responder.writeHeader("Content-Length", QByteArray::number(answer.Body.size()));
    responder.writeHeader("Content-Security-Policy", kSecurityPolicy);
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("Cache-Control", "no-store");
    // Each answer's own headers follow the common ones.
    for (const auto& [name, value] : answer.Headers)
        responder.writeHeader(name, value);
    // HEAD: the same headers, no body.
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    responder.writeBody(head ? QByteArray() : answer.Body);
}

bool TWebView::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Every request is answered here: Answer decides on method, access and route, and Send writes
    // the result.
    Send(request, socket, Answer(request, socket));
    return true;
}

void TWebView::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Goes through Send, so a 404 carries the same security headers as any other answer.
    Send(request, socket, {404, "text/plain", "Not here.\n"});
}
