// What the web view answers, path by path, from the rows the window's refresh computes and
// the collector's figures: the page's files, its data, the API for scripts, the history and
// the metrics. It keeps no state of the service: only a second's cache of its answers, so
// that several open pages cost one computation, and its own request counts.
//
//   /                 the page (index.html with its script and style, no inline script)
//   /api/page         what the page shows, every section in one answer, in display texts
//   /api/routers, /api/hosts, /api/clients, /api/flows   a list of rows each, in values
//   /api/usage?device=ID&step=minute|hour|day|month&from=YYYY-MM-DD&to=YYYY-MM-DD
//                     a device's usage per step (ID: its MAC, or any of its addresses);
//                     without a device, every device's totals of the billing period
//   /api/top?device=ID&range=today|period
//                     a device's top remotes, ports and networks (by AS) of today or of its
//                     billing period so far
//   /api/events       the last 100 alerts (new devices), newest first
//   /metrics          Prometheus text format
#pragma once

#include "core/Data.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

class TCollector;

struct TWebAnswer {
    int Status = 200;
    QByteArray Type;
    QByteArray Body;
    QList<std::pair<QByteArray, QByteArray>> Headers = {};
};

class TWebRoutes {
public:
    // The server's own figures for the metrics.
    struct TServerFigures {
        int OpenConnections = 0;
        quint64 ConnectionsClosed = 0;
    };

    TWebRoutes(TDaten& daten, TCollector& collector);

    // The answer to a GET (or HEAD) of url.
    TWebAnswer Answer(const QUrl& url, const TServerFigures& server);
    // Forgets the cached answers (the view stopped listening).
    void Forget() { m_cache.clear(); }

private:
    TWebAnswer Cached(const QString& key, const std::function<QByteArray()>& make);
    TWebAnswer Metrics(const TServerFigures& server);
    TWebAnswer Usage(const QUrlQuery& query);
    TWebAnswer Top(const QUrlQuery& query);
    QByteArray DeviceNamed(const QString& text) const;

    TDaten& m_daten;
    TCollector& m_collector;
    struct TCachedAnswer {
        qint64 Made = 0;
        QByteArray Body;
    };
    QHash<QString, TCachedAnswer> m_cache; // by path and query
    QElapsedTimer m_clock;
    quint64 m_pageRequests = 0;
    quint64 m_apiRequests = 0;
    quint64 m_metricsRequests = 0;
};
