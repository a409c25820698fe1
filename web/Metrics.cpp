// The collector's figures in the Prometheus text format.
#include "web/Metrics.h"

#include <QDateTime>

namespace {
// One metric family: its HELP and TYPE lines, then its samples.
class TFamily {
public:
    // The HELP and TYPE lines are written once, when the family is made. Every sample written
    // through it afterwards falls under them, so a family's samples must follow it before the next
    // family is made.
    TFamily(QByteArray& out, const char* name, const char* type, const char* help)
        : m_out(out)
        , m_name(name)
    {
        m_out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
    }
    TFamily& Sample(double value) { return Labelled({}, value); }
    TFamily& Labelled(const QByteArray& labels, double value)
    {
        m_out += m_name;
        if (!labels.isEmpty())
            m_out += '{' + labels + '}';
        // A sample line is the name, the labels in braces if there are any, a space and the value,
        // for example tarvik_templates_refused_total{reason="malformed"} 3.
        m_out += ' ' + QByteArray::number(value, 'g', 17) + '\n';
        return *this;
    }

private:
    QByteArray& m_out;
    QByteArray m_name;
};

// Writes the value between quotes as it stands. It is used for this file's fixed values and for
// text the other overload has already escaped.
QByteArray Label(const char* name, const char* value)
{
    return QByteArray(name) + "=\"" + value + '"';
}

// A label's value from outside (a device's MAC as reported): escaped as the format wants.
QByteArray Label(const char* name, const QByteArray& value)
{
    // A backslash or double quote gets a backslash before it, and a newline becomes \n. For
    // example, a"b is written as a\"b.
    QByteArray escaped;
    for (const char c : value) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c == '\n' ? QByteArray("\\n") : QByteArray(1, c);
    }
    return Label(name, escaped.constData());
}

void IntakeFamilies(QByteArray& out, const TMetricsValues& v)
{
    // The names follow the index order of Intake.Datagrams and Intake.Flows. Both loops take
    // TIntakeCounts::Versions entries from this table.
    static const char* const versions[] = {"5", "9", "10", "sflow"};
    TFamily datagrams(out, "tarvik_datagrams_total", "counter",
                      "Flow datagrams taken in, by NetFlow version (10 is IPFIX) or sflow.");
    for (int i = 0; i < TIntakeCounts::Versions; ++i)
        datagrams.Labelled(Label("version", versions[i]), double(v.Intake.Datagrams[size_t(i)]));
    TFamily flows(out, "tarvik_flows_total", "counter",
                  "Flow records counted, by NetFlow version (10 is IPFIX) or sflow.");
    for (int i = 0; i < TIntakeCounts::Versions; ++i)
        flows.Labelled(Label("version", versions[i]), double(v.Intake.Flows[size_t(i)]));
    TFamily(out, "tarvik_station_reports_total", "counter", "Station report datagrams taken in.")
        .Sample(double(v.StationDatagrams));
    TFamily(out, "tarvik_new_devices_total", "counter",
            "MACs never seen before, since the start (each is one alert).")
        .Sample(double(v.NewDevices));
    // Per device, but only the devices with a quota: a bounded set of labels.
    TFamily periodBytes(out, "tarvik_device_period_bytes", "gauge",
                        "Bytes up and down of a device with a quota in the billing period.");
    // Writes one sample per device with a quota, labelled with its MAC. periodBytes and quotaBytes
    // walk the same list, so both families carry the same label sets.
    for (const TQuotaState& quota : v.Quotas)
        periodBytes.Labelled(Label("device", quota.Quota.Device), double(quota.Used));
    TFamily quotaBytes(out, "tarvik_device_quota_bytes", "gauge",
                       "A device's quota: bytes per billing period.");
    for (const TQuotaState& quota : v.Quotas)
        quotaBytes.Labelled(Label("device", quota.Quota.Device), double(quota.Quota.Bytes));
    TFamily(out, "tarvik_datagrams_refused_total", "counter", "Datagrams refused, by reason.")
        .Labelled(Label("reason", "too_long"), double(v.Intake.TooLong))
        .Labelled(Label("reason", "unreadable"), double(v.Intake.Unreadable))
        .Labelled(Label("reason", "repeated"), double(v.Intake.Repeated))
        .Labelled(Label("reason", "report_field_too_long"), double(v.Limits.ReportsTooLong))
        .Labelled(Label("reason", "bad_address"), double(v.Limits.BadAddresses))
        .Labelled(Label("reason", "sender_not_allowed"), double(v.Limits.StrangerReports));
    // Each port's drop count is optional. The whole family, HELP and TYPE included, is left out
    // when no count is known, and a port appears only when its own count is.
    if (v.KernelDrops.Flows || v.KernelDrops.Stations || v.KernelDrops.Sflow) {
        TFamily dropped(
            out, "tarvik_datagrams_dropped_total", "counter",
            "Datagrams the system dropped before the collector could read them, by port.");
        if (v.KernelDrops.Flows)
            dropped.Labelled(Label("port", "2055"), double(*v.KernelDrops.Flows));
        if (v.KernelDrops.Stations)
            dropped.Labelled(Label("port", "2056"), double(*v.KernelDrops.Stations));
        if (v.KernelDrops.Sflow)
            dropped.Labelled(Label("port", "6343"), double(*v.KernelDrops.Sflow));
    }
}

