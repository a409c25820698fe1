// The configuration file "tarvik.cfg": settings, hosts, network lists and clients.
#include "core/Config.h"

#include "core/Data.h"
#include "core/KeepAside.h"
#include "core/Numbers.h"
#include "core/WholeFile.h"

#include <QHash>
#include <algorithm>
#include <type_traits>
#include <variant>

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

QByteArray AddressLine(const TAddress& address)
{
    return address.Text();
}

void AppendList(QList<QByteArray>& lines, const QList<QByteArray>& list)
{
    lines.append(QByteArray::number(list.size()));
    for (const QByteArray& entry : list)
        lines.append(ConfigValue(entry));
}

// The line of a setting, whatever its type.
QByteArray SettingLine(const TSettings& s, const TSettingField& field)
{
    return std::visit(
        [&s](auto member) {
            const auto& value = s.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                return BooleanLine(value);
            else if constexpr (std::is_same_v<T, qint32>)
                return QByteArray::number(value);
            else
                return ConfigValue(value);
        },
        field.Member);
}

void AppendSettings(QList<QByteArray>& lines, const TSettings& s, TSettingField::Place place)
{
    for (const TSettingField& field : SettingFields()) {
        if (field.InFile != place)
            continue;
        QByteArray line = SettingLine(s, field);
        if (place == TSettingField::AfterTheEnd) {
            // A setting kept there is not written while it has its default, so that a
            // file stays as it was until such a setting is used.
            if (line == SettingLine(TSettings{}, field))
                continue;
            line.prepend(QByteArray(field.Name) + '=');
        }
        lines.append(std::move(line));
    }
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
    bool Boolean() { return ReadBoolean(Text()); }

    static bool ReadBoolean(const QByteArray& word)
    {
        if (word.compare("true", Qt::CaseInsensitive) == 0)
            return true;
        if (word.compare("false", Qt::CaseInsensitive) == 0)
            return false;
        const std::optional<double> value = ParseNumber(word);
        if (!value)
            throw StopReading{};
        return *value != 0;
    }

    // A counter of the row being read; one that cannot be read is 0, and noted.
    qint64 Counter(const char* field)
    {
        const QByteArray text = Text();
        if (const std::optional<qint64> value = ParseCounter(text))
            return *value;
        Unread(field, text);
        return 0;
    }

    // An address of the row being read; an empty line is none, other text that is no
    // address too, noted.
    TAddress Address(const char* field)
    {
        const QByteArray text = Text();
        if (text.isEmpty())
            return {};
        if (const std::optional<TAddress> address = TAddress::Parse(text))
            return *address;
        Unread(field, text);
        return {};
    }

    // count rows of width lines each, each called kind and its number; a row cut off by
    // the end of the file is dropped whole and ends the reading.
    template <typename Row, typename MakeRow>
    void Rows(qint32 count, int width, const char* kind, QList<Row>& table, MakeRow makeRow)
    {
        table.clear();
        m_kind = kind;
        for (m_row = 1; m_row <= count; ++m_row) {
            if (!Has(width))
                throw StopReading{};
            table.append(makeRow(*this));
        }
    }

    std::vector<TUnreadValue> TakeUnread() { return std::move(m_unread); }

private:
    void Unread(const char* field, const QByteArray& text)
    {
        m_unread.push_back({QByteArray(m_kind) + ' ' + QByteArray::number(m_row), field, text});
    }

    TLineCursor m_lines;
    const char* m_kind = "";
    qint32 m_row = 0;
    std::vector<TUnreadValue> m_unread;
};

