// The collector without its windows.
#include "service/Collector.h"

#include "core/DisplayText.h"
#include "core/Intervals.h"
#include "core/KeepAside.h"
#include "core/WholeFile.h"
#include "export/TrafficExport.h"
#include "history/UsageReport.h"
#include "intake/StationIntake.h"
#include "naming/VendorList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {
// At the end, what already waits on a port is taken in, but no more than this.
constexpr int kWaitingAtStop = 100'000;
} // namespace

TCollector::TCollector(TDaten& daten, TTickers& tickers, QString configFile, QObject* parent)
    : QObject(parent)
    , m_daten(daten)
    , m_configFile(std::move(configFile))
    , m_flowIntake(daten)
    , m_macNameImport(daten, tickers)
    , NMUDP1(TUdpListener::kMaxUdpDatagram, [this](QByteArrayView payload, const TAddress& from,
                                                   quint16) { NMUDP1DataReceived(payload, from); })
    , NMUDP2(TUdpListener::kMaxUdpDatagram, [this](QByteArrayView payload, const TAddress& from,
                                                   quint16) { NMUDP2DataReceived(payload, from); })
    , m_sflowPort(TUdpListener::kMaxUdpDatagram, [this](QByteArrayView payload, const TAddress&,
                                                        quint16) { SflowDataReceived(payload); })
    , TimerGetName(tickers.Make(QStringLiteral("TimerGetName"), Intervals::GetName, this))
    , TimerSave(tickers.Make(QStringLiteral("TimerSave"), Intervals::Save, this))
    , TimerClearErrorMSG(
          tickers.Make(QStringLiteral("TimerClearErrorMSG"), Intervals::ClearError, this))
    , TimerConditions(tickers.Make(QStringLiteral("TimerConditions"), Intervals::Conditions, this))
    , TimerHistoryLook(
          tickers.Make(QStringLiteral("TimerHistoryLook"), Intervals::HistoryLook, this))
{
    // A host reported just before its first flows has its row when they are counted.
    NMUDP1.TakeInFirst(&NMUDP2);
    // sFlow samples likewise wait for the station reports already there, so their hosts have rows.
    m_sflowPort.TakeInFirst(&NMUDP2);
    connect(TimerGetName, &TTicker::Ticked, this, &TCollector::ImportMacNames);
    connect(TimerSave, &TTicker::Ticked, this, &TCollector::SaveConfiguration);
    connect(TimerClearErrorMSG, &TTicker::Ticked, &m_errorLine, &TErrorLine::Clear);
    connect(TimerConditions, &TTicker::Ticked, this, &TCollector::CheckConditions);
    connect(TimerHistoryLook, &TTicker::Ticked, this, &TCollector::LookAtHosts);
    connect(&m_history, &TUsageHistory::Problem, this,
            [this](TCondition condition, const QString& text) {
                m_errorLine.SetCondition(condition, text);
                if (!text.isEmpty())
                    qWarning("%s", qPrintable(text));
            });
    // The conditions timer drives both the conditions check and the look for new devices.
    connect(TimerConditions, &TTicker::Ticked, this, &TCollector::LookForNewDevices);
    connect(TimerHistoryLook, &TTicker::Ticked, this, &TCollector::LookAtQuotas);
    connect(&m_webhooks, &TWebhooks::Failed, &m_errorLine, &TErrorLine::Show);
    connect(&m_mail, &TAlertMail::Failed, &m_errorLine, &TErrorLine::Show);
    // IPv6 addresses rotate: one not reported for a day no longer finds its device.
    connect(TimerConditions, &TTicker::Ticked, this, [this] { m_daten.Lock()->ForgetStaleIpv6(); });
    connect(this, &TCollector::SettingsChanged, this, &TCollector::FollowSettings);
    connect(&m_macNameImport, &TMacNameImport::Failed, &m_errorLine, &TErrorLine::Show);
    connect(&m_macNameImport, &TMacNameImport::CountdownReset, this,
            &TCollector::ImportCountdownReset);
    connect(&m_macNameImport, &TMacNameImport::BusyChanged, this, &TCollector::ImportBusyChanged);
    connect(&m_macNameImport, &TMacNameImport::Finished, this, &TCollector::ImportFinished);
}

