// The grids of the main window and the flow log.
#include "view/Grid.h"

#include "present/ColumnFit.h"
#include "view/PlainText.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <array>
#include <numeric>

namespace {
// Icons at the right edge of a cell, and a cell colour that stays when its row is selected.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Icons are placed to the right of the text. A cell that answers SelectedForegroundRole gets
    // that colour as its highlighted text colour, so its colour stays when its row is selected.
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
        // Only tooltip requests are handled here. A cell's own tooltip wins; otherwise the whole
        // text is shown if the cell's size hint is wider than its rectangle. Otherwise any tooltip
        // already shown is hidden. Returning true marks the event handled.
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip = index.data(Qt::ToolTipRole).toString();
        QStyleOptionViewItem cell = option;
        // The filled option carries the cell's text and font, so sizeHint measures the cell as it
        // is drawn.
        initStyleOption(&cell, index);
        if (!tip.isEmpty())
            QToolTip::showText(event->globalPos(), PlainToolTip(tip), view);
        else if (sizeHint(cell, index).width() > option.rect.width() && !cell.text.isEmpty())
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
    // The scale is never below 1, so narrower fonts keep the given widths. For example, an average
    // width of 6 gives a scale of 1.2, and a width of 100 becomes int(120.5) = 120.
    const double scale = std::max(1.0, QFontMetricsF(GridFont()).averageCharWidth() / 5.0);
    return int(width * scale + 0.5);
}

// Room around a cell's text, and for a cell's icon (18 pixels and a gap).
constexpr int kCellPadding = 8;
constexpr int kIconRoom = 20;
// The narrowest a cuttable column is squeezed to, unless its header needs more.
constexpr int kMinimumCut = 28;
} // namespace

QFont GridFont(bool bold)
{
    // A condensed face where there is one, so that ten-digit figures fit the columns.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    // 8 points is the size that ScaledWidth takes as its base.
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

namespace {
// The four faces cells use, made once: a font is asked for every cell drawn.
const QFont& CellFont(bool bold, bool italic)
{
    // Built on the first call. Bit 0 of the index means bold and bit 1 means italic, so bold
    // italic is face 3.
    static const std::array<QFont, 4> faces = [] {
        std::array<QFont, 4> made;
        for (int face = 0; face < 4; ++face) {
            made[size_t(face)] = GridFont(face & 1);
            made[size_t(face)].setItalic(face & 2);
        }
        return made;
    }();
    return faces[size_t((bold ? 1 : 0) | (italic ? 2 : 0))];
}
} // namespace

// Left, and any value not listed, falls through to AlignLeft.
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

GridCell CellOf(const TGridColumn& look, QString text)
{
    GridCell cell;
    cell.Text = std::move(text);
    cell.Alignment = AlignmentOf(look.Align);
    cell.Weight = look.Bold ? QFont::Bold : QFont::Normal;
    cell.Italic = look.Italic;
    return cell;
}

GridCell TGridRows::Cell(int row, int column) const
{
    const std::vector<GridCell>& cells = m_rows[size_t(row)].Cells;
    // A row with fewer cells than the column asked for gives an empty default cell, not a read
    // past its end.
    return size_t(column) < cells.size() ? cells[size_t(column)] : GridCell{};
}

// It starts with an empty source, so m_rows is never null and sort before the first Show still has
// a source to order.
TGridModel::TGridModel()
    : m_rows(std::make_shared<TGridRows>(std::vector<GridRow>{}))
{
}

void TGridModel::SetColumns(std::vector<TGridColumn> columns)
{
    // This is a reset because the column count may change. Clearing m_cachedRow drops a cached
    // cell made for the old columns.
    beginResetModel();
    m_columns = std::move(columns);
    m_cachedRow = -1;
    endResetModel();
}

std::vector<int> TGridModel::OrderOf(const TGridSource& rows) const
{
    std::vector<int> order(size_t(rows.RowCount()));
    std::iota(order.begin(), order.end(), 0);
    // m_sortColumn stays -1 until sort is called; until then, and for an out-of-range column, the
    // source order is kept.
    if (m_sortColumn < 0 || size_t(m_sortColumn) >= m_columns.size())
        return order;
    // Numbers where a row has one, its text where it has none; the texts are made only
    // when a row has no number.
    std::vector<std::optional<double>> numbers(order.size());
    bool allNumbers = true;
    // Each row's sort value is fetched once, not at every comparison.
    for (const int row : order) {
        numbers[size_t(row)] = rows.SortValue(row, m_sortColumn);
        allNumbers = allNumbers && numbers[size_t(row)];
    }
    // Texts are made only when some row lacks a number. When every row has one, the comparison
    // never reaches the empty texts, because x && y always holds.
    std::vector<QString> texts(allNumbers ? 0 : order.size());
    for (size_t row = 0; row < texts.size(); ++row)
        texts[row] = rows.Cell(int(row), m_sortColumn).Text;
    // Two numbers compare as numbers, so 9 sorts before 10; compared as texts, "10" would come
    // before "9". A pair where either row lacks a number compares the texts of both rows.
    const auto less = [&](int a, int b) {
        const std::optional<double>& x = numbers[size_t(a)];
        const std::optional<double>& y = numbers[size_t(b)];
        if (x && y)
            return *x < *y;
        return texts[size_t(a)] < texts[size_t(b)];
    };
    // A stable sort keeps equal rows in source order. Descending swaps the arguments, so ties keep
    // source order there too, rather than being reversed.
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    return order;
}

void TGridModel::Show(std::shared_ptr<const TGridSource> rows)
{
    // The new order is computed before any signal, while the view still sees the old rows.
    std::vector<int> order = OrderOf(*rows);
    const int before = m_shown;
    const int after = rows->RowCount();
    // When rows shrink, the surplus rows are removed while the old source is still held. When rows
    // grow, the new ones are inserted after the swap. Either way rowCount matches each signal. For
    // example, 5 to 3 rows removes rows 3–4, then marks rows 0–2 changed; 3 to 5 rows inserts rows
    // 3–4, then marks rows 0–2 changed.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_shown = after;
        endRemoveRows();
    }
    m_rows = std::move(rows);
    m_order = std::move(order);
    m_cachedRow = -1;
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_shown = after;
        endInsertRows();
    }
    // Rows present both before and after may hold other contents, so they are marked changed. When
    // either count is zero, nothing is marked.
    if (std::min(before, after) > 0)
        emit dataChanged(index(0, 0), index(std::min(before, after) - 1, columnCount() - 1));
}

void TGridModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // What the selection and the current cell point at follows its row.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sourceRows;
    for (const QModelIndex& index : before)
        sourceRows.push_back(m_order[size_t(index.row())]);
    m_order = OrderOf(*m_rows);
    // shownRow inverts the new order. For example, m_order {2,0,1} gives shownRow {1,2,0}.
    std::vector<int> shownRow(m_order.size());
    for (size_t shown = 0; shown < m_order.size(); ++shown)
        shownRow[size_t(m_order[shown])] = int(shown);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(shownRow[size_t(sourceRows[size_t(i)])], before[i].column());
    changePersistentIndexList(before, after);
    m_cachedRow = -1;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QByteArray TGridModel::KeyAt(int shownRow) const
{
    // The shown row is mapped through m_order to the source's row.
    return m_rows->Key(m_order[size_t(shownRow)]);
}

const GridCell& TGridModel::CellAt(int shownRow, int column) const
{
    // Only the last cell is kept. The returned reference is valid until a different cell is asked
    // for, and m_cachedRow is reset wherever the source or the order changes, so a stale cell is
    // never returned.
    if (shownRow != m_cachedRow || column != m_cachedColumn) {
        m_cached = m_rows->Cell(m_order[size_t(shownRow)], column);
        m_cachedRow = shownRow;
        m_cachedColumn = column;
    }
    return m_cached;
}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    // The key is answered before CellAt, so key lookups neither build a cell nor displace the
    // cached one.
    if (role == KeyRole)
        return KeyAt(index.row());
    const GridCell& cell = CellAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.Text;
    case Qt::TextAlignmentRole:
        // Vertical centring is always added to the cell's own horizontal alignment.
        return QVariant::fromValue(cell.Alignment | Qt::AlignVCenter);
    case Qt::FontRole:
        // Any weight other than Bold is drawn in a normal face.
        return CellFont(cell.Weight == QFont::Bold, cell.Italic);
    case Qt::ForegroundRole:
        return cell.Foreground ? QVariant(*cell.Foreground) : QVariant();
    case SelectedForegroundRole:
        // A colour is given only when the cell asks to keep one and has one; GridDelegate reads it
        // when the row is selected.
        return cell.KeepForegroundWhenSelected && cell.Foreground ? QVariant(*cell.Foreground)
                                                                  : QVariant();
    case Qt::BackgroundRole:
        return cell.Background ? QVariant(*cell.Background) : QVariant();
    case Qt::DecorationRole:
        return cell.Icon.isNull() ? QVariant() : QVariant(cell.Icon);
    case Qt::ToolTipRole:
        return cell.ToolTip.isEmpty() ? QVariant() : QVariant(cell.ToolTip);
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal headers have contents; the vertical header is hidden.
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
    // Columns are set before setModel, so the view sees its full column count from the start.
    m_model.SetColumns(std::move(columns));
    setModel(&m_model);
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
    // A column with width 0 is hidden.
    for (size_t i = 0; i < shown.size(); ++i)
        setColumnHidden(int(i), shown[i].Width == 0);
    // Fixed sections mean the user cannot drag column widths; FitColumns sets them.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(4); // the client grid's status column is 10 wide
    // The viewport may not have its final width yet; updateGeometries refits when it changes.
    FitColumns();
}

