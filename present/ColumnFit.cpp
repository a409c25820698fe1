// How a grid's columns share its width.
#include "present/ColumnFit.h"

#include <algorithm>

namespace {
int LastToFill(const std::vector<ColumnNeed>& columns)
{
    int last = -1;
    for (int i = 0; i < int(columns.size()); ++i) {
        if (columns[size_t(i)].Natural > 0 &&
            (columns[size_t(i)].MayCut || last < 0 || !columns[size_t(last)].MayCut))
            last = i;
    }
    return last;
}
} // namespace

std::vector<int> FitColumnWidths(const std::vector<ColumnNeed>& columns, int available)
{
    std::vector<int> widths;
    int total = 0;
    int room = 0; // what the columns that may be cut can give up
    for (const ColumnNeed& column : columns) {
        widths.push_back(column.Natural);
        total += column.Natural;
        if (column.MayCut && column.Natural > column.Minimum)
            room += column.Natural - column.Minimum;
    }
    if (total <= available) {
        if (const int fill = LastToFill(columns); fill >= 0)
            widths[size_t(fill)] += available - total;
        return widths;
    }
    // Each column that may be cut gives up its share of the excess, as far as it can.
    const int excess = std::min(total - available, room);
    int given = 0;
    int lastShrunk = -1;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnNeed& column = columns[i];
        if (!column.MayCut || column.Natural <= column.Minimum)
            continue;
        const int share =
            int(static_cast<long long>(excess) * (column.Natural - column.Minimum) / room);
        widths[i] -= share;
        given += share;
        lastShrunk = int(i);
    }
    if (lastShrunk >= 0) // what the rounding left
        widths[size_t(lastShrunk)] -= excess - given;
    return widths;
}
