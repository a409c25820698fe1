// flowgen: a NetFlow v5 and v9 load generator for the collector's benchmarks and scripts.
// Loopback only, bounded by a datagram count and a time cap, deterministic: what it sends
// depends on the seed alone, never on timing. Each exporter is a socket of its own bound
// to 127.0.0.(11+i), numbering its datagrams as its version does (v5: flow_sequence = the
// flows it sent before the datagram; v9: the export packets it sent before, with its
// template in its first datagram and every 64th). Half the records are uploads of a local
// host (local source), half downloads (local destination). With -6 (v9 only) the records
// carry IPv6 addresses: the local host a.b.c.d of the range is 2001:db8:1::a.b.c.d (in
// 2001:db8:1::/64), the remote ones are in 2001:db8:ff::/64. With -v sflow it sends sFlow
// version 5 datagrams instead: each record a flow sample at rate 1 of a TCP packet's
// Ethernet, IPv4 and TCP headers, whose IP length is the flow's bytes (the agent is the
// exporter's address; sequence: the datagrams it sent before).
//
//   flowgen -t 127.0.0.1:2055 [-v 5|9|sflow] [-6] [-e EXPORTERS] [-F FLOWS_PER_SECOND]
//           [-n DATAGRAMS] [-T SECONDS] [-l FIRST-LAST] [-r RECORDS] [-s SEED] [-q]
//
// Prints "RESULT datagrams=.. flows=.. bytes_out=.. bytes_in=.. seconds=.."; exit status 0
// when everything was sent, 1 on a usage error, 2 when the time cap ended the run early,
// 3 on send errors.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kHeader = 24;
constexpr int kRecord = 48;
constexpr int kSflow = 6343; // Options::Version of sFlow

struct Options {
    sockaddr_in Target{};
    int Exporters = 1;
    double FlowsPerSecond = 0; // 0: as fast as the socket takes them
    long long Datagrams = 1000;
    double Seconds = 60;
    uint32_t FirstLocal = 0xC0A80101; // 192.168.1.1
    uint32_t LastLocal = 0xC0A801FE;  // 192.168.1.254
    int Records = 30;
    int Version = 5;
    bool Ipv6 = false;
    uint64_t Seed = 1;
    bool Quiet = false;
};

uint64_t Next(uint64_t& state) // splitmix64
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

void Put16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

void Put32(unsigned char* p, uint32_t v)
{
    Put16(p, v >> 16);
    Put16(p + 2, v);
}

bool ParseAddress(const char* text, uint32_t& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    bool target = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "-q" || flag == "-6") {
            (flag == "-q" ? o.Quiet : o.Ipv6) = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (flag == "-t") {
            const char* colon = std::strrchr(value, ':');
            uint32_t address = 0;
            if (!colon || !ParseAddress(std::string(value, colon).c_str(), address))
                return false;
            if ((address >> 24) != 127) {
                std::fprintf(stderr, "flowgen: only loopback targets (127.0.0.0/8)\n");
                return false;
            }
            o.Target.sin_family = AF_INET;
            o.Target.sin_addr.s_addr = htonl(address);
            o.Target.sin_port = htons(static_cast<uint16_t>(std::atoi(colon + 1)));
            target = true;
        } else if (flag == "-e") {
            o.Exporters = std::atoi(value);
        } else if (flag == "-F") {
            o.FlowsPerSecond = std::atof(value);
        } else if (flag == "-n") {
            o.Datagrams = std::atoll(value);
        } else if (flag == "-T") {
            o.Seconds = std::atof(value);
        } else if (flag == "-r") {
            o.Records = std::atoi(value);
        } else if (flag == "-v") {
            o.Version = std::strcmp(value, "sflow") == 0 ? kSflow : std::atoi(value);
        } else if (flag == "-s") {
            o.Seed = std::strtoull(value, nullptr, 10);
        } else if (flag == "-l") {
            const char* dash = std::strchr(value, '-');
            if (!dash || !ParseAddress(std::string(value, dash).c_str(), o.FirstLocal) ||
                !ParseAddress(dash + 1, o.LastLocal) || o.LastLocal < o.FirstLocal)
                return false;
        } else {
            return false;
        }
    }
    return target && o.Exporters >= 1 && o.Exporters <= 200 && o.Records >= 1 && o.Records <= 30 &&
           o.Datagrams >= 0 && o.Seconds > 0 &&
           (o.Version == 5 || o.Version == 9 || o.Version == kSflow) && (!o.Ipv6 || o.Version == 9);
}

