// What the program is told on its command line.
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <cstring>

bool HeadlessAsked(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            return true;
    return false;
}

// Reads the arguments into a TCommandLine. Each early return leaves the fields after it at their
// defaults: a parse error, for example, leaves Headless false, Web empty and both lists empty.
TCommandLine ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarvik Collector: traffic of small networks"));
    // --help is an ordinary option here. Its text goes back in Help for the caller to print, and
    // the parser itself prints nothing and does not end the program.
    const QCommandLineOption help(QStringLiteral("help"), QStringLiteral("Shows these options."));
    const QCommandLineOption headless(
        QStringLiteral("headless"),
        QStringLiteral("Runs as a service: no window and no display needed."));
    const QCommandLineOption http(
        QStringLiteral("http"),
        QStringLiteral("Serves the web view on ADDRESS:PORT (127.0.0.1 when only PORT is given)."),
        QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption passwordFile(
        QStringLiteral("http-password-file"),
        QStringLiteral("The web view asks for the password in the first line of FILE."),
        QStringLiteral("FILE"));
    const QCommandLineOption certificate(
        QStringLiteral("http-certificate"),
        QStringLiteral("HTTPS with the certificate in FILE (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("http-key"),
                                 QStringLiteral("HTTPS with the private key in FILE (PEM)."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption hostName(
        QStringLiteral("http-host"),
        QStringLiteral("The web view answers also to requests for NAME (repeatable); without a "
                       "password it answers only to localhost and its own address otherwise."),
        QStringLiteral("NAME"));
    const QCommandLineOption webhook(
        QStringLiteral("webhook"),
        QStringLiteral("Alerts (new devices) are posted as JSON to URL (repeatable), besides "
                       "the webhooks of the settings."),
        QStringLiteral("URL"));
    const QCommandLineOption remoteDb(
        QStringLiteral("remote-db"),
        QStringLiteral("Names remote hosts' networks and countries from this MaxMind-format "
                       "database (ASN or country; repeatable), besides those of the settings."),
        QStringLiteral("FILE"));
    // Every option has to be known before parse(), which rejects unknown options. The usage
    // options are added for that reason as well as for the help text.
    parser.addOptions(
        {help, headless, http, passwordFile, certificate, key, hostName, webhook, remoteDb});
    // The usage report runs before this is read (app/UsageCommand.h); listed for --help.
    parser.addOptions(
        {QCommandLineOption(QStringLiteral("usage"),
                            QStringLiteral("Prints each device's usage of the billing period from "
                                           "tarvik-history.db in this folder, and ends; works "
                                           "while a collector runs here.")),
         QCommandLineOption(QStringLiteral("period"),
                            QStringLiteral("With --usage: the billing period that begins in "
                                           "that month."),
                            QStringLiteral("YYYY-MM")),
         QCommandLineOption(QStringLiteral("day"), QStringLiteral("With --usage: that day."),
                            QStringLiteral("YYYY-MM-DD")),
         QCommandLineOption(QStringLiteral("csv"),
                            QStringLiteral("With --usage: CSV with a header line.")),
         QCommandLineOption(QStringLiteral("set-quota"),
                            QStringLiteral("--set-quota DEVICE BYTES: the device's quota per "
                                           "billing period (0 removes it), also while a "
                                           "collector runs here; then ends."),
                            QStringLiteral("DEVICE"))});

    TCommandLine line;
    // parse() reports unknown options and missing values by returning false rather than ending the
    // program, so the parser's own error text reaches the caller in Error.
    if (!parser.parse(arguments)) {
        line.Error = parser.errorText();
        return line;
    }
    // --help wins over all other options. With it, nothing else is checked, not even contradictory
    // web options.
    if (parser.isSet(help)) {
        line.Help = parser.helpText();
        return line;
    }
    line.Headless = parser.isSet(headless);
    line.Webhooks = parser.values(webhook);
    line.RemoteDbs = parser.values(remoteDb);
    // Without --http, Web stays empty and the settings decide the web view. Any of the four
    // web-only options is then an error: "--http-key k.pem" alone gives this message, while
    // Headless, Webhooks and RemoteDbs are already filled.
    if (!parser.isSet(http)) {
        if (parser.isSet(passwordFile) || parser.isSet(certificate) || parser.isSet(key) ||
            parser.isSet(hostName))
            line.Error =
                QStringLiteral("the web view's password, certificate, key and names need --http");
        return line;
    }
    // When ParseListenAddress cannot read the text, Web stays empty and the text is quoted back in
    // the error, for example "--http abc".
    line.Web = ParseListenAddress(parser.value(http));
    if (!line.Web) {
        line.Error = QStringLiteral("--http takes ADDRESS:PORT, [IPv6]:PORT or PORT, not %1")
                         .arg(parser.value(http));
        return line;
    }
    // The password file is read only when one is named. If it cannot be used, the reason comes
    // back in why and goes into Error, and Web keeps no password.
    if (parser.isSet(passwordFile)) {
        QString why;
        const std::optional<QByteArray> password =
            ReadPasswordFile(parser.value(passwordFile), why);
        if (!password) {
            line.Error = QStringLiteral("the password file %1 cannot be used: %2")
                             .arg(parser.value(passwordFile), why);
            return line;
        }
        line.Web->Password = *password;
    }
    // value() of an unset option is an empty string and values() an empty list. So without
    // --http-certificate, --http-key or --http-host, these fields are empty.
    line.Web->CertificateFile = parser.value(certificate);
    line.Web->KeyFile = parser.value(key);
    line.Web->HostNames = parser.values(hostName);
    // Whatever UnsafeWebOptions returns for the assembled options becomes Error. A caller must
    // therefore test Error even when Web was read successfully.
    line.Error = UnsafeWebOptions(*line.Web);
    return line;
}
