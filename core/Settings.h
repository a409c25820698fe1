// The collector's settings, and the one list of them that the configuration file, the
// options dialog and the copies for other threads are driven by. A new setting is a member
// here with its default and an entry in SettingFields() below, with the caption under which
// the options dialog makes its control, and the part that obeys it, which listens to the
// collector's SettingsChanged().
#pragma once

#include <QByteArray>
#include <variant>
#include <vector>

struct TSettings {
    QByteArray MacNameUrl;
    QByteArray MacNameHttpUser;
    QByteArray MacNameHttpPassword;
    QByteArray MacNameFile;
    bool MacNameEnabled = false;
    bool MacNameViaHttp = true;
    bool MacNameViaFile = false;
    QByteArray DbHost;
    QByteArray DbUser = "user";
    QByteArray DbPassword = "kmv";
    QByteArray DbName = "tarvik";
    QByteArray DbPort = "3306";
    qint32 ExportIntervalSec = 30;
    bool ExportEnabled = false;
    QByteArray FlowPort = "2055";
    QByteArray StationPort = "2056";
    bool ExportDetailed = true;
    // The web view: "ADDRESS:PORT" (empty: off), and off loopback the password file and
    // the HTTPS certificate and key files.
    QByteArray WebAddress;
    QByteArray WebPasswordFile;
    QByteArray WebCertificateFile;
    QByteArray WebKeyFile;
    // Rows of the table traffic older than this many days are removed; 0 keeps them all.
    qint32 KeepDetailedDays = 0;
    // The senders whose station reports are taken: addresses and subnets as the network
    // lists write them, separated by commas or spaces; empty takes reports from anyone.
    QByteArray ReportSenders;
    // Host names (besides loopback and the address it listens on) under which the web view
    // answers without a password, separated by commas or spaces.
    QByteArray WebHostNames;
    // The usage history: the day of the month each billing period begins on (1 to 28), and
    // how long it keeps each step's rows.
    qint32 BillingDay = 1;
    qint32 HistoryMinuteDays = 2;
    qint32 HistoryHourDays = 90;
    qint32 HistoryDayYears = 5;
    // The alerts: the URLs new devices are posted to (separated by spaces), and whether a
    // device with a private (random) MAC is announced.
    QByteArray AlertWebhooks;
    bool AnnouncePrivateMacs = true;
    // The alerts by mail: the SMTP server (empty: no mail), its port, "starttls", "tls" or
    // "none", the user, the file its password is read from, the recipients (separated by
    // commas or spaces).
    QByteArray MailServer;
    qint32 MailPort = 587;
    QByteArray MailSecurity = "starttls";
    QByteArray MailUser;
    QByteArray MailPasswordFile;
    QByteArray MailRecipients;
    // MaxMind-format database files (ASN, country) that name remote hosts, separated by
    // spaces.
    QByteArray RemoteDbFiles;

    bool operator==(const TSettings&) const = default;
};

struct TSettingField {
    // Where the configuration file keeps the setting. The first three places are the file's
    // original layout, which older releases read by position; settings added since are
    // "Name=value" lines after its end line, which older releases do not read.
    enum Place { BeforeHosts, AfterLists, AfterClients, AfterTheEnd };

    const char* Name;
    std::variant<QByteArray TSettings::*, bool TSettings::*, qint32 TSettings::*> Member;
    Place InFile;
    const char* Control;   // the object name of the options dialog's control, or nullptr
    qint32 NotANumber = 0; // what an integer setting takes when its field holds no integer
    // The options dialog makes a control for a setting with a caption, under "More": a
    // field (with the hint shown while it is empty), or a check box for a switch. Settings
    // without one have a place of their own in the dialog's original layout.
    const char* Caption = nullptr;
    const char* Hint = nullptr;
};

