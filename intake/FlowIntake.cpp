// Handling of one flow datagram: router tracking by flow sequence, then accounting.
#include "intake/FlowIntake.h"

#include "intake/Accounting.h"
#include "intake/FlowDecoder.h"
#include "intake/TemplateDecoder.h"

namespace {
int AddRouter(TTables& tables, const TAddress& ip, qint64 sequence, QTime now)
{
    TRouterRow row;
    row.RouterIp = ip;
    row.RouterSequence = sequence;
    row.RouterLastFlowTime = now;
    row.RouterCountedSequence = sequence;
    return tables.AddRouterRow(row);
}

// Lost flows are what the router reports beyond the sequence expected from the records
// counted so far; then the expectation moves on by this datagram's records (for NetFlow v9:
// by one export packet). A new router's row expects its first datagram's sequence.
void AdvanceCountedSequence(TRouterRow& router, qint64 sequence, int advance)
{
    router.RouterLostFlows = sequence - router.RouterCountedSequence;
    router.RouterCountedSequence += advance;
}

// The sender's router row, its sequence state brought up to date; the row, and whether the
// datagram's records are to be counted.
std::pair<int, bool> TrackRouter(TTables& tables, const TAddress& from,
                                 const TDecodedDatagram& datagram, QTime now)
{
    const qint64 sequence = datagram.Sequence;
    int row = tables.FindRouter(from);
    if (row < 0)
        return {AddRouter(tables, from, sequence, now), true};
    tables.HeardFromRouter(row);
    TRouterRow& router = tables.RouterRowAt(row);
    const qint64 previous = router.RouterSequence;
    if (sequence != previous) {
        router.RouterSequence = sequence;
        router.RouterLastFlowTime = now;
    }
    if (sequence < previous) // the exporter started again, or its counter wrapped
        router.RouterCountedSequence = sequence;
    // An equal sequence marks a repeated datagram (NetFlow v5 and v9). In IPFIX a message of
    // templates only leaves the sequence where it was for the next one.
    return {row, sequence != previous || datagram.Version == 10};
}
} // namespace

std::optional<FlowStatus> TFlowIntake::HandleDatagram(QByteArrayView datagram, const TAddress& from)
{
    // Decoded before the lock is taken: templates are this intake's own. Any other version
    // is read as NetFlow v5, as ever.
    const int version = FlowVersion(datagram);
    const bool whole = version == 9 || version == 10
                           ? DecodeTemplated(datagram, from.V4Value(), m_templates, m_decoded)
                           : DecodeFlowDatagram(datagram, m_decoded);
    if (!m_decoded.HeaderRead)
        return {};
    return Account(from, whole);
}

std::optional<FlowStatus> TFlowIntake::Account(const TAddress& from, bool whole)
{
    const QTime now = m_daten.CurrentTime();
    const auto tables = m_daten.Lock();
    tables->CountTemplated(m_decoded.UnknownTemplateSets, m_decoded.TemplatesRefused);
    const auto [row, count] = TrackRouter(*tables, from, m_decoded, now);
    if (!count)
        return {};
    TDatagramAccount(*tables, m_facts, row, now).Records(m_decoded.Records);
    if (!whole)
        return {};
    AdvanceCountedSequence(tables->RouterRowAt(row), m_decoded.Sequence, m_decoded.SequenceAdvance);
    return FlowStatus{m_decoded.Sequence, int(m_decoded.Records.size())};
}
