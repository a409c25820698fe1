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

bool Below(double age, double limit)
{
    return age >= 0 && age < limit;
}

// An address as a number for sorting; -1 for a text that is not a dotted address.
double AddressSortValue(const QByteArray& ip)
{
    const QList<QByteArray> parts = ip.split('.');
    if (parts.size() != 4)
        return -1;
    double value = 0;
    for (const QByteArray& part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        if (!ok || octet > 255)
            return -1;
        value = value * 256 + octet;
    }
    return value;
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
            const QString ip = DisplayText(r.RouterIp);
            section.Rows.push_back({ip, DisplayText(r.RouterSequence),
                                    DisplayText(r.RouterLastFlowTime),
                                    DisplayText(r.RouterCountedSequence), MbText(double(upBytes)),
                                    MbText(double(downBytes)), DisplayText(r.RouterLostFlows)});
            section.Bars.push_back({double(upBytes), ip, Colours::Blue});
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

QString IntervalKb(const QByteArray& counter)
{
    return counter == "0" ? QString() : KbText(HostCounter(counter));
}

HostView MakeHostView(const TDaten& daten, const THostRow& h, bool online,
                      const ViewOptions& options, double trafficAge)
{
    HostView view;
    view.Key = h.HostIp;
    view.Online = online;
    view.Background = Colours::Grid;
    if (Below(trafficAge, 600)) {
        view.Background = Colours::FreshBelow600;
        view.TrafficColour = Colours::Blue;
    }
    if (Below(trafficAge, 60))
        view.Background = Colours::FreshBelow60;
    if (Below(trafficAge, 30))
        view.Background = Colours::FreshBelow30;
    if (Below(trafficAge, 10))
        view.Background = Colours::FreshBelow10;
    if (options.BlackAndWhite)
        view.Background = Colours::Silver;

    const double up = HostCounter(h.HostUpBytes);
    const double down = HostCounter(h.HostDownBytes);
    using namespace HostColumn;
    view.Cells[Ip] = DisplayText(h.HostIp);
    view.Cells[Mac] = DisplayText(options.HostDevice ? daten.LookupVendor(h.HostMac) : h.HostMac);
    view.Cells[Ul] = MbText(up);
    view.Cells[Dl] = MbText(down);
    view.Cells[Cul] = IntervalKb(h.HostCurrentUpBytes);
    view.Cells[Cdl] = IntervalKb(h.HostCurrentDownBytes);
    view.Cells[CPort] = DisplayText(h.HostPortTraffic);
    view.Cells[Nic] = DisplayText(h.HostDevice);
    view.Cells[Name] = DisplayText(h.HostName);
    view.SortValues[Ip] = AddressSortValue(h.HostIp);
    view.SortValues[Ul] = up;
    view.SortValues[Dl] = down;
    view.SortValues[Cul] = h.HostCurrentUpBytes == "0" ? 0 : HostCounter(h.HostCurrentUpBytes);
    view.SortValues[Cdl] = h.HostCurrentDownBytes == "0" ? 0 : HostCounter(h.HostCurrentDownBytes);
    return view;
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
                section.Rows.push_back(MakeHostView(daten, h, online, options, trafficAge));
        }
    } catch (const SectionFailure&) {
        return section;
    }
    section.Complete = true;
    section.Count = QStringLiteral("%1/%2 User").arg(section.Rows.size()).arg(hosts.size());
    return section;
}

ClientView MakeClientView(const TDaten& daten, const TClientRow& c, const ViewOptions& options,
                          double age)
{
    ClientView view;
    view.Key = c.ClientMac;
    if (options.ClientDevice)
        view.Mac = DisplayText(daten.LookupVendor(c.ClientMac));
    else
        view.Mac = DisplayText(c.ClientName.isEmpty() ? c.ClientMac : c.ClientName);
    view.Rssi = DisplayText(c.ClientRssi);
    view.ApIp = DisplayText(c.ClientApIp);
    view.Online = !(age > 60);
    view.Wds = age <= 60 && c.ClientLocation == "wds";
    if (const std::optional<qint32> rssi = ParseInt32(c.ClientRssi))
        view.RssiColour = RssiColour(*rssi);
    return view;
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
            section.Rows.push_back(MakeClientView(daten, c, options, age));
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

Rgb RssiColour(qint32 rssi)
{
    if (rssi >= -29)
        return Colours::Blue;
    if (rssi >= -78)
        return Colours::DarkGreen;
    if (rssi >= -85)
        return Colours::Yellow;
    return Colours::DarkRed;
}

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
