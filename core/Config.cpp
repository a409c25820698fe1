// The configuration file "tarvik.cfg": settings, hosts, network lists and clients.
#include "core/Config.h"

#include "core/Counter.h"
#include "core/Data.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

QByteArray ScrambleText(QByteArray text)
{
    char* bytes = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qint64 position = i + 1;
        bytes[i] = char(bytes[i] ^ char(position * kScrambleMultiplier % kScrambleModulus));
    }
    return text;
}

QList<QByteArray> SplitConfigLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArray ConfigValue(const QByteArray& value)
{
    const auto isControl = [](char c) { return uchar(c) < 32; };
    if (std::none_of(value.cbegin(), value.cend(), isControl))
        return value;
    QByteArray plain = value;
    std::replace_if(plain.begin(), plain.end(), isControl, ' ');
    return plain;
}

namespace {
QByteArray BooleanLine(bool value)
{
    return value ? QByteArray("-1") : QByteArray("0");
}

void AppendList(QList<QByteArray>& lines, const QList<QByteArray>& list)
{
    lines.append(QByteArray::number(list.size()));
    for (const QByteArray& entry : list)
        lines.append(ConfigValue(entry));
}

// Reading stops at the first line that is missing or malformed.
struct StopReading {};

class ConfigReader {
public:
    explicit ConfigReader(QList<QByteArray> lines)
        : m_lines(std::move(lines))
    {
    }

    bool Has(int count) const { return m_next + count <= m_lines.size(); }

    QByteArray Text()
    {
        if (!Has(1))
            throw StopReading{};
        return m_lines[m_next++];
    }

    qint32 Number()
    {
        const std::optional<qint32> value = ParseInt32(Text());
        if (!value)
            throw StopReading{};
        return *value;
    }

    // A number, zero being off ("0.0" too, "2.5" on), or True / False in any letter case.
    bool Boolean()
    {
        const QByteArray word = Text();
        if (word.compare("true", Qt::CaseInsensitive) == 0)
            return true;
        if (word.compare("false", Qt::CaseInsensitive) == 0)
            return false;
        const std::optional<double> value = ParseNumber(word);
        if (!value)
            throw StopReading{};
        return *value != 0;
    }

