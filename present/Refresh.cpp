// What the once-a-second refresh shows, computed from the tables without any window.
#include "present/Refresh.h"

#include "core/ErrorTexts.h"
#include "core/Presence.h"
#include "present/NumberTexts.h"

namespace {
RouterSection ComputeRouters(const QList<TRouterRow>& routers)
{
    // Each router adds one row and two bars, upload first and then download. Bars therefore holds
    // twice as many entries as Rows, alternating blue and green.
    RouterSection section;
    qint64 up = 0;
    qint64 down = 0;
    for (const TRouterRow& r : routers) {
        section.Rows.push_back(RouterRowTexts(r));
        section.Bars.push_back(
            {double(r.RouterUpBytes), section.Rows.back()[RouterColumn::Ip], Colours::Blue});
        section.Bars.push_back(
            {double(r.RouterDownBytes), WholeMbLabel(r.RouterDownBytes), Colours::Green});
        // The totals add up the same byte counts as the bars and are shown as megabytes with three
        // decimals.
        up = SaturatingSum(up, r.RouterUpBytes);
        down = SaturatingSum(down, r.RouterDownBytes);
    }
    section.Totals = QStringLiteral("Upload = ") + MbFigure(double(up)) +
                     QStringLiteral(" MB Download = ") + MbFigure(double(down)) +
                     QStringLiteral(" MB");
    // Counts every router, with no singular form: one router reads "1 routers".
    section.Count = QString::number(routers.size()) + QStringLiteral(" routers");
    return section;
}

HostSection ComputeHosts(const TTables& tables, const TVendorList& vendors,
                         const ViewOptions& options, double now)
{
    HostSection section;
    const QList<THostRow>& hosts = tables.Hosts();
    for (const THostRow& h : hosts) {
        const bool online = HostOnline(h, now);
        // A host that is not a user is always left out. A user who is offline is left out only
        // while OnlyOnlineUsers is set.
        if (!HostIsUser(tables.Network(), h) || (options.OnlyOnlineUsers && !online))
            continue;
        const QByteArray shown = options.HostDevice ? vendors.Lookup(h.HostMac) : h.HostMac;
        section.Rows.push_back(
            MakeHostView(h, shown, online, options.BlackAndWhite, AgeOf(now, h.HostLastTraffic)));
    }
    // The number after the slash counts every host in the table, the non-users among them.
    section.Count = QStringLiteral("%1/%2 User").arg(section.Rows.size()).arg(hosts.size());
    return section;
}

ClientSection ComputeClients(const QList<TClientRow>& clients, const TVendorList& vendors,
                             const ViewOptions& options, double now, QString& error)
{
    ClientSection section;
    for (const TClientRow& c : clients) {
        const bool online = ClientOnline(c, now);
        if (options.OnlyOnlineClients && !online)
            continue;
        // The vendor wins while ClientDevice is ticked. Otherwise the client's name is shown, and
        // its MAC only when the name is empty.
        const QByteArray shown = options.ClientDevice     ? vendors.Lookup(c.ClientMac)
                                 : c.ClientName.isEmpty() ? c.ClientMac
                                                          : c.ClientName;
        section.Rows.push_back(MakeClientView(c, shown, online));
        // Any client without an RSSI colour sets the error line. Several such clients still give
        // the same single text.
        if (!section.Rows.back().RssiColour)
            error = ErrorText::RssiValue();
    }
    section.Count = QStringLiteral("%1/%2").arg(section.Rows.size()).arg(clients.size());
    return section;
}
} // namespace

RefreshView ComputeRefresh(const TDaten& daten, const TVendorList& vendors,
                           const ViewOptions& options, double now)
{
    // The locked handle lives until the function returns, so every table read below happens under
    // one lock.
    const auto tables = daten.Lock();
    RefreshView view;
    view.ExportQueueDropped = tables->ExportQueueDropped();
    view.Routers = ComputeRouters(tables->Routers());
    view.Hosts = ComputeHosts(*tables, vendors, options, now);
    view.Clients = ComputeClients(tables->Clients(), vendors, options, now, view.Error);
    return view;
}