struct Exporter {
    int Socket = -1;
    uint32_t Sequence = 0;
    uint32_t Packets = 0;
    uint64_t Random = 0;
};

struct Totals {
    long long Datagrams = 0;
    long long Flows = 0;
    unsigned long long BytesOut = 0;
    unsigned long long BytesIn = 0;
};

// One flow record: its addresses, ports and bytes, counted in totals.
struct Flow {
    uint32_t Src, Dst, Bytes;
    uint16_t SrcPort, DstPort;
    bool Upload; // the source is the local host
};

Flow NextFlow(const Options& o, Exporter& e, Totals& totals)
{
    const uint32_t locals = o.LastLocal - o.FirstLocal + 1;
    const uint64_t draw = Next(e.Random);
    const uint32_t local = o.FirstLocal + static_cast<uint32_t>(draw % locals);
    const uint32_t remote = 0xC6336400 | static_cast<uint32_t>((draw >> 16) & 0xFF); // 198.51.100.x
    const uint32_t bytes = 40 + static_cast<uint32_t>((draw >> 24) % 1460) * 10;
    const bool upload = (draw >> 40) & 1;
    const auto port = static_cast<uint16_t>(40000 + (draw >> 48) % 20000);
    (upload ? totals.BytesOut : totals.BytesIn) += bytes;
    return upload ? Flow{local, remote, bytes, port, 443, true}
                  : Flow{remote, local, bytes, 443, port, false};
}

// One NetFlow v5 datagram of the exporter's records into out; returns its length.
int MakeV5Datagram(const Options& o, Exporter& e, unsigned char* out, Totals& totals)
{
    std::memset(out, 0, kHeader + kRecord * o.Records);
    Put16(out, 5);
    Put16(out + 2, static_cast<uint32_t>(o.Records));
    Put32(out + 16, e.Sequence);
    for (int r = 0; r < o.Records; ++r) {
        unsigned char* p = out + kHeader + kRecord * r;
        const Flow flow = NextFlow(o, e, totals);
        Put32(p, flow.Src);
        Put32(p + 4, flow.Dst);
        Put32(p + 16, 1 + flow.Bytes / 1500);
        Put32(p + 20, flow.Bytes);
        Put16(p + 32, flow.SrcPort);
        Put16(p + 34, flow.DstPort);
    }
    e.Sequence += static_cast<uint32_t>(o.Records);
    return kHeader + kRecord * o.Records;
}

// NetFlow v9: the templates (type, length) of its records, as softflowd sends them.
constexpr uint16_t kV9Fields[][2] = {{8, 4}, {12, 4}, {2, 4}, {1, 4}, {7, 2}, {11, 2}, {4, 1}};
constexpr uint16_t kV9Ipv6Fields[][2] = {{27, 16}, {28, 16}, {2, 4}, {1, 4},
                                         {7, 2},   {11, 2},  {4, 1}};
constexpr int kV9Ipv6Record = 45;

// An address of the flow as IPv6: the local host's in 2001:db8:1::/64, a remote one's in
// 2001:db8:ff::/64, both ending in the 32 bits of the IPv4 address drawn.
unsigned char* PutIpv6(unsigned char* p, uint32_t address, bool local)
{
    std::memset(p, 0, 16);
    Put32(p, 0x20010db8);
    Put16(p + 4, local ? 1 : 0xff);
    Put32(p + 12, address);
    return p + 16;
}

unsigned char* PutV9Record(const Options& o, const Flow& flow, unsigned char* p)
{
    if (o.Ipv6) {
        p = PutIpv6(p, flow.Src, flow.Upload);
        p = PutIpv6(p, flow.Dst, !flow.Upload);
    } else {
        Put32(p, flow.Src);
        Put32(p + 4, flow.Dst);
        p += 8;
    }
    Put32(p, 1 + flow.Bytes / 1500);
    Put32(p + 4, flow.Bytes);
    Put16(p + 8, flow.SrcPort);
    Put16(p + 10, flow.DstPort);
    p[12] = 6;
    return p + 13;
}

