// NetFlow v9 and IPFIX decoding: templates kept per exporter, data records decoded.
#include "intake/TemplateDecoder.h"

#include <QtEndian>
#include <limits>

namespace {
// Information elements (v9 field types have the same numbers).
enum : quint16 {
    kOctets = 1,   // octetDeltaCount, IN_BYTES
    kSrcPort = 7,  // sourceTransportPort, L4_SRC_PORT
    kSrcIpv4 = 8,  // sourceIPv4Address, IPV4_SRC_ADDR
    kDstPort = 11, // destinationTransportPort, L4_DST_PORT
    kDstIpv4 = 12, // destinationIPv4Address, IPV4_DST_ADDR
    kSrcIpv6 = 27,
    kDstIpv6 = 28,
};

// Set ids.
enum : quint16 {
    kV9Templates = 0,
    kV9OptionTemplates = 1,
    kIpfixTemplates = 2,
    kIpfixOptionTemplates = 3,
    kFirstDataSet = 256,
};

constexpr quint16 kEnterpriseBit = 0x8000;

// Big-endian reads inside [at, end) of the datagram; nothing is read past end.
class Cursor {
public:
    Cursor(QByteArrayView bytes, qsizetype at, qsizetype end)
        : m_p(reinterpret_cast<const uchar*>(bytes.data()))
        , m_at(at)
        , m_end(end)
    {
    }
    qsizetype Left() const { return m_end - m_at; }
    bool Has(qsizetype n) const { return n >= 0 && Left() >= n; }
    const uchar* Here() const { return m_p + m_at; }
    quint64 Unsigned(int length) // length 0 to 8 bytes, as the caller checked
    {
        quint64 value = 0;
        for (int i = 0; i < length; ++i)
            value = value << 8 | m_p[m_at++];
        return value;
    }
    quint16 U16() { return quint16(Unsigned(2)); }
    quint32 U32() { return quint32(Unsigned(4)); }
    TAddress V6() // 16 bytes, as the caller checked
    {
        const TAddress address = TAddress::V6(m_p + m_at);
        m_at += 16;
        return address;
    }
    void Skip(qsizetype n) { m_at += n; }
    qsizetype At() const { return m_at; }

private:
    const uchar* m_p;
    qsizetype m_at;
    qsizetype m_end;
};

struct Context {
    quint32 Exporter = 0;
    quint32 Domain = 0;
    TTemplateStore& Templates;
    TDecodedDatagram& Out;
};

void Keep(Context& c, quint16 id, const std::vector<TTemplateField>& fields, bool options)
{
    std::optional<TTemplate> tmpl = CompileTemplate(fields, options, c.Out.Version == 10);
    if (!tmpl)
        ++c.Out.Templates.RefusedMalformed;
    else
        c.Templates.Keep(c.Exporter, c.Domain, id, std::move(*tmpl), c.Out.Templates);
}

// A v9 template flowset; false when it is cut short.
bool ReadV9Templates(Context& c, Cursor set, bool options)
{
    std::vector<TTemplateField> fields;
    while (set.Left() >= (options ? 6 : 4)) {
        const quint16 id = set.U16();
        qsizetype count = 0;
        if (options) {
            const quint16 scopeBytes = set.U16();
            const quint16 optionBytes = set.U16();
            count = (qsizetype(scopeBytes) + optionBytes) / 4;
        } else {
            count = set.U16();
        }
        if (!set.Has(count * 4) || id < kFirstDataSet)
            return false;
        fields.clear();
        for (qsizetype i = 0; i < count; ++i) {
            const quint16 type = set.U16();
            fields.push_back({type, set.U16()});
        }
        Keep(c, id, fields, options);
    }
    return true; // what is left is padding
}

// An IPFIX template set; false when it is cut short.
bool ReadIpfixTemplates(Context& c, Cursor set, bool options)
{
    std::vector<TTemplateField> fields;
    while (set.Left() >= 4) {
        const quint16 id = set.U16();
        const quint16 count = set.U16();
        if (count == 0) { // a withdrawal
            if (id == kIpfixTemplates || id == kIpfixOptionTemplates)
                c.Templates.WithdrawAll(c.Exporter, c.Domain);
            else
                c.Templates.Withdraw(c.Exporter, c.Domain, id);
            continue;
        }
        if (options && !set.Has(2))
            return false;
        if (options)
            set.Skip(2); // the scope field count: scope fields are skipped like the others
        fields.clear();
        for (quint16 i = 0; i < count; ++i) {
            if (!set.Has(4))
                return false;
            const quint16 element = set.U16();
            const quint16 length = set.U16();
            const bool enterprise = element & kEnterpriseBit;
            if (enterprise && !set.Has(4))
                return false;
            if (enterprise)
                set.Skip(4);
            fields.push_back({quint16(enterprise ? 0 : element), length});
        }
        if (id < kFirstDataSet)
            return false;
        Keep(c, id, fields, options);
    }
    return true;
}

// The length of a variable-length value (RFC 7011 section 7); false when the set ends first.
bool VariableLength(Cursor& set, qsizetype& length)
{
    if (!set.Has(1))
        return false;
    length = qsizetype(set.Unsigned(1));
    if (length == 255) {
        if (!set.Has(2))
            return false;
        length = set.U16();
    }
    return set.Has(length);
}

// One record of the template; false when the set holds no whole record any more.
bool ReadRecord(Cursor& set, const TTemplate& tmpl, TDecodedDatagram& out)
{
    const qsizetype start = set.At();
    FlowRecord flow;
    for (const TTemplateStep& step : tmpl.Steps) {
        qsizetype length = step.Length;
        if (step.What == TTemplateStep::Variable ? !VariableLength(set, length) : !set.Has(length))
            return false;
        switch (step.What) {
        case TTemplateStep::Octets:
            flow.Bytes = qint64(
                std::min<quint64>(set.Unsigned(int(length)), std::numeric_limits<qint64>::max()));
            break;
        case TTemplateStep::SrcV4:
            flow.SrcAddr = TAddress::V4(set.U32());
            break;
        case TTemplateStep::DstV4:
            flow.DstAddr = TAddress::V4(set.U32());
            break;
        case TTemplateStep::SrcPort:
            flow.SrcPort = set.U16();
            break;
        case TTemplateStep::DstPort:
            flow.DstPort = set.U16();
            break;
        case TTemplateStep::SrcV6:
            flow.SrcAddr = set.V6();
            break;
        case TTemplateStep::DstV6:
            flow.DstAddr = set.V6();
            break;
        case TTemplateStep::Skip:
        case TTemplateStep::Variable:
            set.Skip(length);
            break;
        }
    }
    if (set.At() == start)
        return false; // a record of no bytes: nothing more to read
    if (tmpl.Counts)
        out.Records.push_back(flow);
    return true;
}

// A byte count of 1 to 8 bytes at p.
quint64 CountAt(const uchar* p, int length)
{
    switch (length) {
    case 4:
        return qFromBigEndian<quint32>(p);
    case 8:
        return qFromBigEndian<quint64>(p);
    default: {
        quint64 value = 0;
        for (int i = 0; i < length; ++i)
            value = value << 8 | p[i];
        return value;
    }
    }
}

// A record of a template without variable-length fields, whose bytes the caller checked.
FlowRecord FixedRecordAt(const uchar* p, const TTemplate& tmpl)
{
    FlowRecord flow;
    for (const TTemplateStep& step : tmpl.Steps) {
        switch (step.What) {
        case TTemplateStep::Octets:
            flow.Bytes = qint64(
                std::min<quint64>(CountAt(p, step.Length), std::numeric_limits<qint64>::max()));
            break;
        case TTemplateStep::SrcV4:
            flow.SrcAddr = TAddress::V4(qFromBigEndian<quint32>(p));
            break;
        case TTemplateStep::DstV4:
            flow.DstAddr = TAddress::V4(qFromBigEndian<quint32>(p));
            break;
        case TTemplateStep::SrcPort:
            flow.SrcPort = qFromBigEndian<quint16>(p);
            break;
        case TTemplateStep::DstPort:
            flow.DstPort = qFromBigEndian<quint16>(p);
            break;
        case TTemplateStep::SrcV6:
            flow.SrcAddr = TAddress::V6(p);
            break;
        case TTemplateStep::DstV6:
            flow.DstAddr = TAddress::V6(p);
            break;
        case TTemplateStep::Skip:
        case TTemplateStep::Variable:
            break;
        }
        p += step.Length;
    }
    return flow;
}

// A data set; its records advance an IPFIX exporter's sequence. Records of a fixed length
// are counted by it (and read only when they carry what the collector counts); those with
// variable-length fields are walked one by one.
void ReadData(Context& c, quint16 id, Cursor set)
{
    const TTemplate* tmpl = c.Templates.FindForData(c.Exporter, c.Domain, id);
    if (!tmpl) {
        ++c.Out.Templates.UnknownSets; // not guessed: its records' layout is unknown
        return;
    }
    const bool ipfix = c.Out.Version == 10;
    if (tmpl->FixedLength > 0) {
        const qsizetype records = set.Left() / tmpl->FixedLength; // the rest is padding
        if (ipfix)
            c.Out.SequenceAdvance += int(records);
        if (!tmpl->Counts)
            return;
        const uchar* p = set.Here();
        for (qsizetype i = 0; i < records; ++i, p += tmpl->FixedLength)
            c.Out.Records.push_back(FixedRecordAt(p, *tmpl));
        return;
    }
    if (!tmpl->Counts && !ipfix)
        return;
    while (set.Left() > 0 && ReadRecord(set, *tmpl, c.Out)) {
        if (ipfix)
            ++c.Out.SequenceAdvance;
    }
}

// The sets or flowsets from at to end; false when one is cut short or runs past the end.
bool ReadSets(Context& c, QByteArrayView bytes, qsizetype at, qsizetype end)
{
    while (end - at >= 4) {
        Cursor header(bytes, at, end);
        const quint16 id = header.U16();
        const quint16 length = header.U16();
        if (length < 4 || length > end - at)
            return false;
        const Cursor body(bytes, at + 4, at + length);
        at += length;
        const bool v9 = c.Out.Version == 9;
        bool whole = true;
        if (id == (v9 ? kV9Templates : kIpfixTemplates))
            whole = v9 ? ReadV9Templates(c, body, false) : ReadIpfixTemplates(c, body, false);
        else if (id == (v9 ? kV9OptionTemplates : kIpfixOptionTemplates))
            whole = v9 ? ReadV9Templates(c, body, true) : ReadIpfixTemplates(c, body, true);
        else if (id >= kFirstDataSet)
            ReadData(c, id, body);
        if (!whole)
            return false;
    }
    return at == end || c.Out.Version == 9; // v9 may pad after its last flowset
}

// What decoding does with a field: reads it when the collector counts it and its length is
// the one the field has, skips it otherwise.
TTemplateStep::Kind StepFor(const TTemplateField& field)
{
    switch (field.Type) {
    case kOctets:
        return field.Length >= 1 && field.Length <= 8 ? TTemplateStep::Octets : TTemplateStep::Skip;
    case kSrcIpv4:
    case kDstIpv4:
        if (field.Length != 4)
            return TTemplateStep::Skip;
        return field.Type == kSrcIpv4 ? TTemplateStep::SrcV4 : TTemplateStep::DstV4;
    case kSrcPort:
    case kDstPort:
        if (field.Length != 2)
            return TTemplateStep::Skip;
        return field.Type == kSrcPort ? TTemplateStep::SrcPort : TTemplateStep::DstPort;
    case kSrcIpv6:
    case kDstIpv6:
        if (field.Length != 16)
            return TTemplateStep::Skip;
        return field.Type == kSrcIpv6 ? TTemplateStep::SrcV6 : TTemplateStep::DstV6;
    default:
        return TTemplateStep::Skip;
    }
}
} // namespace

