// What the export could not send before the program ended, kept until the next start.
#include "export/Unexported.h"

#include "core/KeepAside.h"
#include "core/WholeFile.h"
#include "export/TrafficExport.h"

#include <QDataStream>
#include <QIODevice>

namespace {
// Version 2 keeps flows' addresses in 128 bits; version 1 (IPv4 only) is still read.
const QByteArray kMagic = "tarvik unexported 2";
// Files that begin with this older header are still read, but each flow address in them is taken
// as 32 bits instead of two 64-bit halves.
const QByteArray kMagicIpv4 = "tarvik unexported 1";
const QByteArray kEnd = "end";
// Writing and reading set the same stream version, so every value is encoded the same way in both
// directions.
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_0;
// The default cap for Reader::Text; the port texts of hosts are read with a larger cap of 1 << 20
// bytes.
constexpr qsizetype kTextMax = 255; // every text a table keeps is shorter
// The longest file the tables can leave: a full queue of flows and every host's counters
// with their port texts.
constexpr qint64 kFileLimit = 512LL * 1024 * 1024;

// The first row with the address that has the MAC too, or -1.
int RowOf(const TTables& tables, const TAddress& ip, const QByteArray& mac)
{
    // Only the first row with the address is checked, so a host whose MAC differs there counts as
    // not found even if a later row would match.
    const int row = tables.FindHost(ip);
    return row >= 0 && tables.Hosts()[row].HostMac == mac ? row : -1;
}

// Reading stops at the first value that is missing or out of bounds.
struct Damaged {};

// Each read checks the stream status and throws Damaged, so a truncated file stops reading at the
// first short value instead of yielding zeros.
class Reader {
public:
    explicit Reader(QDataStream& in)
        : m_in(in)
    {
    }
    template <typename T> T Number()
    {
        T value{};
        m_in >> value;
        Check();
        return value;
    }
    // Bytes and counters: never below 0, whatever the file says.
    qint64 Bytes()
    {
        const qint64 value = Number<qint64>();
        if (value < 0)
            throw Damaged{};
        return value;
    }
    QByteArray Text(qsizetype max = kTextMax)
    {
        QByteArray text;
        m_in >> text;
        Check();
        if (text.size() > max)
            throw Damaged{};
        return text;
    }
    // A flow's address, kept as 32 or 128 bits.
    TAddress FlowAddress(bool ipv4Only)
    {
        if (ipv4Only)
            return TAddress::V4(Number<quint32>());
        // The high half is read into its own variable first because the order in which function
        // arguments are evaluated is unspecified, and Write puts High() before Low().
        const quint64 high = Number<quint64>();
        return TAddress::OfBits(high, Number<quint64>());
    }
    // An address, kept as its text.
    TAddress Address()
    {
        const std::optional<TAddress> address = TAddress::Parse(Text());
        if (!address)
            throw Damaged{};
        return *address;
    }
    // A count of at most max items.
    quint64 Count(quint64 max)
    {
        // Callers resize a vector to this count before reading its items, so the bound keeps a
        // corrupt count from allocating a huge vector.
        const quint64 count = Number<quint64>();
        if (count > max)
            throw Damaged{};
        return count;
    }

private:
    void Check() const
    {
        if (m_in.status() != QDataStream::Ok)
            throw Damaged{};
    }
    QDataStream& m_in;
};

void Write(QDataStream& out, const TUnexported& left)
{
    // The order here must mirror Read exactly: magic, flow count and flows, host count and hosts,
    // the unsettled flag and batch, then the end marker.
    out << kMagic << quint64(left.Flows.size());
    for (const FlowRecord& flow : left.Flows)
        out << flow.SrcAddr.High() << flow.SrcAddr.Low() << flow.DstAddr.High()
            << flow.DstAddr.Low() << flow.SrcPort << flow.DstPort << flow.Bytes;
    out << quint64(left.Hosts.size());
    for (const TUnexported::Host& host : left.Hosts)
        out << host.Ip.Text() << host.Mac << host.Up << host.Down << host.Ports;
    out << bool(left.Unsettled);
    if (const auto& batch = left.Unsettled) {
        // Host ids are not written, since an id holds only within a run; GiveBack finds the hosts
        // again by address and MAC.
        out << batch->Session << batch->Batch << qint32(batch->Flows)
            << quint64(batch->Hosts.size());
        for (const TUnsettledBatch::Host& host : batch->Hosts)
            out << host.Ip.Text() << host.Mac << host.Up << host.Down;
    }
    // The end marker, together with Read's check, makes a file that was cut off between values
    // fail as Damaged.
    out << kEnd;
}

TUnexported Read(Reader& in)
{
    const QByteArray magic = in.Text();
    if (magic != kMagic && magic != kMagicIpv4)
        throw Damaged{};
    const bool ipv4Only = magic == kMagicIpv4;
    TUnexported kept;
    kept.Flows.resize(in.Count(quint64(TTables::kExportQueueLimit)));
    for (FlowRecord& flow : kept.Flows) {
        flow.SrcAddr = in.FlowAddress(ipv4Only);
        flow.DstAddr = in.FlowAddress(ipv4Only);
        flow.SrcPort = in.Number<quint16>();
        flow.DstPort = in.Number<quint16>();
        flow.Bytes = in.Bytes();
    }
    kept.Hosts.resize(in.Count(TTables::kHostLimit));
    for (TUnexported::Host& host : kept.Hosts) {
        host.Ip = in.Address();
        host.Mac = in.Text();
        host.Up = in.Bytes();
        host.Down = in.Bytes();
        // Port texts may be far longer than other texts, so they get their own cap of 1 MiB.
        host.Ports = in.Text(1 << 20);
    }
    if (in.Number<bool>()) {
        TUnsettledBatch batch;
        batch.Session = in.Text();
        batch.Batch = in.Number<quint64>();
        batch.Flows = in.Number<qint32>();
        // The batch's flows are the first of the queue, so there cannot be more of them than the
        // flows kept: with 5 kept flows, a value of 7 is Damaged.
        if (batch.Flows < 0 || size_t(batch.Flows) > kept.Flows.size())
            throw Damaged{};
        batch.Hosts.resize(in.Count(TTables::kHostLimit));
        for (TUnsettledBatch::Host& host : batch.Hosts) {
            host.Ip = in.Address();
            host.Mac = in.Text();
            host.Up = in.Bytes();
            host.Down = in.Bytes();
        }
        kept.Unsettled = std::move(batch);
    }
    if (in.Text() != kEnd)
        throw Damaged{};
    return kept;
}
} // namespace

