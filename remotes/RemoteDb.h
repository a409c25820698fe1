// The remote side's network (AS number and name) and country, from MaxMind-format database
// files the user names (ASN and country files as db-ip lite and GeoLite2 ship them; each
// file gives what it holds). Read with the system's libmaxminddb, looked up only when a
// list is shown, never on intake's path, and the answers cached.
//
// Refresh() looks at the files again: one that was replaced (another inode, size or time) is
// read anew and the cache forgotten. A missing or damaged file is said in Problem(); the
// other files keep working, and without any file addresses stay unnamed.
//
// Threading: the user-interface thread.
#pragma once

#include "core/Address.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

struct TRemoteFacts {
    std::optional<quint32> Asn;
    QString AsName;
    QString Country; // ISO 3166 code; empty when unknown

    bool operator==(const TRemoteFacts&) const = default;
};

class TRemoteDb {
public:
    static constexpr qsizetype kCacheLimit = 100'000;

    TRemoteDb();
    ~TRemoteDb();
    TRemoteDb(const TRemoteDb&) = delete;
    TRemoteDb& operator=(const TRemoteDb&) = delete;

    // The files to read, in order: for each fact, the first file that has it wins.
    void SetFiles(const QStringList& paths);
    // Reads again the files that were replaced (or are there now, or went).
    void Refresh();
    TRemoteFacts Lookup(const TAddress& address);
    // Why files could not be read, one sentence each; empty when all were.
    QString Problem() const;
    bool HasFiles() const { return !m_files.empty(); }

private:
    struct TFile;
    TRemoteFacts LookupInFiles(const TAddress& address) const;

    std::vector<std::unique_ptr<TFile>> m_files;
    QHash<TAddress, TRemoteFacts> m_cache;
};
