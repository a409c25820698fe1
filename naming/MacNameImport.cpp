// One run of the MAC-name import.
#include "naming/MacNameImport.h"

#include "core/DisplayText.h"
#include "core/ErrorTexts.h"
#include "naming/MacNames.h"

#include <QFile>
#include <QNetworkReply>

TMacNameImport::TMacNameImport(TDaten& daten, TTickers& tickers, QObject* parent)
    : QObject(parent)
    , m_daten(daten)
    , m_deadline(tickers.Make(QStringLiteral("Deadline"), kTimeoutMs, this))
{
    connect(m_deadline, &TTicker::Ticked, this, [this] {
        m_deadline->Stop();
        if (m_reply)
            m_reply->abort(); // answers with an error: "no access!"
    });
}

void TMacNameImport::Run()
{
    emit CountdownReset();
    const TSettings settings = m_daten.Settings();
    if (!settings.MacNameEnabled || m_busy)
        return;
    m_busy = true;
    emit BusyChanged(true);
    m_settings = settings;
    m_lines.clear();
    m_message.clear();
    if (settings.MacNameUrl.isEmpty() || !settings.MacNameViaHttp)
        return ReadFile();
    m_listUrl = QUrl(DisplayText(settings.MacNameUrl), QUrl::TolerantMode);
    if (!m_listUrl.isValid() || m_listUrl.host().isEmpty()) {
        m_message = ErrorText::NoAccess();
        return ReadFile();
    }
    m_redirects = 0;
    m_deadline->Start();
    Request(m_listUrl);
}

// The credentials go to the server of the list's URL only, never to one a redirect names.
bool TMacNameImport::SameServer(const QUrl& url) const
{
    return url.scheme() == m_listUrl.scheme() && url.host() == m_listUrl.host() &&
           url.port() == m_listUrl.port();
}

void TMacNameImport::Request(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    const QByteArray& user = m_settings.MacNameHttpUser;
    const QByteArray& password = m_settings.MacNameHttpPassword;
    if (!user.isEmpty() && !password.isEmpty() && SameServer(url))
        request.setRawHeader("Authorization", "Basic " + (user + ':' + password).toBase64());
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this, reply = m_reply] {
        if (reply->bytesAvailable() > kListLimit ||
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kListLimit)
            reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply] { Answered(reply); });
}

void TMacNameImport::Answered(QNetworkReply* reply)
{
    reply->deleteLater();
    m_reply = nullptr;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error without an answer of the server: no connection, the time-out, too long.
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError) {
        m_message = ErrorText::NoAccess();
        return HttpDone();
    }
    // Where a redirect points, also when it names a path on the same server only.
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status.toInt() >= 300 && status.toInt() < 400 && location.isValid()) {
        if (++m_redirects > kRedirectLimit) {
            m_message = ErrorText::NoAccess();
            return HttpDone();
        }
        return Request(reply->url().resolved(location));
    }
    // The body of every answer counts, an error page's too.
    const QByteArray body = reply->readAll();
    m_lines = ListLines(body);
    if (body.contains("Authorization")) { // the server refused the credentials
        m_message = ErrorText::NoAuthentication();
        m_lines.clear();
    }
    HttpDone();
}

void TMacNameImport::HttpDone()
{
    m_deadline->Stop();
    ReadFile();
}

void TMacNameImport::ReadFile()
{
    if (!m_settings.MacNameFile.isEmpty() && m_settings.MacNameViaFile) {
        QFile file(DisplayText(m_settings.MacNameFile));
        if (file.open(QIODevice::ReadOnly) && file.size() <= kListLimit)
            m_lines = ListLines(file.readAll());
        else
            m_message = ErrorText::NoImportFile();
    }
    Finish();
}

void TMacNameImport::Finish()
{
    if (!m_lines.isEmpty()) {
        const auto tables = m_daten.Lock();
        ApplyMacNames(*tables, m_lines);
    }
    m_lines.clear();
    m_busy = false;
    emit BusyChanged(false);
    if (!m_message.isEmpty())
        emit Failed(m_message);
    emit Finished();
}
