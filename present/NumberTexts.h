// Number texts of the main window: 1 kB = 1024 bytes, 1 MB = 1,048,576 bytes.
#pragma once

#include <QString>

// "1.500" for 1,572,864 bytes: megabytes with exactly three decimals.
QString MbFigure(double bytes);
// MbFigure followed by " MB".
QString MbText(double bytes);
// "1.500 kB" for 1536 bytes.
QString KbText(double bytes);
// Whole megabytes (truncated) with two decimals and no unit: "5.00" for 5,500,000 bytes.
QString WholeMbLabel(qint64 bytes);
