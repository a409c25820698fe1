// The router grid of the main window.
#include "present/RouterGrid.h"

#include "core/Clock.h"
#include "present/NumberTexts.h"

QString RouterName(const TRouterRow& router)
{
    QString name = QString::fromLatin1(router.RouterIp.Text());
    if (router.RouterSubAgents.size() > 1) {
        QStringList subAgents;
        for (const quint32 subAgent : router.RouterSubAgents)
            subAgents << QString::number(subAgent);
        name += QStringLiteral(" (sub-agents %1)").arg(subAgents.join(QStringLiteral(", ")));
    }
    return name;
}

namespace {
// The flows lost, and for an sFlow agent whose sources dropped packets, those in brackets.
QString LossText(const TRouterRow& router)
{
    // With 12 lost flows and 3 sample drops the cell reads "12 (3)". With no drops it shows just
    // "12".
    const QString lost = QString::number(router.RouterLostFlows);
    if (router.RouterSampleDrops == 0)
        return lost;
    return QStringLiteral("%1 (%2)").arg(lost).arg(router.RouterSampleDrops);
}
} // namespace

const std::array<TRouterColumn, RouterColumn::Count>& RouterColumns()
{
    using F = const TRouterRow&;
    const auto right = TAlign::Right;
    // Built once, on the first call. The order must match RouterColumn, because RouterRowTexts and
    // callers that index a row by RouterColumn::Ip rely on it.
    static const std::array<TRouterColumn, RouterColumn::Count> columns{{
        {.Look = {.Header = QStringLiteral("IP Router"),
                  .Width = 100,
                  .Widest = Widest::Address,
                  .Bold = true},
         .Text = RouterName},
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
         .Text = LossText},
    }};
    return columns;
}

std::array<QString, RouterColumn::Count> RouterRowTexts(const TRouterRow& router)
{
    std::array<QString, RouterColumn::Count> texts;
    const auto& columns = RouterColumns();
    // Fills each text from the column at the same index, so the array follows RouterColumn order.
    for (size_t column = 0; column < columns.size(); ++column)
        texts[column] = columns[column].Text(router);
    return texts;
}
