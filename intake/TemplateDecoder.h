// NetFlow v9 (RFC 3954) and IPFIX (RFC 7011) decoding: datagrams whose records are
// described by templates the exporter sends beforehand. Templates are kept per exporter
// address and source id (v9) or observation domain (IPFIX); a data set is decoded with the
// template it names, and the records that carry both addresses (IPv4 or IPv6) and a byte
// count become the same FlowRecords as NetFlow v5's. Knows no table.
#pragma once

#include "intake/DecodedDatagram.h"

#include <QByteArrayView>
#include <QHash>
#include <vector>

// The fields of a template, as far as decoding needs them.
struct TTemplateField {
    quint16 Type = 0;   // the information element; 0 for one of an enterprise
    quint16 Length = 0; // bytes in a record; kVariableLength for a variable one (IPFIX)
    static constexpr quint16 kVariableLength = 65535;
};

struct TTemplate {
    std::vector<TTemplateField> Fields;
    bool Options = false; // an options template: its records describe the exporter
};

// Templates of all exporters, bounded so that no sender can take all memory.
class TTemplateStore {
public:
    static constexpr int kPerExporter = 256;
    static constexpr int kInAll = 4096;

    // The template id of the exporter (address and source id or domain), or nullptr.
    const TTemplate* Find(quint32 address, quint32 domain, quint16 id) const;
    // Keeps or replaces a template; false when a bound refuses it.
    bool Keep(quint32 address, quint32 domain, quint16 id, TTemplate tmpl);
    // IPFIX withdrawals: one template, or all of the exporter's.
    void Withdraw(quint32 address, quint32 domain, quint16 id);
    void WithdrawAll(quint32 address, quint32 domain);
    int Count() const { return m_count; }

private:
    static quint64 Key(quint32 address, quint32 domain) { return quint64(address) << 32 | domain; }
    QHash<quint64, QHash<quint16, TTemplate>> m_exporters;
    int m_count = 0;
};

// The NetFlow version a datagram says it is (its first two bytes); 0 when too short.
int FlowVersion(QByteArrayView datagram);

// Decodes a v9 or IPFIX datagram from the exporter, keeping the templates it brings.
// Returns false when its header is cut short or a set's length leaves the datagram; what
// was decoded before that is in datagram.
bool DecodeTemplated(QByteArrayView bytes, quint32 exporter, TTemplateStore& templates,
                     TDecodedDatagram& datagram);