std::optional<TTemplate> CompileTemplate(const std::vector<TTemplateField>& fields, bool options,
                                         bool ipfix)
{
    TTemplate tmpl;
    tmpl.Options = options;
    bool variable = false;
    qint64 fixed = 0;
    bool src = false, dst = false, octets = false;
    for (const TTemplateField& field : fields) {
        if (field.Length == TTemplateField::kVariableLength) {
            if (!ipfix) // v9 has no variable-length fields: no record fits this template
                return std::nullopt;
            tmpl.Steps.push_back({TTemplateStep::Variable, 0});
            variable = true;
            continue;
        }
        fixed += field.Length;
        const TTemplateStep::Kind kind = options ? TTemplateStep::Skip : StepFor(field);
        src = src || kind == TTemplateStep::SrcV4 || kind == TTemplateStep::SrcV6;
        dst = dst || kind == TTemplateStep::DstV4 || kind == TTemplateStep::DstV6;
        octets = octets || kind == TTemplateStep::Octets;
        if (kind != TTemplateStep::Skip)
            tmpl.Steps.push_back({kind, field.Length});
        else if (!tmpl.Steps.empty() && tmpl.Steps.back().What == TTemplateStep::Skip)
            tmpl.Steps.back().Length += field.Length;
        else if (field.Length > 0)
            tmpl.Steps.push_back({TTemplateStep::Skip, field.Length});
    }
    if ((!variable && fixed == 0) || tmpl.Steps.size() > TTemplate::kMaxSteps)
        return std::nullopt; // a record of no bytes, or a template made to take memory
    tmpl.Counts = src && dst && octets;
    tmpl.FixedLength =
        variable ? -1 : int(std::min<qint64>(fixed, std::numeric_limits<int>::max()));
    return tmpl;
}