QList<QByteArray> PlainLines(const TTables& tables)
{
    const TSettings& s = tables.Settings();
    QList<QByteArray> lines;
    AppendSettings(lines, s, TSettingField::BeforeHosts);
    const QList<THostRow>& hosts = tables.Hosts();
    lines.append(QByteArray::number(hosts.size()));
    for (const THostRow& h : hosts) {
        lines << ConfigValue(h.HostMac) << AddressLine(h.HostIp)
              << DayFractionText(h.HostLastTraffic) << ConfigValue(h.HostName)
              << QByteArray::number(h.HostDownBytes) << QByteArray::number(h.HostUpBytes)
              << ConfigValue(h.HostDevice);
    }
    const TNetworkLists& n = tables.NetworkLists();
    for (const QList<QByteArray>* list :
         {&n.IgnoredSubnets, &n.IgnoredAddresses, &n.LocalSubnets, &n.LocalAddresses})
        AppendList(lines, *list);
    AppendSettings(lines, s, TSettingField::AfterLists);
    lines.append(QByteArray::number(tables.Clients().size()));
    for (const TClientRow& c : tables.Clients()) {
        lines << ConfigValue(c.ClientRssi) << AddressLine(c.ClientApIp) << ConfigValue(c.ClientMac)
              << ConfigValue(c.ClientName) << DayFractionText(c.ClientLastSeen)
              << ConfigValue(c.ClientLocation);
    }
    AppendSettings(lines, s, TSettingField::AfterClients);
    lines.append("Ende Config File");
    // After the end line, which readers of the original layout stop at: "name=value" lines.
    AppendSettings(lines, s, TSettingField::AfterTheEnd);
    const TTables::TLimitCounts& limits = tables.LimitCounts();
    if (limits.HostsReplaced > 0) {
        lines.append("ReplacedHosts=" + QByteArray::number(limits.HostsReplaced));
        lines.append("ReplacedUpBytes=" + QByteArray::number(limits.ReplacedUpBytes));
        lines.append("ReplacedDownBytes=" + QByteArray::number(limits.ReplacedDownBytes));
    }
    // Each device's IPv6 addresses: "HostIpv6=row,address,seconds when last reported".
    for (qsizetype row = 0; row < hosts.size(); ++row) {
        for (const THostIpv6& tied : hosts[row].HostIpv6)
            lines.append("HostIpv6=" + QByteArray::number(row) + ',' + tied.Address.Text() + ',' +
                         QByteArray::number(tied.LastReported));
    }
    return lines;
}

THostRow ReadHost(ConfigReader& r)
{
    THostRow h;
    h.HostMac = r.Text();
    h.HostIp = r.Address("HostIp");
    r.Text(); // the stored last-traffic time is not restored: 0
    h.HostName = r.Text();
    h.HostDownBytes = r.Counter("HostDownBytes");
    h.HostUpBytes = r.Counter("HostUpBytes");
    h.HostDevice = r.Text();
    return h; // last seen 0: offline but just after midnight
}

TClientRow ReadClient(ConfigReader& r)
{
    TClientRow c;
    c.ClientRssi = r.Text();
    c.ClientApIp = r.Address("ClientApIp");
    c.ClientMac = r.Text();
    c.ClientName = r.Text();
    r.Text(); // the stored last-seen time is not restored: 0
    c.ClientLocation = r.Text();
    return c;
}

// A count line, then its rows. The table is emptied and filled row by row: the rows read
// before the file ends stay.
template <typename Row, typename MakeRow, typename Replace>
void ReadTable(ConfigReader& r, int width, const char* kind, MakeRow makeRow, Replace replace)
{
    const qint32 count = r.Number();
    QList<Row> rows;
    try {
        r.Rows(count, width, kind, rows, makeRow);
    } catch (const StopReading&) {
        replace(std::move(rows));
        throw;
    }
    replace(std::move(rows));
}

void ReadSetting(TSettings& s, const TSettingField& field, const QByteArray& line)
{
    std::visit(
        [&](auto member) {
            auto& value = s.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                value = ConfigReader::ReadBoolean(line);
            } else if constexpr (std::is_same_v<T, qint32>) {
                const std::optional<qint32> number = ParseInt32(line);
                if (!number)
                    throw StopReading{};
                value = *number;
            } else {
                value = line;
            }
        },
        field.Member);
}

// Assigns the settings of one place as it reads them, so that everything before a
// failure stays.
void ReadSettings(TSettings& s, ConfigReader& r, TSettingField::Place place)
{
    for (const TSettingField& field : SettingFields()) {
        if (field.InFile == place)
            ReadSetting(s, field, r.Text());
    }
}

// "row,address,seconds": an IPv6 address of the host in the row. One that is no IPv6 address,
// names no row or is another host's already changes nothing.
void TieStoredIpv6(TTables& tables, const QByteArray& value)
{
    const QList<QByteArray> parts = value.split(',');
    if (parts.size() != 3)
        return;
    const std::optional<qint32> row = ParseInt32(parts[0]);
    const std::optional<TAddress> address = TAddress::Parse(parts[1]);
    const std::optional<qint64> reported = ParseCounter(parts[2]);
    if (row && address && reported && address->IsV6() && *row >= 0 && *row < tables.HostCount() &&
        tables.TiedRow(*address) < 0)
        tables.TieIpv6(*row, *address, *reported);
}

