// The grids of the main window and the flow log: a table view over a model of what is shown.
// The model holds a source of rows and makes a cell only when the grid draws it, so a refresh
// of tens of thousands of rows costs what the few rows in view cost; it sorts by the rows'
// values itself, numbers as numbers.
#pragma once

#include "present/GridColumn.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QTableView>
#include <memory>
#include <optional>
#include <vector>

// The font of the grids' cells and headers.
QFont GridFont(bool bold = false);

Qt::Alignment AlignmentOf(TAlign align);

// The looks of a grid's columns, from the grid's column descriptions.
template <typename Columns> std::vector<TGridColumn> Looks(const Columns& columns)
{
    std::vector<TGridColumn> looks;
    for (const auto& column : columns)
        looks.push_back(column.Look);
    return looks;
}

struct GridCell {
    QString Text;
    std::optional<double> SortValue; // numbers sort as numbers
    QFont::Weight Weight = QFont::Normal;
    bool Italic = false;
    Qt::Alignment Alignment = Qt::AlignLeft;
    std::optional<QColor> Foreground;
    bool KeepForegroundWhenSelected = false;
    std::optional<QColor> Background;
    QPixmap Icon;    // drawn at the cell's right edge
    QString ToolTip; // shown as plain text; without one, a cut cell shows its whole text
};

// A cell with the text, in the style of its column.
GridCell CellOf(const TGridColumn& look, QString text);

// What a grid shows: rows in the source's order, each cell made when asked.
class TGridSource {
public:
    virtual ~TGridSource() = default;
    virtual int RowCount() const = 0;
    virtual GridCell Cell(int row, int column) const = 0;
    // What the row is (an address, a MAC), to keep the selection on it.
    virtual QByteArray Key(int row) const = 0;
    // What the row sorts by in the column: a number, or nothing to sort by its text.
    virtual std::optional<double> SortValue(int row, int column) const
    {
        return Cell(row, column).SortValue;
    }
};

// Rows whose cells are all made beforehand: a small grid.
struct GridRow {
    QByteArray Key;
    std::vector<GridCell> Cells;
};
class TGridRows : public TGridSource {
public:
    explicit TGridRows(std::vector<GridRow> rows)
        : m_rows(std::move(rows))
    {
    }
    int RowCount() const override { return int(m_rows.size()); }
    GridCell Cell(int row, int column) const override;
    QByteArray Key(int row) const override { return m_rows[size_t(row)].Key; }

private:
    std::vector<GridRow> m_rows;
};

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int SelectedForegroundRole = Qt::UserRole + 2;

    TGridModel();
    void SetColumns(std::vector<TGridColumn> columns);
    const std::vector<TGridColumn>& Columns() const { return m_columns; }
    // Shows the source's rows in the order the grid is sorted by.
    void Show(std::shared_ptr<const TGridSource> rows);
    QByteArray KeyAt(int shownRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    // The source's rows in the shown order.
    std::vector<int> OrderOf(const TGridSource& rows) const;
    const GridCell& CellAt(int shownRow, int column) const;

    std::vector<TGridColumn> m_columns;
    std::shared_ptr<const TGridSource> m_rows;
    std::vector<int> m_order; // shown row -> source row
    int m_shown = 0;          // rows the view knows of
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // The last cell made: the view asks for one cell's roles one after the other.
    mutable int m_cachedRow = -1;
    mutable int m_cachedColumn = -1;
    mutable GridCell m_cached;
};

class TProfGrid : public QTableView {
    Q_OBJECT
public:
    explicit TProfGrid(std::vector<TGridColumn> columns, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Sorting by a click on a column header, starting on column, in order.
    void EnableSorting(int column, Qt::SortOrder order);
    // Shows the rows, keeping the selected rows on the hosts or clients they showed.
    void Show(std::shared_ptr<const TGridSource> rows);
    void UpdateRows(std::vector<GridRow> rows);
    int RowCount() const { return m_model.rowCount(); }
    // The texts in column of the selected rows, in the order the grid shows them.
    QStringList SelectedTexts(int column) const;
    TGridModel& Model() { return m_model; }
    const TGridModel& Model() const { return m_model; }

protected:
    void updateGeometries() override;

private:
    std::vector<struct ColumnNeed> ColumnNeeds() const;
    int ChromeWidth() const; // frame and vertical scroll bar
    void FitColumns();

    TGridModel m_model;
    int m_fittedTo = -1; // the viewport width the columns were fitted to
};