TUnexported Unexported(const TDaten& daten)
{
    TUnexported left;
    // Passing the queue's size asks for every queued flow; in the detailed mode these flows are
    // all that is kept.
    left.Flows = daten.QueuedFlows(int(daten.ExportQueueSize()));
    if (ExportModeOf(daten.Settings()) != TExportMode::Compressed)
        return left;
    const TNetworkMatch network = daten.Network();
    for (const THostEntry& host : daten.HostEntries()) {
        // The same selection as RunCompressed: hosts that are not users are skipped, because that
        // run resets their counters rather than sending them.
        if (!SelectedForCompressedExport(host.Row) || !HostIsUser(network, host.Row))
            continue;
        left.Hosts.push_back({host.Row.HostIp, host.Row.HostMac, host.Row.HostCurrentUpBytes,
                              host.Row.HostCurrentDownBytes, host.Row.HostPortTraffic});
    }
    return left;
}

int GiveBack(TDaten& daten, TUnexported& kept)
{
    const auto tables = daten.Lock();
    // The kept flows go before those queued since this start, so the unsettled batch's flow count
    // still refers to the first flows of the queue.
    tables->QueueAtFront(kept.Flows);
    int missing = 0;
    for (const TUnexported::Host& host : kept.Hosts) {
        const int row = RowOf(*tables, host.Ip, host.Mac);
        if (row < 0) {
            ++missing;
            continue;
        }
        THostRow& now = tables->HostRowAt(row);
        now.HostCurrentUpBytes = SaturatingSum(now.HostCurrentUpBytes, host.Up);
        now.HostCurrentDownBytes = SaturatingSum(now.HostCurrentDownBytes, host.Down);
        // The kept port text is used only when the host has gathered none of its own since the
        // start.
        if (now.HostPortTraffic.isEmpty())
            now.HostPortTraffic = host.Ports;
    }
    if (kept.Unsettled) {
        for (TUnsettledBatch::Host& host : kept.Unsettled->Hosts) {
            const int row = RowOf(*tables, host.Ip, host.Mac);
            // A host that is no longer in the tables gets the id 0.
            host.Id = row >= 0 ? tables->HostIdAt(row) : 0;
        }
    }
    return missing;
}

QString KeptText(const TUnexported& kept, const QString& file)
{
    QStringList what;
    if (!kept.Flows.empty())
        what << QStringLiteral("%1 flows").arg(kept.Flows.size());
    if (!kept.Hosts.empty())
        what << QStringLiteral("the counters of %1 hosts").arg(kept.Hosts.size());
    // With neither flows nor hosts, the only thing the text can name is the unsettled batch's
    // mark.
    if (what.isEmpty())
        what << QStringLiteral("the mark of an unfinished commit");
    return QStringLiteral("%1 that could not be exported: kept in %2 for the next start")
        .arg(what.join(QStringLiteral(" and ")), file);
}

bool WriteUnexported(const QString& path, const TUnexported& unexported, QString* whyNot)
{
    QByteArray bytes;
    {
        // The stream is scoped so that it is finished with the buffer before the bytes are written
        // out.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(kVersion);
        Write(out, unexported);
    }
    return WriteWholeFile(path, bytes, whyNot);
}

TUnexportedRead ReadUnexported(const QString& path)
{
    const TStateFileRead file = ReadStateFile(path, kFileLimit);
    switch (file.Outcome) {
    case TReadOutcome::Missing:
        return {};
    case TReadOutcome::NotAFile:
        return {TReadOutcome::NotAFile, {}, MoveAside(path), file.Why};
    case TReadOutcome::Read: {
        QDataStream in(file.Bytes);
        in.setVersion(kVersion);
        Reader reader(in);
        try {
            TUnexported kept = Read(reader);
            // Bytes left after the end marker also count as damage, so the read falls through to
            // the Damaged result.
            if (in.atEnd())
                return {TReadOutcome::Read, std::move(kept), {}, {}};
        } catch (const Damaged&) {
        }
        break;
    }
    case TReadOutcome::Damaged: // ReadStateFile never says so
    case TReadOutcome::TooLong:
    case TReadOutcome::Unreadable:
        break;
    }
    // Every failed read ends here: the file is kept aside and nothing from it is given back.
    return {TReadOutcome::Damaged, {}, KeepAside(path), {}};
}