std::vector<ColumnNeed> TProfGrid::ColumnNeeds() const
{
    const QFontMetrics bold(GridFont(true));
    std::vector<ColumnNeed> needs;
    // There is one need per column, including hidden ones, whose default need is pushed as it is,
    // so indexes match the columns.
    for (const TGridColumn& column : m_model.Columns()) {
        ColumnNeed need;
        if (column.Width > 0) {
            const int header = bold.horizontalAdvance(column.Header) + kCellPadding;
            const int widest = column.Widest.isEmpty()
                                   ? 0
                                   : bold.horizontalAdvance(column.Widest) + kCellPadding +
                                         (column.Icon ? kIconRoom : 0);
            // Natural width is the largest of the scaled width, the bold header plus padding, and
            // the bold Widest sample plus padding and icon room. For example, Width 60 at scale 1
            // with a header of 50 gives max(60, 58, 0) = 60, and Minimum = min(60, max(28, 58)) =
            // 58.
            need.Natural = std::max({ScaledWidth(column.Width), header, widest});
            // A column with a Widest sample must keep its natural width; only the other columns
            // may be cut.
            need.MayCut = column.Widest.isEmpty();
            need.Minimum = std::min(need.Natural, std::max(kMinimumCut, header));
        }
        needs.push_back(need);
    }
    return needs;
}

int TProfGrid::ChromeWidth() const
{
    // The scroll bar's width is counted whether it is shown or not.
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
    // An unchanged viewport width skips refitting.
    if (available == m_fittedTo)
        return;
    m_fittedTo = available;
    const std::vector<int> widths = FitColumnWidths(ColumnNeeds(), available);
    for (size_t i = 0; i < widths.size(); ++i) {
        // A width of 0 or less leaves that column as it was.
        if (widths[i] > 0)
            setColumnWidth(int(i), widths[i]);
    }
}

void TProfGrid::updateGeometries()
{
    // The base lays out the viewport first, so FitColumns reads the current width.
    QTableView::updateGeometries();
    FitColumns();
}

QStringList TProfGrid::SelectedTexts(int column) const
{
    QModelIndexList rows = selectionModel()->selectedRows(column);
    // The rows are sorted by shown row, since the selection model's list need not follow the
    // view's order.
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
    // sortByColumn sets the header's indicator and reaches the model's sort.
    sortByColumn(column, order);
}

void TProfGrid::Show(std::shared_ptr<const TGridSource> rows)
{
    QSet<QByteArray> selected;
    // Keys are taken before the model changes, because the same shown row may then hold another
    // host.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selected.insert(m_model.KeyAt(index.row()));

    m_model.Show(std::move(rows));

    // With nothing selected, the selection is left as the model change left it.
    if (selected.isEmpty())
        return;
    QItemSelection keep;
    // Each row whose key was selected is selected again across all columns. A key missing from the
    // new rows is dropped, and ClearAndSelect removes everything else.
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (selected.contains(m_model.KeyAt(row)))
            keep.select(m_model.index(row, 0), m_model.index(row, m_model.columnCount() - 1));
    }
    selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect);
}

void TProfGrid::UpdateRows(std::vector<GridRow> rows)
{
    // Prepared rows get the same key-based selection keeping as any other source.
    Show(std::make_shared<TGridRows>(std::move(rows)));
}
