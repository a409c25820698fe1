// A batch of the traffic export whose commit may or may not have reached the server.
#pragma once

#include "core/Address.h"

#include <QByteArray>
#include <vector>

// The mark the session left in the table exportmark says whether it did.
struct TUnsettledBatch {
    QByteArray Session;
    quint64 Batch = 0;
    int Flows = 0; // the batch's flows: the first of the queue
    // What the batch takes off hosts' interval counters once it is in: the host by its id
    // within a run, by address and MAC across a restart.
    struct Host {
        quint64 Id = 0;
        TAddress Ip;
        QByteArray Mac;
        qint64 Up = 0;
        qint64 Down = 0;
        bool operator==(const Host&) const = default;
    };
    std::vector<Host> Hosts;
    bool operator==(const TUnsettledBatch&) const = default;
};