int MakeV9Datagram(const Options& o, Exporter& e, unsigned char* out, Totals& totals)
{
    unsigned char* p = out + 20;
    const bool withTemplate = e.Packets % 64 == 0;
    if (withTemplate) {
        const int fields = static_cast<int>(std::size(kV9Fields));
        Put16(p, 0);
        Put16(p + 2, static_cast<uint32_t>(8 + 4 * fields));
        Put16(p + 4, 256);
        Put16(p + 6, static_cast<uint32_t>(fields));
        p += 8;
        for (int f = 0; f < fields; ++f) {
            const auto& field = o.Ipv6 ? kV9Ipv6Fields[f] : kV9Fields[f];
            Put16(p, field[0]);
            Put16(p + 2, field[1]);
            p += 4;
        }
    }
    unsigned char* set = p;
    p += 4;
    for (int r = 0; r < o.Records; ++r)
        p = PutV9Record(o, NextFlow(o, e, totals), p);
    while ((p - set) % 4 != 0)
        *p++ = 0;
    Put16(set, 256);
    Put16(set + 2, static_cast<uint32_t>(p - set));
    Put16(out, 9);
    Put16(out + 2, static_cast<uint32_t>(o.Records + (withTemplate ? 1 : 0)));
    Put32(out + 4, 0);
    Put32(out + 8, 0);
    Put32(out + 12, e.Packets++);
    Put32(out + 16, 0);
    return static_cast<int>(p - out);
}

// sFlow: one flow sample (format 1) with one raw packet header record of an Ethernet frame
// of a TCP packet over IPv4: 14 + 20 + 20 bytes of header, padded to 56.
constexpr int kSflowHeader = 54;
constexpr int kSflowSample = 8 + 32 + 8 + 16 + 56;

unsigned char* PutSflowSample(const Flow& flow, uint32_t sequence, unsigned char* p)
{
    std::memset(p, 0, kSflowSample);
    Put32(p, 1);
    Put32(p + 4, kSflowSample - 8);
    Put32(p + 8, sequence);
    Put32(p + 12, 1);        // source: interface 1
    Put32(p + 16, 1);        // sampling rate
    Put32(p + 20, sequence); // sample pool
    Put32(p + 36, 1);        // records
    unsigned char* record = p + 40;
    Put32(record, 1); // raw packet header
    Put32(record + 4, 16 + 56);
    Put32(record + 8, 1); // Ethernet
    Put32(record + 12, 14 + flow.Bytes + 4);
    Put32(record + 16, 4);
    Put32(record + 20, kSflowHeader);
    unsigned char* frame = record + 24;
    const unsigned char macs[12] = {0x02, 0, 0, 0, 0, 1, 0x02, 0, 0, 0, 0, 2};
    std::memcpy(frame, macs, sizeof macs);
    Put16(frame + 12, 0x0800);
    unsigned char* ip = frame + 14;
    ip[0] = 0x45;
    Put16(ip + 2, flow.Bytes);
    ip[8] = 64;
    ip[9] = 6;
    Put32(ip + 12, flow.Src);
    Put32(ip + 16, flow.Dst);
    Put16(ip + 20, flow.SrcPort);
    Put16(ip + 22, flow.DstPort);
    ip[32] = 0x50;
    return p + kSflowSample;
}

int MakeSflowDatagram(const Options& o, Exporter& e, unsigned char* out, Totals& totals,
                      uint32_t agent)
{
    Put32(out, 5);
    Put32(out + 4, 1);
    Put32(out + 8, agent);
    Put32(out + 12, 0);
    Put32(out + 16, e.Packets++);
    Put32(out + 20, 0);
    Put32(out + 24, static_cast<uint32_t>(o.Records));
    unsigned char* p = out + 28;
    for (int r = 0; r < o.Records; ++r)
        p = PutSflowSample(NextFlow(o, e, totals), e.Sequence++, p);
    return static_cast<int>(p - out);
}