// A host known by an IPv6 address keeps it tied, also when a file gave no line for it.
void TieIpv6HostAddresses(TTables& tables)
{
    for (int row = 0; row < tables.HostCount(); ++row) {
        const TAddress& ip = tables.Hosts()[row].HostIp;
        if (ip.IsV6() && tables.TiedRow(ip) < 0)
            tables.TieIpv6(row, ip, tables.NowSeconds());
    }
}

// The "name=value" lines after the end line; a file without them (or with lines this
// version does not know, or values it cannot read) reads as before.
void ReadAfterTheEnd(TTables& tables, ConfigReader& r)
{
    if (!r.Has(1))
        return;
    r.Text(); // the end line, not examined
    QHash<QByteArray, QByteArray> values;
    while (r.Has(1)) {
        const QByteArray line = r.Text();
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith("HostIpv6="))
            TieStoredIpv6(tables, line.mid(equals + 1));
        else if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    for (const TSettingField& field : SettingFields()) {
        const auto value = values.constFind(field.Name);
        if (field.InFile != TSettingField::AfterTheEnd || value == values.constEnd())
            continue;
        TSettings s = tables.Settings();
        try {
            ReadSetting(s, field, *value);
            tables.Settings() = s;
        } catch (const StopReading&) {
        }
    }
    const auto positive = [&](const char* name) {
        return std::max<qint64>(0, ParseCounter(values.value(name)).value_or(0));
    };
    tables.RestoreReplacedHosts(quint64(positive("ReplacedHosts")), positive("ReplacedUpBytes"),
                                positive("ReplacedDownBytes"));
}

// Assigns as it reads, so that everything before a failure stays.
void ReadInto(TTables& tables, ConfigReader& r)
{
    TSettings& s = tables.Settings();
    ReadSettings(s, r, TSettingField::BeforeHosts);
    ReadTable<THostRow>(r, 7, "host", ReadHost,
                        [&](QList<THostRow> rows) { tables.ReplaceHostTable(std::move(rows)); });
    TNetworkLists lists = tables.NetworkLists();
    for (QList<QByteArray>* list : {&lists.IgnoredSubnets, &lists.IgnoredAddresses,
                                    &lists.LocalSubnets, &lists.LocalAddresses}) {
        ReadTable<QByteArray>(
            r, 1, "entry", [](ConfigReader& line) { return line.Text(); },
            [&](QList<QByteArray> entries) {
                *list = std::move(entries);
                tables.ReplaceNetworkLists(lists);
            });
    }
    ReadSettings(s, r, TSettingField::AfterLists);
    ReadTable<TClientRow>(r, 6, "client", ReadClient, [&](QList<TClientRow> rows) {
        tables.ReplaceClientTable(std::move(rows));
    });
    ReadSettings(s, r, TSettingField::AfterClients);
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
    TConfigRead read;
    // A file far larger than the tables can make is not a configuration file: it is not
    // read, so that it cannot take the memory, and is kept aside like a damaged one.
    const TStateFileRead file = ReadStateFile(path, kConfigLimit);
    switch (file.Outcome) {
    case TReadOutcome::Missing:
        return read;
    case TReadOutcome::NotAFile:
        read.Outcome = TReadOutcome::NotAFile;
        read.NotAFileKind = file.Why;
        read.KeptAs = MoveAside(path);
        return read;
    case TReadOutcome::Damaged: // ReadStateFile never says so
    case TReadOutcome::TooLong:
    case TReadOutcome::Unreadable:
        read.Outcome = TReadOutcome::Damaged;
        break;
    case TReadOutcome::Read: {
        const QByteArray plain = PlainConfigText(file.Bytes);
        ConfigReader reader(plain);
        read.Outcome = TReadOutcome::Damaged;
        {
            const auto tables = Lock();
            try {
                ReadInto(*tables, reader);
                read.Outcome = TReadOutcome::Read;
            } catch (const StopReading&) {
            }
            TieIpv6HostAddresses(*tables);
        }
        read.Unread = reader.TakeUnread();
        break;
    }
    }
    // What was read stays in use; the next save would replace the file, so its original
    // bytes are kept first.
    if (read.KeptAside())
        read.KeptAs = KeepAside(path);
    return read;
}
