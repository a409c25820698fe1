// Handling of one flow datagram: router tracking by flow sequence, then accounting.
#include "intake/FlowIntake.h"

#include "intake/Accounting.h"
#include "intake/FlowDecoder.h"
#include "intake/SflowDecoder.h"
#include "intake/TemplateDecoder.h"

#include <algorithm>

namespace {
// The stream kind of an sFlow source's samples, beside its agent's datagrams.
constexpr int kSflowSamples = kSflowVersion + 1;
// Sub-agents an agent's row lists.
constexpr qsizetype kSubAgentsShown = 16;

int AddRouter(TTables& tables, const TAddress& ip, qint64 sequence, QTime now)
{
    TRouterRow row;
    row.RouterIp = ip;
    row.RouterSequence = sequence;
    row.RouterLastFlowTime = now;
    row.RouterCountedSequence = sequence;
    return tables.AddRouterRow(row);
}

// The sender's router row, found or made; it was heard from now.
int RouterRow(TTables& tables, const TAddress& from, qint64 sequence, QTime now)
{
    const int row = tables.FindRouter(from);
    if (row < 0)
        return AddRouter(tables, from, sequence, now);
    tables.HeardFromRouter(row);
    return row;
}

// The row shows the last sequence counted, its stream's counted sequence, and the flows
// missing from all of the router's streams.
void ShowSequence(TRouterRow& router, qint64 sequence, qint64 counted, qint64 lostChange, QTime now)
{
    if (router.RouterSequence != sequence) {
        router.RouterSequence = sequence;
        router.RouterLastFlowTime = now;
    }
    router.RouterCountedSequence = counted;
    router.RouterLostFlows = std::max<qint64>(0, router.RouterLostFlows + lostChange);
}

// The MAC as station reports write it, in capitals or not.
QByteArray MacText(quint64 mac, bool capitals)
{
    QByteArray text = QByteArray::number(mac | (quint64(1) << 48), 16).mid(1);
    for (qsizetype at = 10; at > 0; at -= 2)
        text.insert(at, ':');
    return capitals ? text.toUpper() : text;
}

// A sampled frame's IPv6 address that no device has yet joins the device whose MAC the frame
// carries, when that device is known from station reports and the address is one of ours:
// a dual-stack LAN needs no reporter that speaks IPv6. The station reports' rules apply
// (the local subnets, the device's bound of IPv6 addresses).
void LearnAddress(TTables& tables, const TAddress& address, quint64 mac)
{
    if (mac == 0 || !address.IsV6() || tables.FindHost(address) >= 0 ||
        tables.TiedRow(address) >= 0)
        return;
    for (const bool capitals : {true, false}) {
        const QByteArray text = MacText(mac, capitals);
        const int row = tables.FindMac(text);
        if (row >= 0) {
            const QByteArray nic = tables.HostRowAt(row).HostDevice;
            tables.ReportHost(address, text, nic);
            return;
        }
    }
}

TIntakeCounts::Version CountedVersion(int version)
{
    if (version == 9)
        return TIntakeCounts::V9;
    if (version == kSflowVersion)
        return TIntakeCounts::Sflow;
    return version == 10 ? TIntakeCounts::Ipfix : TIntakeCounts::V5;
}
} // namespace

std::optional<FlowStatus> TFlowIntake::HandleDatagram(QByteArrayView datagram, const TAddress& from)
{
    // Decoded before the lock is taken: templates are this intake's own. Any other version
    // is read as NetFlow v5, as ever.
    const int version = FlowVersion(datagram);
    const bool templated = version == 9 || version == 10;
    if (!templated && datagram.size() > kMaxV5Datagram) {
        ++m_counts.TooLong;
        return {};
    }
    const bool whole = templated ? DecodeTemplated(datagram, from.V4Value(), m_templates, m_decoded)
                                 : DecodeFlowDatagram(datagram, m_decoded);
    if (!m_decoded.HeaderRead) {
        ++m_counts.Unreadable;
        return {};
    }
    return Account(from, whole, version);
}

