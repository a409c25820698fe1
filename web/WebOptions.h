// Where the web view listens and who may look: parsed from the command line or the
// settings, and checked before anything listens.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

struct TWebOptions {
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    quint16 Port = 0;
    QByteArray Password;     // empty: none asked for
    QString CertificateFile; // both, or neither: HTTPS
    QString KeyFile;
    QStringList HostNames; // besides loopback and Address, the names the view answers to

    bool Tls() const { return !CertificateFile.isEmpty() || !KeyFile.isEmpty(); }
};

// "ADDRESS:PORT", "[IPv6]:PORT" or "PORT" (on 127.0.0.1); nothing when it is none of them.
std::optional<TWebOptions> ParseListenAddress(const QString& text);

// The password in the file: its first line, without the line end. A missing, unreadable or
// empty file is an error, told in whyNot.
std::optional<QByteArray> ReadPasswordFile(const QString& path, QString& whyNot);

// The web view as the settings name it; nothing while it is off (no address). A file that
// cannot be read or an address that is none is an error, told in whyNot.
struct TSettings;
std::optional<TWebOptions> WebOptionsFromSettings(const TSettings& settings, QString& whyNot);

// Empty when the options are safe to listen with; otherwise why not. Anything but a
// loopback address needs a password, and HTTPS so that the password never travels in clear.
QString UnsafeWebOptions(const TWebOptions& options);
