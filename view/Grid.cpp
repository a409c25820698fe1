// The grids of the main window.
#include "view/Grid.h"

#include "present/ColumnFit.h"
#include "view/PlainText.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {
// Icons at the right edge of a cell, and a cell colour that stays when its row is selected.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationPosition = QStyleOptionViewItem::Right;
        const QVariant selected = index.data(TGridModel::SelectedForegroundRole);
        if (selected.isValid())
            option->palette.setColor(QPalette::HighlightedText, selected.value<QColor>());
    }

    // A cell too narrow for its text shows the whole text as a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (sizeHint(cell, index).width() > option.rect.width() && !cell.text.isEmpty())
            QToolTip::showText(event->globalPos(), PlainToolTip(cell.text), view);
        else
            QToolTip::hideText();
        return true;
    }
};

// Given widths are for an 8-point font of average width 5 pixels; wider fonts get wider
// columns.
int ScaledWidth(int width)
{
    const double scale = std::max(1.0, QFontMetricsF(GridFont()).averageCharWidth() / 5.0);
    return int(width * scale + 0.5);
}

// Room around a cell's text, and for a cell's icon (18 pixels and a gap).
constexpr int kCellPadding = 8;
constexpr int kIconRoom = 20;
constexpr int kMinimumCut = 28;
} // namespace

QFont GridFont(bool bold)
{
    // A condensed face where there is one, so that ten-digit figures fit the columns.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

Qt::Alignment AlignmentOf(TAlign align)
{
    switch (align) {
    case TAlign::Left:
        break;
    case TAlign::Right:
        return Qt::AlignRight;
    case TAlign::Centre:
        return Qt::AlignHCenter;
    }
    return Qt::AlignLeft;
}

void TGridModel::SetColumns(std::vector<TGridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void TGridModel::UpdateRows(std::vector<GridRow> rows, int rowCount)
{
    const int before = int(m_rows.size());
    if (rowCount < before) {
        beginRemoveRows({}, rowCount, before - 1);
        m_rows.resize(size_t(rowCount));
        endRemoveRows();
    }
    const int kept = std::min(before, rowCount);
    for (size_t i = 0; i < rows.size() && int(i) < kept; ++i)
        m_rows[i] = std::move(rows[i]);
    if (kept > 0 && !rows.empty())
        emit dataChanged(index(0, 0),
                         index(std::min(kept, int(rows.size())) - 1, columnCount() - 1));
    if (rowCount > before) {
        beginInsertRows({}, before, rowCount - 1);
        for (int i = before; i < rowCount; ++i)
            m_rows.push_back(size_t(i) < rows.size() ? std::move(rows[size_t(i)]) : GridRow{});
        endInsertRows();
    }
}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    const GridRow& row = m_rows[size_t(index.row())];
    if (role == KeyRole)
        return row.Key;
    if (size_t(index.column()) >= row.Cells.size())
        return {};
    const GridCell& cell = row.Cells[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return cell.Text;
    case SortRole:
        return cell.SortValue ? QVariant(*cell.SortValue) : QVariant(cell.Text);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(cell.Alignment | Qt::AlignVCenter);
    case Qt::FontRole: {
        QFont font = GridFont();
        font.setWeight(cell.Weight);
        font.setItalic(cell.Italic);
        return font;
    }
    case Qt::ForegroundRole:
        return cell.Foreground ? QVariant(*cell.Foreground) : QVariant();
    case SelectedForegroundRole:
        return cell.KeepForegroundWhenSelected && cell.Foreground ? QVariant(*cell.Foreground)
                                                                  : QVariant();
    case Qt::BackgroundRole:
        return cell.Background ? QVariant(*cell.Background) : QVariant();
    case Qt::DecorationRole:
        return cell.Icon.isNull() ? QVariant() : QVariant(cell.Icon);
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size())
        return {};
    const TGridColumn& column = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return column.Header;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(column.HeaderAlign) | Qt::AlignVCenter);
    case Qt::FontRole:
        return GridFont(column.HeaderBold);
    default:
        return {};
    }
}