TCollector::~TCollector() = default;

void TCollector::BeginIntake()
{
    // The vendor list is read before intake starts, so the first datagram does not wait for it.
    TVendorList::Registry(); // read now, before the first datagram
    // The order matters: settings before the reporters and history that follow them, the history
    // before the kept counters are given back, and those before intake is enabled and the ports
    // open, so the last run's data comes first.
    LoadConfiguration();
    FollowReporterSetting();
    OpenHistory();
    GiveBackUnexported();
    m_intakeEnabled = true;
    OpenListeners();
}

// A file that cannot be read whole is kept aside, so that the next save does not replace
// what could not be read; the user is told where it is.
void TCollector::LoadConfiguration()
{
    const TConfigRead read = m_daten.LoadConfig(m_configFile);
    if (!read.KeptAside())
        return;
    const QString text =
        read.Outcome == TReadOutcome::NotAFile
            ? ErrorText::NotAFile(QStringLiteral("tarvik.cfg"), read.NotAFileKind, read.KeptAs)
        : read.Outcome == TReadOutcome::Damaged
            ? ErrorText::ConfigNotRead(read.KeptAs)
            : ErrorText::ConfigValuesUnread(read.Unread, read.KeptAs);
    m_errorLine.SetCondition(TCondition::ConfigRead, text);
    qWarning("%s", qPrintable(text));
}

QString TCollector::UnexportedFile() const
{
    // Beside the configuration file, whatever its name.
    return QFileInfo(m_configFile).dir().filePath(QStringLiteral("tarvik.queue"));
}

// Beside the configuration file. The history file of earlier releases names hosts by
// their addresses: each goes to the device that has the address now.
void TCollector::OpenHistory()
{
    // The calendar and retention are set before the history is opened, so it reads its file with
    // them.
    FollowHistorySettings();
    m_history.Open(QFileInfo(m_configFile).dir().path(), [this](const TAddress& address) {
        return m_daten.Lock()->UsageOwnerOf(address);
    });
    // The new-device alerts learn the devices the history has already seen, so a restart does not
    // announce them again.
    m_alerts.Remember(m_history.SeenMacs(TDeviceAlerts::kSeenLimit));
    // Alert and remote database settings are followed only once the history is open.
    FollowAlertSettings();
    FollowRemoteDbSettings();
}

void TCollector::AddWebhooks(const QStringList& urls)
{
    // Kept apart from the settings, so each change of the settings adds them again in front of the
    // settings' webhooks.
    m_commandLineWebhooks = urls;
    FollowAlertSettings();
}

void TCollector::FollowAlertSettings()
{
    const TSettings settings = m_daten.Settings();
    m_alerts.AnnouncePrivate(settings.AnnouncePrivateMacs);
    QStringList urls = m_commandLineWebhooks;
    // The setting is a list separated by white space; empty items are skipped.
    for (const QByteArray& url : settings.AlertWebhooks.simplified().split(' '))
        if (!url.isEmpty())
            urls.push_back(QString::fromUtf8(url));
    QList<QUrl> receivers;
    for (const QString& url : urls)
        receivers.push_back(QUrl(url));
    m_webhooks.SetReceivers(receivers);
    FollowMailSettings(settings);
}

