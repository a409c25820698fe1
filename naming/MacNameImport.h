// One run of the MAC-name import: the list fetched over HTTP and/or read from a local file,
// then applied to the hosts and clients. The fetch never holds up the event loop: it runs
// on Qt's network access, and the names are applied when the list is in. The file's lines
// replace the fetched ones; when the file cannot be read, the fetched ones stay.
#pragma once

#include "core/Data.h"
#include "core/Ticker.h"

#include <QNetworkAccessManager>
#include <QUrl>

class QNetworkReply;

class TMacNameImport : public QObject {
    Q_OBJECT
public:
    // A list is given up after this long, redirects included.
    static constexpr int kTimeoutMs = 3000;
    // A longer list is refused rather than read into memory.
    static constexpr qint64 kListLimit = 16 * 1024 * 1024;
    static constexpr int kRedirectLimit = 10;

    explicit TMacNameImport(TDaten& daten, TTickers& tickers = TTickers::Real(),
                            QObject* parent = nullptr);

    // One run. The countdown starts again in any case; nothing else happens while the
    // import is switched off, or while the previous run still waits for its list.
    void Run();
    bool Busy() const { return m_busy; }

signals:
    void CountdownReset();
    void BusyChanged(bool busy);
    void Failed(const QString& message); // for the error line
    void Finished();

private:
    void Request(const QUrl& url);
    void Answered(QNetworkReply* reply);
    void GiveUp(const QString& why);
    void HttpDone();
    void ReadFile();
    void Failure(const QString& message, const QString& why);
    void Finish();
    bool SameServer(const QUrl& url) const;
    static bool IsWebScheme(const QUrl& url);

    TDaten& m_daten;
    QNetworkAccessManager m_network;
    TTicker* m_deadline = nullptr;
    bool m_busy = false;
    TSettings m_settings; // of this run
    QUrl m_listUrl;
    int m_redirects = 0;
    QNetworkReply* m_reply = nullptr;
    QList<QByteArray> m_lines;
    QString m_message;
    QString m_givenUp; // why the fetch was cut off, once it was
};
