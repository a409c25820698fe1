// What NetFlow v9 and IPFIX templates could not do, counted by reason: the flow intake adds
// each datagram's counts to the tables' tally, the error line and the metrics show them.
#pragma once

#include <QtGlobal>

struct TTemplateCounts {
    quint64 UnknownSets = 0; // data sets of templates not seen (yet): skipped, not guessed
    // Templates refused: the exporter holds its share of the store; the store is full of
    // templates that carry data; the template cannot describe a record.
    quint64 RefusedShare = 0;
    quint64 RefusedInUse = 0;
    quint64 RefusedMalformed = 0;
    // Templates dropped to make room for a new one: one that never carried data, one that
    // carried none for a long time.
    quint64 DroppedUnused = 0;
    quint64 DroppedIdle = 0;

    TTemplateCounts& operator+=(const TTemplateCounts& more)
    {
        UnknownSets += more.UnknownSets;
        RefusedShare += more.RefusedShare;
        RefusedInUse += more.RefusedInUse;
        RefusedMalformed += more.RefusedMalformed;
        DroppedUnused += more.DroppedUnused;
        DroppedIdle += more.DroppedIdle;
        return *this;
    }
    bool operator==(const TTemplateCounts&) const = default;
};
