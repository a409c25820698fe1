// The router grid of the main window.
#include "present/RouterGrid.h"

#include "core/Clock.h"
#include "present/NumberTexts.h"

const std::array<TRouterColumn, RouterColumn::Count>& RouterColumns()
{
    using F = const TRouterRow&;
    const auto right = TAlign::Right;
    static const std::array<TRouterColumn, RouterColumn::Count> columns{{
        {.Look = {.Header = QStringLiteral("IP Router"),
                  .Width = 100,
                  .Widest = Widest::Address,
                  .Bold = true},
         .Text = [](F r) { return QString::fromLatin1(r.RouterIp.Text()); }},
        {.Look = {.Header = QStringLiteral("FlowSeq."),
                  .Width = 60,
                  .Widest = Widest::TenDigits,
                  .Align = right},
         .Text = [](F r) { return QString::number(r.RouterSequence); }},
        {.Look = {.Header = QStringLiteral("l.Time"),
                  .Width = 70,
                  .HeaderAlign = right,
                  .Widest = QStringLiteral("23:59:59"),
                  .Align = right},
         .Text = [](F r) { return QString::fromLatin1(ClockText(r.RouterLastFlowTime)); }},
        {.Look = {.Header = QStringLiteral("C"),
                  .Width = 55,
                  .HeaderAlign = right,
                  .Widest = Widest::TenDigits,
                  .Align = right},
         .Text = [](F r) { return QString::number(r.RouterCountedSequence); }},
        {.Look = {.Header = QStringLiteral("UP"),
                  .Width = 80,
                  .HeaderAlign = right,
                  .Widest = Widest::Megabytes,
                  .Align = right},
         .Text = [](F r) { return MbText(double(r.RouterUpBytes)); }},
        {.Look = {.Header = QStringLiteral("DOWN"),
                  .Width = 80,
                  .HeaderAlign = right,
                  .Widest = Widest::Megabytes,
                  .Align = right},
         .Text = [](F r) { return MbText(double(r.RouterDownBytes)); }},
        {.Look = {.Header = QStringLiteral("P. Loss"),
                  .Width = 75,
                  .HeaderAlign = right,
                  .Widest = Widest::TenDigits,
                  .Align = right},
         .Text = [](F r) { return QString::number(r.RouterLostFlows); }},
    }};
    return columns;
}

std::array<QString, RouterColumn::Count> RouterRowTexts(const TRouterRow& router)
{
    std::array<QString, RouterColumn::Count> texts;
    const auto& columns = RouterColumns();
    for (size_t column = 0; column < columns.size(); ++column)
        texts[column] = columns[column].Text(router);
    return texts;
}
