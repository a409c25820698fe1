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

// The sender's router row, its sequence state brought up to date; the row, or -1 when its
// stored sequence cannot be read, and whether the datagram's records are to be counted.
std::pair<int, bool> TrackRouter(TTables& tables, QByteArrayView fromIp,
                                 const TDecodedDatagram& datagram, QTime now)
{
    const qint64 sequence = datagram.Sequence;
    int row = tables.FindRouter(fromIp);
    if (row < 0)
        return {AddRouter(tables, fromIp, datagram.Sequence, now), true};
    tables.HeardFromRouter(row);
    TRouterRow& router = tables.RouterRowAt(row);
    const std::optional<qint64> previous = ParseCounter(router.RouterSequence);
    if (!previous)
        return {-1, false};
    if (sequence != *previous) {
        WriteCounter(router.RouterSequence, sequence);
        router.RouterLastFlowTime = ClockText(now);
    }
    if (sequence < *previous) // the exporter started again, or its counter wrapped
        WriteCounter(router.RouterCountedSequence, sequence);
    // An equal sequence marks a repeated datagram (NetFlow v5 and v9). In IPFIX a message of
    // templates only leaves the sequence where it was for the next one.
    return {row, sequence != *previous || datagram.Version == 10};
}
} // namespace

std::optional<FlowStatus> TFlowIntake::HandleDatagram(QByteArrayView datagram,
                                                      QByteArrayView fromIp)
{
    // Decoded before the lock is taken: templates are this intake's own. Any other version
    // is read as NetFlow v5, as ever.
    const int version = FlowVersion(datagram);
    const bool whole =
        version == 9 || version == 10
            ? DecodeTemplated(datagram, ParseDotted(fromIp).value_or(0), m_templates, m_decoded)
            : DecodeFlowDatagram(datagram, m_decoded);
    if (!m_decoded.HeaderRead)
        return {};
    return Account(fromIp, whole);
}

std::optional<FlowStatus> TFlowIntake::Account(QByteArrayView fromIp, bool whole)
{
    const QTime now = m_daten.CurrentTime();
    const auto tables = m_daten.Lock();
    tables->CountTemplated(m_decoded.Ipv6Records, m_decoded.UnknownTemplateSets,
                           m_decoded.TemplatesRefused);
    const auto [row, count] = TrackRouter(*tables, fromIp, m_decoded, now);
    if (!count)
        return {};
    TDatagramAccount account(*tables, m_facts, row, now);
    bool accounted = true;
    for (const FlowRecord& record : m_decoded.Records) {
        if (!(accounted = AccountFlowRecord(record, account)))
            break;
    }
    account.WriteRouterSums();
    if (!accounted || !whole)
        return {};
    AdvanceCountedSequence(tables->RouterRowAt(row), m_decoded.Sequence, m_decoded.SequenceAdvance);
    return FlowStatus{m_decoded.Sequence, int(m_decoded.Records.size())};
}

QStringList FlowStatusLines(QByteArrayView fromIp, const FlowStatus& status)
{
    return {QStringLiteral("IP:") + QString::fromLatin1(fromIp),
            QStringLiteral("FS:%1 Count :%2").arg(status.Sequence).arg(status.Count)};
}