void TCollector::FollowMailSettings(const TSettings& settings)
{
    QList<QByteArray> refused;
    TMailServer server;
    server.Host = QString::fromUtf8(settings.MailServer.trimmed());
    server.Port = settings.MailPort;
    // Recipients that are no plain addresses are left out of the server, and each one is said on
    // the error line.
    server.Security = SecurityNamed(settings.MailSecurity);
    server.User = settings.MailUser;
    server.PasswordFile = QString::fromUtf8(settings.MailPasswordFile);
    server.Recipients = MailAddresses(settings.MailRecipients, &refused);
    for (const QByteArray& address : refused)
        m_errorLine.Show(QStringLiteral("The alert mail recipient %1 is no mail address; it gets "
                                        "no alerts")
                             .arg(DisplayText(address)));
    // SetServer drops waiting mails only when the server actually differs from the one set before.
    m_mail.SetServer(std::move(server));
}

// What a new device's event does: it is remembered, said on the error line and posted.
void TCollector::LookForNewDevices()
{
    std::vector<TAlertEvent> events;
    qint64 now = 0;
    {
        // The tables stay locked only while the events are found; remembering and announcing
        // happen after the lock is released.
        const auto tables = m_daten.Lock();
        now = tables->NowSeconds();
        events = m_alerts.Look(*tables, now);
    }
    for (const TAlertEvent& event : events) {
        // Every event's device is remembered as seen, announced or not, so it is not found again.
        m_history.RememberSeen(event.Device, now);
        if (event.Announced)
            Announce(event);
    }
}

void TCollector::Announce(const TAlertEvent& event)
{
    m_errorLine.Show(event.Message);
    // Each announced event goes to the error line, the webhooks, the mail and the Announced
    // signal, in that order.
    m_webhooks.Deliver(event);
    m_mail.Deliver(event);
    emit Announced(event);
}

void TCollector::LookAtQuotas()
{
    const qint64 now = NowSeconds();
    const TCalendar& calendar = m_history.Calendar();
    // The billing period holding now: [period, end), from the calendar's billing day.
    const qint64 period = calendar.Start(TStep::Period, now);
    const qint64 end = calendar.Next(TStep::Period, period);
    std::vector<TQuotaState> states;
    for (const TQuota& quota : m_history.Quotas()) {
        qint64 used = 0;
        // Used is every byte up and down of the device in the period so far, from its period
        // series.
        for (const TUsagePoint& point : m_history.Series(quota.Device, TStep::Period, period, end))
            used += point.Up + point.Down;
        states.push_back({quota, used, Forecast(used, period, end, now)});
    }
    for (TAlertEvent& event : m_alerts.LookAtQuotas(states, period, now)) {
        // The quota marks of the event's device are remembered, so the same quota event is not
        // announced again in the period.
        for (const TQuotaState& state : states) {
            if (state.Quota.Device == event.Device)
                m_history.RememberQuotaMarks(state.Quota, now);
        }
        Announce(event);
    }
}

void TCollector::SetQuota(const QByteArray& device, qint64 bytes)
{
    // A negative quota is taken as 0; the quotas are looked at again at once so a quota already
    // passed is announced now.
    m_history.SetQuota({device, std::max<qint64>(bytes, 0), 0, 0}, NowSeconds());
    LookAtQuotas();
}

void TCollector::FollowHistorySettings()
{
    const TSettings settings = m_daten.Settings();
    // The calendar is built from the billing day; the retention is minutes in days, hours in days
    // and days in years.
    m_history.Follow(
        TCalendar(settings.BillingDay),
        {settings.HistoryMinuteDays, settings.HistoryHourDays, settings.HistoryDayYears});
}

void TCollector::LookAtHosts()
{
    std::vector<TUsageRow> taken;
    qint64 now = 0;
    {
        const auto tables = m_daten.Lock();
        // Usage is taken out of the tables under the lock and written to the history after it.
        taken = tables->TakeUsage();
        now = tables->NowSeconds();
    }
    m_history.Take(taken, now);
    TakeTalk(now, false);
}

