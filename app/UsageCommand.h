// "tarvik --usage [--period YYYY-MM | --day YYYY-MM-DD] [--csv]": each device's usage from
// the history file in the current folder, printed. No second instance: it takes no
// single-instance lock, needs no display and opens the file for reading only, so a
// collector that runs in the folder goes on undisturbed.
#pragma once

#include <QStringList>

// Whether the arguments ask for it; decided before any application object exists.
bool UsageReportAsked(int argc, char* argv[]);
// The exit code: 0 printed, 1 the arguments or the file unusable (said on stderr).
int RunUsageReport(int argc, char* argv[]);
