// NetFlow v9 and IPFIX decoding: templates kept per exporter, data records decoded.
#include "intake/TemplateDecoder.h"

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

void Keep(Context& c, quint16 id, TTemplate tmpl)
{
    if (!c.Templates.Keep(c.Exporter, c.Domain, id, std::move(tmpl)))
        ++c.Out.TemplatesRefused;
}

// A v9 template flowset; false when it is cut short.
bool ReadV9Templates(Context& c, Cursor set, bool options)
{
    while (set.Left() >= (options ? 6 : 4)) {
        const quint16 id = set.U16();
        TTemplate tmpl;
        tmpl.Options = options;
        qsizetype fields = 0;
        if (options) {
            const quint16 scopeBytes = set.U16();
            const quint16 optionBytes = set.U16();
            fields = (qsizetype(scopeBytes) + optionBytes) / 4;
        } else {
            fields = set.U16();
        }
        if (!set.Has(fields * 4) || id < kFirstDataSet)
            return false;
        for (qsizetype i = 0; i < fields; ++i) {
            const quint16 type = set.U16();
            tmpl.Fields.push_back({type, set.U16()});
        }
        Keep(c, id, std::move(tmpl));
    }
    return true; // what is left is padding
}

// An IPFIX template set; false when it is cut short.
bool ReadIpfixTemplates(Context& c, Cursor set, bool options)
{
    while (set.Left() >= 4) {
        const quint16 id = set.U16();
        const quint16 fields = set.U16();
        if (fields == 0) { // a withdrawal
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
        TTemplate tmpl;
        tmpl.Options = options;
        for (quint16 i = 0; i < fields; ++i) {
            if (!set.Has(4))
                return false;
            const quint16 element = set.U16();
            const quint16 length = set.U16();
            const bool enterprise = element & kEnterpriseBit;
            if (enterprise && !set.Has(4))
                return false;
            if (enterprise)
                set.Skip(4);
            tmpl.Fields.push_back({quint16(enterprise ? 0 : element), length});
        }
        if (id < kFirstDataSet)
            return false;
        Keep(c, id, std::move(tmpl));
    }
    return true;
}

// The length of the next value of the field; false when the set ends first.
bool FieldLength(Cursor& set, const TTemplateField& field, qsizetype& length)
{
    length = field.Length;
    if (field.Length != TTemplateField::kVariableLength)
        return set.Has(length);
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
    bool src = false;
    bool dst = false;
    bool octets = false;
    for (const TTemplateField& field : tmpl.Fields) {
        qsizetype length = 0;
        if (!FieldLength(set, field, length))
            return false;
        const bool number = length >= 1 && length <= 8;
        switch (field.Type) {
        case kOctets:
            if (number) {
                const quint64 value = set.Unsigned(int(length));
                flow.Bytes = qint64(std::min<quint64>(value, std::numeric_limits<qint64>::max()));
                octets = true;
                continue;
            }
            break;
        case kSrcIpv4:
        case kDstIpv4:
            if (length == 4) {
                (field.Type == kSrcIpv4 ? flow.SrcAddr : flow.DstAddr) = TAddress::V4(set.U32());
                (field.Type == kSrcIpv4 ? src : dst) = true;
                continue;
            }
            break;
        case kSrcPort:
        case kDstPort:
            if (length == 2) {
                (field.Type == kSrcPort ? flow.SrcPort : flow.DstPort) = set.U16();
                continue;
            }
            break;
        case kSrcIpv6:
        case kDstIpv6:
            if (length == 16) {
                (field.Type == kSrcIpv6 ? flow.SrcAddr : flow.DstAddr) = set.V6();
                (field.Type == kSrcIpv6 ? src : dst) = true;
                continue;
            }
            break;
        default:
            break;
        }
        set.Skip(length); // a field not read, of any length
    }
    if (set.At() == start)
        return false; // a record of no bytes: nothing more to read
    if (tmpl.Options)
        return true;
    if (src && dst && octets)
        out.Records.push_back(flow);
    return true;
}

// A data set; its records advance an IPFIX exporter's sequence.
void ReadData(Context& c, quint16 id, Cursor set)
{
    const TTemplate* tmpl = c.Templates.Find(c.Exporter, c.Domain, id);
    if (!tmpl) {
        ++c.Out.UnknownTemplateSets; // not guessed: its records' layout is unknown
        return;
    }
    while (set.Left() > 0 && ReadRecord(set, *tmpl, c.Out)) {
        if (c.Out.Version == 10)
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
} // namespace

const TTemplate* TTemplateStore::Find(quint32 address, quint32 domain, quint16 id) const
{
    const auto exporter = m_exporters.constFind(Key(address, domain));
    if (exporter == m_exporters.constEnd())
        return nullptr;
    const auto found = exporter->constFind(id);
    return found == exporter->constEnd() ? nullptr : &*found;
}

bool TTemplateStore::Keep(quint32 address, quint32 domain, quint16 id, TTemplate tmpl)
{
    QHash<quint16, TTemplate>& templates = m_exporters[Key(address, domain)];
    const auto found = templates.find(id);
    if (found != templates.end()) { // a refresh or a new definition
        *found = std::move(tmpl);
        return true;
    }
    if (templates.size() >= kPerExporter || m_count >= kInAll) {
        if (templates.isEmpty())
            m_exporters.remove(Key(address, domain));
        return false;
    }
    templates.insert(id, std::move(tmpl));
    ++m_count;
    return true;
}

void TTemplateStore::Withdraw(quint32 address, quint32 domain, quint16 id)
{
    const auto exporter = m_exporters.find(Key(address, domain));
    if (exporter != m_exporters.end() && exporter->remove(id))
        --m_count;
}

void TTemplateStore::WithdrawAll(quint32 address, quint32 domain)
{
    m_count -= int(m_exporters.take(Key(address, domain)).size());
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
        Context context{exporter, header.U32(), templates, datagram};
        return ReadSets(context, bytes, 20, bytes.size());
    }
    if (datagram.Version != 10 || !header.Has(16))
        return false;
    header.Skip(2);
    const quint16 length = header.U16();
    header.Skip(4); // export time
    datagram.Sequence = header.U32();
    Context context{exporter, header.U32(), templates, datagram};
    if (length < 16 || length > bytes.size())
        return false;
    datagram.HeaderRead = true;
    return ReadSets(context, bytes, 16, length);
}
