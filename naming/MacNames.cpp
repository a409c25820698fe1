// Naming hosts and wireless clients from a MAC-name list.
#include "naming/MacNames.h"

#include <QHash>
#include <QSet>
#include <algorithm>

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
// For every MAC of the rows (upper-cased), the last line that contains it.
QHash<QByteArray, qsizetype> LastLines(const QSet<QByteArray>& macs, const QList<QByteArray>& lines)
{
    QList<qsizetype> lengths;
    for (const QByteArray& mac : macs) {
        if (!lengths.contains(mac.size()))
            lengths.append(mac.size());
    }
    QHash<QByteArray, qsizetype> last;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (!lines[index].contains("||"))
            continue;
        const QByteArray line = AsciiUpper(lines[index]);
        for (const qsizetype length : lengths) {
            for (qsizetype at = 0; at + length <= line.size(); ++at) {
                const QByteArray window = QByteArray::fromRawData(line.constData() + at, length);
                if (macs.contains(window))
                    last.insert(QByteArray(window.constData(), length), index);
            }
        }
    }
    return last;
}

QByteArray NameIn(const QByteArray& line)
{
    return line.mid(line.indexOf("||") + 2);
}
} // namespace

void ApplyMacNames(TTables& tables, const QList<QByteArray>& lines)
{
    if (lines.isEmpty())
        return;
    QSet<QByteArray> macs;
    for (const THostRow& host : tables.Hosts())
        macs.insert(AsciiUpper(host.HostMac));
    for (const TClientRow& client : tables.Clients())
        macs.insert(AsciiUpper(client.ClientMac));
    macs.remove(QByteArray()); // an empty MAC is in every line, and names nothing
    const QHash<QByteArray, qsizetype> last = LastLines(macs, lines);
    if (last.isEmpty())
        return;
    for (int row = 0; row < tables.HostCount(); ++row) {
        const auto line = last.constFind(AsciiUpper(tables.Hosts()[row].HostMac));
        if (line != last.constEnd())
            tables.HostRowAt(row).HostName = NameIn(lines[*line]);
    }
    for (int row = 0; row < tables.Clients().size(); ++row) {
        const auto line = last.constFind(AsciiUpper(tables.Clients()[row].ClientMac));
        if (line != last.constEnd())
            tables.ClientRowAt(row).ClientName = NameIn(lines[*line]);
    }
}
