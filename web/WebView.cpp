// The web view: the page, the API and the metrics.
#include "web/WebView.h"

#include "core/ErrorTexts.h"
#include "core/KeepAside.h"
#include "core/WholeFile.h"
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
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>

// The page's files are built into this library; a static library must ask for them.
static void LoadPageResources()
{
    Q_INIT_RESOURCE(page);
}

namespace {
constexpr int kLookIntervalMs = 10'000;
constexpr int kSaveIntervalMs = 5 * 60'000;
constexpr qint64 kCacheMs = 900;
constexpr int kCacheEntries = 32;

// No script but the page's own file, nothing from elsewhere, no frames around it.
const QByteArray kSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

const QByteArray kJson = "application/json";

QByteArray Resource(const QString& name)
{
    QFile file(QStringLiteral(":/web/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Flag(const QUrlQuery& query, const QString& name, bool otherwise)
{
    if (!query.hasQueryItem(name))
        return otherwise;
    return query.queryItemValue(name) != QLatin1String("0");
}

// "hostSort=COLUMN&hostDesc=1&hostRows=N" and the same for clients.
TGridOrder OrderOf(const QUrlQuery& query, const QString& grid)
{
    TGridOrder order;
    bool number = false;
    const int column = query.queryItemValue(grid + QStringLiteral("Sort")).toInt(&number);
    if (number)
        order.Column = column;
    order.Descending = Flag(query, grid + QStringLiteral("Desc"), false);
    const int rows = query.queryItemValue(grid + QStringLiteral("Rows")).toInt(&number);
    if (number && rows > 0)
        order.Rows = std::min(rows, TTables::kHostLimit);
    return order;
}

ViewOptions OptionsOf(const QUrlQuery& query)
{
    ViewOptions options;
    options.OnlyOnlineUsers = Flag(query, QStringLiteral("onlineHosts"), true);
    options.OnlyOnlineClients = Flag(query, QStringLiteral("onlineClients"), true);
    options.HostDevice = Flag(query, QStringLiteral("hostDevice"), false);
    options.ClientDevice = Flag(query, QStringLiteral("clientDevice"), false);
    return options;
}

QByteArray HistoryJson(const THostHistory::TSeries& series)
{
    TJsonText json;
    const auto points = [&json](const char* name, const std::vector<THostHistory::TPoint>& list) {
        json.Key(name).BeginArray();
        for (const auto& p : list)
            json.BeginArray().Integer(p.Start).Integer(p.UpKb).Integer(p.DownKb).EndArray();
        json.EndArray();
    };
    json.BeginObject();
    points("hour", series.Hour);
    points("day", series.Day);
    json.EndObject();
    return json.Text();
}
} // namespace

TWebView::TWebView(TDaten& daten, TCollector& collector, QString historyFile, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_daten(daten)
    , m_collector(collector)
    , m_historyFile(std::move(historyFile))
    , m_lookTimer(new QTimer(this))
    , m_saveTimer(new QTimer(this))
{
    LoadPageResources();
    m_clock.start();
    connect(m_lookTimer, &QTimer::timeout, this, &TWebView::LookAtHosts);
    connect(m_saveTimer, &QTimer::timeout, this, &TWebView::SaveHistory);
}

TWebView::~TWebView()
{
    Stop();
}

QString TWebView::Begin(std::optional<TWebOptions> fixed)
{
    m_fixed = fixed.has_value();
    connect(&m_collector, &TCollector::SettingsChanged, this, &TWebView::FollowSettings,
            Qt::UniqueConnection);
    if (!fixed) {
        FollowSettings();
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
    const bool same =
        m_followed.has_value() == options.has_value() &&
        (!options ||
         (m_followed->Address == options->Address && m_followed->Port == options->Port &&
          m_followed->Password == options->Password &&
          m_followed->CertificateFile == options->CertificateFile &&
          m_followed->KeyFile == options->KeyFile && m_followed->HostNames == options->HostNames));
    if (same && error.isEmpty() && (Listening() || !options))
        return;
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
    Stop();
    if (const QString unsafe = UnsafeWebOptions(options); !unsafe.isEmpty())
        return unsafe;
    std::optional<QSslConfiguration> tls;
    if (options.Tls()) {
        const auto certificates = QSslCertificate::fromPath(options.CertificateFile);
        QFile keyFile(options.KeyFile);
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
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
    }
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
    std::printf("Web view on %s://%s:%u/\n", options.Tls() ? "https" : "http",
                qPrintable(options.Address.protocol() == QAbstractSocket::IPv6Protocol
                               ? QLatin1Char('[') + options.Address.toString() + QLatin1Char(']')
                               : options.Address.toString()),
                unsigned(server->serverPort()));
    std::fflush(stdout);
    m_access = TWebAccess(options.Password, options.Address, options.HostNames);
    LoadHistory();
    LookAtHosts();
    m_lookTimer->start(kLookIntervalMs);
    m_saveTimer->start(kSaveIntervalMs);
    return {};
}

void TWebView::Stop()
{
    if (!m_server)
        return;
    m_lookTimer->stop();
    m_saveTimer->stop();
    LookAtHosts();
    SaveHistory();
    m_server->close();
    m_server->deleteLater();
    m_server = nullptr;
    m_cache.clear();
}

quint16 TWebView::Port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void TWebView::LookAtHosts()
{
    const auto tables = m_daten.Lock();
    m_history.Look(tables->Hosts(), tables->NowSeconds());
}

void TWebView::LoadHistory()
{
    if (m_history.HostCount() > 0)
        return;
    const TStateFileRead read = ReadStateFile(m_historyFile, THostHistory::kMaxFileBytes);
    if (read.Outcome == TStateFileRead::Read)
        m_history.Load(read.Bytes);
    else if (read.Outcome == TStateFileRead::NotAFile)
        qWarning("%s", qPrintable(
                           ErrorText::NotAFile(m_historyFile, read.Why, MoveAside(m_historyFile))));
}

void TWebView::SaveHistory()
{
    QString why;
    if (!WriteWholeFile(m_historyFile, m_history.Save(), &why))
        qWarning("The hosts' traffic history cannot be saved to %s: %s", qPrintable(m_historyFile),
                 qPrintable(why));
}

// Nothing but who may look, before any data: a wrong Host without a password, a missing
// or wrong password, a guess too soon after a wrong one. A connection whose request is let
// in may idle longer.
std::optional<TWebView::TAnswer> TWebView::Refusal(const QHttpServerRequest& request,
                                                   QTcpSocket* socket)
{
    using TVerdict = TWebAccess::TVerdict;
    const TWebAccess::TDecision decision =
        m_access.Decide(request.value("Host"), request.value("Authorization"),
                        socket->peerAddress(), m_clock.elapsed());
    switch (decision.Verdict) {
    case TVerdict::Allowed:
        if (auto* bounded = qobject_cast<TBoundedSocket*>(socket))
            bounded->Trust();
        return std::nullopt;
    case TVerdict::WrongHost:
        return TAnswer{421, "text/plain",
                       "This view answers to localhost and the address it listens on; name "
                       "other host names with --http-host or the \"Web view names\" setting.\n"};
    case TVerdict::TooSoon:
        return TAnswer{429,
                       "text/plain",
                       "Too many wrong passwords: try again later.\n",
                       {{"Retry-After", QByteArray::number(decision.RetryAfterSec)}}};
    case TVerdict::NeedsPassword:
        break;
    }
    return TAnswer{401,
                   "text/plain",
                   "A password is needed.\n",
                   {{"WWW-Authenticate", R"(Basic realm="Tarvik Collector", charset="UTF-8")"}}};
}

TWebView::TAnswer TWebView::Cached(const QString& key, const std::function<QByteArray()>& make)
{
    const qint64 now = m_clock.elapsed();
    const auto found = m_cache.constFind(key);
    if (found != m_cache.cend() && now - found->Made < kCacheMs)
        return {200, kJson, found->Body};
    if (m_cache.size() >= kCacheEntries)
        m_cache.clear();
    const QByteArray body = make();
    m_cache.insert(key, {now, body});
    return {200, kJson, body};
}

TWebView::TAnswer TWebView::Answer(const QHttpServerRequest& request, QTcpSocket* socket)
{
    using Method = QHttpServerRequest::Method;
    if (request.method() != Method::Get && request.method() != Method::Head)
        return {405,
                "text/plain",
                "Only GET and HEAD: this view reads only.\n",
                {{"Allow", "GET, HEAD"}}};
    if (std::optional<TAnswer> refusal = Refusal(request, socket))
        return *refusal;
    const QString path = request.url().path();
    const QUrlQuery query(request.url());
    if (path == QLatin1String("/") || path == QLatin1String("/index.html"))
        return {200, "text/html; charset=utf-8", Resource(QStringLiteral("index.html"))};
    if (path == QLatin1String("/app.js"))
        return {200, "text/javascript; charset=utf-8", Resource(QStringLiteral("app.js"))};
    if (path == QLatin1String("/style.css"))
        return {200, "text/css; charset=utf-8", Resource(QStringLiteral("style.css"))};
    if (path == QLatin1String("/metrics")) {
        ++m_metricsRequests;
        TMetricsValues values = GatherMetrics(m_collector, m_daten);
        values.PageRequests = m_pageRequests;
        values.ApiRequests = m_apiRequests;
        values.MetricsRequests = m_metricsRequests;
        values.WebConnections = m_server ? m_server->OpenConnections() : 0;
        values.WebConnectionsRefused = m_server ? m_server->Refused() : 0;
        return {200, "text/plain; version=0.0.4; charset=utf-8", MetricsText(values)};
    }
    if (path.startsWith(QLatin1String("/api/page")))
        ++m_pageRequests;
    else if (path.startsWith(QLatin1String("/api/")))
        ++m_apiRequests;
    const QString key = path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    const ViewOptions options = OptionsOf(query);
    const auto refresh = [&] {
        return ComputeRefresh(m_daten, TVendorList::Registry(), options, m_daten.NowFraction());
    };
    const auto flows = [&] {
        FlowLogOptions flowOptions;
        flowOptions.EmptyRows = false;
        const auto tables = m_daten.Lock();
        if (const auto host =
                TAddress::Parse(query.queryItemValue(QStringLiteral("flowHost")).toLatin1()))
            flowOptions.Filter = DeviceAddresses(*tables, *host);
        return ComputeFlowLog(*tables, flowOptions);
    };
    if (path == QLatin1String("/api/page"))
        return Cached(key, [&] {
            return PageJson(refresh(), flows(), OrderOf(query, QStringLiteral("host")),
                            OrderOf(query, QStringLiteral("client")));
        });
    if (path == QLatin1String("/api/routers"))
        return Cached(key, [&] { return RoutersJson(refresh().Routers); });
    if (path == QLatin1String("/api/hosts"))
        return Cached(key, [&] { return HostsJson(refresh().Hosts); });
    if (path == QLatin1String("/api/clients"))
        return Cached(key, [&] { return ClientsJson(refresh().Clients); });
    if (path == QLatin1String("/api/flows"))
        return Cached(key, [&] { return FlowsJson(flows()); });
    if (path == QLatin1String("/api/history")) {
        const auto host = TAddress::Parse(query.queryItemValue(QStringLiteral("host")).toLatin1());
        if (!host)
            return {400, "text/plain", "Name a host: /api/history?host=ADDRESS\n"};
        LookAtHosts();
        return {200, kJson, HistoryJson(m_history.Series(*host, m_daten.Lock()->NowSeconds()))};
    }
    return {404, "text/plain", "Not here.\n"};
}

void TWebView::Send(const QHttpServerRequest& request, QTcpSocket* socket, const TAnswer& answer)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(answer.Status));
    responder.writeHeader("Content-Type", answer.Type);
    responder.writeHeader("Content-Length", QByteArray::number(answer.Body.size()));
    responder.writeHeader("Content-Security-Policy", kSecurityPolicy);
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto& [name, value] : answer.Headers)
        responder.writeHeader(name, value);
    // HEAD: the same headers, no body.
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    responder.writeBody(head ? QByteArray() : answer.Body);
}

bool TWebView::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Send(request, socket, Answer(request, socket));
    return true;
}

void TWebView::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Send(request, socket, {404, "text/plain", "Not here.\n"});
}
