// The alerts by e-mail: each event is one mail to the recipients, sent through the user's
// SMTP server with libcurl on a thread of its own, so a slow or hanging server holds up
// nothing else. Like a webhook, the recipients get at most 60 mails a minute (the rest are
// summed into one), from a queue of at most 1,000; a mail the server does not take is tried
// again after 2 s, 4 s, ... up to a minute, for 10 minutes. Failures are said with Failed().
//
// The server is reached with STARTTLS (required, not merely tried) or TLS from the start,
// its certificate checked against the system's authorities, as the name import's are. Mail
// in the clear is allowed too, for a relay on the same machine or network; the user name
// and password then go to a loopback server only. The password is read from its file at
// each sending and never shown.
//
// Threading: the object lives on the user-interface thread; one sender thread of its own,
// from the first server set on.
#pragma once

#include "service/DeviceAlerts.h"
#include "service/MinuteBound.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct TMailServer {
    enum class TSecurity { StartTls, Tls, None };

    QString Host; // empty: no mail
    int Port = 587;
    TSecurity Security = TSecurity::StartTls;
    QByteArray User;
    QString PasswordFile;
    QList<QByteArray> Recipients;
    // The certificate file the server's is checked against; empty: the system's authorities.
    QString CaFile;
    // How long a mail may take, from connecting to the server's last answer.
    long TimeoutSeconds = 30;

    bool operator==(const TMailServer&) const = default;
};

// "starttls", "tls" or "none" (the setting's text); anything else is STARTTLS.
TMailServer::TSecurity SecurityNamed(const QByteArray& name);
// The addresses of a list separated by commas or spaces; what is no plain address
// (local@domain, without spaces, angle brackets or control characters) is left out and
// returned in refused.
QList<QByteArray> MailAddresses(const QByteArray& list, QList<QByteArray>* refused = nullptr);
// The address mails are sent from: the user name where it is an address, else tarvik@ the
// machine's name.
QByteArray SenderOf(const TMailServer& server);
// The whole mail of an event, headers and body, lines ended by CRLF. Every text from outside
// is written as plain text: control characters become '?', the subject is one encoded line,
// and no line is longer than a mail allows.
QByteArray AlertMailText(const TAlertEvent& event, const QByteArray& from,
                         const QList<QByteArray>& to);

class TAlertMail : public QObject {
    Q_OBJECT
public:
    static constexpr size_t kQueueLimit = AlertRetry::kQueueLimit;
    static constexpr qint64 kTryForMs = AlertRetry::kTryForMs;

    // minuteMs: the length of the minute the bound counts in (shorter in tests).
    explicit TAlertMail(int minuteMs = 60000, QObject* parent = nullptr);
    ~TAlertMail() override;

    // The server and recipients; without a host or recipients no mail is sent, and mails
    // waiting are dropped.
    void SetServer(TMailServer server);
    void Deliver(const TAlertEvent& event);
    // Mails the server took since the start.
    quint64 Delivered() const;

signals:
    void Failed(const QString& text);
    void Sent();

private:
    struct TMail {
        QByteArray Text;
        qint64 MadeMs = 0;
        int Tries = 0;
    };
    void NewMinute();
    void SendLoop();
    // Sends one mail; the empty text when the server took it, else why not.
    QString SendOne(const TMailServer& server, const QByteArray& text);
    // Waits up to ms, or until the object ends; false when it ends.
    bool WaitFor(std::unique_lock<std::mutex>& lock, int ms);
    void Tell(const QString& text);

    QTimer m_minute;
    TMinuteBound m_bound;

    mutable std::mutex m_mutex; // guards what follows, shared with the sender thread
    std::condition_variable m_wake;
    TMailServer m_server; // written on the user-interface thread only
    std::deque<TMail> m_queue;
    bool m_stopping = false;
    quint64 m_generation = 0; // one more at each change of the server
    quint64 m_delivered = 0;
    QElapsedTimer m_clock; // started before the thread, only read after
    // Set at the end: a mail being sent is abandoned (libcurl asks at least once a second).
    std::atomic<bool> m_stopSending = false;

    std::thread m_sender;
};
