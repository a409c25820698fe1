// count_receiver: the ceiling of flow intake on this machine. It receives NetFlow datagrams
// as the collector does (recvmmsg, the same receive buffer) and only counts them: the flows a
// datagram announces (v5: its count; v9: its count less a template record; IPFIX is not
// counted). bench/intake.sh runs it on the same stream as the collector and nfcapd.
//   build/bench/count_receiver PORT [MAX_SECONDS]
// Prints "READY ..." once listening and "RESULT datagrams=.. flows=.. cpu=.." once the sender
// has been quiet for 1.5 s (or MAX_SECONDS passed).
#include "CpuSeconds.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

unsigned Read16(const unsigned char* p)
{
    return unsigned(p[0]) << 8 | p[1];
}

// The data records a datagram announces (sFlow: its samples).
unsigned long long FlowsIn(const unsigned char* p, unsigned size)
{
    if (size < 24)
        return 0;
    const unsigned version = Read16(p);
    const unsigned count = Read16(p + 2);
    if (version == 0 && count == 5) { // sFlow version 5: its samples, after an IPv4 agent
        return size >= 28 && Read16(p + 6) == 1 ? unsigned(Read16(p + 24)) << 16 | Read16(p + 26)
                                                : 0;
    }
    if (version == 9)
        return count - (Read16(p + 20) == 0 && count > 0 ? 1 : 0);
    return version == 5 ? count : 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const int port = std::atoi(argv[1]);
    const int maxSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    int buffer = 8 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("count_receiver");
        return 1;
    }
    std::printf("READY port=%d\n", port);
    std::fflush(stdout);

    constexpr int kPerCall = 64;
    constexpr unsigned kSlot = 2049;
    std::vector<unsigned char> buffers(kPerCall * kSlot);
    iovec parts[kPerCall];
    mmsghdr messages[kPerCall];
    unsigned long long datagrams = 0;
    unsigned long long flows = 0;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    const double cpuAtStart = CpuSeconds();
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, 100) > 0) {
            for (int i = 0; i < kPerCall; ++i) {
                parts[i] = {buffers.data() + i * kSlot, kSlot};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int got = recvmmsg(fd, messages, kPerCall, MSG_DONTWAIT, nullptr);
            for (int i = 0; i < got; ++i)
                flows += FlowsIn(buffers.data() + i * kSlot, messages[i].msg_len);
            if (got > 0) {
                datagrams += unsigned(got);
                last = Clock::now();
            }
        }
        const Clock::time_point now = Clock::now();
        const bool quiet = datagrams > 0 && now - last > std::chrono::milliseconds(1500);
        if (quiet || now - start > std::chrono::seconds(maxSeconds))
            break;
    }
    std::printf("RESULT datagrams=%llu flows=%llu cpu=%.3f\n", datagrams, flows,
                CpuSeconds() - cpuAtStart);
    return 0;
}
