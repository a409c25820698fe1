// Handling of one flow datagram: router tracking by flow sequence, then accounting.
#include "intake/FlowIntake.h"

#include "core/Counter.h"
#include "intake/Accounting.h"
#include "intake/FlowDecoder.h"
#include "intake/TemplateDecoder.h"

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
// counted so far; then the expectation moves on by this datagram's records (for NetFlow v9:
// by one export packet). A new router's row expects its first datagram's sequence.
void AdvanceCountedSequence(TRouterRow& router, qint64 sequence, int advance)
{
    const std::optional<qint64> counted = ParseCounter(router.RouterCountedSequence);
    if (!counted)
        return;
    WriteCounter(router.RouterLostFlows, sequence - *counted);
    WriteCounter(router.RouterCountedSequence, *counted + advance);
}

// What a datagram says of its exporter's sequence.
struct Sequence {
    qint64 Value = 0;
    int Advance = 0; // how far the expectation moves on once its records are counted
    // An equal sequence marks a repeated datagram (NetFlow v5 and v9). In IPFIX a message of
    // templates only leaves the sequence where it was for the next one.
    bool RepeatsWhenEqual = true;
};

// The sender's router row, its sequence state brought up to date; the row, or -1 when its
// stored sequence cannot be read, and whether the datagram's records are to be counted.
std::pair<int, bool> TrackRouter(TTables& tables, QByteArrayView fromIp, const Sequence& sequence,
                                 QTime now)
{
    int row = tables.FindRouter(fromIp);
    if (row < 0)
        return {AddRouter(tables, fromIp, quint32(sequence.Value), now), true};
    tables.HeardFromRouter(row);
    TRouterRow& router = tables.RouterRowAt(row);
    const std::optional<qint64> previous = ParseCounter(router.RouterSequence);
    if (!previous)
        return {-1, false};
    if (sequence.Value != *previous) {
        WriteCounter(router.RouterSequence, sequence.Value);
        router.RouterLastFlowTime = ClockText(now);
    }
    if (sequence.Value < *previous) // the exporter started again, or its counter wrapped
        WriteCounter(router.RouterCountedSequence, sequence.Value);
    return {row, sequence.Value != *previous || !sequence.RepeatsWhenEqual};
}
} // namespace

std::optional<FlowStatus> TFlowIntake::HandleDatagram(QByteArrayView datagram,
                                                      QByteArrayView fromIp)
{
    // Any other version is read as NetFlow v5, as ever.
    const int version = FlowVersion(datagram);
    if (version == 9 || version == 10)
        return HandleTemplated(datagram, fromIp);
    return HandleV5(datagram, fromIp);
}

std::optional<FlowStatus> TFlowIntake::HandleV5(QByteArrayView datagram, QByteArrayView fromIp)
{
    FlowHeader header;
    if (!DecodeFlowHeader(datagram, header))
        return {};
    const QTime now = m_daten.CurrentTime();
    const auto tables = m_daten.Lock();
    const auto [row, count] = TrackRouter(*tables, fromIp, {header.Sequence, header.Count}, now);
    if (!count)
        return {};
    TDatagramAccount account(*tables, m_facts, row, now);
    const bool whole = AccountRecords(account, datagram, header.Count);
    account.WriteRouterSums();
    if (!whole)
        return {};
    AdvanceCountedSequence(tables->RouterRowAt(row), header.Sequence, header.Count);
    return FlowStatus{header.Sequence, header.Count};
}

std::optional<FlowStatus> TFlowIntake::HandleTemplated(QByteArrayView datagram,
                                                       QByteArrayView fromIp)
{
    // Decoded before the lock is taken: templates are this intake's own.
    TTemplatedDatagram decoded;
    const bool whole =
        DecodeTemplated(datagram, ParseDotted(fromIp).value_or(0), m_templates, decoded);
    if (!decoded.HeaderRead)
        return {};
    const QTime now = m_daten.CurrentTime();
    const auto tables = m_daten.Lock();
    tables->CountTemplated(decoded.Ipv6Records, decoded.UnknownTemplateSets,
                           decoded.TemplatesRefused);
    const Sequence sequence{decoded.Sequence, decoded.SequenceAdvance, decoded.Version == 9};
    const auto [row, count] = TrackRouter(*tables, fromIp, sequence, now);
    if (!count)
        return {};
    TDatagramAccount account(*tables, m_facts, row, now);
    bool accounted = true;
    for (const FlowRecord& record : decoded.Records) {
        if (!(accounted = AccountFlowRecord(record, account)))
            break;
    }
    account.WriteRouterSums();
    if (!accounted || !whole)
        return {};
    AdvanceCountedSequence(tables->RouterRowAt(row), sequence.Value, sequence.Advance);
    return FlowStatus{sequence.Value, int(decoded.Records.size())};
}

QStringList FlowStatusLines(QByteArrayView fromIp, const FlowStatus& status)
{
    return {QStringLiteral("IP:") + QString::fromLatin1(fromIp),
            QStringLiteral("FS:%1 Count :%2").arg(status.Sequence).arg(status.Count)};
}
