// Naming hosts and wireless clients from a MAC-name list.
#include "naming/MacNames.h"

QList<QByteArray> ListLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArray AsciiUpper(QByteArrayView text)
{
    QByteArray upper = text.toByteArray();
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return upper;
}

namespace {
constexpr qsizetype kMacLength = 17; // "00:1B:63:AA:BB:CC"

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the 17 bytes at p are a MAC.
bool MacAt(const char* p)
{
    for (int i = 0; i < int(kMacLength); ++i) {
        const bool colon = i % 3 == 2;
        if (colon ? p[i] != ':' : !IsHexDigit(p[i]))
            return false;
    }
    return true;
}

// The text after the first "||", at most kNameMax bytes, not ending inside a UTF-8 letter;
// only those bytes are copied.
QByteArray NameIn(const QByteArray& line)
{
    const QByteArrayView name = QByteArrayView(line).sliced(line.indexOf("||") + 2);
    if (name.size() <= kNameMax)
        return name.toByteArray();
    qsizetype cut = kNameMax;
    while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.first(cut).toByteArray();
}
} // namespace

bool IsMacShaped(QByteArrayView text)
{
    return text.size() == kMacLength && MacAt(text.data());
}

QSet<QByteArray> MacsToName(const TTables& tables)
{
    QSet<QByteArray> macs;
    for (const THostRow& host : tables.Hosts()) {
        if (IsMacShaped(host.HostMac))
            macs.insert(AsciiUpper(host.HostMac));
    }
    for (const TClientRow& client : tables.Clients()) {
        if (IsMacShaped(client.ClientMac))
            macs.insert(AsciiUpper(client.ClientMac));
    }
    return macs;
}

TMacNames NamesInList(const QList<QByteArray>& lines, const QSet<QByteArray>& macs)
{
    TMacNames names;
    if (macs.isEmpty())
        return names;
    for (const QByteArray& line : lines) {
        const qsizetype separator = line.indexOf("||");
        if (separator < 0)
            continue;
        // The MAC is looked for before the separator only: a name (a lease's host name, which
        // any client on the LAN chooses) that holds another device's MAC renames nothing.
        const QByteArray upper = AsciiUpper(QByteArrayView(line).first(separator));
        QByteArray name; // made once per line, at its first MAC
        // Every place where a MAC could begin; most fail at their first bytes.
        for (qsizetype at = 0; at + kMacLength <= upper.size(); ++at) {
            if (!MacAt(upper.constData() + at))
                continue;
            const QByteArray mac = upper.mid(at, kMacLength);
            if (!macs.contains(mac))
                continue;
            if (name.isNull())
                name = NameIn(line);
            names.insert(mac, name);
        }
    }
    return names;
}

void ApplyMacNames(TTables& tables, const TMacNames& names)
{
    if (names.isEmpty())
        return;
    for (int row = 0; row < tables.HostCount(); ++row) {
        const auto name = names.constFind(AsciiUpper(tables.Hosts()[row].HostMac));
        if (name != names.constEnd())
            tables.HostRowAt(row).HostName = *name;
    }
    for (int row = 0; row < tables.Clients().size(); ++row) {
        const auto name = names.constFind(AsciiUpper(tables.Clients()[row].ClientMac));
        if (name != names.constEnd())
            tables.ClientRowAt(row).ClientName = *name;
    }
}