TProfGrid::TProfGrid(std::vector<TGridColumn> columns, QWidget* parent)
    : QTableView(parent)
{
    m_model.SetColumns(std::move(columns));
    m_sorter.setSourceModel(&m_model);
    m_sorter.setSortRole(TGridModel::SortRole);
    setModel(&m_sorter);
    setItemDelegate(new GridDelegate(this));
    setFont(GridFont());
    horizontalHeader()->setFont(GridFont());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
    const std::vector<TGridColumn>& shown = m_model.Columns();
    for (size_t i = 0; i < shown.size(); ++i)
        setColumnHidden(int(i), shown[i].Width == 0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(4); // the client grid's status column is 10 wide
    FitColumns();
}

std::vector<ColumnNeed> TProfGrid::ColumnNeeds() const
{
    const QFontMetrics bold(GridFont(true));
    std::vector<ColumnNeed> needs;
    for (const TGridColumn& column : m_model.Columns()) {
        ColumnNeed need;
        if (column.Width > 0) {
            const int header = bold.horizontalAdvance(column.Header) + kCellPadding;
            const int widest = column.Widest.isEmpty()
                                   ? 0
                                   : bold.horizontalAdvance(column.Widest) + kCellPadding +
                                         (column.Icon ? kIconRoom : 0);
            need.Natural = std::max({ScaledWidth(column.Width), header, widest});
            need.MayCut = column.Widest.isEmpty();
            need.Minimum = std::min(need.Natural, std::max(kMinimumCut, header));
        }
        needs.push_back(need);
    }
    return needs;
}

int TProfGrid::ChromeWidth() const
{
    return 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

QSize TProfGrid::sizeHint() const
{
    int width = ChromeWidth();
    for (const ColumnNeed& need : ColumnNeeds())
        width += need.Natural;
    return {width, QTableView::sizeHint().height()};
}

QSize TProfGrid::minimumSizeHint() const
{
    int width = ChromeWidth();
    for (const ColumnNeed& need : ColumnNeeds())
        width += need.MayCut ? need.Minimum : need.Natural;
    return {width, QTableView::minimumSizeHint().height()};
}

// The columns share the width the rows have now: on every resize, and when the vertical
// scroll bar comes or goes.
void TProfGrid::FitColumns()
{
    const int available = viewport()->width();
    if (available == m_fittedTo)
        return;
    m_fittedTo = available;
    const std::vector<int> widths = FitColumnWidths(ColumnNeeds(), available);
    for (size_t i = 0; i < widths.size(); ++i) {
        if (widths[i] > 0)
            setColumnWidth(int(i), widths[i]);
    }
}

void TProfGrid::updateGeometries()
{
    QTableView::updateGeometries();
    FitColumns();
}

QStringList TProfGrid::SelectedTexts(int column) const
{
    QModelIndexList rows = selectionModel()->selectedRows(column);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList texts;
    for (const QModelIndex& index : rows)
        texts << index.data().toString();
    return texts;
}

void TProfGrid::EnableSorting(int column, Qt::SortOrder order)
{
    setSortingEnabled(true);
    sortByColumn(column, order);
}

void TProfGrid::UpdateRows(std::vector<GridRow> rows, int rowCount)
{
    QSet<QByteArray> selected;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selected.insert(index.data(TGridModel::KeyRole).toByteArray());

    m_model.UpdateRows(std::move(rows), rowCount);

    if (selected.isEmpty())
        return;
    QItemSelection keep;
    for (int row = 0; row < m_sorter.rowCount(); ++row) {
        const QModelIndex index = m_sorter.index(row, 0);
        if (selected.contains(index.data(TGridModel::KeyRole).toByteArray()))
            keep.select(index, m_sorter.index(row, m_sorter.columnCount() - 1));
    }
    selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect);
}
