// What the export could not send before the program ended, kept in a file beside
// tarvik.cfg ("tarvik.queue") until the next start gives it back to be sent first: the
// queued flows of the detailed export, the interval counters of the hosts of the compressed
// export, and a batch whose commit was cut off, so that the next run settles it by its mark
// instead of sending it twice. The file is written in one step and only its owner may read
// it; one that cannot be read whole is kept aside like a damaged configuration.
#pragma once

#include "core/Data.h"
#include "core/WholeFile.h"
#include "export/UnsettledBatch.h"

#include <optional>
#include <vector>

struct TUnexported {
    std::vector<FlowRecord> Flows;
    struct Host {
        TAddress Ip;
        QByteArray Mac;
        qint64 Up = 0;
        qint64 Down = 0;
        QByteArray Ports;
        bool operator==(const Host&) const = default;
    };
    std::vector<Host> Hosts;
    std::optional<TUnsettledBatch> Unsettled;

    bool IsEmpty() const { return Flows.empty() && Hosts.empty() && !Unsettled; }
    bool operator==(const TUnexported&) const = default;
};

// What the data module holds that the export has not sent: every queued flow, and with the
// compressed export on, the interval counters of the hosts it would send.
TUnexported Unexported(const TDaten& daten);

// Gives back what an earlier run kept: its flows before those queued since, its counters
// added to the hosts of the same address and MAC, the hosts of its unsettled batch found
// by address and MAC. How many hosts it kept counters of are no longer in the tables.
int GiveBack(TDaten& daten, TUnexported& kept);

// One line for standard error of what was kept, or of what was lost.
QString KeptText(const TUnexported& kept, const QString& file);

bool WriteUnexported(const QString& path, const TUnexported& unexported, QString* whyNot);

struct TUnexportedRead {
    // Damaged: kept aside, its bytes under KeptAs; NotAFile: moved aside as KeptAs.
    TReadOutcome Outcome = TReadOutcome::Missing;
    TUnexported Kept;
    QString KeptAs;       // "" when it could not be kept or moved aside
    QString NotAFileKind; // for NotAFile, what stood there ("a pipe")
};
TUnexportedRead ReadUnexported(const QString& path);
