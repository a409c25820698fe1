// The remote side's network and country.
#include "remotes/RemoteDb.h"

#include <QFile>
#include <arpa/inet.h>
#include <cstring>
#include <maxminddb.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace {
constexpr qsizetype kTextLimit = 200; // characters of a name from a file

// What identifies the file on disk now: a replaced file differs in one of them.
struct TFileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    qint64 ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

// When stat fails, the stamp is all zero with Exists false, so a file that stays missing compares
// equal at each Refresh and is not read again, while one that appears differs.
TFileStamp StampOf(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {true, status.st_dev, status.st_ino, status.st_size,
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// A name from the file as plain, bounded text.
QString PlainText(const char* bytes, uint32_t size)
{
    // Reads at most 4 × 200 bytes, enough for 200 characters of up to four UTF-8 bytes each, then
    // cuts to 200 characters.
    QString text = QString::fromUtf8(bytes, qsizetype(std::min<uint32_t>(size, 4 * kTextLimit)))
                       .left(kTextLimit);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return text;
}
} // namespace

struct TRemoteDb::TFile {
    QString Path;
    TFileStamp Stamp;
    MMDB_s Db = {};
    bool Open = false;
    QString Why;

    ~TFile() { Close(); }
    void Close()
    {
        if (Open)
            MMDB_close(&Db);
        Open = false;
    }
    // The stamp is taken before opening, so a file replaced while it is read differs at the next
    // Refresh and is read again.
    void Read()
    {
        Close();
        Stamp = StampOf(Path);
        if (!Stamp.Exists) {
            Why = QStringLiteral("The remote database %1 is not there").arg(Path);
            return;
        }
        const int status = MMDB_open(QFile::encodeName(Path).constData(), MMDB_MODE_MMAP, &Db);
        Open = status == MMDB_SUCCESS;
        // Why is emptied when the file opens, so Problem() stops naming a file that has been
        // repaired.
        Why = Open ? QString()
                   : QStringLiteral("The remote database %1 cannot be read (%2)")
                         .arg(Path, QString::fromUtf8(MMDB_strerror(status)));
    }
};

TRemoteDb::TRemoteDb() = default;
TRemoteDb::~TRemoteDb() = default;

void TRemoteDb::SetFiles(const QStringList& paths)
{
    // Clearing the files closes each open database through TFile's destructor; cached answers from
    // them are forgotten too.
    m_files.clear();
    m_cache.clear();
    for (const QString& path : paths) {
        auto file = std::make_unique<TFile>();
        file->Path = path;
        file->Read();
        m_files.push_back(std::move(file));
    }
}

void TRemoteDb::Refresh()
{
    for (const auto& file : m_files) {
        // One replaced file is enough to clear the whole cache, since a cached answer may come
        // from any file.
        if (StampOf(file->Path) == file->Stamp)
            continue;
        file->Read();
        m_cache.clear();
    }
}

QString TRemoteDb::Problem() const
{
    QStringList why;
    for (const auto& file : m_files)
        if (!file->Why.isEmpty())
            why.push_back(file->Why);
    return why.join(QStringLiteral("; "));
}

TRemoteFacts TRemoteDb::Lookup(const TAddress& address)
{
    const auto cached = m_cache.constFind(address);
    if (cached != m_cache.cend())
        return *cached;
    // A full cache is emptied at once rather than evicting entries; lookups after that fill it
    // anew.
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    const TRemoteFacts facts = LookupInFiles(address);
    m_cache.insert(address, facts);
    return facts;
}

TRemoteFacts TRemoteDb::LookupInFiles(const TAddress& address) const
{
    TRemoteFacts facts;
    sockaddr_storage storage = {};
    if (address.IsV4()) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(address.V4Value());
    } else if (address.IsV6()) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        for (int i = 0; i < 8; ++i) {
            // Both halves are written most significant byte first: i = 0 takes bits 63..56 of
            // High() into byte 0 and bits 63..56 of Low() into byte 8, giving the address in
            // network order.
            v6->sin6_addr.s6_addr[i] = uint8_t(address.High() >> (56 - 8 * i));
            v6->sin6_addr.s6_addr[8 + i] = uint8_t(address.Low() >> (56 - 8 * i));
        }
    } else {
        // An address of neither family gets empty facts and reaches no file.
        return facts;
    }
    for (const auto& file : m_files) {
        if (!file->Open)
            continue;
        int error = MMDB_SUCCESS;
        MMDB_lookup_result_s found =
            MMDB_lookup_sockaddr(&file->Db, reinterpret_cast<const sockaddr*>(&storage), &error);
        if (error != MMDB_SUCCESS || !found.found_entry)
            continue;
        MMDB_entry_data_s data = {};
        // The AS number and its name are taken together from the first file that has a number, so
        // a name never comes from a different file than its number.
        if (!facts.Asn &&
            MMDB_get_value(&found.entry, &data, "autonomous_system_number", nullptr) ==
                MMDB_SUCCESS &&
            data.has_data && data.type == MMDB_DATA_TYPE_UINT32) {
            facts.Asn = data.uint32;
            if (MMDB_get_value(&found.entry, &data, "autonomous_system_organization", nullptr) ==
                    MMDB_SUCCESS &&
                data.has_data && data.type == MMDB_DATA_TYPE_UTF8_STRING)
                facts.AsName = PlainText(data.utf8_string, data.data_size);
        }
        // The country is the first file's ISO code that has one, cut to three characters.
        if (facts.Country.isEmpty() &&
            MMDB_get_value(&found.entry, &data, "country", "iso_code", nullptr) == MMDB_SUCCESS &&
            data.has_data && data.type == MMDB_DATA_TYPE_UTF8_STRING)
            facts.Country = PlainText(data.utf8_string, data.data_size).left(3);
    }
    return facts;
}