// Every setting, in the order the file writes each place's settings.
inline const std::vector<TSettingField>& SettingFields()
{
    using S = TSettings;
    using F = TSettingField;
    static const std::vector<TSettingField> fields{
        {"MacNameUrl", &S::MacNameUrl, F::BeforeHosts, "CoolEdit1"},
        {"MacNameHttpUser", &S::MacNameHttpUser, F::BeforeHosts, "CoolEdit2"},
        {"MacNameHttpPassword", &S::MacNameHttpPassword, F::BeforeHosts, "CoolEdit3"},
        {"DbHost", &S::DbHost, F::BeforeHosts, "CoolEdit4"},
        {"DbUser", &S::DbUser, F::BeforeHosts, "CoolEdit5"},
        {"DbPassword", &S::DbPassword, F::BeforeHosts, "CoolEdit6"},
        {"DbName", &S::DbName, F::BeforeHosts, "CoolEdit9"},
        {"DbPort", &S::DbPort, F::BeforeHosts, "CoolEdit10"},
        // An interval typed that is no integer ("abc", "", "2.5") is 60 seconds.
        {"ExportIntervalSec", &S::ExportIntervalSec, F::AfterLists, "CoolEdit7", 60},
        {"FlowPort", &S::FlowPort, F::AfterLists, "CoolEdit11"},
        {"StationPort", &S::StationPort, F::AfterLists, "CoolEdit12"},
        {"ExportEnabled", &S::ExportEnabled, F::AfterLists, "CoolCheckRadioBox1"},
        {"ExportDetailed", &S::ExportDetailed, F::AfterLists, "CoolCheckRadioBox3"},
        {"MacNameEnabled", &S::MacNameEnabled, F::AfterClients, "CoolCheckRadioBox4"},
        {"MacNameViaHttp", &S::MacNameViaHttp, F::AfterClients, "CoolCheckRadioBox5"},
        {"MacNameViaFile", &S::MacNameViaFile, F::AfterClients, "CoolCheckRadioBox6"},
        {"MacNameFile", &S::MacNameFile, F::AfterClients, "CoolEdit8"},
        {"WebAddress", &S::WebAddress, F::AfterTheEnd, "WebAddress", 0,
         "Web view:", "127.0.0.1:8080 (empty: off)"},
        {"WebPasswordFile", &S::WebPasswordFile, F::AfterTheEnd, "WebPasswordFile", 0,
         "Web password file:", "needed off 127.0.0.1"},
        {"WebCertificateFile", &S::WebCertificateFile, F::AfterTheEnd, "WebCertificateFile", 0,
         "HTTPS certificate:", "PEM file"},
        {"WebKeyFile", &S::WebKeyFile, F::AfterTheEnd, "WebKeyFile", 0, "HTTPS key:", "PEM file"},
        {"KeepDetailedDays", &S::KeepDetailedDays, F::AfterTheEnd, "KeepDetailedDays", 0,
         "keep detailed rows for (days):", "0: for ever"},
        {"ReportSenders", &S::ReportSenders, F::AfterTheEnd, "ReportSenders", 0,
         "Station reports from:", "any sender (or: 192.168.1.1, 10.0.0.0/24)"},
        {"WebHostNames", &S::WebHostNames, F::AfterTheEnd, "WebHostNames", 0,
         "Web view names:", "host names it answers to, besides localhost"},
        {"BillingDay", &S::BillingDay, F::AfterTheEnd, "BillingDay", 1,
         "Billing period begins on day:", "1 to 28"},
        {"HistoryMinuteDays", &S::HistoryMinuteDays, F::AfterTheEnd, "HistoryMinuteDays", 2,
         "Keep usage by minute (days):", "2"},
        {"HistoryHourDays", &S::HistoryHourDays, F::AfterTheEnd, "HistoryHourDays", 90,
         "Keep usage by hour (days):", "90"},
        {"HistoryDayYears", &S::HistoryDayYears, F::AfterTheEnd, "HistoryDayYears", 5,
         "Keep usage by day (years):", "5"},
        {"AlertWebhooks", &S::AlertWebhooks, F::AfterTheEnd, "AlertWebhooks", 0,
         "Alert webhooks:", "https://ntfy.sh/your-topic (space between several)"},
        {"AnnouncePrivateMacs", &S::AnnouncePrivateMacs, F::AfterTheEnd, "AnnouncePrivateMacs", 0,
         "Announce devices with private MACs"},
        {"MailServer", &S::MailServer, F::AfterTheEnd, "MailServer", 0,
         "Alert mail server:", "smtp.example.net (empty: no mail)"},
        {"MailPort", &S::MailPort, F::AfterTheEnd, "MailPort", 587,
         "Mail port:", "587 (STARTTLS), 465 (TLS)"},
        {"MailSecurity", &S::MailSecurity, F::AfterTheEnd, "MailSecurity", 0,
         "Mail security:", "starttls, tls or none"},
        {"MailUser", &S::MailUser, F::AfterTheEnd, "MailUser", 0,
         "Mail user:", "login at the mail server"},
        {"MailPasswordFile", &S::MailPasswordFile, F::AfterTheEnd, "MailPasswordFile", 0,
         "Mail password file:", "its first line is the password"},
        {"MailRecipients", &S::MailRecipients, F::AfterTheEnd, "MailRecipients", 0,
         "Alert mail to:", "you@example.net (commas between several)"},
        {"RemoteDbFiles", &S::RemoteDbFiles, F::AfterTheEnd, "RemoteDbFiles", 0,
         "Remote databases:", "/var/lib/GeoIP/GeoLite2-ASN.mmdb (space between several)"},
    };
    return fields;
}

// A copy that shares no text with the original (core/Rows.h).
TSettings Owned(const TSettings& settings);

// What the export does, decided from the settings here and nowhere else: off, or one row
// per flow (detailed), or one row per host and interval (compressed).
enum class TExportMode { Off, Detailed, Compressed };
TExportMode ExportModeOf(const TSettings& settings);
