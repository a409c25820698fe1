// "tarvik --usage [--period YYYY-MM | --day YYYY-MM-DD] [--csv]": each device's usage from
// the history file in the current folder, printed, with its quota and forecast; and
// "tarvik --set-quota DEVICE BYTES", which stores a device's quota in that file. No second
// instance: they take no single-instance lock and need no display; the report opens the
// file for reading only, the quota for one short transaction, so a collector that runs in
// the folder goes on undisturbed (and finds the quota within a minute).
#pragma once

#include <QStringList>

// Whether the arguments ask for either; decided before any application object exists.
bool HistoryCommandAsked(int argc, char* argv[]);
// The exit code: 0 done, 1 the arguments or the file unusable (said on stderr).
int RunHistoryCommand(int argc, char* argv[]);
