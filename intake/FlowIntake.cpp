// Handling of one flow datagram: router tracking by flow sequence, then accounting.
#include "intake/FlowIntake.h"

#include "core/Counter.h"
#include "intake/Accounting.h"
#include "intake/FlowDecoder.h"

namespace {
int AddRouter(TTables& tables, QByteArrayView ip, quint32 sequence, QTime now)
{
    TRouterRow row;
    row.RouterIp = ip.toByteArray();
    row.RouterSequence = QByteArray::number(sequence);
    row.RouterLastFlowTime = ClockText(now);
    row.RouterCountedSequence = row.RouterSequence;
    return tables.AddRouterRow(std::move(row));
}

bool AccountRecords(TDatagramAccount& account, QByteArrayView datagram, int count)
{
    FlowRecord record;
    for (int i = 0; i < count; ++i) {
        if (!DecodeFlowRecord(datagram, i, record) || !AccountFlowRecord(record, account))
            return false;
    }
    return true;
}

// Lost flows are what the router reports beyond the sequence expected from the records
// counted so far; then the expectation moves on by this datagram's records. A new router's
// row expects its first datagram's sequence.
void AdvanceCountedSequence(TRouterRow& router, qint64 sequence, int count)
{
    const std::optional<qint64> counted = ParseCounter(router.RouterCountedSequence);
    if (!counted)
        return;
    WriteCounter(router.RouterLostFlows, sequence - *counted);
    WriteCounter(router.RouterCountedSequence, *counted + count);
}
} // namespace

std::optional<FlowStatus> TFlowIntake::HandleDatagram(QByteArrayView datagram,
                                                      QByteArrayView fromIp)
{
    FlowHeader header;
    if (!DecodeFlowHeader(datagram, header))
        return {};
    const qint64 sequence = header.Sequence;

    const QTime now = m_daten.CurrentTime();
    const auto tables = m_daten.Lock();
    int row = tables->FindRouter(fromIp);
    qint64 previous = -1;
    if (row < 0) {
        row = AddRouter(*tables, fromIp, header.Sequence, now);
    } else {
        tables->HeardFromRouter(row);
        TRouterRow& router = tables->RouterRowAt(row);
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
        TDatagramAccount account(*tables, m_facts, row, now);
        const bool whole = AccountRecords(account, datagram, header.Count);
        account.WriteRouterSums();
        if (!whole)
            return {};
        status = FlowStatus{sequence, header.Count};
        // Like every later datagram, the first one moves the expected sequence on by its
        // records: they were counted, not lost. A repeated datagram adds nothing.
        AdvanceCountedSequence(tables->RouterRowAt(row), sequence, header.Count);
    }
    return status;
}

QStringList FlowStatusLines(QByteArrayView fromIp, const FlowStatus& status)
{
    return {QStringLiteral("IP:") + QString::fromLatin1(fromIp),
            QStringLiteral("FS:%1 Count :%2").arg(status.Sequence).arg(status.Count)};
}
