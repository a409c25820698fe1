// The collector without its windows: the two UDP listeners and the intake they feed, the
// devices' usage history, the timers of saving, of clearing the error line, of the history
// and of the MAC-name import, the export threads, and the order of start-up and shutdown. The main
// window is its face: it shows what the collector says and what the refresh computes, and forwards
// the user's commands.
//
// Settings are applied here in one step and announced with SettingsChanged(); every part
// that follows a setting listens to it. The error line's lasting conditions are kept here,
// looked at once a second.
//
// Threading: everything here runs on the user-interface thread. The export threads it owns
// reach it only through their notifications, which that thread delivers.
#pragma once

#include "core/Data.h"
#include "core/LocalNetwork.h"
#include "core/Ticker.h"
#include "export/Msgthread.h"
#include "export/Unexported.h"
#include "intake/FlowIntake.h"
#include "intake/UdpListener.h"
#include "naming/MacNameImport.h"
#include "present/StatusLines.h"
#include "remotes/DeviceTops.h"
#include "service/AlertMail.h"
#include "service/DeviceAlerts.h"
#include "service/ErrorLine.h"
#include "service/UsageHistory.h"
#include "service/Webhooks.h"

#include <QObject>
#include <array>
#include <memory>
#include <optional>

// The datagrams the system dropped on each port so far; nothing where it cannot tell.
struct TKernelDrops {
    std::optional<quint64> Flows;
    std::optional<quint64> Stations;
    std::optional<quint64> Sflow;
};

class TCollector : public QObject {
    Q_OBJECT
public:
    // The ports are fixed; the settings FlowPort and StationPort only show them.
    static constexpr quint16 kFlowPort = 2055;
    static constexpr quint16 kStationPort = 2056;
    static constexpr quint16 kSflowPort = 6343;

    // configFile: the configuration file, "tarvik.cfg" in the current folder.
    explicit TCollector(TDaten& daten, TTickers& tickers = TTickers::Real(),
                        QString configFile = QStringLiteral("tarvik.cfg"),
                        QObject* parent = nullptr);
    ~TCollector() override;

    // Start-up, first part: the manufacturer list, the configuration file and the history,
    // then both ports, taken in from the moment they are open.
    void BeginIntake();
    // Second part, once the splash window has gone: the export threads (created paused, the
    // traffic thread first, resumed while the export is on) and the timers. Says so on
    // standard output.
    void EnterService();
    bool InService() const { return m_inService; }
    // The end: what already waits on the ports is taken in, the configuration and the
    // history are written and the export threads finish within a few seconds. False when
    // the configuration could not be saved.
    bool Shutdown();

    // Stores the settings, writes the configuration file and announces the change.
    void ApplySettings(const TSettings& settings);
    // One run of the MAC-name import, now ("HTTP Load", and TimerGetName's tick).
    void ImportMacNames();
    // Writes the configuration file; a failure stays on the error line until a save works.
    bool SaveConfiguration();