void TemplateFamilies(QByteArray& out, const TMetricsValues& v)
{
    const TTemplateCounts& t = v.Limits.Templates;
    TFamily(out, "tarvik_templates", "gauge", "NetFlow v9 and IPFIX templates held.")
        .Sample(v.Intake.TemplatesHeld);
    TFamily(out, "tarvik_templates_refused_total", "counter", "Templates refused, by reason.")
        .Labelled(Label("reason", "exporter_share"), double(t.RefusedShare))
        .Labelled(Label("reason", "store_in_use"), double(t.RefusedInUse))
        .Labelled(Label("reason", "malformed"), double(t.RefusedMalformed));
    TFamily(out, "tarvik_templates_dropped_total", "counter",
            "Templates dropped to make room, by reason.")
        .Labelled(Label("reason", "unused"), double(t.DroppedUnused))
        .Labelled(Label("reason", "idle"), double(t.DroppedIdle));
    TFamily(out, "tarvik_data_sets_unknown_template_total", "counter",
            "Data sets skipped because their template was not (yet) known.")
        .Sample(double(t.UnknownSets));
}

void TableFamilies(QByteArray& out, const TMetricsValues& v)
{
    // The rows and their bounds use the same table labels, so that one family can be set against
    // the other sample by sample.
    TFamily(out, "tarvik_table_rows", "gauge", "Rows of each table.")
        .Labelled(Label("table", "routers"), v.Routers)
        .Labelled(Label("table", "hosts"), v.Hosts)
        .Labelled(Label("table", "clients"), v.Clients);
    TFamily(out, "tarvik_table_rows_limit", "gauge", "The bound of each table.")
        .Labelled(Label("table", "routers"), TTables::kRouterLimit)
        .Labelled(Label("table", "hosts"), TTables::kHostLimit)
        .Labelled(Label("table", "clients"), TTables::kClientLimit);
    TFamily(out, "tarvik_table_rows_replaced_total", "counter",
            "Rows given up at a table's bound for new ones.")
        .Labelled(Label("table", "routers"), double(v.Limits.RoutersReplaced))
        .Labelled(Label("table", "hosts"), double(v.Limits.HostsReplaced))
        .Labelled(Label("table", "clients"), double(v.Limits.ClientsReplaced));
}

