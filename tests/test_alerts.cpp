// New devices: which MACs are announced (new, private, seen again, after a restart, given
// up at the table's bound), and their delivery to webhooks on a real HTTP server on
// loopback: the JSON, retries after failures, the bound of a storm.
#include "HttpServer.h"
#include "Printers.h"
#include "core/Data.h"
#include "history/UsageReport.h"
#include "service/DeviceAlerts.h"
#include "service/UsageHistory.h"
#include "service/Webhooks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kNow = 1773576000; // 2026-03-15 12:00 UTC

// Station reports, one a string "MAC ADDRESS NAME" (a host) or "MAC" (a wireless client).
void Report(TDaten& daten, const QByteArrayList& reports)
{
    const auto tables = daten.Lock();
    for (const QByteArray& report : reports) {
        const QList<QByteArray> parts = report.split(' ');
        if (parts.size() == 1) {
            tables->AddOrUpdateClientRow(parts[0], "-60", Ip("10.0.0.1"), "hall");
            continue;
        }
        tables->ReportHost(Ip(parts[1].constData()), parts[0], "eth0");
        const int row = tables->FindHost(Ip(parts[1].constData()));
        tables->HostRowAt(row).HostName = parts.value(2, "-");
    }
}
} // namespace

class TestAlerts : public QObject {
    Q_OBJECT
private slots:
    void newDevicesAreAnnouncedOnce_data();
    void newDevicesAreAnnouncedOnce();
    void quotasAreAnnouncedAt80And100PercentOncePerPeriod();
    void webhooksPostEachEventAndTryAgain();
    void aStormGivesAtMostSixtyAMinute();
};

void TestAlerts::newDevicesAreAnnouncedOnce_data()
{
    QTest::addColumn<QByteArrayList>("before"); // reported, and remembered, before a restart
    QTest::addColumn<QByteArrayList>("reports");
    QTest::addColumn<bool>("announcePrivate");
    QTest::addColumn<QStringList>("messages"); // of the events, in order
    QTest::newRow("a new host") << QByteArrayList{}
                                << QByteArrayList{"00:11:22:33:44:55 10.0.0.7 laptop"} << true
                                << QStringList{
                                       u"New device 00:11:22:33:44:55 (laptop) at 10.0.0.7."_s};
    QTest::newRow("a wireless client") << QByteArrayList{} << QByteArrayList{"00:11:22:33:44:66"}
                                       << true << QStringList{u"New device 00:11:22:33:44:66."_s};
    QTest::newRow("reported again: once")
        << QByteArrayList{}
        << QByteArrayList{"00:11:22:33:44:55 10.0.0.7", "00:11:22:33:44:55 10.0.0.8",
                          "00:11:22:33:44:55"}
        << true << QStringList{u"New device 00:11:22:33:44:55 at 10.0.0.7."_s};
    QTest::newRow("after a restart: never again")
        << QByteArrayList{"00:11:22:33:44:55 10.0.0.7"}
        << QByteArrayList{"00:11:22:33:44:55 10.0.0.9"} << true << QStringList{};
    QTest::newRow("private, unknown")
        << QByteArrayList{} << QByteArrayList{"DA:A1:19:00:00:01 10.0.0.7"} << true
        << QStringList{u"New device DA:A1:19:00:00:01 with a private address at 10.0.0.7: "
                       "unknown device."_s};
    QTest::newRow("private, probably a known device")
        << QByteArrayList{"00:11:22:33:44:55 10.0.0.7 annas-phone"}
        << QByteArrayList{"02:00:00:00:00:01 10.0.0.8 annas-phone"} << true
        << QStringList{u"New device 02:00:00:00:00:01 with a private address at 10.0.0.8: "
                       "probably 00:11:22:33:44:55 (annas-phone)."_s};
    QTest::newRow("private ones not announced")
        << QByteArrayList{} << QByteArrayList{"02:00:00:00:00:01 10.0.0.8", "00:11:22:33:44:77"}
        << false << QStringList{u"New device 00:11:22:33:44:77."_s};
    QTest::newRow("markup stays text")
        << QByteArrayList{} << QByteArrayList{"00:11:22:33:44:55 10.0.0.7 <b>x</b>"} << true
        << QStringList{u"New device 00:11:22:33:44:55 (<b>x</b>) at 10.0.0.7."_s};
}

