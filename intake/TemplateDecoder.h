// NetFlow v9 (RFC 3954) and IPFIX (RFC 7011) decoding: datagrams whose records are
// described by templates the exporter sends beforehand. Templates are kept per exporter
// address and source id (v9) or observation domain (IPFIX); a data set is decoded with the
// template it names, and the records that carry both addresses (IPv4 or IPv6) and a byte
// count become the same FlowRecords as NetFlow v5's. Knows no table.
#pragma once

#include "core/KeyedHash.h"
#include "core/TemplateCounts.h"
#include "intake/DecodedDatagram.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <vector>

// A template as decoding walks it: the fields the collector reads, and runs of the others
// merged into one skip, so that the work per record follows its bytes, not how many fields
// (of no bytes, say) the template names.
struct TTemplateStep {
    enum Kind : quint8 { Skip, Variable, Octets, SrcV4, DstV4, SrcPort, DstPort, SrcV6, DstV6 };
    Kind What = Skip;
    int Length = 0; // bytes; for Variable, read from the record
};

struct TTemplate {
    // The most steps a template may take: no exporter needs a tenth of them, and the store
    // stays within a few megabytes however its 4,096 templates are made.
    static constexpr size_t kMaxSteps = 256;
    std::vector<TTemplateStep> Steps;
    bool Options = false; // an options template: its records describe the exporter
    bool Counts = false;  // its records carry both addresses and a byte count
    int FixedLength = 0;  // bytes per record; -1 when a field has a variable length
};

// The field of a template as the exporter describes it (0 for an enterprise's element).
struct TTemplateField {
    quint16 Type = 0;
    quint16 Length = 0;
    static constexpr quint16 kVariableLength = 65535; // IPFIX only
};

// The template's steps; nothing when it cannot describe a record (a v9 field of length
// 65535, which is IPFIX's variable-length mark; no byte in a record; more steps than any
// exporter's record needs).
std::optional<TTemplate> CompileTemplate(const std::vector<TTemplateField>& fields, bool options,
                                         bool ipfix);

// Templates of all exporters, bounded so that no sender can take all memory, and so that
// senders of templates that never carry data cannot push out or keep out the templates of
// real exporters. Each exporter address holds at most a share of the store. At the bound a
// new template takes the place of the oldest one that never carried data, else of the one
// whose data is longest past if that was long enough ago; else it is refused.
class TTemplateStore {
public:
    static constexpr int kPerAddress = 256;
    static constexpr int kInAll = 4096;
    static constexpr std::chrono::minutes kIdle{30};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TTemplateStore(Clock now = &std::chrono::steady_clock::now);

    // The template id of the exporter (address and source id or domain), or nullptr. A
    // template found for data is in use from then on.
    const TTemplate* FindForData(quint32 address, quint32 domain, quint16 id);
    // Keeps or replaces a template; counts what it refused or dropped.
    void Keep(quint32 address, quint32 domain, quint16 id, TTemplate tmpl, TTemplateCounts& counts);
    // IPFIX withdrawals: one template, or all of the exporter's.
    void Withdraw(quint32 address, quint32 domain, quint16 id);
    void WithdrawAll(quint32 address, quint32 domain);
    int Count() const { return int(m_index.size()); }

private:
    struct Entry {
        quint32 Address = 0;
        quint32 Domain = 0;
        quint16 Id = 0;
        TTemplate Template;
        std::chrono::steady_clock::time_point LastData{};
    };
    using Entries = std::list<Entry>;
    struct Place {
        Entries* List;
        Entries::iterator At;
    };
    static quint64 ExporterKey(quint32 address, quint32 domain)
    {
        return quint64(address) << 32 | domain;
    }
    struct Key {
        quint64 Exporter = 0;
        quint16 Id = 0;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed)
        {
            return KeyedHash(seed, key.Exporter, key.Id);
        }
    };
    static Key KeyOf(quint32 address, quint32 domain, quint16 id)
    {
        return {ExporterKey(address, domain), id};
    }
    bool MakeRoom(TTemplateCounts& counts);
    void Remove(QHash<Key, Place>::iterator found);

    Clock m_now;
    // Templates that have not carried data, oldest first; those that have, the one whose
    // data is longest past first.
    Entries m_unused;
    Entries m_used;
    QHash<Key, Place> m_index;
    QHash<quint64, QSet<quint16>> m_ids; // of each exporter, for withdrawing them all
    QHash<quint32, int> m_perAddress;
};

// The NetFlow version a datagram says it is (its first two bytes); 0 when too short.
int FlowVersion(QByteArrayView datagram);

// Decodes a v9 or IPFIX datagram from the exporter, keeping the templates it brings.
// Returns false when its header is cut short or a set's length leaves the datagram; what
// was decoded before that is in datagram.
bool DecodeTemplated(QByteArrayView bytes, quint32 exporter, TTemplateStore& templates,
                     TDecodedDatagram& datagram);
