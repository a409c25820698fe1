// Runs a fuzz harness without libFuzzer, so that it builds and runs with every compiler:
// each file given, every cut-off prefix of it, and copies with single bytes changed
// (deterministic, bounded by the files' sizes).
//   replay_flow_datagram FILE...
#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
void Run(const QByteArray& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                           size_t(input.size()));
}
} // namespace

int main(int argc, char* argv[])
{
    long long runs = 0;
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const QByteArray input = file.readAll();
        for (qsizetype length = 0; length <= input.size(); ++length, ++runs)
            Run(input.left(length));
        for (qsizetype at = 0; at < input.size(); ++at) {
            for (const char value : {'\0', '\xff', ',', ' ', '\n', '"'}) {
                QByteArray changed = input;
                changed[at] = value;
                Run(changed);
                ++runs;
            }
        }
    }
    std::printf("%lld inputs replayed\n", runs);
    return 0;
}