// Each case: the MACs before are seen and remembered in the history's file; a restart reads
// them back; the reports then give the events.
void TestAlerts::newDevicesAreAnnouncedOnce()
{
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArrayList, reports);
    QFETCH(bool, announcePrivate);
    QFETCH(QStringList, messages);
    QTemporaryDir dir;
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0.0"}});
    {
        TUsageHistory history;
        history.Open(dir.path(), {});
        TDeviceAlerts alerts;
        Report(daten, before);
        const auto tables = daten.Lock();
        for (const TAlertEvent& event : alerts.Look(*tables, kNow))
            history.RememberSeen(event.Device, kNow);
        QVERIFY(history.Close(QDeadlineTimer(30000)));
    }
    TUsageHistory history;
    history.Open(dir.path(), {});
    TDeviceAlerts alerts;
    alerts.Remember(history.SeenMacs(TDeviceAlerts::kSeenLimit));
    alerts.AnnouncePrivate(announcePrivate);
    Report(daten, reports);
    QStringList said;
    {
        const auto tables = daten.Lock();
        for (const TAlertEvent& event : alerts.Look(*tables, kNow + 60)) {
            QCOMPARE(event.Private, IsPrivateMac(event.Device));
            if (event.Announced)
                said << event.Message;
        }
        QVERIFY(alerts.Look(*tables, kNow + 61).empty()); // nothing twice
    }
    QCOMPARE(said, messages);
    QVERIFY(history.Close(QDeadlineTimer(30000)));
}

// The period's bytes growing past 80 % and 100 % of a quota of 10,000 bytes, then a new
// period: one event at each, with the forecast at the period's average rate.
void TestAlerts::quotasAreAnnouncedAt80And100PercentOncePerPeriod()
{
    const TCalendar calendar(1, QTimeZone::utc());
    const qint64 march = calendar.PeriodStartingIn(2026, 3),
                 april = calendar.Next(TStep::Period, march);
    const qint64 halfway = march + (april - march) / 2;
    TDeviceAlerts alerts;
    TQuota quota{"00:11:22:33:44:55", 10000, 0, 0};
    // "PERCENT USED FORECAST" of each quota event.
    const auto look = [&](qint64 used, qint64 period, qint64 now) {
        const qint64 end = calendar.Next(TStep::Period, period);
        std::vector<TQuotaState> states{{quota, used, Forecast(used, period, end, now)}};
        QStringList said;
        for (const TAlertEvent& event : alerts.LookAtQuotas(states, period, now))
            said << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(QString::fromLatin1(event.Kind))
                        .arg(event.Percent)
                        .arg(event.UsedBytes)
                        .arg(event.ForecastBytes)
                        .arg(event.QuotaBytes);
        quota = states[0].Quota;
        return said;
    };
    QCOMPARE(look(7999, march, halfway), QStringList{});
    QCOMPARE(look(8500, march, halfway), QStringList{u"quota 85 8500 17000 10000"_s});
    QCOMPARE(look(9000, march, halfway), QStringList{}); // 80 % said once
    QCOMPARE(look(10500, march, halfway + 60), QStringList{u"quota 105 10500 20999 10000"_s});
    QCOMPARE(look(20000, march, halfway + 120), QStringList{}); // and 100 % once
    // The next period: again; past 100 % at once, one event.
    QCOMPARE(look(12000, april, april + 3600), QStringList{u"quota 120 12000 8640000 10000"_s});
    QCOMPARE(alerts.QuotasLookedAt().size(), size_t(1));
    QCOMPARE(alerts.Recent().size(), size_t(3));
    const QJsonObject json = QJsonDocument::fromJson(AlertJson(alerts.Recent().front())).object();
    QCOMPARE(json[QStringLiteral("percent")].toInt(), 120);
    QCOMPARE(json[QStringLiteral("used_bytes")].toInteger(), 12000);
    QCOMPARE(json[QStringLiteral("quota_bytes")].toInteger(), 10000);
    QCOMPARE(json[QStringLiteral("forecast_bytes")].toInteger(), 8640000);
    QVERIFY(!json.contains(QStringLiteral("private")));
}

