// What the web view answers, path by path.
#include "web/Routes.h"

#include "history/UsageReport.h"
#include "naming/VendorList.h"
#include "present/FlowLogView.h"
#include "present/Refresh.h"
#include "service/Collector.h"
#include "web/ApiJson.h"
#include "web/JsonText.h"
#include "web/Metrics.h"
#include "web/ViewJson.h"

#include <QFile>
#include <QUrlQuery>

// The page's files are built into this library; a static library must ask for them.
static void LoadPageResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this helper stands outside
    // the anonymous one.
    Q_INIT_RESOURCE(page);
}

namespace {
// A cached answer is reused for under 900 ms, and at most 32 keys are held.
constexpr qint64 kCacheMs = 900;
constexpr int kCacheEntries = 32;

const QByteArray kJson = "application/json";

QByteArray Resource(const QString& name)
{
    QFile file(QStringLiteral(":/web/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An absent item gives otherwise. A present item is true for any value but "0", so "x=" and "x=no"
// both count as true.
bool Flag(const QUrlQuery& query, const QString& name, bool otherwise)
{
    if (!query.hasQueryItem(name))
        return otherwise;
    return query.queryItemValue(name) != QLatin1String("0");
}

// "hostSort=COLUMN&hostDesc=1&hostRows=N" and the same for clients.
TGridOrder OrderOf(const QUrlQuery& query, const QString& grid)
{
    // The column keeps its default unless the value is a number. Rows are taken only when positive
    // and are capped at kHostLimit, so hostRows=999999 gives kHostLimit.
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

} // namespace

TWebRoutes::TWebRoutes(TDaten& daten, TCollector& collector)
    : m_daten(daten)
    , m_collector(collector)
{
    LoadPageResources();
    m_clock.start();
}

// A fresh entry is returned without calling make. Otherwise the body is made and stored with the
// current time.
TWebAnswer TWebRoutes::Cached(const QString& key, const std::function<QByteArray()>& make)
{
    const qint64 now = m_clock.elapsed();
    const auto found = m_cache.constFind(key);
    if (found != m_cache.cend() && now - found->Made < kCacheMs)
        return {200, kJson, found->Body};
    // At 32 entries the whole cache is dropped rather than one entry, and the new answer starts it
    // afresh.
    if (m_cache.size() >= kCacheEntries)
        m_cache.clear();
    const QByteArray body = make();
    m_cache.insert(key, {now, body});
    return {200, kJson, body};
}

TWebAnswer TWebRoutes::Metrics(const TServerFigures& server)
{
    // The request counts itself before gathering, so the answer already includes it.
    ++m_metricsRequests;
    TMetricsValues values = GatherMetrics(m_collector, m_daten);
    values.PageRequests = m_pageRequests;
    values.ApiRequests = m_apiRequests;
    values.MetricsRequests = m_metricsRequests;
    values.WebConnections = server.OpenConnections;
    values.WebConnectionsRefused = server.ConnectionsClosed;
    return {200, "text/plain; version=0.0.4; charset=utf-8", MetricsText(values)};
}

// A device by any of its addresses, or by its MAC.
QByteArray TWebRoutes::DeviceNamed(const QString& text) const
{
    // Text that parses as an address is resolved to its owner's device under the tables lock. Any
    // other text is taken as a device's MAC, as given.
    const std::optional<TAddress> address = TAddress::Parse(text.toLatin1());
    return address ? m_daten.Lock()->UsageOwnerOf(*address).Device : text.toUtf8();
}

// Straight from the history each time: a minute's write is the freshest it gets, and a
// chart asks for it every few seconds at most.
TWebAnswer TWebRoutes::Usage(const QUrlQuery& query)
{
    // Enough for two weeks by minute or two years by hour.
    constexpr qsizetype kMostSpans = 20'000;
    const TUsageHistory& history = m_collector.History();
    const TCalendar& calendar = history.Calendar();
    m_collector.LookAtHosts();
    const qint64 now = m_daten.Lock()->NowSeconds();
    const QString deviceText = query.queryItemValue(QStringLiteral("device"));
    // Without a device, the answer is every device's totals from the start of the current billing
    // period to the start of the next.
    if (deviceText.isEmpty()) {
        const qint64 from = calendar.Start(TStep::Period, now);
        return {200, kJson,
                UsageTotalValues(
                    history.Totals(TStep::Period, from, calendar.Next(TStep::Period, from)))};
    }
    TStep step = TStep::Hour;
    const QString stepText = query.queryItemValue(QStringLiteral("step"));
    if (!stepText.isEmpty() && !StepOfName(stepText, &step))
        return {400, "text/plain", "step is minute, hour, day or month.\n"};
    // An absent date gives the default. A present text that is not an ISO date gives an invalid
    // QDate, which the check below rejects.
    const auto date = [&](const char* name, QDate otherwise) {
        const QString text = query.queryItemValue(QLatin1String(name));
        return text.isEmpty() ? otherwise : QDate::fromString(text, Qt::ISODate);
    };
    const QDate today = calendar.DateOf(now);
    const QDate to = date("to", today);
    // from defaults to to, so a request with only a device gets today's series.
    const QDate from = date("from", to);
    if (!from.isValid() || !to.isValid() || from > to)
        return {400, "text/plain", "from and to are dates (YYYY-MM-DD), from not after to.\n"};
    const QByteArray device = DeviceNamed(deviceText);
    const qint64 start = calendar.Start(step, calendar.StartOf(from));
    // The whole of the last span, where it goes on past the last day (a period).
    const qint64 end =
        calendar.Next(step, calendar.Start(step, calendar.StartOf(to.addDays(1)) - 1));
    const std::vector<TUsagePoint> spans =
        EverySpan(history.Series(device, step, start, end), step, start, end, calendar, kMostSpans);
    // An empty list is taken to mean the range held more than kMostSpans steps.
    if (spans.empty())
        return {400, "text/plain",
                "That range holds too many steps: ask for fewer days or a "
                "longer step.\n"};
    return {200, kJson, UsageValues(spans, step, calendar)};
}

// A device's top lists of today or of its billing period so far.
TWebAnswer TWebRoutes::Top(const QUrlQuery& query)
{
    const QString deviceText = query.queryItemValue(QStringLiteral("device"));
    const QString range = query.queryItemValue(QStringLiteral("range"));
    if (deviceText.isEmpty())
        return {400, "text/plain", "device is a MAC or an address of the device.\n"};
    // An empty range means today. Only "period" selects the billing period.
    if (!range.isEmpty() && range != QLatin1String("today") && range != QLatin1String("period"))
        return {400, "text/plain", "range is today or period.\n"};
    return {200, kJson,
            TopValues(m_collector.Tops(DeviceNamed(deviceText), range == QLatin1String("period")))};
}

TWebAnswer TWebRoutes::Answer(const QUrl& url, const TServerFigures& server)
{
    const QString path = url.path();
    const QUrlQuery query(url);
    // The page's own files are not counted among the requests.
    if (path == QLatin1String("/") || path == QLatin1String("/index.html"))
        return {200, "text/html; charset=utf-8", Resource(QStringLiteral("index.html"))};
    if (path == QLatin1String("/app.js"))
        return {200, "text/javascript; charset=utf-8", Resource(QStringLiteral("app.js"))};
    if (path == QLatin1String("/style.css"))
        return {200, "text/css; charset=utf-8", Resource(QStringLiteral("style.css"))};
    if (path == QLatin1String("/metrics"))
        return Metrics(server);
    // Everything under /api/page counts as a page request, and any other /api/ path as an API
    // request. Unknown /api/ paths and answers served from the cache are counted too.
    if (path.startsWith(QLatin1String("/api/page")))
        ++m_pageRequests;
    else if (path.startsWith(QLatin1String("/api/")))
        ++m_apiRequests;
    // The key is the path plus the fully encoded query, so the same parameters in another order
    // make a separate entry.
    const QString key = path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    const ViewOptions options = OptionsOf(query);
    // The refresh runs only inside a make, so a cache hit skips it altogether.
    const auto refresh = [&] {
        return ComputeRefresh(m_daten, TVendorList::Registry(), options, m_daten.NowFraction());
    };
    // The device of "flowHost=ADDRESS": all its addresses; none for every flow.
    const auto flowFilter = [&](const TTables& tables) {
        const auto host =
            TAddress::Parse(query.queryItemValue(QStringLiteral("flowHost")).toLatin1());
        return host ? DeviceAddresses(tables, *host) : std::vector<TAddress>{};
    };
    if (path == QLatin1String("/api/page"))
        return Cached(key, [&] {
            FlowLogOptions flowOptions;
            flowOptions.EmptyRows = false;
            FlowLogView flows;
            {
                // The tables stay locked only for the filter and the flow log, and are released
                // before refresh and PageJson run.
                const auto tables = m_daten.Lock();
                flowOptions.Filter = flowFilter(*tables);
                flows = ComputeFlowLog(*tables, flowOptions);
            }
            return PageJson(refresh(), flows, OrderOf(query, QStringLiteral("host")),
                            OrderOf(query, QStringLiteral("client")));
        });
    if (path == QLatin1String("/api/routers"))
        return Cached(key, [&] { return RouterValues(m_daten.Lock()->Routers()); });
    if (path == QLatin1String("/api/hosts"))
        return Cached(key, [&] { return HostValues(refresh().Hosts.Rows); });
    if (path == QLatin1String("/api/clients"))
        return Cached(key, [&] { return ClientValues(refresh().Clients.Rows); });
    if (path == QLatin1String("/api/flows"))
        return Cached(key, [&] {
            const auto tables = m_daten.Lock();
            return FlowValues(*tables, flowFilter(*tables));
        });
    if (path == QLatin1String("/api/usage"))
        return Usage(query);
    if (path == QLatin1String("/api/top"))
        return Top(query);
    // The events are read fresh on each request, without the cache.
    if (path == QLatin1String("/api/events"))
        return {200, kJson, EventValues(m_collector.Alerts().Recent())};
    return {404, "text/plain", "Not here.\n"};
}
