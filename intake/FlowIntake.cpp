// Handling of one flow datagram: router tracking by flow sequence, then accounting.
#include "intake/FlowIntake.h"

#include "core/Counter.h"
#include "intake/Accounting.h"
#include "intake/FlowDecoder.h"

namespace {
int FindRouter(const TDaten& daten, QByteArrayView ip)
{
    for (qsizetype i = daten.RouterTable.size() - 1; i >= 0; --i) {
        if (daten.RouterTable[i].RouterIp == ip)
            return int(i);
    }
    return -1;
}

int AddRouter(TDaten& daten, QByteArrayView ip, quint32 sequence, QTime now)
{
    TRouterRow row;
    row.RouterIp = ip.toByteArray();
    row.RouterSequence = QByteArray::number(sequence);
    row.RouterLastFlowTime = ClockText(now);
    row.RouterCountedSequence = row.RouterSequence;
    daten.RouterTable.append(std::move(row));
    return int(daten.RouterTable.size() - 1);
}

bool AccountRecords(TDaten& daten, QByteArrayView datagram, int count, int routerRow, QTime now)
{
    TDatagramAccount account(daten, routerRow, now);
    FlowRecord record;
    for (int i = 0; i < count; ++i) {
        if (!DecodeFlowRecord(datagram, i, record) || !AccountFlowRecord(record, account))
            return false;
    }
    return true;
}

// Lost flows are what the router reports beyond the sequence expected from the records
// counted so far; then the expectation moves on by this datagram's records.
void AdvanceCountedSequence(TRouterRow& router, qint64 sequence, int count)
{
    const std::optional<qint64> counted = ParseCounter(router.RouterCountedSequence);
    if (!counted)
        return;
    WriteCounter(router.RouterLostFlows, sequence - *counted);
    WriteCounter(router.RouterCountedSequence, *counted + count);
}
} // namespace

std::optional<FlowStatus> HandleFlowDatagram(TDaten& daten, QByteArrayView datagram,
                                             QByteArrayView fromIp)
{
    FlowHeader header;
    if (!DecodeFlowHeader(datagram, header))
        return {};
    const qint64 sequence = header.Sequence;

    const QTime now = daten.CurrentTime();
    const auto guard = daten.Lock();
    int row = FindRouter(daten, fromIp);
    const bool created = row < 0;
    qint64 previous = -1;
    if (created) {
        row = AddRouter(daten, fromIp, header.Sequence, now);
    } else {
        TRouterRow& router = daten.RouterTable[row];
        const std::optional<qint64> stored = ParseCounter(router.RouterSequence);
        if (!stored)
            return {};
        previous = *stored;
        if (sequence != previous) {
            WriteCounter(router.RouterSequence, sequence);
            router.RouterLastFlowTime = ClockText(now);
        }
        if (sequence < previous)
            WriteCounter(router.RouterCountedSequence, sequence);
    }

    std::optional<FlowStatus> status;
    if (sequence != previous) {
        if (!AccountRecords(daten, datagram, header.Count, row, now))
            return {};
        status = FlowStatus{sequence, header.Count};
    }
    if (!created)
        AdvanceCountedSequence(daten.RouterTable[row], sequence, header.Count);
    return status;
}

QStringList FlowStatusLines(QByteArrayView fromIp, const FlowStatus& status)
{
    return {QStringLiteral("IP:") + QString::fromLatin1(fromIp),
            QStringLiteral("FS:%1 Count :%2").arg(status.Sequence).arg(status.Count)};
}