void TCollector::TakeTalk(qint64 now, bool all)
{
    const TCalendar& calendar = m_history.Calendar();
    const qint64 hour = calendar.Start(TStep::Hour, now);
    // The first call only remembers the hour; nothing is taken until the hour changes.
    if (m_talkHour == 0)
        m_talkHour = hour;
    // Without all, talk is taken once per hour, at the first look after the hour changed.
    if (hour == m_talkHour && !all)
        return;
    // The talk is filed under the day of the hour that just ended: talk gathered from 23:00 and
    // taken at 00:05 goes to the day before. At the end, with all, it goes to today.
    const qint64 day = calendar.Start(TStep::Day, all ? now : m_talkHour);
    m_talkHour = hour;
    const std::vector<TDeviceTalk> talk = m_daten.Lock()->TakeTalk();
    m_history.TakeTalk(talk, day, now);
}

TDeviceTops TCollector::Tops(const QByteArray& device, bool period)
{
    constexpr size_t kListed = 20;
    const qint64 now = NowSeconds();
    const TCalendar& calendar = m_history.Calendar();
    const qint64 today = calendar.Start(TStep::Day, now);
    // The period list starts at the billing period's start, the other at today's start; both end
    // at tomorrow's start.
    const qint64 from = period ? calendar.Start(TStep::Period, now) : today;
    std::vector<TTopRow> rows = m_history.Tops(device, from, calendar.Next(TStep::Day, today));
    {
        const auto tables = m_daten.Lock();
        // Today's talk still in the tables is added to what the history holds, so the lists
        // include the current hour.
        for (const TDeviceTalk* talk : tables->Talk().Of(device))
            for (TTopRow& row : TopRowsOf(*talk, today))
                rows.push_back(std::move(row));
    }
    // NameTops refreshes the remote databases first, so a replaced file may have a problem said
    // here.
    TDeviceTops tops = NameTops(rows, m_remoteDb, kListed);
    SayRemoteDbProblem();
    return tops;
}

void TCollector::AddRemoteDbs(const QStringList& files)
{
    // Kept apart from the settings, so each change of the settings adds them again in front of the
    // settings' files.
    m_commandLineRemoteDbs = files;
    FollowRemoteDbSettings();
}

void TCollector::FollowRemoteDbSettings()
{
    QStringList files = m_commandLineRemoteDbs;
    for (const QByteArray& file : m_daten.Settings().RemoteDbFiles.simplified().split(' '))
        if (!file.isEmpty())
            files.push_back(QString::fromUtf8(file));
    // SetFiles reads every file again and forgets the cache, even when the list is unchanged.
    m_remoteDb.SetFiles(files);
    SayRemoteDbProblem();
}

void TCollector::SayRemoteDbProblem()
{
    const QString problem = m_remoteDb.Problem();
    // Written to the log only when the text differs from what the error line shows, so repeated
    // Tops calls do not repeat the warning.
    if (!problem.isEmpty() && problem != m_errorLine.ConditionText(TCondition::RemoteDb))
        qWarning("%s", qPrintable(problem));
    m_errorLine.SetCondition(TCondition::RemoteDb, problem);
}

// What the last run could not export goes first, before anything taken in from now on.
void TCollector::GiveBackUnexported()
{
    const QString file = UnexportedFile();
    TUnexportedRead read = ReadUnexported(file);
    // A damaged file or something that is not a file is said on the error line with where it was
    // kept.
    if (read.Outcome == TReadOutcome::Damaged || read.Outcome == TReadOutcome::NotAFile) {
        const QString text = read.Outcome == TReadOutcome::NotAFile
                                 ? ErrorText::NotAFile(QStringLiteral("tarvik.queue"),
                                                       read.NotAFileKind, read.KeptAs)
                                 : ErrorText::UnexportedNotRead(read.KeptAs);
        m_errorLine.SetCondition(TCondition::Unexported, text);
        qWarning("%s", qPrintable(text));
    }
    // A file read or damaged is removed, so it is not given back twice; one that is not a file is
    // left where it is.
    if (read.Outcome == TReadOutcome::Read || read.Outcome == TReadOutcome::Damaged)
        QFile::remove(file);
    if (read.Outcome != TReadOutcome::Read)
        return;
    // GiveBack returns how many kept hosts found no row; zero says nothing.
    if (const int missing = GiveBack(m_daten, read.Kept))
        qWarning("the counters of %d hosts kept by the last run found no host", missing);
    // The unsettled part waits here until the traffic export thread is made and takes it.
    m_unsettled = std::move(read.Kept.Unsettled);
}

