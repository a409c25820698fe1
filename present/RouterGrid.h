// The router grid of the main window (ProfGrid1): its columns, each with its header, width,
// style and cell text in one entry.
#pragma once

#include "core/Rows.h"
#include "present/GridColumn.h"

#include <array>

namespace RouterColumn {
enum : int { Ip, FlowSeq, LastTime, Counted, Up, Down, Loss, Count };
} // namespace RouterColumn

struct TRouterColumn {
    TGridColumn Look;
    QString (*Text)(const TRouterRow&);
};

const std::array<TRouterColumn, RouterColumn::Count>& RouterColumns();

// The router's address, with its sFlow sub-agents where it has more than one.
QString RouterName(const TRouterRow& router);
// The texts of a router's row, by column.
std::array<QString, RouterColumn::Count> RouterRowTexts(const TRouterRow& router);
