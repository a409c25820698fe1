// Where an export thread waits: paused at a cycle's start or in a sleep, it goes on where it
// stopped when resumed; stopped, it waits nowhere; a sleep can end early. The gate's clock
// is moved by hand and the gate tells each wait, so nothing here depends on timing.
#include "export/PauseGate.h"

#include <QTest>
#include <atomic>
#include <deque>
#include <thread>

using namespace std::chrono_literals;

namespace {
using Clock = TPauseGate::Clock;

// A clock that stands still until the test moves it.
struct HandClock {
    std::atomic<Clock::rep> Ticks{0};
    Clock::time_point Now() const { return Clock::time_point(Clock::duration(Ticks.load())); }
};

// The waits the gate tells of, as the thread begins each one.
struct Waits {
    struct Wait {
        TPauseGate::Waiting What;
        Clock::duration Left;
    };
    explicit Waits(TPauseGate& gate)
    {
        gate.SetObserver([this](TPauseGate::Waiting what, Clock::duration left) {
            {
                const std::lock_guard lock(Mutex);
                Told.push_back({what, left});
            }
            Changed.notify_all();
        });
    }
    // The next wait the thread began; the time-out only bounds a failure.
    Wait Next()
    {
        std::unique_lock lock(Mutex);
        if (!Changed.wait_for(lock, 30s, [this] { return !Told.empty(); }))
            qFatal("the thread never began to wait");
        const Wait next = Told.front();
        Told.pop_front();
        return next;
    }
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<Wait> Told;
};

// Moves the clock on and wakes the sleeper to look at it.
void Advance(HandClock& clock, TPauseGate& gate, Clock::duration by)
{
    clock.Ticks += by.count();
    gate.ClockMoved();
}
} // namespace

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
    Waits waits(gate);
    std::atomic<int> passed = 0;
    std::thread worker([&] {
        while (gate.Pass()) {
            if (++passed == 3)
                gate.Pause(); // as the window does between two cycles
        }
    });
    QCOMPARE(int(waits.Next().What), int(TPauseGate::Waiting::ForResume)); // created paused
    QCOMPARE(passed.load(), 0);
    gate.Resume();
    QCOMPARE(int(waits.Next().What), int(TPauseGate::Waiting::ForResume)); // paused again
    QCOMPARE(passed.load(), 3); // it holds at the gate: no fourth pass
    gate.Stop();                // even while paused
    worker.join();
    QCOMPARE(passed.load(), 3);
    QVERIFY(gate.Stopped());
    QVERIFY(!gate.Pass());
}

void TestPauseGate::pausedTimeDoesNotCountInASleep()
{
    HandClock clock;
    TPauseGate gate(false, [&] { return clock.Now(); });
    Waits waits(gate);
    std::atomic<bool> slept = false;
    std::thread sleeper([&] { slept = gate.Sleep(200ms); });
    QVERIFY(waits.Next().Left == 200ms);
    Advance(clock, gate, 50ms);
    QVERIFY(waits.Next().Left == 150ms);
    gate.Pause();
    const Waits::Wait paused = waits.Next();
    QCOMPARE(int(paused.What), int(TPauseGate::Waiting::ForResume));
    QVERIFY(paused.Left == 150ms);
    Advance(clock, gate, 300ms); // paused: not counted
    gate.Resume();
    QVERIFY(waits.Next().Left == 150ms);
    Advance(clock, gate, 149ms);
    QVERIFY(waits.Next().Left == 1ms);
    QVERIFY(!slept);
    Advance(clock, gate, 1ms);
    sleeper.join();
    QVERIFY(slept);
    QVERIFY(clock.Now() == Clock::time_point(500ms)); // 200 ms asleep and 300 ms paused
}

void TestPauseGate::stopEndsASleepAtOnce()
{
    HandClock clock;
    TPauseGate gate(false, [&] { return clock.Now(); });
    Waits waits(gate);
    std::atomic<bool> slept = true;
    std::thread sleeper([&] { slept = gate.Sleep(10s); });
    QVERIFY(waits.Next().Left == 10s);
    gate.Stop(); // the clock stands still: only the stop can end the sleep
    sleeper.join();
    QVERIFY(!slept);
}

void TestPauseGate::sleepEndsEarlyWhenEnough()
{
    HandClock clock;
    TPauseGate gate(false, [&] { return clock.Now(); });
    Waits waits(gate);
    std::atomic<int> looks = 0;
    std::atomic<bool> slept = false;
    std::thread sleeper([&] { slept = gate.SleepUnless(60s, [&] { return ++looks == 2; }); });
    for (int second = 0; second < 2; ++second) { // it looks once a second
        QVERIFY(waits.Next().Left == 1s);
        QCOMPARE(looks.load(), second);
        Advance(clock, gate, 1s);
    }
    sleeper.join();
    QVERIFY(slept);
    QCOMPARE(looks.load(), 2);
    QVERIFY(waits.Told.empty()); // it slept no third second
}

QTEST_APPLESS_MAIN(TestPauseGate)
#include "test_pause_gate.moc"
