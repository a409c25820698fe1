// Started without a display, the console shows the program's own lines only.
#pragma once

// Whether the program runs without a screen (Qt's offscreen or minimal platform).
bool RunsWithoutDisplay();

// Without a display, drops the window system's notices of what it cannot do (window
// opacity, masks, size hints, its runtime folder): they concern windows nobody sees.
// Everything else, the program's own lines among it, passes as before. Called first.
void QuietPlatformNotices();