int MakeDatagram(const Options& o, Exporter& e, unsigned char* out, Totals& totals, uint32_t agent)
{
    if (o.Version == kSflow)
        return MakeSflowDatagram(o, e, out, totals, agent);
    return o.Version == 9 ? MakeV9Datagram(o, e, out, totals) : MakeV5Datagram(o, e, out, totals);
}
} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: flowgen -t 127.0.0.1:PORT [-v 5|9] [-6] [-e EXPORTERS] [-F FLOWS/S] "
                     "[-n DATAGRAMS] [-T SECONDS] [-l FIRST-LAST] [-r RECORDS] "
                     "[-s SEED] [-q]\n");
        return 1;
    }
    std::vector<Exporter> exporters(static_cast<size_t>(o.Exporters));
    for (int i = 0; i < o.Exporters; ++i) {
        Exporter& e = exporters[static_cast<size_t>(i)];
        e.Random = o.Seed * 1000003 + static_cast<uint64_t>(i);
        e.Socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7F00000B + static_cast<uint32_t>(i)); // 127.0.0.11+i
        const int buffer = 4 << 20;
        setsockopt(e.Socket, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        if (e.Socket < 0 || bind(e.Socket, reinterpret_cast<sockaddr*>(&local), sizeof local) ||
            connect(e.Socket, reinterpret_cast<sockaddr*>(&o.Target), sizeof o.Target)) {
            std::perror("flowgen: socket");
            return 3;
        }
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto cap = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(o.Seconds));
    const double perSecond = o.FlowsPerSecond / o.Records; // datagrams
    Totals totals;
    // Each exporter sends a burst of datagrams in one system call, as a busy router's
    // exporter does; the generator, not its system calls, sets the pace.
    constexpr int kBurst = 16;
    // Room for the longest datagram: 30 v5 records, 30 IPv6 v9 records and the template, or
    // 30 sFlow samples.
    constexpr size_t kSlot =
        std::max({kHeader + kRecord * 30, 20 + 8 + 4 * 7 + 4 + kV9Ipv6Record * 30 + 3,
                  28 + kSflowSample * 30});
    std::vector<unsigned char> buffers(kBurst * kSlot);
    int status = 0;
    while (totals.Datagrams < o.Datagrams) {
        const auto now = Clock::now();
        if (now >= cap) {
            status = 2;
            break;
        }
        long long due = o.Datagrams;
        if (perSecond > 0) {
            const double elapsed = std::chrono::duration<double>(now - start).count();
            due = std::min(o.Datagrams, static_cast<long long>(elapsed * perSecond) + 1);
            if (due <= totals.Datagrams) {
                // Sent in small bursts every millisecond: each wake-up costs CPU that the
                // collector on the same machine would miss.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
        }
        while (totals.Datagrams < due) {
            const auto number = static_cast<size_t>((totals.Datagrams / kBurst) % o.Exporters);
            Exporter& e = exporters[number];
            const int count = static_cast<int>(std::min<long long>(kBurst, due - totals.Datagrams));
            iovec parts[kBurst];
            mmsghdr messages[kBurst];
            for (int i = 0; i < count; ++i) {
                unsigned char* datagram = buffers.data() + static_cast<size_t>(i) * kSlot;
                const int length = MakeDatagram(o, e, datagram, totals,
                                                0x7F00000Bu + static_cast<uint32_t>(number));
                parts[i] = {datagram, static_cast<size_t>(length)};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            for (int sent = 0; sent < count;) {
                const int now_sent =
                    sendmmsg(e.Socket, messages + sent, static_cast<unsigned>(count - sent), 0);
                if (now_sent > 0) {
                    sent += now_sent;
                } else if (errno == ENOBUFS || errno == EAGAIN) {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                } else {
                    std::perror("flowgen: send");
                    return 3;
                }
            }
            totals.Datagrams += count;
            totals.Flows += static_cast<long long>(count) * o.Records;
            if (perSecond <= 0 && (totals.Datagrams & 1023) < kBurst && Clock::now() >= cap)
                break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!o.Quiet)
        std::printf("flowgen: %lld datagrams, %lld flows in %.2f s from %d exporters\n",
                    totals.Datagrams, totals.Flows, seconds, o.Exporters);
    std::printf("RESULT datagrams=%lld flows=%lld bytes_out=%llu bytes_in=%llu seconds=%.3f\n",
                totals.Datagrams, totals.Flows, totals.BytesOut, totals.BytesIn, seconds);
    for (Exporter& e : exporters)
        close(e.Socket);
    return status;
}
