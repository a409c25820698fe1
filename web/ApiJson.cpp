// The API's answers, for scripts.
#include "web/ApiJson.h"

#include "core/Clock.h"
#include "history/UsageReport.h"
#include "service/Webhooks.h"
#include "web/JsonText.h"

#include <algorithm>

namespace {
// UTF-8 is assumed for every byte field that the answers copy as text.
QString Text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// A time of day as the tables keep it (a day fraction, local time), as ISO 8601
// ("14:03:22"); null for none.
void TimeOfDay(TJsonText& json, double fraction)
{
    // Zero and negative fractions both count as no time, so an exact 0 also comes out as null.
    if (fraction <= 0) {
        json.Null();
        return;
    }
    json.String(TimeOfFraction(fraction).toString(Qt::ISODate));
}
} // namespace

QByteArray RouterValues(const QList<TRouterRow>& routers)
{
    TJsonText json;
    json.BeginArray();
    for (const TRouterRow& r : routers) {
        json.BeginObject()
            .Key("ip")
            .String(Text(r.RouterIp.Text()))
            .Key("up_bytes")
            .Integer(r.RouterUpBytes)
            .Key("down_bytes")
            .Integer(r.RouterDownBytes)
            .Key("sequence")
            .Integer(r.RouterSequence)
            .Key("lost_flows")
            .Integer(r.RouterLostFlows)
            .Key("sample_drops")
            .Integer(r.RouterSampleDrops)
            .Key("sub_agents")
            .BeginArray();
        // sub_agents is a nested array of numbers, one per entry of RouterSubAgents, in their
        // stored order.
        for (const quint32 subAgent : r.RouterSubAgents)
            json.Integer(subAgent);
        json.EndArray().Key("last_flow");
        // An invalid last-flow time gives null rather than an empty string.
        if (r.RouterLastFlowTime.isValid())
            json.String(r.RouterLastFlowTime.toString(Qt::ISODate));
        else
            json.Null();
        json.EndObject();
    }
    json.EndArray();
    return json.Text();
}

QByteArray HostValues(const std::vector<HostView>& hosts)
{
    TJsonText json;
    json.BeginArray();
    for (const HostView& view : hosts) {
        const THostRow& h = view.Row;
        json.BeginObject()
            .Key("ip")
            .String(Text(h.HostIp.Text()))
            .Key("mac")
            .String(Text(h.HostMac))
            .Key("name")
            .String(Text(h.HostName))
            .Key("nic")
            .String(Text(h.HostDevice))
            .Key("online")
            .Bool(view.Online)
            .Key("addresses")
            .BeginArray()
            .String(Text(h.HostIp.Text()));
        // addresses always begins with HostIp; tied IPv6 addresses equal to it are skipped, so the
        // primary address appears only once.
        for (const THostIpv6& tied : h.HostIpv6) {
            if (tied.Address != h.HostIp)
                json.String(Text(tied.Address.Text()));
        }
        json.EndArray()
            .Key("up_bytes")
            .Integer(h.HostUpBytes)
            .Key("down_bytes")
            .Integer(h.HostDownBytes)
            .Key("cup_bytes")
            .Integer(h.HostCurrentUpBytes)
            .Key("cdown_bytes")
            .Integer(h.HostCurrentDownBytes)
            .Key("last_traffic");
        // last_traffic and last_seen are day fractions, turned into local times of day by
        // TimeOfDay, or null.
        TimeOfDay(json, h.HostLastTraffic);
        json.Key("last_seen");
        TimeOfDay(json, h.HostLastSeen);
        json.EndObject();
    }
    json.EndArray();
    return json.Text();
}

QByteArray ClientValues(const std::vector<ClientView>& clients)
{
    TJsonText json;
    json.BeginArray();
    for (const ClientView& view : clients) {
        const TClientRow& c = view.Row;
        json.BeginObject()
            .Key("mac")
            .String(Text(c.ClientMac))
            .Key("name")
            .String(Text(c.ClientName))
            .Key("rssi");
        bool number = false;
        // The RSSI is kept as text; anything that does not parse as an integer, an empty field
        // included, becomes null.
        const int rssi = c.ClientRssi.toInt(&number);
        if (number)
            json.Integer(rssi);
        else
            json.Null();
        json.Key("router")
            .String(Text(c.ClientApIp.Text()))
            .Key("location")
            .String(Text(c.ClientLocation))
            .Key("online")
            .Bool(view.Online)
            .Key("last_seen");
        TimeOfDay(json, c.ClientLastSeen);
        json.EndObject();
    }
    json.EndArray();
    return json.Text();
}