std::optional<FlowStatus> TFlowIntake::HandleSflowDatagram(QByteArrayView datagram, TAddress* agent)
{
    const bool whole = DecodeSflowDatagram(datagram, m_decoded);
    if (!m_decoded.HeaderRead) {
        ++m_counts.Unreadable;
        return {};
    }
    if (agent)
        *agent = m_decoded.Agent;
    return Account(m_decoded.Agent, whole, kSflowVersion);
}

// The source's drop counter, from a sample in order: what it grew by, or all of it where the
// counter started again.
void TFlowIntake::TakeDrops(const TStreamKey& source, quint32 drops, TRouterRow& router)
{
    if (m_sourceDrops.size() >= TSequenceTracker::kStreams && !m_sourceDrops.contains(source))
        m_sourceDrops.clear();
    quint32& last = m_sourceDrops[source];
    router.RouterSampleDrops += drops >= last ? drops - last : drops;
    last = drops;
}

qint64 TFlowIntake::TakeSamples(const TAddress& agent, TRouterRow& router)
{
    if (!router.RouterSubAgents.contains(m_decoded.Domain) &&
        router.RouterSubAgents.size() < kSubAgentsShown) {
        router.RouterSubAgents.append(m_decoded.Domain);
        std::sort(router.RouterSubAgents.begin(), router.RouterSubAgents.end());
    }
    // A run of samples of one source in sequence is taken as one step: most datagrams hold
    // a run or two, and each step is a look-up of the source's stream.
    qint64 lost = 0;
    const auto& samples = m_decoded.Samples;
    for (size_t first = 0, end = 0; first < samples.size(); first = end) {
        for (end = first + 1;
             end < samples.size() && samples[end].Source == samples[first].Source &&
             samples[end].Sequence == samples[end - 1].Sequence + 1;
             ++end) {
        }
        const TStreamKey source{agent, samples[first].Source, kSflowSamples};
        const TSequenceTracker::TStep step =
            m_sequences.Take(source, samples[first].Sequence, int(end - first), true);
        lost += step.LostChange;
        if (step.Forward)
            TakeDrops(source, samples[end - 1].Drops, router);
    }
    return lost;
}

std::optional<FlowStatus> TFlowIntake::Account(const TAddress& from, bool whole, int version)
{
    const QTime now = m_daten.CurrentTime();
    const TSequenceTracker::TStep step =
        m_sequences.Take({from, m_decoded.Domain, m_decoded.Version}, m_decoded.Sequence,
                         m_decoded.SequenceAdvance, whole);
    const auto tables = m_daten.Lock();
    tables->CountTemplates(m_decoded.Templates);
    const int row = RouterRow(*tables, from, m_decoded.Sequence, now);
    if (!step.Count) { // a repeated datagram
        ++m_counts.Repeated;
        return {};
    }
    const auto counted = CountedVersion(version);
    ++m_counts.Datagrams[counted];
    m_counts.Flows[counted] += m_decoded.Records.size();
    TRouterRow& router = tables->RouterRowAt(row);
    // sFlow's lost flows are the samples missing from its sources' sequences, which also
    // see every datagram lost.
    const qint64 lostChange =
        version == kSflowVersion ? TakeSamples(from, router) : step.LostChange;
    ShowSequence(router, m_decoded.Sequence, step.Counted, lostChange, now);
    for (size_t i = 0; i < m_decoded.Macs.size() && i < m_decoded.Records.size(); ++i) {
        LearnAddress(*tables, m_decoded.Records[i].SrcAddr, m_decoded.Macs[i].first);
        LearnAddress(*tables, m_decoded.Records[i].DstAddr, m_decoded.Macs[i].second);
    }
    TDatagramAccount(*tables, m_facts, row, now).Records(m_decoded.Records);
    if (!whole)
        return {};
    return FlowStatus{m_decoded.Sequence, int(m_decoded.Records.size())};
}

TIntakeCounts TFlowIntake::Counts() const
{
    TIntakeCounts counts = m_counts;
    counts.TemplatesHeld = m_templates.Count();
    return counts;
}
