// The alerts' webhooks.
#include "service/Webhooks.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

QByteArray AlertJson(const TAlertEvent& event)
{
    QJsonObject object;
    object.insert(QStringLiteral("kind"), QString::fromUtf8(event.Kind));
    object.insert(QStringLiteral("device"), QString::fromUtf8(event.Device));
    object.insert(QStringLiteral("name"), QString::fromUtf8(event.Name));
    QJsonArray addresses;
    for (const QByteArray& address : event.Addresses)
        addresses.append(QString::fromUtf8(address));
    object.insert(QStringLiteral("addresses"), addresses);
    object.insert(QStringLiteral("time"),
                  QDateTime::fromSecsSinceEpoch(event.Time).toString(Qt::ISODate));
    // Only new-device events carry private, and only quota events carry the four quota fields.
    if (event.Kind == "new-device")
        object.insert(QStringLiteral("private"), event.Private);
    if (event.Kind == "quota") {
        object.insert(QStringLiteral("percent"), event.Percent);
        object.insert(QStringLiteral("used_bytes"), event.UsedBytes);
        object.insert(QStringLiteral("quota_bytes"), event.QuotaBytes);
        object.insert(QStringLiteral("forecast_bytes"), event.ForecastBytes);
    }
    object.insert(QStringLiteral("message"), event.Message);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TWebhooks::TWebhooks(int minuteMs, QObject* parent)
    : QObject(parent)
{
    m_clock.start();
    m_minute.setInterval(minuteMs);
    connect(&m_minute, &QTimer::timeout, this, &TWebhooks::NewMinute);
    m_minute.start();
}

TWebhooks::~TWebhooks()
{
    SetReceivers({});
}

void TWebhooks::SetReceivers(const QList<QUrl>& receivers)
{
    // Requests under way end unanswered: nothing of them reaches a receiver that went.
    for (const auto& receiver : m_receivers) {
        if (receiver->Reply) {
            // Disconnected before the abort, so the aborted reply's finished signal does not call
            // Answered on a receiver that is about to be freed.
            receiver->Reply->disconnect(this);
            receiver->Reply->abort();
            receiver->Reply->deleteLater();
        }
    }
    m_receivers.clear();
    for (const QUrl& url : receivers) {
        // Any other scheme is reported through Failed and left out, so later events never go to
        // it.
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
            emit Failed(QStringLiteral("The webhook %1 is no http or https address; it gets "
                                       "no alerts")
                            .arg(url.toDisplayString()));
            continue;
        }
        auto receiver = std::make_unique<TReceiver>();
        receiver->Url = url;
        receiver->Retry = std::make_unique<QTimer>();
        receiver->Retry->setSingleShot(true);
        // The raw pointer stays valid: the receiver lives in a unique_ptr that does not move when
        // the vector grows, and its timer is destroyed with it.
        connect(receiver->Retry.get(), &QTimer::timeout, this,
                [this, r = receiver.get()] { SendNext(*r); });
        m_receivers.push_back(std::move(receiver));
    }
}

void TWebhooks::Deliver(const TAlertEvent& event)
{
    for (const auto& receiver : m_receivers) {
        // A full queue drops the event, but the receiver's bound still counts it.
        if (receiver->Queue.size() >= kQueueLimit) {
            receiver->Bound.CountOver();
            continue;
        }
        if (receiver->Bound.Take())
            Enqueue(*receiver, {AlertJson(event), m_clock.elapsed(), 0});
    }
}

void TWebhooks::Enqueue(TReceiver& receiver, TPending pending)
{
    receiver.Queue.push_back(std::move(pending));
    // While a request is under way or a retry waits, the alert only queues; Answered or the retry
    // timer sends it in turn.
    if (!receiver.Reply && !receiver.Retry->isActive())
        SendNext(receiver);
}

// The end of a minute: what went past its bound is one notification.
void TWebhooks::NewMinute()
{
    for (const auto& receiver : m_receivers)
        if (const auto summary = receiver->Bound.EndMinute(QDateTime::currentSecsSinceEpoch()))
            Enqueue(*receiver, {AlertJson(*summary), m_clock.elapsed(), 0});
}

void TWebhooks::SendNext(TReceiver& receiver)
{
    // Stale alerts are dropped from the front first, each with its own Failed message. This also
    // ends the retries of an alert that keeps failing, since each retry passes here.
    while (!receiver.Queue.empty() &&
           m_clock.elapsed() - receiver.Queue.front().MadeMs > kTryForMs) {
        receiver.Queue.pop_front();
        emit Failed(QStringLiteral("The webhook %1 did not take an alert for 10 minutes; it "
                                   "was given up")
                        .arg(receiver.Url.toDisplayString()));
    }
    // A reply under way means the front is already being sent; this keeps one request per
    // receiver.
    if (receiver.Queue.empty() || receiver.Reply)
        return;
    QNetworkRequest request(receiver.Url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // Redirects are not followed, so a 3xx comes back as a status that Answered treats as a
    // failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A receiver that transfers nothing for kTimeoutMs gets its reply aborted with an error and no
    // HTTP status.
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_network.post(request, receiver.Queue.front().Body);
    receiver.Reply = reply;
    // What the receiver answers is not needed: a long answer is cut off.
    connect(reply, &QNetworkReply::readyRead, this, [reply] {
        // Nothing reads the answer, so bytesAvailable only grows; past kAnswerLimit the reply is
        // aborted and finishes into Answered.
        if (reply->bytesAvailable() > kAnswerLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, &receiver, reply] { Answered(receiver, reply); });
}

void TWebhooks::Answered(TReceiver& receiver, QNetworkReply* reply)
{
    // Deletion is deferred because this runs inside the reply's finished signal, and the reply is
    // still read below.
    reply->deleteLater();
    // Cleared first so SendNext can start the next request.
    receiver.Reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300) {
        receiver.Queue.pop_front();
        ++m_delivered;
        SendNext(receiver);
        return;
    }
    TPending& failed = receiver.Queue.front();
    // Status 0 means no HTTP answer came (a time-out, a refused connection or an abort), so the
    // network error text is used.
    const QString why = status >= 300 && status < 400
                            ? QStringLiteral("it redirects, which is not followed")
                        : status > 0 ? QStringLiteral("it answered %1").arg(status)
                                     : reply->errorString();
    emit Failed(QStringLiteral("The webhook %1 failed (%2); the alert is tried again")
                    .arg(receiver.Url.toDisplayString(), why));
    // The wait comes from the tries before this one, so the first failure uses WaitMs(0). The
    // timer's timeout calls SendNext, which resends the same front alert.
    const int wait = AlertRetry::WaitMs(failed.Tries);
    ++failed.Tries;
    receiver.Retry->start(wait);
}