QByteArray FlowValues(const TTables& tables, const std::vector<TAddress>& filter)
{
    // An empty filter keeps every flow. Otherwise a flow is kept when its source or its
    // destination is in the filter, found by a linear search.
    const auto named = [&](const TAddress& address) {
        return filter.empty() ||
               std::find(filter.cbegin(), filter.cend(), address) != filter.cend();
    };
    TJsonText json;
    json.BeginArray();
    // Rows are read from the last one down to row 0, and rows without a record are skipped.
    for (int row = TTables::kFlowLogRows - 1; row >= 0; --row) {
        const std::optional<FlowRecord> flow = tables.FlowLogRecord(row);
        if (!flow || (!named(flow->SrcAddr) && !named(flow->DstAddr)))
            continue;
        json.BeginObject()
            .Key("src")
            .String(Text(flow->SrcAddr.Text()))
            .Key("src_port")
            .Integer(flow->SrcPort)
            .Key("dst")
            .String(Text(flow->DstAddr.Text()))
            .Key("dst_port")
            .Integer(flow->DstPort)
            .Key("bytes")
            .Integer(flow->Bytes)
            .Key("src_local")
            .Bool(tables.IsLocalAddress(flow->SrcAddr))
            .Key("dst_local")
            .Bool(tables.IsLocalAddress(flow->DstAddr))
            .EndObject();
    }
    json.EndArray();
    return json.Text();
}

QByteArray UsageValues(const std::vector<TUsagePoint>& spans, TStep step, const TCalendar& calendar)
{
    TJsonText json;
    json.BeginArray();
    // Each span's start is formatted by SpanStartText, with the same step and calendar for all
    // spans.
    for (const TUsagePoint& span : spans)
        json.BeginObject()
            .Key("start")
            .String(SpanStartText(span.Start, step, calendar))
            .Key("up_bytes")
            .Integer(span.Up)
            .Key("down_bytes")
            .Integer(span.Down)
            .EndObject();
    json.EndArray();
    return json.Text();
}

QByteArray UsageTotalValues(const std::vector<TUsageStore::TDeviceTotal>& devices)
{
    TJsonText json;
    json.BeginArray();
    for (const auto& device : devices)
        json.BeginObject()
            .Key("device")
            .String(Text(device.Device))
            .Key("name")
            .String(Text(device.Name))
            .Key("up_bytes")
            .Integer(device.Up)
            .Key("down_bytes")
            .Integer(device.Down)
            .EndObject();
    json.EndArray();
    return json.Text();
}

namespace {
void WriteNetwork(TJsonText& json, const std::optional<quint32>& asn, const QString& name)
{
    // Both keys are always written. as_name is null without an ASN, even when a name is known, and
    // also when the name is empty.
    json.Key("asn");
    if (asn)
        json.Integer(*asn);
    else
        json.Null();
    json.Key("as_name");
    if (asn && !name.isEmpty())
        json.String(name);
    else
        json.Null();
}
} // namespace

QByteArray TopValues(const TDeviceTops& tops)
{
    TJsonText json;
    json.BeginObject().Key("remotes").BeginArray();
    for (const TNamedRemote& remote : tops.Remotes) {
        json.BeginObject()
            .Key("address")
            .String(Text(remote.Entry.Item))
            .Key("bytes")
            .Integer(remote.Entry.Bytes)
            .Key("error_bytes")
            .Integer(remote.Entry.Error);
        WriteNetwork(json, remote.Facts.Asn, remote.Facts.AsName);
        json.Key("country");
        // An empty country code is written as null, not as an empty string.
        if (remote.Facts.Country.isEmpty())
            json.Null();
        else
            json.String(remote.Facts.Country);
        json.EndObject();
    }
    json.EndArray().Key("ports").BeginArray();
    // Port text that does not parse as a number is written as 0.
    for (const TTopEntry& port : tops.Ports)
        json.BeginObject()
            .Key("port")
            .Integer(port.Item.toInt())
            .Key("bytes")
            .Integer(port.Bytes)
            .Key("error_bytes")
            .Integer(port.Error)
            .EndObject();
    json.EndArray().Key("networks").BeginArray();
    for (const TNetworkTotal& network : tops.Networks) {
        json.BeginObject();
        // A network entry carries only the ASN pair and its byte total, with no address and no
        // error bound.
        WriteNetwork(json, network.Asn, network.AsName);
        json.Key("bytes").Integer(network.Bytes).EndObject();
    }
    json.EndArray().EndObject();
    return json.Text();
}

QByteArray EventValues(const std::deque<TAlertEvent>& events)
{
    // Each alert's JSON comes ready from AlertJson and is joined by hand. A comma goes before
    // every element but the first, because right after "[" the size is exactly 1. No events give
    // "[]".
    QByteArray json = "[";
    for (const TAlertEvent& event : events)
        json += (json.size() > 1 ? "," : "") + AlertJson(event);
    return json + ']';
}