// What the export could not send is kept for the next start; nothing is thrown away.
void TCollector::KeepUnexported()
{
    TUnexported left = Unexported(m_daten);
    // A thread that has not ended (its server hangs) cannot say what it left unsettled.
    const msgthread* traffic = ExportThread(TExportJob::Traffic);
    if (!traffic)
        left.Unsettled = m_unsettled;
    else if (m_trafficFinished)
        left.Unsettled = traffic->Unsettled();
    // Nothing is written when nothing is left, so no empty file stays behind.
    if (left.IsEmpty())
        return;
    const QString file = UnexportedFile();
    QString whyNot;
    if (WriteUnexported(file, left, &whyNot))
        qWarning("%s", qPrintable(KeptText(left, file)));
    else
        qWarning("%zu flows and the counters of %zu hosts were not exported, and %s could not "
                 "be written: %s",
                 left.Flows.size(), left.Hosts.size(), qPrintable(file), qPrintable(whyNot));
}

void TCollector::OpenListeners()
{
    for (const auto& [listener, port, condition] :
         {std::tuple{&NMUDP1, kFlowPort, TCondition::FlowPort},
          {&NMUDP2, kStationPort, TCondition::StationPort},
          {&m_sflowPort, kSflowPort, TCondition::SflowPort}}) {
        QString reason;
        QString text;
        // A port that cannot be opened is said and logged; the condition is cleared for one that
        // opens.
        if (!listener->Open(port, reason)) {
            text = ErrorText::PortNotOpened(port, reason);
            qWarning("%s", qPrintable(text));
        }
        m_errorLine.SetCondition(condition, text);
    }
}

void TCollector::EnterService()
{
    // Threads are made before the export setting is followed, so FollowExportSetting resumes or
    // suspends them.
    CreateExportThreads();
    FollowExportSetting();
    TimerSave->Start();
    // Set before the import setting is followed, since the import timer runs only in service.
    m_inService = true;
    FollowImportSetting();
    TimerClearErrorMSG->Start();
    // The conditions are checked once at once rather than only at the first tick.
    CheckConditions();
    TimerConditions->Start();
    TimerHistoryLook->Start();
    // Said on standard output too, for a collector started without a window.
    std::printf("%s\n", qPrintable(ServiceLine()));
    std::fflush(stdout);
    emit EnteredService();
}

// Names only the ports that could be opened.
QString TCollector::ServiceLine() const
{
    QStringList ports;
    if (NMUDP1.IsOpen())
        ports << QStringLiteral("flows on UDP %1").arg(kFlowPort);
    if (NMUDP2.IsOpen())
        ports << QStringLiteral("station reports on UDP %1").arg(kStationPort);
    if (m_sflowPort.IsOpen())
        ports << QStringLiteral("sFlow on UDP %1").arg(kSflowPort);
    if (ports.isEmpty())
        return QStringLiteral("Tarvik Collector is in service, but none of its ports could be "
                              "opened: it takes in nothing");
    return QStringLiteral("Tarvik Collector is in service: ") + ports.join(QStringLiteral(", "));
}

void TCollector::CreateExportThreads()
{
    for (const TExportJob job : {TExportJob::Traffic, TExportJob::State}) {
        auto thread = std::make_unique<msgthread>(
            job, m_daten,
            job == TExportJob::Traffic ? std::exchange(m_unsettled, std::nullopt) : std::nullopt);
        connect(thread.get(), &msgthread::CycleStarted, this, &TCollector::ExportCycleStarted);
        connect(thread.get(), &msgthread::CycleEnded, this, &TCollector::ExportCycleEnded);
        // A failure stays on the error line until a cycle of the thread goes well.
        connect(thread.get(), &msgthread::StatusTextShown, this,
                [this](TExportJob from, const QString& text) {
                    m_errorLine.SetCondition(from == TExportJob::Traffic ? TCondition::TrafficExport
                                                                         : TCondition::StateExport,
                                             text);
                });
        m_exportThreads[size_t(job)] = std::move(thread);
    }
}

