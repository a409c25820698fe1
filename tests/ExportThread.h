// An export thread running for a test, with what it said and how many cycles it ended.
#pragma once

#include "FlowDatagrams.h"
#include "export/Msgthread.h"
#include "intake/FlowIntake.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>

// A thread of the kind, running, that ends with the test.
struct Running {
    Running(TExportJob job, TDaten& daten, std::optional<TUnsettledBatch> unsettled = {})
        : Thread(std::make_unique<msgthread>(job, daten, std::move(unsettled)))
        , Status(Thread.get(), &msgthread::StatusTextShown)
        , Cycles(Thread.get(), &msgthread::CycleEnded)
    {
        Thread->Resume();
    }
    ~Running()
    {
        Thread->RequestFinish(std::chrono::milliseconds(0));
        Thread->WaitFinished(QDeadlineTimer(5000));
    }
    // Whether a status text has been shown that contains text.
    bool Showed(const QString& text) const
    {
        for (const QList<QVariant>& arguments : Status) {
            if (arguments.at(1).toString().contains(text))
                return true;
        }
        return false;
    }
    // Waits until count more cycles have ended.
    bool MoreCycles(int count)
    {
        const qsizetype wanted = Cycles.count() + count;
        while (Cycles.count() < wanted) {
            if (!Cycles.wait(60000))
                return false;
        }
        return true;
    }
    std::unique_ptr<msgthread> Thread;
    QSignalSpy Status;
    QSignalSpy Cycles;
};

// Flows arriving at the intake as a router sends them, 30 to a datagram, each flow its own
// (by source port and bytes), counted.
struct TFlowFeed {
    TFlowIntake& Intake;
    quint32 Sequence = 0;
    qint64 Flows = 0;
    qint64 Bytes = 0;

    // Feeds for as long, letting the event loop run between datagrams.
    void For(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QList<FlowRecord> records;
            for (int r = 0; r < 30; ++r, ++Flows) {
                records.append(FlowRecord{TAddress::V4(0x0A000001u + quint32(r)),
                                          TAddress::V4(0xC6336401u), quint16(Flows % 60000), 443,
                                          100 + Flows});
                Bytes += records.last().Bytes;
            }
            Intake.HandleDatagram(FlowDatagram(Sequence, 30, records), TAddress::V4(0x0A0000FEu));
            Sequence += 30;
            QTest::qWait(1);
        }
    }
};
