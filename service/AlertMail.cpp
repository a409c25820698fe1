// The alerts by e-mail.
#include "service/AlertMail.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace {
constexpr qsizetype kLineLimit = 400;       // characters of one text from outside
constexpr qint64 kPasswordFileLimit = 4096; // bytes read of the password file

// A text from outside as one line of plain text: control characters become '?', and it is
// cut where a mail line could grow too long.
QString PlainLine(const QString& text)
{
    // Cut before replacing, so at most 400 characters are scanned and returned.
    QString line = text.left(kLineLimit);
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u'?';
    return line;
}

bool IsAscii(const QByteArray& text)
{
    // True for an empty array too; its bytes must all be below 0x80.
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// A header's value: as it is where it is ASCII, else as encoded words of at most 45 bytes
// of UTF-8 each, on folded lines.
QByteArray HeaderValue(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (IsAscii(utf8))
        return utf8;
    QByteArrayList words;
    QByteArray word;
    // Characters are appended whole: a surrogate pair is taken as one, so no word splits a
    // character's UTF-8 bytes. Twenty three-byte characters (60 bytes) give a word of 15
    // characters (45 bytes) and one of 5 (15 bytes).
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length - 1;
        if (word.size() + character.size() > 45) {
            words.push_back(word);
            word.clear();
        }
        word += character;
    }
    words.push_back(word);
    QByteArrayList encoded;
    for (const QByteArray& w : words)
        encoded.push_back("=?UTF-8?B?" + w.toBase64() + "?=");
    // CRLF followed by a space folds the header, so each encoded word stands on its own
    // continuation line.
    return encoded.join("\r\n ");
}

// The body: 7-bit text as it is, else base64 in lines of 76.
QByteArray BodyOf(const QStringList& lines, QByteArray* encoding)
{
    // Every line, the last one included, ends in CRLF before the choice of encoding is made.
    const QByteArray text = lines.join(u"\r\n").toUtf8() + "\r\n";
    if (IsAscii(text)) {
        *encoding = "7bit";
        return text;
    }
    *encoding = "base64";
    const QByteArray base64 = text.toBase64();
    QByteArray body;
    for (qsizetype at = 0; at < base64.size(); at += 76)
        body += base64.mid(at, 76) + "\r\n";
    return body;
}

QString Bytes(qint64 bytes)
{
    // The English locale groups digits with commas: 1234567 becomes "1,234,567 bytes".
    return QLocale(QLocale::English).toString(bytes) + QStringLiteral(" bytes");
}

QStringList BodyLines(const TAlertEvent& event)
{
    QStringList addresses;
    for (const QByteArray& address : event.Addresses)
        addresses.push_back(QString::fromUtf8(address));
    // The message and then an empty line; every text from the event passes through PlainLine
    // before it is added.
    QStringList lines{PlainLine(event.Message), QString()};
    if (!event.Device.isEmpty())
        lines.push_back(QStringLiteral("Device: ") + PlainLine(QString::fromUtf8(event.Device)));
    lines.push_back(QStringLiteral("Name: ") + PlainLine(QString::fromUtf8(event.Name)));
    if (!addresses.isEmpty())
        lines.push_back(QStringLiteral("Addresses: ") + PlainLine(addresses.join(u", ")));
    lines.push_back(QStringLiteral("Time: ") +
                    QDateTime::fromSecsSinceEpoch(event.Time).toString(Qt::ISODate));
    if (event.Kind == "new-device" && event.Private)
        lines.push_back(QStringLiteral("Private MAC: chosen at random by the device"));
    if (event.Kind == "quota") {
        lines.push_back(QStringLiteral("Used: %1 of %2 (%3 %)")
                            .arg(Bytes(event.UsedBytes), Bytes(event.QuotaBytes))
                            .arg(event.Percent));
        lines.push_back(QStringLiteral("Forecast for the period: ") + Bytes(event.ForecastBytes));
    }
    return lines;
}