void TCollector::ApplySettings(const TSettings& settings)
{
    m_daten.ReplaceSettings(settings);
    // Settings are saved before SettingsChanged, whose FollowSettings applies them.
    SaveConfiguration();
    emit SettingsChanged();
}

void TCollector::FollowSettings()
{
    FollowReporterSetting();
    FollowImportSetting();
    FollowExportSetting();
    FollowHistorySettings();
    FollowAlertSettings();
    FollowRemoteDbSettings();
}

void TCollector::FollowReporterSetting()
{
    // An empty set lets station reports come from any sender.
    m_reporters = AddressSetOf(m_daten.Settings().ReportSenders);
}

// The import's timer runs while the import is on, once in service; a running timer keeps
// its phase.
void TCollector::FollowImportSetting()
{
    const bool on = m_daten.Settings().MacNameEnabled;
    if (!on) {
        TimerGetName->Stop();
        emit ImportCountdownReset();
    } else if (m_inService) {
        // Ensure starts the timer only when it is not running, so its phase is kept.
        TimerGetName->Ensure();
    }
    // The import is said to be scheduled only while it is on and in service.
    emit ImportScheduled(on && m_inService);
}

// The export threads run exactly while the export is on.
void TCollector::FollowExportSetting()
{
    const TSettings settings = m_daten.Settings();
    const bool on = ExportModeOf(settings) != TExportMode::Off;
    emit ExportScheduled(on, settings.ExportIntervalSec);
    for (const auto& thread : m_exportThreads) {
        if (!thread) // not yet created: entering service decides
            continue;
        if (on)
            thread->Resume();
        else
            thread->Suspend();
    }
}

void TCollector::ImportMacNames()
{
    m_macNameImport.Run();
}

bool TCollector::SaveConfiguration()
{
    QString whyNot;
    const bool saved = m_daten.SaveConfig(m_configFile, &whyNot);
    const QString text = saved ? QString() : ErrorText::ConfigNotSaved(whyNot);
    if (!saved)
        qWarning("%s", qPrintable(text));
    // A failed save stays on the error line until a later save succeeds and clears it.
    m_errorLine.SetCondition(TCondition::ConfigSave, text);
    return saved;
}

bool TCollector::Shutdown()
{
    // A second call does nothing more and reports success.
    if (m_stopped)
        return true;
    m_stopped = true;
    for (TTicker* timer :
         {TimerGetName, TimerSave, TimerClearErrorMSG, TimerConditions, TimerHistoryLook})
        timer->Stop();
    // What the routers sent before the end counts: station reports first, as always.
    NMUDP2.ReadWaiting(kWaitingAtStop);
    NMUDP1.ReadWaiting(kWaitingAtStop);
    m_sflowPort.ReadWaiting(kWaitingAtStop);
    // Intake is closed only after what waited on the ports was read.
    m_intakeEnabled = false;
    const bool saved = SaveConfiguration();
    // The usage of the last minutes and all talk are moved into the history before it is closed.
    LookAtHosts();
    TakeTalk(NowSeconds(), true);
    // The history gets at most 5 s to write what it still holds.
    if (!m_history.Close(QDeadlineTimer(5000)))
        qWarning("The usage history could not write its last minutes to %s",
                 qPrintable(m_history.FilePath()));
    FinishExportThreads();
    // KeepUnexported runs after the threads were asked to end, and uses m_trafficFinished to know
    // whether the traffic thread's unsettled part can be read.
    KeepUnexported();
    return saved;
}

