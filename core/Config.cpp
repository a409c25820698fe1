// The configuration file "tarvik.cfg": settings, hosts, network lists and clients.
#include "core/Config.h"

#include "core/Counter.h"
#include "core/Data.h"
#include "core/KeepAside.h"
#include "core/WholeFile.h"

#include <QFile>
#include <QHash>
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

TLineCursor::TLineCursor(const QByteArray& text)
    : m_text(text)
{
}

qsizetype TLineCursor::EndOfLine(qsizetype from) const
{
    while (from < m_text.size() && m_text[from] != '\r' && m_text[from] != '\n')
        ++from;
    return from;
}

qsizetype TLineCursor::StartOfNext(qsizetype end) const
{
    if (end < m_text.size() && m_text[end] == '\r' && end + 1 < m_text.size() &&
        m_text[end + 1] == '\n')
        return end + 2;
    return end + 1;
}

bool TLineCursor::Has(int count) const
{
    qsizetype at = m_next;
    for (int line = 0; line < count; ++line) {
        if (at >= m_text.size())
            return false;
        at = StartOfNext(EndOfLine(at));
    }
    return true;
}

std::optional<QByteArray> TLineCursor::Next()
{
    if (m_next >= m_text.size())
        return std::nullopt;
    const qsizetype end = EndOfLine(m_next);
    QByteArray line = m_text.mid(m_next, end - m_next);
    m_next = StartOfNext(end);
    return line;
}

QList<QByteArray> SplitConfigLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    TLineCursor cursor(text);
    while (std::optional<QByteArray> line = cursor.Next())
        lines.append(std::move(*line));
    return lines;
}

namespace {
// The text with every line break (CR, LF or CR LF) written as breakWith.
QByteArray WithBreaks(const QByteArray& text, QByteArrayView breakWith)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out.append(c);
            continue;
        }
        out.append(breakWith);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}
} // namespace

QByteArray PlainConfigText(const QByteArray& file)
{
    QByteArray joined = WithBreaks(file, "\n");
    if (joined.endsWith('\n')) // a final line break ends the last line, and adds none
        joined.chop(1);
    return ScrambleText(std::move(joined));
}

QByteArray ConfigFileBytes(const QByteArray& plain)
{
    QByteArray file = WithBreaks(ScrambleText(plain), "\r\n");
    if (!file.isEmpty() && !file.endsWith("\r\n"))
        file.append("\r\n");
    return file;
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
    explicit ConfigReader(const QByteArray& text)
        : m_lines(text)
    {
    }

    bool Has(int count) const { return m_lines.Has(count); }

    QByteArray Text()
    {
        std::optional<QByteArray> line = m_lines.Next();
        if (!line)
            throw StopReading{};
        return std::move(*line);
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
    TLineCursor m_lines;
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
    // After the end line, which readers of the original layout stop at: "name=value" lines.
    const TTables::TLimitCounts& limits = tables.LimitCounts();
    if (limits.HostsReplaced > 0) {
        lines.append("ReplacedHosts=" + QByteArray::number(limits.HostsReplaced));
        lines.append("ReplacedUpBytes=" + QByteArray::number(limits.ReplacedUpBytes));
        lines.append("ReplacedDownBytes=" + QByteArray::number(limits.ReplacedDownBytes));
    }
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

// The "name=value" lines after the end line; a file without them (or with lines this
// version does not know) reads as before.
void ReadAfterTheEnd(TTables& tables, ConfigReader& r)
{
    if (!r.Has(1))
        return;
    r.Text(); // the end line, not examined
    QHash<QByteArray, qint64> values;
    while (r.Has(1)) {
        const QByteArray line = r.Text();
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        if (const std::optional<qint64> value = ParseCounter(line.mid(equals + 1)))
            values.insert(line.left(equals), *value);
    }
    const auto positive = [&](const char* name) { return std::max<qint64>(0, values.value(name)); };
    tables.RestoreReplacedHosts(quint64(positive("ReplacedHosts")), positive("ReplacedUpBytes"),
                                positive("ReplacedDownBytes"));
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
    ReadAfterTheEnd(tables, r);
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
    const QByteArray file = ConfigFileBytes(plain);

    return WriteWholeFile(path, file, whyNot);
}

TConfigRead TDaten::LoadConfig(const QString& path)
{
    if (!QFile::exists(path))
        return {TConfigRead::Missing, {}};
    QFile in(path);
    bool whole = false;
    // A file far larger than the tables can make is not a configuration file: it is not
    // read, so that it cannot take the memory, and is kept aside like a damaged one.
    if (in.size() <= kConfigLimit && in.open(QIODevice::ReadOnly)) {
        const QByteArray plain = PlainConfigText(in.readAll());
        ConfigReader reader(plain);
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