TTemplateStore::TTemplateStore(Clock now)
    : m_now(std::move(now))
{
}

const TTemplate* TTemplateStore::FindForData(quint32 address, quint32 domain, quint16 id)
{
    const auto found = m_index.find(KeyOf(address, domain, id));
    if (found == m_index.end())
        return nullptr;
    Place& place = *found;
    place.At->LastData = m_now();
    m_used.splice(m_used.end(), *place.List, place.At); // now the most recently used
    place.List = &m_used;
    return &place.At->Template;
}

void TTemplateStore::Keep(quint32 address, quint32 domain, quint16 id, TTemplate tmpl,
                          TTemplateCounts& counts)
{
    const auto found = m_index.find(KeyOf(address, domain, id));
    if (found != m_index.end()) { // a refresh or a new definition: in use as it was
        found->At->Template = std::move(tmpl);
        return;
    }
    if (m_perAddress.value(address) >= kPerAddress) {
        ++counts.RefusedShare;
        return;
    }
    if (Count() >= kInAll && !MakeRoom(counts)) {
        ++counts.RefusedInUse;
        return;
    }
    m_unused.push_back(Entry{address, domain, id, std::move(tmpl), {}});
    m_index.insert(KeyOf(address, domain, id), Place{&m_unused, std::prev(m_unused.end())});
    m_ids[ExporterKey(address, domain)].insert(id);
    ++m_perAddress[address];
}

