// Whether a host or a wireless client counts as present (online), decided here and nowhere
// else: the refresh, the grids and the state export all ask these two functions. Ages are in
// age units of 1.152 s (core/Clock.h); a time stored before the last midnight gives a
// negative age, which counts as absent.
#pragma once

#include "core/Clock.h"
#include "core/Rows.h"

namespace Presence {
// A host is online while a station report named it within the last 120 units (138.24 s),
// whatever its traffic; a wireless client while it was reported within the last 60 (69.12 s).
constexpr double kHostUnits = 120;
constexpr double kClientUnits = 60;

inline bool Within(double age, double units)
{
    return age >= 0 && age <= units;
}
} // namespace Presence

inline bool HostOnline(const THostRow& host, double now)
{
    return Presence::Within(AgeOf(now, host.HostLastSeen), Presence::kHostUnits);
}

inline bool ClientOnline(const TClientRow& client, double now)
{
    return Presence::Within(AgeOf(now, client.ClientLastSeen), Presence::kClientUnits);
}
