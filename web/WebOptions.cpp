// Where the web view listens and who may look.
#include "web/WebOptions.h"

#include "core/Settings.h"
#include "core/WholeFile.h"

#include <QFileInfo>
#include <cstdio>

// Splitting at the last colon keeps IPv6 colons in the host. For example, "[::1]:8080" gives host
// ::1 and port 8080, and "8080" alone has no colon and keeps the default loopback address.
std::optional<TWebOptions> ParseListenAddress(const QString& text)
{
    TWebOptions options;
    QString host;
    QString port = text;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        // setAddress takes only a literal address, so a host name or an empty host, as in ":8080",
        // makes the whole text invalid.
        if (!options.Address.setAddress(host))
            return std::nullopt;
    }
    bool number = false;
    const uint value = port.toUInt(&number);
    // Port 0 is refused here, though Start itself can listen on port 0.
    if (!number || value == 0 || value > 65535)
        return std::nullopt;
    options.Port = quint16(value);
    return options;
}

std::optional<QByteArray> ReadPasswordFile(const QString& path, QString& whyNot)
{
    const TStateFileRead read = ReadStateFile(path, 4096, true);
    if (read.Outcome != TReadOutcome::Read) {
        whyNot = read.Outcome == TReadOutcome::Missing ? QStringLiteral("there is no such file")
                 : read.Outcome == TReadOutcome::TooLong
                     ? QStringLiteral("it is longer than a password")
                     : read.Why;
        return std::nullopt;
    }
    // With no newline, indexOf gives -1 and left(-1) returns the whole array, so a one-line file
    // without a line end is used as it stands.
    QByteArray password = read.Bytes.left(read.Bytes.indexOf('\n'));
    // Dropping a trailing carriage return lets files with CRLF line ends give the same password.
    if (password.endsWith('\r'))
        password.chop(1);
    if (password.isEmpty()) {
        whyNot = QStringLiteral("its first line is empty");
        return std::nullopt;
    }
    // A file readable by others only draws a warning; the password is still used.
    if (QFileInfo(path).permissions() & QFileDevice::ReadOther)
        std::fprintf(stderr,
                     "The web view's password file %s can be read by every user of this "
                     "machine: make it readable by its owner only (chmod 600).\n",
                     qPrintable(path));
    return password;
}

QString UnsafeWebOptions(const TWebOptions& options)
{
    // This check comes before the loopback test, so a certificate without its key, or the reverse,
    // is refused even on 127.0.0.1.
    if (options.CertificateFile.isEmpty() != options.KeyFile.isEmpty())
        return QStringLiteral("HTTPS needs both a certificate and its key");
    if (options.Address.isLoopback())
        return {};
    // Off loopback, a password without HTTPS is refused, and so is HTTPS without a password.
    if (options.Password.isEmpty() || !options.Tls())
        return QStringLiteral(
                   "the web view on %1 needs a password (--http-password-file FILE) and HTTPS "
                   "(--http-certificate FILE --http-key FILE); without them it listens on "
                   "127.0.0.1 only")
            .arg(options.Address.toString());
    return {};
}

std::optional<TWebOptions> WebOptionsFromSettings(const TSettings& settings, QString& whyNot)
{
    const QString address = QString::fromUtf8(settings.WebAddress).trimmed();
    // An empty address means the view is off. This returns nothing and leaves whyNot untouched,
    // which is how callers tell "off" from an error.
    if (address.isEmpty())
        return std::nullopt;
    std::optional<TWebOptions> options = ParseListenAddress(address);
    if (!options) {
        whyNot = QStringLiteral("the web view's address %1 is no ADDRESS:PORT").arg(address);
        return std::nullopt;
    }
    if (!settings.WebPasswordFile.isEmpty()) {
        const QString file = QString::fromUtf8(settings.WebPasswordFile);
        QString why;
        const std::optional<QByteArray> password = ReadPasswordFile(file, why);
        if (!password) {
            whyNot =
                QStringLiteral("the web view's password file %1 cannot be used: %2").arg(file, why);
            return std::nullopt;
        }
        options->Password = *password;
    }
    options->CertificateFile = QString::fromUtf8(settings.WebCertificateFile);
    options->KeyFile = QString::fromUtf8(settings.WebKeyFile);
    // Commas and spaces both separate names. For example, "a.lan, b.lan" gives ["a.lan", "b.lan"].
    options->HostNames = QString::fromUtf8(settings.WebHostNames)
                             .replace(QLatin1Char(','), QLatin1Char(' '))
                             .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return options;
}
