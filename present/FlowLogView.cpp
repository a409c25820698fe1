// What the flow log window shows.
#include "present/FlowLogView.h"

#include <algorithm>
#include <vector>

namespace {
// One accumulator per port 0 to 65,534; port 65,535 has none and is not counted.
constexpr int kPorts = 65535;

bool Counts(FlowLogOptions::Direction counted, FlowLogOptions::Direction direction)
{
    // Both counts either direction; In or Out counts only its own.
    return counted == FlowLogOptions::Both || counted == direction;
}
} // namespace

const std::array<TGridColumn, FlowLogColumn::Count>& FlowLogColumns()
{
    static const std::array<TGridColumn, FlowLogColumn::Count> columns{{
        {.Header = QStringLiteral("Src IP"), .Width = 150, .Widest = Widest::Ipv6Address},
        {.Header = QStringLiteral("Src Port"), .Width = 80, .Widest = QStringLiteral("65535")},
        {.Header = QStringLiteral("Dst IP"), .Width = 150, .Widest = Widest::Ipv6Address},
        {.Header = QStringLiteral("Dst Port"),
         .Width = 80,
         .Widest = QStringLiteral("65535"),
         .Align = TAlign::Centre},
        {.Header = QStringLiteral("Traffic"),
         .Width = 100,
         .HeaderAlign = TAlign::Right,
         .Widest = QStringLiteral("4194304.00 kB"),
         .Align = TAlign::Right,
         .Bold = true},
    }};
    return columns;
}

QString FlowTrafficText(qint64 bytes)
{
    // Zero or negative traffic shows no text; 1,536 bytes shows "1.50 kB".
    return bytes > 0 ? QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" kB")
                     : QString();
}

FlowLogView ComputeFlowLog(const TTables& tables, const FlowLogOptions& options)
{
    FlowLogView view;
    // Indexes 0 to 65,534; the port checks below keep 65,535 out of range.
    std::vector<qint64> perPort(kPorts, 0);
    const bool unfiltered = options.Filter.empty();
    const auto filtered = [&](const TAddress& address) {
        return std::find(options.Filter.cbegin(), options.Filter.cend(), address) !=
               options.Filter.cend();
    };
    // The table rows are walked from the last to the first, so the view lists them in reverse
    // order.
    for (int row = TTables::kFlowLogRows - 1; row >= 0; --row) {
        // Rows no flow has filled yet are listed with empty texts, only while unfiltered.
        const std::optional<FlowRecord> record = tables.FlowLogRecord(row);
        if (!record) {
            if (unfiltered && options.EmptyRows)
                view.Rows.push_back({});
            continue;
        }
        const TAddress& src = record->SrcAddr;
        const TAddress& dst = record->DstAddr;
        // With a filter, a record is shown when its source or its destination is one of the
        // filter's addresses.
        if (!unfiltered && !filtered(src) && !filtered(dst))
            continue;
        FlowLogRowView shown;
        shown.Texts = {QString::fromLatin1(src.Text()), QString::number(record->SrcPort),
                       QString::fromLatin1(dst.Text()), QString::number(record->DstPort),
                       FlowTrafficText(record->Bytes)};
        // Outgoing traffic of a local source counts against its destination port, and incoming
        // traffic of a local destination against its source port; a record with both ends local
        // can be counted twice.
        if (Counts(options.Counted, FlowLogOptions::Out) && tables.IsLocalAddress(src)) {
            shown.SrcLocal = true;
            // Under a filter, only traffic whose local end is itself in the filter is counted,
            // though the row is shown either way.
            if ((unfiltered || filtered(src)) && record->DstPort < kPorts)
                perPort[record->DstPort] += record->Bytes;
        }
        if (Counts(options.Counted, FlowLogOptions::In) && tables.IsLocalAddress(dst)) {
            shown.DstLocal = true;
            if ((unfiltered || filtered(dst)) && record->SrcPort < kPorts)
                perPort[record->SrcPort] += record->Bytes;
        }
        view.Rows.push_back(std::move(shown));
    }
    // Only totals strictly above the threshold get a bar; 2,000,000 bytes give a bar of 1,953 kB,
    // red since they exceed 1,048,576 bytes.
    const qint64 threshold = qint64(options.ThresholdKb) * 1024;
    for (int port = 0; port < kPorts; ++port) {
        const qint64 bytes = perPort[size_t(port)];
        if (bytes > threshold)
            view.Bars.push_back(
                {port, bytes / 1024, bytes > 1048576 ? Colours::Red : Colours::Blue});
    }
    return view;
}

std::vector<TAddress> DeviceAddresses(const TTables& tables, const TAddress& ip)
{
    const int row = tables.FindHost(ip);
    // An address that no host row holds is returned alone.
    if (row < 0)
        return {ip};
    const THostRow& host = tables.Hosts()[row];
    // The host's address comes first, then each tied IPv6 address that differs from it.
    std::vector<TAddress> addresses{host.HostIp};
    for (const THostIpv6& tied : host.HostIpv6) {
        if (tied.Address != host.HostIp)
            addresses.push_back(tied.Address);
    }
    return addresses;
}
