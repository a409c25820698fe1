// What the once-a-second refresh shows, computed from the tables without any window.
#include "present/Refresh.h"

#include "core/Counter.h"
#include "core/DisplayText.h"
#include "core/ErrorTexts.h"
#include "present/NumberTexts.h"

namespace {
// A section stops at the first text it cannot read.
struct SectionFailure {};

// The value of a text the section needs; one it cannot read ends the section.
template <typename T> T Required(std::optional<T> value)
{
    if (!value)
        throw SectionFailure{};
    return *value;
}

double Age(double now, const QByteArray& stored)
{
    return AgeOf(now, Required(ParseDayFraction(stored)));
}

// Router counters are read as 64-bit integers, host counters as floating-point numbers.
qint64 Counter64(const QByteArray& text)
{
    return Required(ParseCounter(text));
}

double HostCounter(const QByteArray& text)
{
    return Required(ParseNumber(text));
}

const QByteArray& OnlineFlag(bool online)
{
    static const QByteArray one("1");
    static const QByteArray zero("0");
    return online ? one : zero;
}

bool Within(double age, double limit)
{
    return age >= 0 && age <= limit;
}

RouterSection ComputeRouters(const QList<TRouterRow>& routers)
{
    RouterSection section;
    section.RowCount = int(routers.size());
    quint64 up = 0;
    quint64 down = 0;
    try {
        for (const TRouterRow& r : routers) {
            const qint64 upBytes = Counter64(r.RouterUpBytes);
            const qint64 downBytes = Counter64(r.RouterDownBytes);
            section.Rows.push_back(RouterRowTexts({r, upBytes, downBytes}));
            section.Bars.push_back(
                {double(upBytes), section.Rows.back()[RouterColumn::Ip], Colours::Blue});
            section.Bars.push_back({double(downBytes), WholeMbLabel(downBytes), Colours::Green});
            up += quint64(upBytes);
            down += quint64(downBytes);
        }
    } catch (const SectionFailure&) {
        return section;
    }
    section.Complete = true;
    section.Totals = QStringLiteral("Upload = ") + MbFigure(double(qint64(up))) +
                     QStringLiteral(" MB Download = ") + MbFigure(double(qint64(down))) +
                     QStringLiteral(" MB");
    section.Count = QString::number(routers.size()) + QStringLiteral(" routers");
    return section;
}

// A host's values as its row shows them; a counter that cannot be read ends the section.
HostView HostRowView(const TDaten& daten, const THostRow& h, bool online,
                     const ViewOptions& options, double trafficAge)
{
    const QByteArray vendor = options.HostDevice ? daten.LookupVendor(h.HostMac) : QByteArray();
    const auto interval = [](const QByteArray& counter) {
        return counter == "0" ? std::nullopt : std::optional(HostCounter(counter));
    };
    const THostFacts facts{h,
                           options.HostDevice ? QByteArrayView(vendor) : QByteArrayView(h.HostMac),
                           HostCounter(h.HostUpBytes),
                           HostCounter(h.HostDownBytes),
                           interval(h.HostCurrentUpBytes),
                           interval(h.HostCurrentDownBytes)};
    return MakeHostView(facts, online, options.BlackAndWhite, trafficAge);
}

HostSection ComputeHosts(const TDaten& daten, const QList<THostRow>& hosts,
                         const TNetworkLists& lists, const ViewOptions& options, double now)
{
    HostSection section;
    section.OnlineFlags.reserve(size_t(hosts.size()));
    try {
        for (const THostRow& h : hosts) {
            const double trafficAge = Age(now, h.HostLastTraffic);
            // The traffic rule stands only if the station rule cannot be applied.
            bool online = Within(trafficAge, 60);
            try {
                online = Within(Age(now, h.HostLastSeen), 120);
            } catch (const SectionFailure&) {
                section.OnlineFlags.push_back(OnlineFlag(online));
                throw;
            }
            section.OnlineFlags.push_back(OnlineFlag(online));
            const bool shown =
                IsUserAddress(lists, h.HostIp) && (!options.OnlyOnlineUsers || online);
            if (shown)
                section.Rows.push_back(HostRowView(daten, h, online, options, trafficAge));
        }
    } catch (const SectionFailure&) {
        return section;
    }
    section.Complete = true;
    section.Count = QStringLiteral("%1/%2 User").arg(section.Rows.size()).arg(hosts.size());
    return section;
}

ClientView ClientRowView(const TDaten& daten, const TClientRow& c, const ViewOptions& options,
                         double age)
{
    if (options.ClientDevice)
        return MakeClientView(c, daten.LookupVendor(c.ClientMac), age);
    return MakeClientView(c, c.ClientName.isEmpty() ? c.ClientMac : c.ClientName, age);
}

ClientSection ComputeClients(const TDaten& daten, const QList<TClientRow>& clients,
                             const ViewOptions& options, double now, QString& error)
{
    ClientSection section;
    try {
        for (const TClientRow& c : clients) {
            const double age = Age(now, c.ClientLastSeen);
            if (options.OnlyOnlineClients && !Within(age, 60))
                continue;
            section.Rows.push_back(ClientRowView(daten, c, options, age));
            if (!section.Rows.back().RssiColour)
                error = ErrorText::RssiValue();
        }
    } catch (const SectionFailure&) {
        error = ErrorText::RssiTable();
        return section;
    }
    section.Complete = true;
    section.Count = QStringLiteral("%1/%2").arg(section.Rows.size()).arg(clients.size());
    return section;
}
} // namespace

RefreshView ComputeRefresh(const TDaten& daten, const ViewOptions& options, double now)
{
    const auto tables = daten.Lock();
    RefreshView view;
    view.MacNameEnabled = tables->Settings().MacNameEnabled;
    view.ExportEnabled = tables->Settings().ExportEnabled;
    view.ExportQueueDropped = tables->ExportQueueDropped();
    view.Limits = ErrorText::TableLimits(tables->LimitCounts());
    const TNetworkLists& lists = tables->NetworkLists();
    if (lists.LocalSubnets.isEmpty() && lists.LocalAddresses.isEmpty())
        view.LocalNetworkHint = ErrorText::NoLocalNetwork();
    view.Routers = ComputeRouters(tables->Routers());
    if (!view.Routers.Complete)
        view.Error = ErrorText::RouterTable();
    view.Hosts = ComputeHosts(daten, tables->Hosts(), tables->NetworkLists(), options, now);
    if (!view.Hosts.Complete)
        view.Error = ErrorText::HostTable();
    view.Clients = ComputeClients(daten, tables->Clients(), options, now, view.Error);
    return view;
}

void StoreOnlineFlags(TDaten& daten, const std::vector<QByteArray>& flags)
{
    const auto tables = daten.Lock();
    const int rows = std::min(tables->HostCount(), int(flags.size()));
    for (int i = 0; i < rows; ++i)
        tables->HostRowAt(i).HostOnline = flags[i];
}