void ExportFamilies(QByteArray& out, const TMetricsValues& v)
{
    // The names follow Export's index order: traffic, then state.
    static const char* const jobs[] = {"traffic", "state"};
    TFamily(out, "tarvik_export_queue_flows", "gauge", "Flows waiting for the detailed export.")
        .Sample(double(v.ExportQueue));
    TFamily(out, "tarvik_export_queue_limit", "gauge", "The bound of the export queue.")
        .Sample(double(TTables::kExportQueueLimit));
    TFamily(out, "tarvik_export_queue_dropped_total", "counter",
            "Flows the full export queue could not take.")
        .Sample(double(v.ExportQueueDropped));
    TFamily rows(out, "tarvik_export_rows_total", "counter",
                 "Rows of the table traffic the database committed.");
    // Rows are counted for the traffic job only. Without its export thread the sample is still
    // written, as 0.
    rows.Sample(v.Export[0] ? double(v.Export[0]->RowsExported) : 0);
    TFamily failures(out, "tarvik_export_failures_total", "counter",
                     "Export cycles that failed, by job (no connection included).");
    // A job whose thread does not exist yet reports 0 failures rather than dropping its sample.
    for (size_t job = 0; job < 2; ++job)
        failures.Labelled(Label("job", jobs[job]),
                          v.Export[job] ? double(v.Export[job]->Failures) : 0);
    TFamily age(out, "tarvik_export_last_success_age_seconds", "gauge",
                "Seconds since an export cycle last went well, by job (none before the first).");
    // A job with no thread, or no success yet (LastSuccessMs 0), gets no sample, so no age from
    // the epoch is shown. The age is clamped at 0 if the wall clock went back, and is given in
    // seconds: 2500 ms becomes 2.5.
    for (size_t job = 0; job < 2; ++job)
        if (v.Export[job] && v.Export[job]->LastSuccessMs > 0)
            age.Labelled(Label("job", jobs[job]),
                         double(std::max<qint64>(0, v.NowMs - v.Export[job]->LastSuccessMs)) /
                             1000);
}
} // namespace

// Reads the collector's counts first, then locks the tables once so that every table figure comes
// from the same state. The web view's own figures are left at zero for the caller to fill in.
TMetricsValues GatherMetrics(const TCollector& collector, const TDaten& daten)
{
    TMetricsValues v;
    v.Intake = collector.FlowCounts();
    v.StationDatagrams = collector.StationDatagrams();
    v.NewDevices = collector.Alerts().NewDevices();
    v.Quotas = collector.Alerts().QuotasLookedAt();
    v.KernelDrops = collector.KernelDrops();
    for (const TExportJob job : {TExportJob::Traffic, TExportJob::State})
        if (const msgthread* thread = collector.ExportThread(job))
            v.Export[size_t(job)] = thread->ExportCounts();
    // The clock is read here, so an export's age is measured at gathering time, not at writing
    // time.
    v.NowMs = QDateTime::currentMSecsSinceEpoch();
    // The lock is held until the function returns, across all the table reads below.
    const auto tables = daten.Lock();
    v.Limits = tables->LimitCounts();
    v.Routers = int(tables->Routers().size());
    v.Hosts = tables->HostCount();
    v.Clients = int(tables->Clients().size());
    v.ExportQueue = tables->ExportQueueSize();
    v.ExportQueueDropped = tables->ExportQueueDropped();
    return v;
}

namespace {
void WebFamilies(QByteArray& out, const TMetricsValues& v)
{
    // These counts come from the routes, which fill them in after GatherMetrics.
    TFamily(out, "tarvik_web_requests_total", "counter", "Requests the web view answered, by kind.")
        .Labelled(Label("kind", "page"), double(v.PageRequests))
        .Labelled(Label("kind", "api"), double(v.ApiRequests))
        .Labelled(Label("kind", "metrics"), double(v.MetricsRequests));
    TFamily(out, "tarvik_web_connections", "gauge", "Connections to the web view open now.")
        .Sample(v.WebConnections);
    TFamily(out, "tarvik_web_connections_closed_total", "counter",
            "Connections closed for too many at once, too large or too slow a request.")
        .Sample(double(v.WebConnectionsRefused));
}
} // namespace

// Writes the families in a fixed order. The reserve covers a usual answer; many quota devices
// simply grow the buffer.
QByteArray MetricsText(const TMetricsValues& values)
{
    QByteArray out;
    out.reserve(8192);
    IntakeFamilies(out, values);
    TemplateFamilies(out, values);
    TableFamilies(out, values);
    ExportFamilies(out, values);
    WebFamilies(out, values);
    return out;
}