    TErrorLine& ErrorLine() { return m_errorLine; }
    // The error line's lasting conditions of the tables and the ports, looked at now (and
    // every second while in service, by TimerConditions).
    void CheckConditions();
    // What the system had dropped on the ports at the last look.
    const TKernelDrops& KernelDrops() const { return m_drops; }
    // The user has seen the drops the error line names: it names them again only when more
    // come. Until then it keeps them, however long ago they were.
    void AcknowledgeKernelDrops();
    // What the flow port took in since the start, and the station reports.
    TIntakeCounts FlowCounts() const { return m_flowIntake.Counts(); }
    quint64 StationDatagrams() const { return m_stationDatagrams; }
    // Every device's traffic by minute, hour, day and billing period, in tarvik-history.db
    // beside the configuration file: what the hosts counted is taken every 10 s while in
    // service, written a minute at a time, and at the end.
    const TUsageHistory& History() const { return m_history; }
    // Takes what the hosts counted into the history now.
    void LookAtHosts();
    // The webhooks of the command line, besides those of the settings.
    void AddWebhooks(const QStringList& urls);
    // MaxMind-format files that name remote hosts, besides the settings' (--remote-db).
    void AddRemoteDbs(const QStringList& files);
    // The device's top remotes, ports and networks of today, or of its billing period so
    // far (the history's days and what the tables hold now).
    TDeviceTops Tops(const QByteArray& device, bool period);
    // New devices: looked for every second while in service.
    void LookForNewDevices();
    // Quotas: looked at with every look at the hosts (every 10 s), and set (0 removes).
    void LookAtQuotas();
    void SetQuota(const QByteArray& device, qint64 bytes);
    const TDeviceAlerts& Alerts() const { return m_alerts; }
    // The instant the tables take for now, in seconds since the epoch.
    qint64 NowSeconds() const { return m_daten.Lock()->NowSeconds(); }
    // The export thread of the job, once in service.
    msgthread* ExportThread(TExportJob job) const { return m_exportThreads[size_t(job)].get(); }

signals:
    // A flow datagram was taken in; status when its records were counted.
    void FlowDatagramHandled(const TAddress& from, const std::optional<FlowStatus>& status);
    // A station datagram was taken in.
    void StationDatagramHandled(const TStationStatus& status);
    // The settings changed (ApplySettings).
    void SettingsChanged();
    // An alert was announced (error line, webhooks, mail).
    void Announced(const TAlertEvent& event);
    void ExportCycleStarted(TExportJob job);
    void ExportCycleEnded(TExportJob job);
    // The traffic export runs every intervalSec seconds from now, or (off) not at all.
    void ExportScheduled(bool on, int intervalSec);
    // The MAC-name import runs every 31 s, or (off) not at all.
    void ImportScheduled(bool on);
    void ImportCountdownReset();
    void ImportBusyChanged(bool busy);
    void ImportFinished();
    void EnteredService();

private:
    void NMUDP1DataReceived(QByteArrayView payload, const TAddress& from);
    void NMUDP2DataReceived(QByteArrayView payload, const TAddress& from);
    void SflowDataReceived(QByteArrayView payload);
    void LoadConfiguration();
    void FollowSettings();
    void FollowImportSetting();
    void FollowReporterSetting();
    void GiveBackUnexported();
    void KeepUnexported();
    QString UnexportedFile() const;
    void OpenHistory();
    void FollowHistorySettings();
    void FollowAlertSettings();
    void FollowMailSettings(const TSettings& settings);
    void FollowRemoteDbSettings();
    void SayRemoteDbProblem();
    // What the tables counted that devices talked to goes to the history: at the first look
    // of each hour, into the day of the hour before, or (all) now.
    void TakeTalk(qint64 now, bool all);
    void Announce(const TAlertEvent& event);
    void OpenListeners();
    void CreateExportThreads();
    void FollowExportSetting();
    void FinishExportThreads();
    QString ServiceLine() const;

    TDaten& m_daten;
    QString m_configFile;
    TErrorLine m_errorLine;
    TUsageHistory m_history;
    TDeviceAlerts m_alerts;
    TWebhooks m_webhooks;
    TAlertMail m_mail;
    TRemoteDb m_remoteDb;
    QStringList m_commandLineRemoteDbs;
    qint64 m_talkHour = 0; // the hour whose talk the tables hold (LookAtHosts)
    QStringList m_commandLineWebhooks;
    TFlowIntake m_flowIntake;
    TMacNameImport m_macNameImport;
    TAddressSet m_reporters; // whose station reports are taken; empty: anyone's
    qint32 m_stationDatagramCount = 0;
    quint64 m_stationDatagrams = 0;
    bool m_intakeEnabled = false;
    bool m_inService = false;
    bool m_stopped = false;

    TUdpListener NMUDP1;      // flows, UDP 2055
    TUdpListener NMUDP2;      // station reports, UDP 2056
    TUdpListener m_sflowPort; // sFlow, UDP 6343
    std::array<std::unique_ptr<msgthread>, 2> m_exportThreads;
    std::optional<TUnsettledBatch> m_unsettled; // left by the last run, until a thread has it
    bool m_trafficFinished = false;
    TKernelDrops m_drops;     // at the last look
    TKernelDrops m_seenDrops; // when the user last dismissed them
    TTicker* TimerGetName = nullptr;
    TTicker* TimerSave = nullptr;
    TTicker* TimerClearErrorMSG = nullptr;
    TTicker* TimerConditions = nullptr;
    TTicker* TimerHistoryLook = nullptr;
};
