// The alerts' webhooks: each event is one POST of a JSON object to every receiver, never
// holding anything else up. Per receiver one request at a time, from a bounded queue; a
// failed one is tried again after 2 s, 4 s, ... up to a minute, for 10 minutes. At most 60
// notifications a minute go to a receiver: past 59, the events of the minute are summed
// into one ("and 1,940 more new devices") at its end. A receiver that hangs (10 s),
// redirects or answers with an error fails; what it answers is read no further than
// 64 kB.
#pragma once

#include "service/DeviceAlerts.h"
#include "service/MinuteBound.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <memory>

// The event as the receivers get it: kind, device, name, addresses, time, private (new
// devices), message.
QByteArray AlertJson(const TAlertEvent& event);

class TWebhooks : public QObject {
    Q_OBJECT
public:
    static constexpr size_t kQueueLimit = AlertRetry::kQueueLimit;
    static constexpr qint64 kTryForMs = AlertRetry::kTryForMs;
    static constexpr int kTimeoutMs = 10000;
    static constexpr qint64 kAnswerLimit = 64 * 1024;

    // minuteMs: the length of the minute the bound counts in (shorter in tests).
    explicit TWebhooks(int minuteMs = 60000, QObject* parent = nullptr);
    ~TWebhooks() override;

    // http and https URLs only; others are refused with the reason.
    void SetReceivers(const QList<QUrl>& receivers);
    void Deliver(const TAlertEvent& event);
    // Notifications sent and answered, and failures, since the start.
    quint64 Delivered() const { return m_delivered; }

signals:
    void Failed(const QString& text);

private:
    struct TPending {
        QByteArray Body;
        qint64 MadeMs = 0;
        int Tries = 0;
    };
    struct TReceiver {
        QUrl Url;
        std::deque<TPending> Queue;
        TMinuteBound Bound;
        QNetworkReply* Reply = nullptr; // the request under way
        std::unique_ptr<QTimer> Retry;
    };
    void Enqueue(TReceiver& receiver, TPending pending);
    void SendNext(TReceiver& receiver);
    void Answered(TReceiver& receiver, QNetworkReply* reply);
    void NewMinute();

    QNetworkAccessManager m_network;
    std::vector<std::unique_ptr<TReceiver>> m_receivers;
    QTimer m_minute;
    QElapsedTimer m_clock;
    quint64 m_delivered = 0;
};
