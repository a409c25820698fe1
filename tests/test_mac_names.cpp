// The MAC-name list: its lines, and which rows a line names, against the plain rule (every
// line, every row whose MAC is a MAC and stands before the line's "||") on chosen cases and
// on random tables and lists.
#include "Printers.h"
#include "core/Data.h"
#include "naming/MacNames.h"

#include <QTest>
#include <random>

namespace {
// A name as a line gives it: at most 255 bytes, not ending inside a UTF-8 letter.
QByteArray Capped(QByteArray name)
{
    qsizetype cut = std::min<qsizetype>(name.size(), 255);
    while (cut < name.size() && cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.left(cut);
}

// The plain rule, line by line and row by row, for the rows whose MAC is a MAC and stands
// before the line's first "||".
void NamePlainly(TTables& tables, const QList<QByteArray>& lines)
{
    for (const QByteArray& line : lines) {
        if (!line.contains("||"))
            continue;
        const QByteArray upper = AsciiUpper(line.left(line.indexOf("||")));
        const QByteArray name = Capped(line.mid(line.indexOf("||") + 2));
        for (int row = 0; row < tables.HostCount(); ++row) {
            const QByteArray& mac = tables.Hosts()[row].HostMac;
            if (IsMacShaped(mac) && upper.contains(AsciiUpper(mac)))
                tables.HostRowAt(row).HostName = name;
        }
        for (int row = 0; row < tables.Clients().size(); ++row) {
            const QByteArray& mac = tables.Clients()[row].ClientMac;
            if (IsMacShaped(mac) && upper.contains(AsciiUpper(mac)))
                tables.ClientRowAt(row).ClientName = name;
        }
    }
}

// The import's way: the MACs read, the list matched, the names written.
void NameByList(TTables& tables, const QList<QByteArray>& lines)
{
    ApplyMacNames(tables, NamesInList(lines, MacsToName(tables)));
}

QByteArrayList Names(const TTables& tables)
{
    QByteArrayList names;
    for (const THostRow& host : tables.Hosts())
        names << host.HostName;
    for (const TClientRow& client : tables.Clients())
        names << client.ClientName;
    return names;
}
} // namespace

class TestMacNames : public QObject {
    Q_OBJECT
private slots:
    void linesEndWithAnyLineBreak();
    void linesNameRows_data();
    void linesNameRows();
    void indexAnswersAsThePlainRule();
};

void TestMacNames::linesEndWithAnyLineBreak()
{
    QCOMPARE(ListLines("a||1\r\nb||2\nc||3\rd||4"),
             (QByteArrayList{"a||1", "b||2", "c||3", "d||4"}));
    QCOMPARE(ListLines("a||1\n\nb||2\n"), (QByteArrayList{"a||1", "", "b||2"}));
    QCOMPARE(ListLines(""), QByteArrayList());
    QCOMPARE(AsciiUpper("00:34:32:33:a2:f4 z\xe4"), QByteArray("00:34:32:33:A2:F4 Z\xe4"));
}

void TestMacNames::linesNameRows_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("host");   // the host's name afterwards
    QTest::addColumn<QByteArray>("client"); // the client's (same MAC) name afterwards
    const QByteArray mac = "00:34:32:33:A2:F4";
    QTest::newRow("lower-case list") << mac << QByteArrayList{"00:34:32:33:a2:f4||Name User_1"}
                                     << QByteArray("Name User_1") << QByteArray("Name User_1");
    QTest::newRow("trailing spaces kept") << mac << QByteArrayList{"00:34:32:33:A2:F4||Anna  "}
                                          << QByteArray("Anna  ") << QByteArray("Anna  ");
    QTest::newRow("empty name") << mac << QByteArrayList{"00:34:32:33:A2:F4||"} << QByteArray()
                                << QByteArray();
    QTest::newRow("the last line wins")
        << mac << QByteArrayList{"00:34:32:33:A2:F4||x", "00:34:32:33:A2:F4||y"} << QByteArray("y")
        << QByteArray("y");
    QTest::newRow("anywhere in the line")
        << mac << QByteArrayList{"desk 3 (00:34:32:33:a2:f4) ||Bob || Jr"}
        << QByteArray("Bob || Jr") << QByteArray("Bob || Jr");
    QTest::newRow("no || names nothing")
        << mac << QByteArrayList{"00:34:32:33:A2:F4 Carol"} << QByteArray("-") << QByteArray();
    QTest::newRow("another MAC") << mac << QByteArrayList{"00:54:32:12:32:C3||Name User_2"}
                                 << QByteArray("-") << QByteArray();
    QTest::newRow("an empty MAC is never named")
        << QByteArray() << QByteArrayList{"||everyone"} << QByteArray("-") << QByteArray();
    // Only MACs as routers write them take part: any other text a report brings, which a
    // list could hold many times over, is never named.
    QTest::newRow("a MAC of another form")
        << QByteArray("0034.3233.a2f4") << QByteArrayList{"0034.3233.A2F4||Dee"} << QByteArray("-")
        << QByteArray();
    QTest::newRow("a short text") << QByteArray("A") << QByteArrayList{"A||x", "||AAAA"}
                                  << QByteArray("-") << QByteArray();
    QTest::newRow("a name stops at 255 bytes")
        << mac << QByteArrayList{"00:34:32:33:A2:F4||" + QByteArray(100000, 'n')}
        << QByteArray(255, 'n') << QByteArray(255, 'n');
    QTest::newRow("... not inside a letter")
        << mac << QByteArrayList{"00:34:32:33:A2:F4||" + QByteArray(254, 'n') + "\xc3\xa4 more"}
        << QByteArray(254, 'n') << QByteArray(254, 'n');
    // A lease's host name is chosen by whoever is on the LAN: another device's MAC in it
    // renames nothing.
    QTest::newRow("a MAC after the separator")
        << mac << QByteArrayList{"00:11:22:33:44:55||x:00:34:32:33:A2:F4"} << QByteArray("-")
        << QByteArray();
    QTest::newRow("two MACs in one line")
        << mac << QByteArrayList{"00:34:32:33:A2:F400:11:22:33:44:55||Eve"} << QByteArray("Eve")
        << QByteArray("Eve");
}

