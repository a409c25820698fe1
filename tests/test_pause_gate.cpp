// Where an export thread waits: paused at a cycle's start or in a sleep, it goes on where it
// stopped when resumed; stopped, it waits nowhere; a sleep can end early.
#include "export/PauseGate.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <thread>

using namespace std::chrono_literals;

class TestPauseGate : public QObject {
    Q_OBJECT
private slots:
    void pausedGateHoldsUntilResumedOrStopped();
    void pausedTimeDoesNotCountInASleep();
    void stopEndsASleepAtOnce();
    void sleepEndsEarlyWhenEnough();
};

void TestPauseGate::pausedGateHoldsUntilResumedOrStopped()
{
    TPauseGate gate(true);
    std::atomic<int> passed = 0;
    std::thread worker([&] {
        while (gate.Pass())
            ++passed, std::this_thread::sleep_for(1ms);
    });
    std::this_thread::sleep_for(50ms);
    QCOMPARE(passed.load(), 0); // created paused
    gate.Resume();
    QTRY_VERIFY(passed > 0);
    gate.Pause();
    std::this_thread::sleep_for(20ms);
    const int before = passed;
    std::this_thread::sleep_for(50ms);
    QCOMPARE(passed.load(), before); // holds at the gate
    gate.Stop();                     // even while paused
    worker.join();
    QVERIFY(gate.Stopped());
    QVERIFY(!gate.Pass());
}

void TestPauseGate::pausedTimeDoesNotCountInASleep()
{
    TPauseGate gate(false);
    QElapsedTimer timer;
    timer.start();
    std::thread pauser([&] {
        std::this_thread::sleep_for(50ms);
        gate.Pause();
        std::this_thread::sleep_for(300ms);
        gate.Resume();
    });
    QVERIFY(gate.Sleep(200ms));
    pauser.join();
    QVERIFY2(timer.elapsed() >= 480, qPrintable(QString::number(timer.elapsed())));
}

void TestPauseGate::stopEndsASleepAtOnce()
{
    TPauseGate gate(false);
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        gate.Stop();
    });
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!gate.Sleep(10s));
    stopper.join();
    QVERIFY(timer.elapsed() < 5000);
}

void TestPauseGate::sleepEndsEarlyWhenEnough()
{
    TPauseGate gate(false);
    int looks = 0;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(gate.SleepUnless(60s, [&] { return ++looks == 2; }));
    QCOMPARE(looks, 2);
    QVERIFY(timer.elapsed() >= 1900 && timer.elapsed() < 5000); // two looks, a second apart
}

QTEST_APPLESS_MAIN(TestPauseGate)
#include "test_pause_gate.moc"