// The traffic thread sends what has accumulated since its last cycle, for at most three
// seconds; whatever the server does, both threads have ended a few seconds later.
void TCollector::FinishExportThreads()
{
    // Both threads are made together, so the first missing means neither exists.
    if (!m_exportThreads[0])
        return;
    const bool on = ExportModeOf(m_daten.Settings()) != TExportMode::Off;
    // The traffic thread may send for 3 s only while the export is on; otherwise both are asked to
    // stop at once.
    ExportThread(TExportJob::Traffic)->RequestFinish(std::chrono::milliseconds(on ? 3000 : 0));
    ExportThread(TExportJob::State)->RequestFinish(std::chrono::milliseconds(0));
    // One deadline for both waits: 3.5 s in all, not per thread.
    const QDeadlineTimer deadline(3500);
    m_trafficFinished = ExportThread(TExportJob::Traffic)->WaitFinished(deadline);
    ExportThread(TExportJob::State)->WaitFinished(deadline);
}

void TCollector::CheckConditions()
{
    {
        const auto tables = m_daten.Lock();
        const QString limits = ErrorText::TableLimits(tables->LimitCounts());
        const bool noNetwork = DefinesNoLocalNetwork(tables->NetworkLists());
        m_errorLine.SetCondition(TCondition::TableLimits, limits);
        m_errorLine.SetCondition(TCondition::NoLocalNetwork,
                                 noNetwork ? ErrorText::NoLocalNetwork() : QString());
    }
    m_drops = {NMUDP1.KernelDrops(), NMUDP2.KernelDrops(), m_sflowPort.KernelDrops()};
    const auto show = [this](TCondition condition, quint16 port, std::optional<quint64> count,
                             std::optional<quint64> seen) {
        // A port's drops are shown only when its count exceeds the acknowledged one: 12 seen and
        // 12 now clears the line, 13 shows it. A port with no count shows nothing.
        const bool unseen = count && *count > seen.value_or(0);
        m_errorLine.SetCondition(condition,
                                 unseen ? ErrorText::KernelDrops(port, *count) : QString());
    };
    show(TCondition::FlowDrops, kFlowPort, m_drops.Flows, m_seenDrops.Flows);
    show(TCondition::StationDrops, kStationPort, m_drops.Stations, m_seenDrops.Stations);
    show(TCondition::SflowDrops, kSflowPort, m_drops.Sflow, m_seenDrops.Sflow);
}

void TCollector::AcknowledgeKernelDrops()
{
    // The counts of the last check become the acknowledged ones, and the check is repeated at once
    // to clear the lines.
    m_seenDrops = m_drops;
    CheckConditions();
}

void TCollector::NMUDP1DataReceived(QByteArrayView payload, const TAddress& from)
{
    // Datagrams that arrive before BeginIntake has finished or after Shutdown are ignored.
    if (!m_intakeEnabled)
        return;
    const std::optional<FlowStatus> status = m_flowIntake.HandleDatagram(payload, from);
    emit FlowDatagramHandled(from, status);
}

void TCollector::SflowDataReceived(QByteArrayView payload)
{
    if (!m_intakeEnabled)
        return;
    TAddress agent;
    // The agent is the address the sFlow datagram names, filled in by the intake, not the
    // datagram's sender.
    const std::optional<FlowStatus> status = m_flowIntake.HandleSflowDatagram(payload, &agent);
    emit FlowDatagramHandled(agent, status);
}

void TCollector::NMUDP2DataReceived(QByteArrayView payload, const TAddress& from)
{
    if (!m_intakeEnabled)
        return;
    // A stranger's report is counted and not handled, unless the reporter set is empty.
    if (!m_reporters.IsEmpty() && !m_reporters.Contains(from)) {
        m_daten.Lock()->CountStrangerReport();
        return;
    }
    ++m_stationDatagrams;
    emit StationDatagramHandled(
        HandleStationDatagram(m_daten, payload.toByteArray(), from, m_stationDatagramCount));
}
