// The UDP listener on loopback: every datagram of a burst arrives, in order, with its
// sender; on the flow port a datagram longer than 2048 bytes arrives without payload, on
// the station port every datagram arrives whole.
#include "intake/UdpListener.h"

#include <QTest>

class TestUdpListener : public QObject {
    Q_OBJECT
private slots:
    void burstArrivesWholeAndInOrder();
    void datagramsBeforeReadingStartsWaitForIt();
    void longDatagramHasNoPayload_data();
    void longDatagramHasNoPayload();
};

void TestUdpListener::burstArrivesWholeAndInOrder()
{
    QList<QByteArray> payloads;
    QByteArray sender;
    TUdpListener listener(TUdpListener::kMaxFlowDatagram,
                          [&](QByteArrayView payload, QByteArrayView from, quint16) {
                              payloads.append(payload.toByteArray());
                              sender = from.toByteArray();
                          });
    QString error;
    QVERIFY2(listener.Open(0, error), qPrintable(error));
    listener.StartReading();
    // More than the kernel's default (212992 bytes), however far net.core.rmem_max allows.
    QVERIFY(listener.ReceiveBufferSize() > 212992);

    // More than one batch, sent before the listener gets to read any of it.
    constexpr int kBurst = 3 * TUdpListener::kBatch + 17;
    QUdpSocket router;
    for (int i = 0; i < kBurst; ++i)
        router.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, listener.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(payloads.size(), kBurst, 10000);
    for (int i = 0; i < kBurst; ++i)
        QCOMPARE(payloads[i], QByteArray::number(i));
    QCOMPARE(sender, QByteArray("127.0.0.1"));
}

void TestUdpListener::datagramsBeforeReadingStartsWaitForIt()
{
    // Bound, not yet reading (as while the splash window shows): the kernel keeps them.
    QList<QByteArray> payloads;
    TUdpListener listener(TUdpListener::kMaxFlowDatagram,
                          [&](QByteArrayView payload, QByteArrayView, quint16) {
                              payloads.append(payload.toByteArray());
                          });
    QString error;
    QVERIFY(listener.Open(0, error));
    QUdpSocket router;
    for (int i = 0; i < 600; ++i)
        router.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, listener.LocalPort());
    QTest::qWait(300);
    QVERIFY(payloads.isEmpty());
    listener.StartReading();
    QTRY_COMPARE(payloads.size(), 600);
    QCOMPARE(payloads.last(), QByteArray("599"));
}

void TestUdpListener::longDatagramHasNoPayload_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<qsizetype>>("received");
    QTest::newRow("flow port") << TUdpListener::kMaxFlowDatagram
                               << QList<qsizetype>{2048, 0, 1464, 0};
    QTest::newRow("station port") << TUdpListener::kMaxUdpDatagram
                                  << QList<qsizetype>{2048, 2049, 1464, 65507};
}

void TestUdpListener::longDatagramHasNoPayload()
{
    QFETCH(int, limit);
    QFETCH(QList<qsizetype>, received);
    QList<qsizetype> sizes;
    TUdpListener listener(limit, [&](QByteArrayView payload, QByteArrayView, quint16) {
        sizes.append(payload.size());
    });
    QString error;
    QVERIFY(listener.Open(0, error));
    listener.StartReading();
    QUdpSocket router;
    for (const int size : {2048, 2049, 1464, 65507}) // 65507: the largest over IPv4
        router.writeDatagram(QByteArray(size, 'x'), QHostAddress::LocalHost, listener.LocalPort());
    QTRY_COMPARE_WITH_TIMEOUT(sizes.size(), 4, 5000);
    QCOMPARE(sizes, received);
}

QTEST_GUILESS_MAIN(TestUdpListener)
#include "test_udp_listener.moc"
