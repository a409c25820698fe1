// Per-record accounting: flow log, export queue, router and host byte counters.
#include "intake/Accounting.h"

#include "core/Counter.h"

const QByteArray& TrafficMoment::Text()
{
    if (m_text.isEmpty())
        m_text = DayFractionText(m_daten.NowFraction());
    return m_text;
}

namespace {
// Upload (source side) or download (destination side) of one record.
bool CreditLocalSide(TDaten& daten, QByteArrayView address, qint64 bytes, QByteArray& routerCounter,
                     bool upload, TrafficMoment& moment)
{
    if (!daten.IsLocalAddress(address))
        return true;
    if (!AddToCounter(routerCounter, bytes))
        return false;
    const int row = daten.FindHost(address);
    if (row < 0)
        return true;
    THostRow& host = daten.HostRowAt(row);
    if (!AddToCounter(upload ? host.HostUpBytes : host.HostDownBytes, bytes) ||
        !AddToCounter(upload ? host.HostCurrentUpBytes : host.HostCurrentDownBytes, bytes))
        return false;
    host.HostLastTraffic = moment.Text();
    return true;
}
} // namespace

bool AccountFlowRecord(TDaten& daten, const FlowRecord& record, int routerRow,
                       TrafficMoment& moment)
{
    daten.AppendToFlowLog(record);
    if (daten.Settings.ExportEnabled && daten.Settings.ExportDetailed)
        daten.QueueForExport(record);

    char src[kDottedMax];
    char dst[kDottedMax];
    const QByteArrayView srcIp(src, FormatDotted(record.SrcAddr, src));
    const QByteArrayView dstIp(dst, FormatDotted(record.DstAddr, dst));
    TRouterRow& router = daten.RouterTable[routerRow];
    return CreditLocalSide(daten, srcIp, record.Bytes, router.RouterUpBytes, true, moment) &&
           CreditLocalSide(daten, dstIp, record.Bytes, router.RouterDownBytes, false, moment);
}