bool TTemplateStore::MakeRoom(TTemplateCounts& counts)
{
    const Entry* victim = nullptr;
    if (!m_unused.empty()) {
        victim = &m_unused.front();
        ++counts.DroppedUnused;
    } else if (!m_used.empty() && m_now() - m_used.front().LastData >= kIdle) {
        victim = &m_used.front();
        ++counts.DroppedIdle;
    } else {
        return false;
    }
    Remove(m_index.find(KeyOf(victim->Address, victim->Domain, victim->Id)));
    return true;
}

void TTemplateStore::Remove(QHash<Key, Place>::iterator found)
{
    const Entry& entry = *found->At;
    const quint64 exporter = ExporterKey(entry.Address, entry.Domain);
    if (const auto ids = m_ids.find(exporter); ids != m_ids.end()) {
        ids->remove(entry.Id);
        if (ids->isEmpty())
            m_ids.erase(ids);
    }
    if (const auto held = m_perAddress.find(entry.Address);
        held != m_perAddress.end() && --*held == 0)
        m_perAddress.erase(held);
    found->List->erase(found->At);
    m_index.erase(found);
}

void TTemplateStore::Withdraw(quint32 address, quint32 domain, quint16 id)
{
    const auto found = m_index.find(KeyOf(address, domain, id));
    if (found != m_index.end())
        Remove(found);
}

void TTemplateStore::WithdrawAll(quint32 address, quint32 domain)
{
    const QSet<quint16> ids = m_ids.value(ExporterKey(address, domain));
    for (const quint16 id : ids)
        Withdraw(address, domain, id);
}

int FlowVersion(QByteArrayView datagram)
{
    if (datagram.size() < 2)
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(datagram.data());
    return p[0] << 8 | p[1];
}

bool DecodeTemplated(QByteArrayView bytes, quint32 exporter, TTemplateStore& templates,
                     TDecodedDatagram& datagram)
{
    datagram.Reset();
    datagram.Version = FlowVersion(bytes);
    Cursor header(bytes, 0, bytes.size());
    if (datagram.Version == 9) {
        if (!header.Has(20))
            return false;
        header.Skip(12); // version, count, system uptime, export time
        datagram.Sequence = header.U32();
        datagram.SequenceAdvance = 1; // v9 counts export packets
        datagram.HeaderRead = true;
        datagram.Domain = header.U32();
        Context context{exporter, datagram.Domain, templates, datagram};
        return ReadSets(context, bytes, 20, bytes.size());
    }
    if (datagram.Version != 10 || !header.Has(16))
        return false;
    header.Skip(2);
    const quint16 length = header.U16();
    header.Skip(4); // export time
    datagram.Sequence = header.U32();
    datagram.Domain = header.U32();
    Context context{exporter, datagram.Domain, templates, datagram};
    if (length < 16 || length > bytes.size())
        return false;
    datagram.HeaderRead = true;
    return ReadSets(context, bytes, 16, length);
}
