// One run of the MAC-name import.
#include "naming/MacNameImport.h"

#include "core/DisplayText.h"
#include "core/ErrorTexts.h"
#include "naming/MacNames.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>

TMacNameImport::TMacNameImport(TDaten& daten, TTickers& tickers, QObject* parent)
    : QObject(parent)
    , m_daten(daten)
    , m_deadline(tickers.Make(QStringLiteral("Deadline"), kTimeoutMs, this))
{
    connect(m_deadline, &TTicker::Ticked, this, [this] {
        m_deadline->Stop();
        if (m_reply)
            GiveUp(QStringLiteral("no answer within %1 seconds").arg(kTimeoutMs / 1000));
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
    if (!m_listUrl.isValid() || m_listUrl.host().isEmpty() || !IsWebScheme(m_listUrl)) {
        Failure(ErrorText::NoAccess(), QStringLiteral("not an http or https address"));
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
            GiveUp(QStringLiteral("the list is longer than %1 MB").arg(kListLimit >> 20));
    });
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply] { Answered(reply); });
}

// The fetch ends unanswered, for the reason why.
void TMacNameImport::GiveUp(const QString& why)
{
    m_givenUp = why;
    m_reply->abort(); // finishes the reply at once, as an error
}

void TMacNameImport::Answered(QNetworkReply* reply)
{
    reply->deleteLater();
    m_reply = nullptr;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error without an answer of the server: no connection, the time-out, too long.
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError) {
        const QString givenUp = std::exchange(m_givenUp, QString());
        Failure(ErrorText::NoAccess(), givenUp.isEmpty() ? reply->errorString() : givenUp);
        return HttpDone();
    }
    // Where a redirect points, also when it names a path on the same server only.
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status.toInt() >= 300 && status.toInt() < 400 && location.isValid()) {
        const QUrl next = reply->url().resolved(location);
        if (++m_redirects > kRedirectLimit)
            Failure(ErrorText::NoAccess(),
                    QStringLiteral("more than %1 redirects").arg(kRedirectLimit));
        else if (!IsWebScheme(next)) // a redirect cannot make the program open a file
            Failure(
                ErrorText::NoAccess(),
                QStringLiteral("a redirect to a %1 address is not followed").arg(next.scheme()));
        else
            return Request(next);
        return HttpDone();
    }
    // The body of every answer counts, an error page's too.
    const QByteArray body = reply->readAll();
    m_lines = ListLines(body);
    if (body.contains("Authorization")) { // the server refused the credentials
        Failure(ErrorText::NoAuthentication(),
                QStringLiteral("the server refused the credentials"));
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
        const QString path = DisplayText(m_settings.MacNameFile);
        // Only a plain file is opened: a pipe or a device would hold the window up.
        QFile file(path);
        if (!QFileInfo(path).isFile())
            Failure(ErrorText::NoImportFile(), QStringLiteral("%1 is not a file").arg(path));
        else if (file.size() > kListLimit)
            Failure(ErrorText::NoImportFile(),
                    QStringLiteral("%1 is longer than %2 MB").arg(path).arg(kListLimit >> 20));
        else if (!file.open(QIODevice::ReadOnly))
            Failure(ErrorText::NoImportFile(), file.errorString());
        else
            m_lines = ListLines(file.readAll());
    }
    Finish();
}

// The message the error line shows; why, on standard error.
void TMacNameImport::Failure(const QString& message, const QString& why)
{
    m_message = message;
    qWarning("MAC-name import: %s (%s)", qPrintable(message), qPrintable(why));
}

// The list is matched against the rows' MACs outside the lock; the names found are
// written under it.
void TMacNameImport::Finish()
{
    if (!m_lines.isEmpty()) {
        QSet<QByteArray> macs;
        {
            const auto tables = std::as_const(m_daten).Lock();
            macs = MacsToName(*tables);
        }
        const TMacNames names = NamesInList(m_lines, macs);
        const auto tables = m_daten.Lock();
        ApplyMacNames(*tables, names);
    }
    m_lines.clear();
    m_busy = false;
    emit BusyChanged(false);
    if (!m_message.isEmpty())
        emit Failed(m_message);
    emit Finished();
}

bool TMacNameImport::IsWebScheme(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}
