// What the program is told on its command line: to run without a window, and where its web
// view listens and who may look.
#pragma once

#include "web/WebOptions.h"

#include <QString>
#include <QStringList>
#include <optional>

struct TCommandLine {
    bool Headless = false;
    std::optional<TWebOptions> Web; // --http: fixed for the run; otherwise the settings say
    QStringList Webhooks;           // --webhook: besides the settings' webhooks
    QStringList RemoteDbs;          // --remote-db: besides the settings' database files
    QString Error;                  // what makes it unusable; the program does not start
    QString Help;                   // --help: printed, and the program ends
};

// Whether --headless is among the arguments: decided before any application object exists,
// as it decides which one.
bool HeadlessAsked(int argc, char* argv[]);

// The arguments the application object left (its own, like -platform, are gone).
TCommandLine ReadCommandLine(const QStringList& arguments);