void TestMacNames::linesNameRows()
{
    QFETCH(QByteArray, mac);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, client);
    TDaten daten;
    const auto tables = daten.Lock();
    tables->AddHostRow(Ip("10.0.0.1"), mac, "eth0");
    tables->AddHostRow(Ip("10.0.0.2"), "AA:AA:AA:AA:AA:AA", "eth0");
    tables->AddOrUpdateClientRow(mac, "-50", Ip("10.0.0.254"), "hall");
    NameByList(*tables, lines);
    QCOMPARE(tables->Hosts()[0].HostName, host);
    QCOMPARE(tables->Hosts()[1].HostName, QByteArray("-")); // never named
    QCOMPARE(tables->Clients()[0].ClientName, client);
    QCOMPARE(tables->HostCount(), 2); // no row added or removed
    QCOMPARE(tables->Clients().size(), 1);
}

void TestMacNames::indexAnswersAsThePlainRule()
{
    std::mt19937 random(17);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QByteArray digits = "0123456789abcdefABCDEF";
    const auto mac = [&] {
        QByteArray text;
        for (int pair = 0; pair < 6; ++pair) // mostly as routers write them
            text += (pair ? ":" : "") + digits.mid(pick(int(digits.size())), 1) +
                    digits.mid(pick(int(digits.size())), 1);
        switch (pick(8)) {
        case 0:
            return text.left(pick(17)); // cut short
        case 1:
            return text.replace(':', '-'); // another form
        default:
            return text;
        }
    };
    for (int round = 0; round < 40; ++round) {
        TDaten plainDaten;
        TDaten indexedDaten;
        const auto plain = plainDaten.Lock();
        const auto indexed = indexedDaten.Lock();
        QByteArrayList known;
        for (int row = 0; row < 60; ++row) {
            known << (pick(3) == 0 && !known.isEmpty() ? known[pick(int(known.size()))] : mac());
            const QByteArray client = pick(2) == 0 ? (pick(2) ? known.last() : mac()) : "";
            for (TTables* tables : {&*plain, &*indexed}) {
                tables->AddHostRow(TAddress::V4(0x0A000000u + quint32(row)), known.last(), "eth0");
                if (!client.isEmpty())
                    tables->AddOrUpdateClientRow(client, "-1", {}, "");
            }
        }
        QByteArrayList lines;
        for (int line = 0; line < 80; ++line) {
            const QByteArray named = pick(4) ? known[pick(int(known.size()))] : mac();
            const QByteArray text = pick(2) ? AsciiUpper(named) : named.toLower();
            lines << (pick(3) ? "" : mac()) + text + (pick(5) ? "||" : " ") + "user " +
                         QByteArray::number(line) + (pick(2) ? text.left(5) : QByteArray());
        }
        NamePlainly(*plain, lines);
        NameByList(*indexed, lines);
        QCOMPARE(Names(*indexed), Names(*plain));
    }
}

QTEST_APPLESS_MAIN(TestMacNames)
#include "test_mac_names.moc"