    // count rows of width lines each; a row cut off by the end of the file is dropped
    // whole and ends the reading.
    template <typename Row, typename MakeRow>
    void Rows(qint32 count, int width, QList<Row>& table, MakeRow makeRow)
    {
        table.clear();
        for (qint32 i = 0; i < count; ++i) {
            if (!Has(width))
                throw StopReading{};
            table.append(makeRow(*this));
        }
    }

private:
    QList<QByteArray> m_lines;
    qsizetype m_next = 0;
};

QList<QByteArray> PlainLines(const TTables& tables)
{
    const TSettings& s = tables.Settings();
    QList<QByteArray> lines;
    for (const QByteArray* value : {&s.MacNameUrl, &s.MacNameHttpUser, &s.MacNameHttpPassword,
                                    &s.DbHost, &s.DbUser, &s.DbPassword, &s.DbName, &s.DbPort})
        lines.append(ConfigValue(*value));
    const QList<THostRow>& hosts = tables.Hosts();
    lines.append(QByteArray::number(hosts.size()));
    for (const THostRow& h : hosts) {
        for (const QByteArray* value : {&h.HostMac, &h.HostIp, &h.HostLastTraffic, &h.HostName,
                                        &h.HostDownBytes, &h.HostUpBytes, &h.HostDevice})
            lines.append(ConfigValue(*value));
    }
    const TNetworkLists& n = tables.NetworkLists();
    for (const QList<QByteArray>* list :
         {&n.IgnoredSubnets, &n.IgnoredAddresses, &n.LocalSubnets, &n.LocalAddresses})
        AppendList(lines, *list);
    lines.append(QByteArray::number(s.ExportIntervalSec));
    lines.append(ConfigValue(s.FlowPort));
    lines.append(ConfigValue(s.StationPort));
    lines.append(BooleanLine(s.ExportEnabled));
    lines.append(BooleanLine(s.ExportDetailed));
    lines.append(QByteArray::number(tables.Clients().size()));
    for (const TClientRow& c : tables.Clients()) {
        for (const QByteArray* value : {&c.ClientRssi, &c.ClientApIp, &c.ClientMac, &c.ClientName,
                                        &c.ClientLastSeen, &c.ClientLocation})
            lines.append(ConfigValue(*value));
    }
    lines.append(BooleanLine(s.MacNameEnabled));
    lines.append(BooleanLine(s.MacNameViaHttp));
    lines.append(BooleanLine(s.MacNameViaFile));
    lines.append(ConfigValue(s.MacNameFile));
    lines.append("Ende Config File");
    return lines;
}

THostRow ReadHost(ConfigReader& r)
{
    THostRow h;
    h.HostMac = r.Text();
    h.HostIp = r.Text();
    r.Text(); // the stored last-traffic time is not restored
    h.HostLastTraffic = "0";
    h.HostName = r.Text();
    h.HostDownBytes = r.Text();
    h.HostUpBytes = r.Text();
    h.HostDevice = r.Text();
    h.HostOnline = "0";
    h.HostLastSeen = "0";
    return h;
}

TClientRow ReadClient(ConfigReader& r)
{
    TClientRow c;
    c.ClientRssi = r.Text();
    c.ClientApIp = r.Text();
    c.ClientMac = r.Text();
    c.ClientName = r.Text();
    r.Text(); // the stored last-seen time is not restored
    c.ClientLastSeen = "0";
    c.ClientLocation = r.Text();
    return c;
}

// Rows read so far replace the table, also when the file ends inside it.
// A count line, then its rows. The table is emptied and filled row by row: the rows read
// before the file ends stay.
template <typename Row, typename MakeRow, typename Replace>
void ReadTable(ConfigReader& r, int width, MakeRow makeRow, Replace replace)
{
    const qint32 count = r.Number();
    QList<Row> rows;
    try {
        r.Rows(count, width, rows, makeRow);
    } catch (const StopReading&) {
        replace(std::move(rows));
        throw;
    }
    replace(std::move(rows));
}

// Assigns as it reads, so that everything before a failure stays.
void ReadInto(TTables& tables, ConfigReader& r)
{
    TSettings& s = tables.Settings();
    for (QByteArray* value : {&s.MacNameUrl, &s.MacNameHttpUser, &s.MacNameHttpPassword, &s.DbHost,
                              &s.DbUser, &s.DbPassword, &s.DbName, &s.DbPort})
        *value = r.Text();
    ReadTable<THostRow>(r, 7, ReadHost,
                        [&](QList<THostRow> rows) { tables.ReplaceHostTable(std::move(rows)); });
    TNetworkLists lists = tables.NetworkLists();
    for (QList<QByteArray>* list : {&lists.IgnoredSubnets, &lists.IgnoredAddresses,
                                    &lists.LocalSubnets, &lists.LocalAddresses}) {
        ReadTable<QByteArray>(
            r, 1, [](ConfigReader& line) { return line.Text(); },
            [&](QList<QByteArray> entries) {
                *list = std::move(entries);
                tables.ReplaceNetworkLists(lists);
            });
    }
    s.ExportIntervalSec = r.Number();
    s.FlowPort = r.Text();
    s.StationPort = r.Text();
    s.ExportEnabled = r.Boolean();
    s.ExportDetailed = r.Boolean();
    ReadTable<TClientRow>(r, 6, ReadClient, [&](QList<TClientRow> rows) {
        tables.ReplaceClientTable(std::move(rows));
    });
    s.MacNameEnabled = r.Boolean();
    s.MacNameViaHttp = r.Boolean();
    s.MacNameViaFile = r.Boolean();
    s.MacNameFile = r.Text();
}

// The first of path.damaged, path.damaged.1, ... that does not exist yet.
QString FreeDamagedName(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged");
    QString name = base;
    for (int n = 1; QFile::exists(name); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}

// Keeps the file's bytes under a name of its own, never over an earlier one; returns that
// name, or "" when it could not be kept.
QString KeepAside(const QString& path)
{
    const QString name = FreeDamagedName(path);
    if (QFile::copy(path, name) || QFile::rename(path, name))
        return name;
    return QString();
}
} // namespace

bool TDaten::SaveConfig(const QString& path, QString* whyNot) const
{
    // The text is made under the lock (it shares nothing with the tables once made);
    // scrambling and writing happen outside it.
    QByteArray plain;
    {
        const auto tables = Lock();
        plain = PlainLines(*tables).join('\n');
    }
    QByteArray file;
    file.reserve(plain.size() + plain.size() / 8);
    for (const QByteArray& line : SplitConfigLines(ScrambleText(std::move(plain))))
        file.append(line).append("\r\n");

    // A new file replaces the old one in one step, so a crash or a full disk never
    // leaves a cut-off file; it holds passwords, so only its owner may read it.
    QSaveFile out(path);
    const bool saved = out.open(QIODevice::WriteOnly) &&
                       out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                       out.write(file) == file.size() && out.commit();
    if (!saved && whyNot)
        *whyNot = out.errorString();
    return saved;
}

TConfigRead TDaten::LoadConfig(const QString& path)
{
    if (!QFile::exists(path))
        return {TConfigRead::Missing, {}};
    QFile in(path);
    bool whole = false;
    if (in.open(QIODevice::ReadOnly)) {
        const QByteArray plain = ScrambleText(SplitConfigLines(in.readAll()).join('\n'));
        ConfigReader reader(SplitConfigLines(plain));
        const auto tables = Lock();
        try {
            ReadInto(*tables, reader);
            whole = true;
        } catch (const StopReading&) {
        }
    }
    if (whole)
        return {TConfigRead::Whole, {}};
    // What was read stays in use; the next save would replace the file, so its original
    // bytes are kept first.
    in.close();
    return {TConfigRead::Damaged, KeepAside(path)};
}