// A receiver that fails twice, then takes the alert: it gets the same JSON three times.
void TestAlerts::webhooksPostEachEventAndTryAgain()
{
    TestHttpServer server;
    server.SetAnswer("/hook", {500, "no", {}, false});
    TWebhooks hooks;
    QSignalSpy failed(&hooks, &TWebhooks::Failed);
    hooks.SetReceivers(
        {QUrl(server.Url(QStringLiteral("/hook"))), QUrl(QStringLiteral("file:///etc/passwd"))});
    QCOMPARE(failed.size(), 1); // the file URL is refused at once
    TAlertEvent event;
    event.Device = "02:00:00:00:00:01";
    event.Name = "<b>phone</b>\x01";
    event.Addresses = {"10.0.0.8", "2001:db8:1::8"};
    event.Time = kNow;
    event.Private = true;
    event.Message = QStringLiteral("New device.");
    hooks.Deliver(event);
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests.size(), 2, 20000); // tried again after 2 s
    server.SetAnswer("/hook", {204, {}, {}, false});
    QTRY_COMPARE_WITH_TIMEOUT(hooks.Delivered(), quint64(1), 20000);
    QCOMPARE(server.Requests.size(), 3);
    QVERIFY(failed.size() >= 3);
    const QJsonObject json = QJsonDocument::fromJson(server.Requests.last().Body).object();
    QCOMPARE(json[QStringLiteral("kind")].toString(), QStringLiteral("new-device"));
    QCOMPARE(json[QStringLiteral("device")].toString(), QStringLiteral("02:00:00:00:00:01"));
    QCOMPARE(json[QStringLiteral("name")].toString(), QStringLiteral("<b>phone</b>\x01"));
    QCOMPARE(json[QStringLiteral("addresses")].toArray().size(), 2);
    QCOMPARE(json[QStringLiteral("private")].toBool(), true);
    QCOMPARE(json[QStringLiteral("message")].toString(), QStringLiteral("New device."));
    QVERIFY(json[QStringLiteral("time")].toString().startsWith(QStringLiteral("2026-03-15T")));
    for (const auto& request : server.Requests)
        QCOMPARE(request.Body, server.Requests.first().Body);
}

// 2,000 new devices at once: 59 notifications, then one that sums up the rest at the
// minute's end (a minute of a second here).
void TestAlerts::aStormGivesAtMostSixtyAMinute()
{
    TestHttpServer server;
    server.SetAnswer("/hook", {200, "ok", {}, false});
    TWebhooks hooks(1000);
    hooks.SetReceivers({QUrl(server.Url(QStringLiteral("/hook")))});
    for (int i = 0; i < 2000; ++i) {
        TAlertEvent event;
        event.Device = "02:00:00:00:" + QByteArray::number(i / 256, 16) + ':' +
                       QByteArray::number(i % 256, 16);
        event.Message = QStringLiteral("New device %1.").arg(i);
        hooks.Deliver(event);
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests.size(), TMinuteBound::kPerMinute, 20000);
    const QJsonObject last = QJsonDocument::fromJson(server.Requests.last().Body).object();
    QCOMPARE(last[QStringLiteral("message")].toString(),
             QStringLiteral("and 1,941 more new devices"));
    QTest::qWait(1500); // another minute: nothing more came, nothing more is sent
    QCOMPARE(server.Requests.size(), TMinuteBound::kPerMinute);
}

QTEST_GUILESS_MAIN(TestAlerts)
#include "test_alerts.moc"
