// The grids of the main window: a table view over a model that holds what is shown,
// replaced row by row in one step per refresh.
#pragma once

#include "present/GridColumn.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QTableView>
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
    QPixmap Icon; // drawn at the cell's right edge
};

struct GridRow {
    QByteArray Key; // what the row shows (an address, a MAC), to keep the selection on it
    std::vector<GridCell> Cells;
};

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int SortRole = Qt::UserRole + 1;
    static constexpr int SelectedForegroundRole = Qt::UserRole + 2;

    void SetColumns(std::vector<TGridColumn> columns);
    const std::vector<TGridColumn>& Columns() const { return m_columns; }
    // Rows 0 .. rows.size()-1 take the given rows; rows up to rowCount that are not given
    // keep what they showed; rows beyond rowCount go.
    void UpdateRows(std::vector<GridRow> rows, int rowCount);
    const GridRow& Row(int row) const { return m_rows[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TGridColumn> m_columns;
    std::vector<GridRow> m_rows;
};

class TProfGrid : public QTableView {
    Q_OBJECT
public:
    explicit TProfGrid(std::vector<TGridColumn> columns, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Sorting by a click on a column header, starting on column, in order.
    void EnableSorting(int column, Qt::SortOrder order);
    // Shows the rows, keeping the selected row on the host or client it showed.
    void UpdateRows(std::vector<GridRow> rows, int rowCount);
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
    QSortFilterProxyModel m_sorter;
    int m_fittedTo = -1; // the viewport width the columns were fitted to
};
