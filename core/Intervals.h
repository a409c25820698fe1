// The intervals of the main window's timers, in milliseconds. The countdown bars of the
// status panel count in the same units.
#pragma once

namespace Intervals {
constexpr int Showing = 1000;      // TimerShowing: the view refresh
constexpr int GetName = 31000;     // TimerGetName: the MAC-name import
constexpr int Save = 57254;        // TimerSave: the configuration file
constexpr int ClearError = 10000;  // TimerClearErrorMSG: the error line
constexpr int Indicator = 100;     // how long an arrival indicator stays lit
constexpr int Conditions = 1000;   // TimerConditions: the error line's lasting conditions
constexpr int HistoryLook = 10000; // TimerHistoryLook: what the hosts counted into the history
} // namespace Intervals
