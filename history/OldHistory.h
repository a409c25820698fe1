// The hosts' history file of earlier releases (tarvik.history): an hour by minute and a
// day by hour per address, in kB. Read once into the usage history, which keeps it as
// minutes: each minute as it was, and what an hour held beyond its minutes at the hour's
// start.
#pragma once

#include "history/UsageStore.h"

#include <QByteArray>
#include <functional>
#include <vector>

class TOldHistory {
public:
    static QString FileName() { return QStringLiteral("tarvik.history"); }
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    // The device an address belonged to, and its name.
    using TDeviceOf = std::function<TUsageRow(const TAddress&)>;

    // The file's minutes as batches, oldest first, with ids from firstId on. Lines that make
    // no sense are skipped; a file of another kind gives none.
    static std::vector<TUsageBatch> Batches(const QByteArray& text, const TDeviceOf& deviceOf,
                                            qint64 firstId);
};