// The first line of the password file; empty when there is none.
QByteArray PasswordFrom(const QString& path, QString* why)
{
    // No file named means no password and no failure: why stays untouched.
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("its password file %1 cannot be read").arg(path);
        return {};
    }
    // Only the first line of at most 4096 bytes is used, trimmed of surrounding white space, which
    // also drops a trailing carriage return.
    return file.read(kPasswordFileLimit).split('\n').value(0).trimmed();
}

bool IsLoopback(const QString& host)
{
    // A host name other than "localhost" is not resolved: QHostAddress of a name is no address and
    // so not loopback.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

size_t ReadMail(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<std::pair<const QByteArray*, qsizetype>*>(user);
    const QByteArray& text = *upload->first;
    // libcurl asks for at most size × count bytes; the pair's second member is the position
    // already sent, and returning 0 once it reaches the end ends the upload.
    const size_t length = std::min(size * count, size_t(text.size() - upload->second));
    std::memcpy(buffer, text.constData() + upload->second, length);
    upload->second += qsizetype(length);
    return length;
}

int GoOn(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Returning non-zero from the progress callback makes libcurl abort the transfer, so setting
    // m_stopSending stops a mail being sent.
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

void StartCurlOnce()
{
    static std::once_flag once;
    // curl_global_init must run once per process before any handle is made; call_once also keeps
    // concurrent first calls from running it twice.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

TMailServer::TSecurity SecurityNamed(const QByteArray& name)
{
    // Only "tls" and "none" are recognized after trimming and lowering; "starttls", an empty text
    // and any misspelling all give STARTTLS.
    const QByteArray n = name.trimmed().toLower();
    if (n == "tls")
        return TMailServer::TSecurity::Tls;
    if (n == "none")
        return TMailServer::TSecurity::None;
    return TMailServer::TSecurity::StartTls;
}

QList<QByteArray> MailAddresses(const QByteArray& list, QList<QByteArray>* refused)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[^\s<>@",;]+@[^\s<>@",;]+$)"));
    QList<QByteArray> addresses;
    // Commas become spaces and simplified() collapses runs of white space, so "a@x, b@y" and "a@x
    // b@y" both give two items.
    for (const QByteArray& item : QByteArray(list).replace(',', ' ').simplified().split(' ')) {
        if (item.isEmpty())
            continue;
        // Bytes below 0x20 are refused here and bytes of 0x80 and above by IsAscii before the
        // pattern is tried.
        const bool control =
            std::any_of(item.begin(), item.end(), [](char c) { return uchar(c) < 0x20; });
        if (!control && IsAscii(item) && plain.match(QString::fromLatin1(item)).hasMatch())
            addresses.push_back(item);
        else if (refused)
            refused->push_back(item);
    }
    return addresses;
}

QByteArray SenderOf(const TMailServer& server)
{
    const QList<QByteArray> user = MailAddresses(server.User);
    // The user name is used only when it is exactly one plain address.
    if (user.size() == 1)
        return user.front();
    QByteArray host = QHostInfo::localHostName().toLatin1();
    // A machine name that makes no plain address, such as an empty one or one with a space, gives
    // tarvik@localhost instead.
    if (MailAddresses("tarvik@" + host).isEmpty())
        host = "localhost";
    return "tarvik@" + host;
}

QByteArray AlertMailText(const TAlertEvent& event, const QByteArray& from,
                         const QList<QByteArray>& to)
{
    QByteArray encoding;
    const QByteArray body = BodyOf(BodyLines(event), &encoding);
    QByteArray text;
    text +=
        "Date: " + QDateTime::fromSecsSinceEpoch(event.Time).toString(Qt::RFC2822Date).toLatin1() +
        "\r\n";
    // The display name is fixed; only the address comes from outside, already checked by
    // MailAddresses or SenderOf.
    text += "From: Tarvik Collector <" + from + ">\r\n";
    text += "To: " + QByteArrayList(to).join(", ") + "\r\n";
    text +=
        "Subject: " + HeaderValue(QStringLiteral("Tarvik: ") + PlainLine(event.Message)) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=utf-8\r\n";
    // The empty line after this header separates headers from the body.
    text += "Content-Transfer-Encoding: " + encoding + "\r\n\r\n";
    return text + body;
}

TAlertMail::TAlertMail(int minuteMs, QObject* parent)
    : QObject(parent)
{
    // libcurl is started before the sender thread can exist.
    StartCurlOnce();
    m_clock.start();
    m_minute.setInterval(minuteMs);
    connect(&m_minute, &QTimer::timeout, this, &TAlertMail::NewMinute);
    m_minute.start();
}

TAlertMail::~TAlertMail()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex so SendLoop, waiting on m_wake, sees it when woken.
        m_stopping = true;
    }
    // Stops a transfer in progress through GoOn; the atomic is read by libcurl without the mutex.
    m_stopSending = true;
    m_wake.notify_all();
    // The thread exists only once a server with a host was set.
    if (m_sender.joinable())
        m_sender.join();
}

