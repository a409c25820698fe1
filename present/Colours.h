// The colours of the windows, as 0xRRGGBB values that plain code computes with.
#pragma once

#include <QtGlobal>

using Rgb = quint32; // 0xRRGGBB

namespace Colours {
constexpr Rgb Grid = 0x90A8CC;      // grids, and host rows with old traffic
constexpr Rgb Selection = 0x6489C6; // selected grid cells in colour mode
constexpr Rgb StatusBox = 0x7A97C2; // the two status text boxes
constexpr Rgb FreshBelow600 = 0x90B0BC;
constexpr Rgb FreshBelow60 = 0x90B5BC;
constexpr Rgb FreshBelow30 = 0x90C0AC;
constexpr Rgb FreshBelow10 = 0x90C8AC;
constexpr Rgb Silver = 0xC0C0C0;
constexpr Rgb Grey = 0x808080;
constexpr Rgb Blue = 0x0000FF;
constexpr Rgb Red = 0xFF0000;
constexpr Rgb Black = 0x000000;
constexpr Rgb Green = 0x008000;
constexpr Rgb DarkRed = 0xAA0000;
constexpr Rgb Yellow = 0xFFFF00;
constexpr Rgb DarkGreen = 0x007700;
} // namespace Colours
