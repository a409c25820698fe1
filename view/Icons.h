// The small pictures of the main window, painted at start-up.
#pragma once

#include <QPixmap>

namespace Icons {
QPixmap Online();  // green badge with a check mark
QPixmap Offline(); // faded badge with a red no-entry sign
QPixmap Wds();     // badge lettered WDS
QPixmap Indicator(bool lit);
QPixmap Application();
} // namespace Icons