void TAlertMail::SetServer(TMailServer server)
{
    {
        const std::lock_guard lock(m_mutex);
        // An unchanged server keeps the queue and its retries.
        if (server == m_server)
            return;
        m_server = std::move(server);
        m_queue.clear();
        // A new generation makes a retry wait in WaitFor end at once, and SendLoop drops a failed
        // mail that was made for the old server.
        ++m_generation;
        m_wake.notify_all();
    }
    // The thread starts with the first server: a collector that sends no mail has none.
    if (!m_server.Host.isEmpty() && !m_sender.joinable())
        m_sender = std::thread([this] { SendLoop(); });
}

void TAlertMail::Deliver(const TAlertEvent& event)
{
    const std::lock_guard lock(m_mutex);
    // Without a host or recipients the event is dropped, not queued for a later server.
    if (m_server.Host.isEmpty() || m_server.Recipients.isEmpty())
        return;
    // A full queue counts the event as over the bound, so the minute's summary can include it.
    if (m_queue.size() >= kQueueLimit) {
        m_bound.CountOver();
        return;
    }
    // When the minute's bound refuses, Take keeps the count itself; the event is not queued.
    if (!m_bound.Take())
        return;
    m_queue.push_back(
        {AlertMailText(event, SenderOf(m_server), m_server.Recipients), m_clock.elapsed(), 0});
    m_wake.notify_all();
}

quint64 TAlertMail::Delivered() const
{
    const std::lock_guard lock(m_mutex);
    return m_delivered;
}

void TAlertMail::NewMinute()
{
    // EndMinute gives a summary only when events were held back in the minute that ended; it is
    // queued without Take or the queue limit.
    if (const auto summary = m_bound.EndMinute(QDateTime::currentSecsSinceEpoch())) {
        const std::lock_guard lock(m_mutex);
        if (m_server.Host.isEmpty() || m_server.Recipients.isEmpty())
            return;
        m_queue.push_back({AlertMailText(*summary, SenderOf(m_server), m_server.Recipients),
                           m_clock.elapsed(), 0});
        m_wake.notify_all();
    }
}

bool TAlertMail::WaitFor(std::unique_lock<std::mutex>& lock, int ms)
{
    // The generation at the start: a change of the server during the wait ends it early.
    const quint64 generation = m_generation;
    m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                    [&] { return m_stopping || m_generation != generation; });
    return !m_stopping;
}

