// How a grid's columns share its width: columns that must show their widest text whole
// keep their natural width; the others give up room, down to a minimum, when the grid is
// too narrow, and the last of them takes what is left over when it is wider.
#pragma once

#include <vector>

struct ColumnNeed {
    int Natural = 0; // the width that shows the column whole; 0 for a hidden column
    int Minimum = 0; // how narrow a column that may be cut may become
    bool MayCut = false;
};

// The width of every column for a grid whose rows are available pixels wide. When even
// the minimum widths do not fit, they are what is returned (the grid then scrolls).
std::vector<int> FitColumnWidths(const std::vector<ColumnNeed>& columns, int available);
