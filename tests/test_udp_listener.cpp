// The UDP listener on loopback: every datagram of a burst arrives, in order, with its
// sender, from the moment the port is open; what waits is taken in at the end; a listener
// can let another take in first; a datagram longer than the listener's limit arrives without
// payload, and with the UDP maximum as its limit every datagram arrives whole.
#include "intake/UdpListener.h"

#include <QTest>
#include <QUdpSocket>

class TestUdpListener : public QObject {
    Q_OBJECT
private slots:
    void burstArrivesWholeAndInOrder();
    void datagramsBeforeTheEventLoopAreTakenIn();
    void whatWaitsIsTakenInAtTheEnd_data();
    void whatWaitsIsTakenInAtTheEnd();
    void anotherListenerTakesInFirst();
    void datagramsTheSystemDropsAreCounted();
    void datagramBeyondTheLimitHasNoPayload_data();
    void datagramBeyondTheLimitHasNoPayload();
};

namespace {
// A listener's handler that keeps every payload, in the order they arrive.
auto KeepPayloadsIn(QList<QByteArray>& payloads)
{
    return [&payloads](QByteArrayView payload, const TAddress&, quint16) {
        payloads.append(payload.toByteArray());
    };
}
} // namespace

void TestUdpListener::burstArrivesWholeAndInOrder()
{
    QList<QByteArray> payloads;
    QByteArray sender;
    TUdpListener listener(TUdpListener::kMaxUdpDatagram,
                          [&](QByteArrayView payload, const TAddress& from, quint16) {
                              payloads.append(payload.toByteArray());
                              sender = from.Text();
                          });
    QString error;
    QVERIFY2(listener.Open(0, error), qPrintable(error));
    // More than the kernel's default (212992 bytes), however far net.core.rmem_max allows.
    QVERIFY(listener.ReceiveBufferSize() > 212992);

    // More than one batch, sent before the listener gets to read any of it.
    constexpr int kBurst = 3 * TUdpListener::kBatch + 17;
    QUdpSocket router;
    for (int i = 0; i < kBurst; ++i)
        router.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, listener.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(payloads.size(), kBurst, 30000);
    for (int i = 0; i < kBurst; ++i)
        QCOMPARE(payloads[i], QByteArray::number(i));
    QCOMPARE(sender, QByteArray("127.0.0.1"));
}

void TestUdpListener::datagramsBeforeTheEventLoopAreTakenIn()
{
    // Open, and sent to before the event loop turns once (as while start-up goes on).
    QList<QByteArray> payloads;
    TUdpListener listener(TUdpListener::kMaxUdpDatagram, KeepPayloadsIn(payloads));
    QString error;
    QVERIFY(listener.Open(0, error));
    QUdpSocket router;
    for (int i = 0; i < 600; ++i)
        router.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, listener.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(payloads.size(), 600, 30000);
    QCOMPARE(payloads.last(), QByteArray("599"));
}

void TestUdpListener::whatWaitsIsTakenInAtTheEnd_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("limit");
    QTest::newRow("fewer than a batch") << 17 << 100000;
    QTest::newRow("several batches") << 3 * TUdpListener::kBatch + 5 << 100000;
    QTest::newRow("more than the limit") << 700 << 600;
    QTest::newRow("nothing") << 0 << 100000;
}

void TestUdpListener::whatWaitsIsTakenInAtTheEnd()
{
    QFETCH(int, sent);
    QFETCH(int, limit);
    QList<QByteArray> payloads;
    TUdpListener listener(TUdpListener::kMaxUdpDatagram, KeepPayloadsIn(payloads));
    QString error;
    QVERIFY(listener.Open(0, error));
    QUdpSocket router;
    for (int i = 0; i < sent; ++i)
        router.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, listener.LocalPort());
    // Loopback has queued them all; the event loop has not run.
    QCOMPARE(listener.ReadWaiting(limit), std::min(sent, limit));
    QCOMPARE(payloads.size(), std::min(sent, limit));
    for (int i = 0; i < payloads.size(); ++i)
        QCOMPARE(payloads[i], QByteArray::number(i));
}

void TestUdpListener::anotherListenerTakesInFirst()
{
    QByteArrayList order;
    const auto note = [&](const char* which) {
        return [&order, which](QByteArrayView payload, const TAddress&, quint16) {
            order << which + (':' + payload.toByteArray());
        };
    };
    TUdpListener stations(TUdpListener::kMaxUdpDatagram, note("station"));
    TUdpListener flows(TUdpListener::kMaxUdpDatagram, note("flow"));
    flows.TakeInFirst(&stations);
    QString error;
    QVERIFY(stations.Open(0, error));
    QVERIFY(flows.Open(0, error));
    QUdpSocket router;
    router.writeDatagram("1", QHostAddress::LocalHost, stations.LocalPort());
    router.writeDatagram("2", QHostAddress::LocalHost, flows.LocalPort());
    router.writeDatagram("3", QHostAddress::LocalHost, stations.LocalPort());
    router.writeDatagram("4", QHostAddress::LocalHost, flows.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, 30000);
    // Both reports sent before the first flow were taken in before it.
    QCOMPARE(order.indexOf("station:1") < order.indexOf("flow:2"), true);
    QCOMPARE(order.indexOf("station:3") < order.indexOf("flow:2"), true);
    QCOMPARE(order.last(), QByteArray("flow:4"));
}

void TestUdpListener::datagramsTheSystemDropsAreCounted()
{
    // A small receive buffer and a burst sent before the listener reads anything: what did
    // not fit is dropped by the system, and counted.
    int received = 0;
    TUdpListener listener(TUdpListener::kMaxUdpDatagram,
                          [&](QByteArrayView, const TAddress&, quint16) { ++received; });
    QString error;
    QVERIFY(listener.Open(0, error, 4096));
    QCOMPARE(listener.KernelDrops(), std::optional<quint64>(0));
    constexpr int kBurst = 200;
    QUdpSocket router;
    for (int i = 0; i < kBurst; ++i)
        router.writeDatagram(QByteArray(1000, 'x'), QHostAddress::LocalHost, listener.LocalPort());
    listener.ReadWaiting(kBurst);
    QVERIFY(received > 0 && received < kBurst);
    QCOMPARE(listener.KernelDrops(), std::optional<quint64>(kBurst - received));
}

void TestUdpListener::datagramBeyondTheLimitHasNoPayload_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<qsizetype>>("received");
    QTest::newRow("a limit of 2048 bytes") << 2048 << QList<qsizetype>{2048, 0, 1464, 0};
    QTest::newRow("the UDP maximum")
        << TUdpListener::kMaxUdpDatagram << QList<qsizetype>{2048, 2049, 1464, 65507};
}

void TestUdpListener::datagramBeyondTheLimitHasNoPayload()
{
    QFETCH(int, limit);
    QFETCH(QList<qsizetype>, received);
    QList<qsizetype> sizes;
    TUdpListener listener(limit, [&](QByteArrayView payload, const TAddress&, quint16) {
        sizes.append(payload.size());
    });
    QString error;
    QVERIFY(listener.Open(0, error));
    QUdpSocket router;
    for (const int size : {2048, 2049, 1464, 65507}) // 65507: the largest over IPv4
        router.writeDatagram(QByteArray(size, 'x'), QHostAddress::LocalHost, listener.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(sizes.size(), 4, 30000);
    QCOMPARE(sizes, received);
}

QTEST_GUILESS_MAIN(TestUdpListener)
#include "test_udp_listener.moc"