void TAlertMail::SendLoop()
{
    std::unique_lock lock(m_mutex);
    // The lock is held except while a mail is sent, so the server and queue may change only
    // between sendings.
    while (!m_stopping) {
        if (m_queue.empty()) {
            // Spurious wake-ups only go round the loop again and find the queue still empty.
            m_wake.wait(lock);
            continue;
        }
        TMail mail = std::move(m_queue.front());
        m_queue.pop_front();
        // Copies taken under the lock: SendOne runs unlocked with the server this mail was taken
        // for.
        const TMailServer server = m_server;
        const quint64 generation = m_generation;
        lock.unlock();
        const QString why = SendOne(server, mail.Text);
        lock.lock();
        if (why.isEmpty()) {
            ++m_delivered;
            // Queued so that Sent is emitted on the object's thread, not on the sender thread.
            QMetaObject::invokeMethod(this, &TAlertMail::Sent, Qt::QueuedConnection);
            continue;
        }
        if (m_stopping || generation != m_generation)
            continue; // the server changed: what was for the old one is dropped
        // A mail older than kTryForMs since it was made is given up after this failure rather than
        // tried again.
        const bool givingUp = m_clock.elapsed() - mail.MadeMs > kTryForMs;
        Tell(givingUp ? QStringLiteral("The alert mail through %1 was not sent for 10 minutes "
                                       "(%2); it was given up")
                            .arg(server.Host, why)
                      : QStringLiteral("The alert mail through %1 was not sent (%2); it is "
                                       "tried again")
                            .arg(server.Host, why));
        if (givingUp)
            continue;
        const int wait = AlertRetry::WaitMs(mail.Tries);
        ++mail.Tries;
        // Put back at the front so the mail keeps its place ahead of later ones; the wait grows
        // with Tries through AlertRetry::WaitMs.
        m_queue.push_front(std::move(mail));
        WaitFor(lock, wait);
    }
}

QString TAlertMail::SendOne(const TMailServer& server, const QByteArray& text)
{
    QUrl url;
    url.setScheme(server.Security == TMailServer::TSecurity::Tls ? QStringLiteral("smtps")
                                                                 : QStringLiteral("smtp"));
    // StrictMode leaves the URL invalid for a host with characters a host name cannot hold.
    url.setHost(server.Host, QUrl::StrictMode);
    url.setPort(server.Port);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the server's name is no host name");
    QString why;
    // The password is read at each sending, so a changed file is used without setting the server
    // again.
    const QByteArray password = PasswordFrom(server.PasswordFile, &why);
    if (!why.isEmpty())
        return why;

    CURL* curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("libcurl could not start");
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toString(QUrl::FullyEncoded).toLatin1();
    const QByteArray from = "<" + SenderOf(server) + ">";
    curl_slist* recipients = nullptr;
    for (const QByteArray& to : server.Recipients)
        recipients = curl_slist_append(recipients, ("<" + to + ">").constData());
    std::pair<const QByteArray*, qsizetype> upload{&text, 0};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // libcurl may use no other protocol, whatever the URL says.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // NOSIGNAL keeps libcurl from using signals for timeouts, which a thread other than the main
    // one needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Connecting may take at most 10 s, or less when the whole timeout is shorter.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(10L, server.TimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, server.TimeoutSeconds);
    if (server.Security == TMailServer::TSecurity::StartTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray caFile = server.CaFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // Credentials go only where nobody between can read them.
    const bool login = !server.User.isEmpty() &&
                       (server.Security != TMailServer::TSecurity::None || IsLoopback(server.Host));
    if (login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, server.User.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMail);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, GoOn);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_stopSending);
    const CURLcode result = curl_easy_perform(curl);
    long answer = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer);
    // The lists and handle are freed before the result is looked at, on success and failure alike.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result == CURLE_OK)
        return {};
    // libcurl's error buffer is more specific and is preferred; the generic text of the code is
    // used when it stayed empty.
    QString failure = QString::fromUtf8(error[0] ? error : curl_easy_strerror(result));
    if (answer > 0)
        failure += QStringLiteral(", the server answered %1").arg(answer);
    // The whole reason passes through PlainLine, since it may hold the server's words.
    return PlainLine(failure);
}

void TAlertMail::Tell(const QString& text)
{
    // Called from the sender thread; the queued call emits Failed on the object's own thread.
    QMetaObject::invokeMethod(
        this, [this, text] { emit Failed(text); }, Qt::QueuedConnection);
}
