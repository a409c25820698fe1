// Who may look at the web view.
#include "web/Access.h"

#include "web/BoundedServer.h"

#include <algorithm>
#include <limits>

namespace {
// Comparing every byte, so that the time taken tells nothing of the password.
bool SameSecret(const QByteArray& a, const QByteArray& b)
{
    // A size mismatch sets differ before the loop. b's index wraps modulo its size, so the loop
    // always runs over the whole of a.
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i % std::max<qsizetype>(1, b.size())]);
    return differ == 0;
}

// The host of a Host header, without its port and brackets, in lower case, without a final
// dot: "[::1]:8080" -> "::1", "LocalHost.:80" -> "localhost".
QByteArray HostName(const QByteArray& header)
{
    QByteArray host = header.trimmed().toLower();
    if (host.startsWith('[')) {
        const qsizetype end = host.indexOf(']');
        return end < 0 ? QByteArray() : host.mid(1, end - 1);
    }
    // Only a single colon marks a port; an unbracketed IPv6 literal such as "::1" has several
    // colons and is kept whole.
    if (host.count(':') == 1)
        host.truncate(host.indexOf(':'));
    if (host.endsWith('.'))
        host.chop(1);
    return host;
}

} // namespace

TWebAccess::TWebAccess(QByteArray password, QHostAddress listening, QStringList hostNames)
    : m_password(std::move(password))
    , m_listening(std::move(listening))
{
    for (const QString& name : hostNames)
        m_hostNames << name.trimmed().toLower();
}

TWebAccess::TDecision TWebAccess::Decide(const QByteArray& host, const QByteArray& authorization,
                                         const QHostAddress& client, qint64 nowMs)
{
    // Without a password, the Host check is the only rule and no guesses are counted.
    if (m_password.isEmpty())
        return {IsOwnHost(host) ? TVerdict::Allowed : TVerdict::WrongHost, 0};
    if (authorization.isEmpty()) // no guess: the browser asks for the password first
        return {TVerdict::NeedsPassword, 0};
    const QByteArray key = ClientKey(client);
    const auto found = m_guesses.constFind(key);
    if (found != m_guesses.cend() && nowMs < found->NextMs)
        return {TVerdict::TooSoon, int((found->NextMs - nowMs + 999) / 1000)};
    if (RightPassword(authorization)) {
        // A right password wipes the address's record, so its next wrong guess waits only
        // kFirstWaitMs again.
        m_guesses.remove(key);
        return {TVerdict::Allowed, 0};
    }
    RememberWrongGuess(key, nowMs);
    return {TVerdict::NeedsPassword, 0};
}

bool TWebAccess::IsOwnHost(const QByteArray& header) const
{
    if (header.isEmpty()) // an HTTP/1.0 client without a Host header: no browser
        return true;
    const QByteArray host = HostName(header);
    if (host == "localhost" || host.endsWith(".localhost"))
        return true;
    // A name that is not an address literal gives a null address and falls through to the user's
    // names, which were lower-cased like host.
    const QHostAddress address(QString::fromLatin1(host));
    if (!address.isNull() && (address.isLoopback() || address.isEqual(m_listening)))
        return true;
    return m_hostNames.contains(QString::fromLatin1(host));
}

bool TWebAccess::RightPassword(const QByteArray& authorization) const
{
    if (!authorization.startsWith("Basic "))
        return false;
    // "Basic " is six bytes long. Malformed base64 makes the decoding fail, and the request then
    // counts as a wrong guess.
    const auto decoded = QByteArray::fromBase64Encoding(authorization.mid(6).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray& pair = decoded.decoded;
    const qsizetype colon = pair.indexOf(':');
    // The user name before the first colon is ignored; everything after it, further colons
    // included, is compared as the password.
    return colon >= 0 && SameSecret(pair.mid(colon + 1), m_password);
}

void TWebAccess::RememberWrongGuess(const QByteArray& client, qint64 nowMs)
{
    auto found = m_guesses.find(client);
    if (found == m_guesses.end()) {
        if (m_guesses.size() >= kRemembered) { // the address allowed soonest goes
            QByteArray soonest;
            qint64 soonestMs = std::numeric_limits<qint64>::max();
            for (auto it = m_guesses.cbegin(); it != m_guesses.cend(); ++it) {
                if (it->NextMs < soonestMs) {
                    soonestMs = it->NextMs;
                    soonest = it.key();
                }
            }
            m_guesses.remove(soonest);
        }
        found = m_guesses.insert(client, {});
    }
    // A new record has NextMs 0, so once nowMs exceeds kForgetMs it also starts from zero here.
    if (nowMs - found->NextMs > kForgetMs)
        found->Wrong = 0;
    const int doublings = std::min(found->Wrong, 20);
    found->Wrong += 1;
    // Successive wrong guesses wait 250, 500, 1000 ms and so on. The ninth in a row would wait
    // 64,000 ms and is capped at 60,000. Limiting doublings to 20 keeps the shift far inside
    // qint64.
    found->NextMs = nowMs + std::min(kFirstWaitMs << doublings, kLongestWaitMs);
}
