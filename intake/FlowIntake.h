// Handling of one flow datagram, NetFlow v5, v9, IPFIX or sFlow: router tracking by flow
// sequence, then accounting.
#pragma once

#include "core/Data.h"
#include "intake/AddressFacts.h"
#include "intake/FlowStatus.h"
#include "intake/SequenceTracker.h"
#include "intake/TemplateDecoder.h"

#include <array>
#include <optional>

// What the flow port took in since the start, for the metrics.
struct TIntakeCounts {
    enum Version { V5, V9, Ipfix, Sflow, Versions };
    // Datagrams whose header was read, and the flow records counted, by version (any
    // version but 9 and 10 is read as v5; sFlow comes on a port of its own).
    std::array<quint64, Versions> Datagrams{};
    std::array<quint64, Versions> Flows{};
    // Datagrams refused: a v5 datagram longer than any exporter sends; a header that cannot
    // be read; a datagram its stream had already delivered.
    quint64 TooLong = 0;
    quint64 Unreadable = 0;
    quint64 Repeated = 0;
    int TemplatesHeld = 0; // v9 and IPFIX templates in the store now
};

// The flow intake of one data module; it remembers what it learnt of addresses, the
// templates its v9 and IPFIX exporters sent, and the sequence of each exporter's stream.
class TFlowIntake {
public:
    explicit TFlowIntake(TDaten& daten)
        : m_daten(daten)
    {
    }

    // Handles one datagram from the router at from. Returns its status when its records
    // were counted, and nothing when the status box keeps what it shows (a repeated
    // datagram, a datagram cut short). Holds the data module's lock for the datagram.
    std::optional<FlowStatus> HandleDatagram(QByteArrayView datagram, const TAddress& from);
    // The same for an sFlow datagram: the router is the agent it names, each sub-agent a
    // stream of datagrams and each source a stream of samples; the samples missing from
    // the latter are the router's lost flows. agent: the agent named, when one was.
    std::optional<FlowStatus> HandleSflowDatagram(QByteArrayView datagram,
                                                  TAddress* agent = nullptr);
    TIntakeCounts Counts() const;

private:
    // Counts the decoded datagram's records under the data module's lock.
    std::optional<FlowStatus> Account(const TAddress& from, bool whole, int version);
    // sFlow: how the samples' sequences change the agent's lost flows; adds the packets its
    // sources newly could not sample to the row.
    qint64 TakeSamples(const TAddress& agent, TRouterRow& router);
    void TakeDrops(const TStreamKey& source, quint32 drops, TRouterRow& router);

    TDaten& m_daten;
    TAddressFacts m_facts;
    TTemplateStore m_templates;
    TSequenceTracker m_sequences;
    QHash<TStreamKey, quint32> m_sourceDrops; // sFlow: each source's last drop count
    TDecodedDatagram m_decoded; // the datagram in hand; its memory serves the next one
    TIntakeCounts m_counts;
};
