// How a column of a grid looks, without a widget: its header, its width, the widest text it
// must show whole, and the style of its cells. Each grid names its columns and describes
// them in a file of its own (present/RouterGrid.h, HostGrid.h, ClientGrid.h, FlowLogView.h).
#pragma once

#include <QString>

enum class TAlign { Left, Right, Centre };

struct TGridColumn {
    QString Header = {};
    int Width = 0; // at an 8-point font of average width 5 pixels; 0 hides the column
    TAlign HeaderAlign = TAlign::Left;
    bool HeaderBold = true;
    // The widest text the column must show whole (a 10-digit figure, an address). A column
    // without one may be cut when the grid is narrow; a cut cell shows its text as a tooltip.
    QString Widest = {};
    bool Icon = false; // its cells carry an icon at the right edge
    // Its cells.
    TAlign Align = TAlign::Left;
    bool Bold = false;
    bool Italic = false;
};

// What a MAC cell of a device with a private MAC (IsPrivateMac) says when pointed at; the cell
// is italic.
inline const QString PrivateMacTip =
    QStringLiteral("Private MAC: chosen at random by the device, and it may change");

// The widest texts that columns of figures and addresses show whole.
namespace Widest {
inline const QString Address = QStringLiteral("255.255.255.255");
inline const QString Ipv6Address = QStringLiteral("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
inline const QString TenDigits = QStringLiteral("4294967295");
inline const QString Megabytes = QStringLiteral("1234567.890 MB");
inline const QString Kilobytes = QStringLiteral("1234567.890 kB");
inline const QString Mac = QStringLiteral("00:1B:63:AA:BB:CC");
} // namespace Widest
