// The grid layer: numbers sort as numbers, the user's order and selection survive a tick and
// a sort, and a cell is made only when the grid draws it.
#include "present/ColumnFit.h"
#include "view/Grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

namespace {
GridRow Row(const QByteArray& key, double dl)
{
    GridRow row;
    row.Key = key;
    row.Cells.resize(2);
    row.Cells[0].Text = QString::fromLatin1(key);
    row.Cells[1].Text = QString::number(dl, 'f', 3) + QStringLiteral(" MB");
    row.Cells[1].SortValue = dl;
    return row;
}

QStringList ShownKeys(const TProfGrid& grid)
{
    QStringList keys;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        keys << grid.model()->index(row, 0).data().toString();
    return keys;
}

QStringList SelectedKeys(const TProfGrid& grid)
{
    QStringList keys;
    for (const QModelIndex& index : grid.selectionModel()->selectedRows())
        keys << index.data().toString();
    return keys;
}
} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private slots:
    void sortsNumbersAsNumbersAndKeepsTheUsersOrder();
    void selectionStaysOnItsRow();
    void selectionFollowsItsRowWhenSorted();
    void cellsAreMadeOnlyForTheRowsDrawn();
    void columnsShareTheWidth_data();
    void columnsShareTheWidth();
};

void TestGrid::sortsNumbersAsNumbersAndKeepsTheUsersOrder()
{
    TProfGrid grid({{.Header = QStringLiteral("IP"), .Width = 100},
                    {.Header = QStringLiteral("DL"), .Width = 80, .HeaderAlign = TAlign::Right}});
    grid.EnableSorting(1, Qt::DescendingOrder);
    grid.UpdateRows({Row("a", 9), Row("b", 10), Row("c", 100), Row("d", 2)});
    QCOMPARE(ShownKeys(grid),
             (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"),
                          QStringLiteral("d")})); // not "a", "d", "c", "b"
    QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 1);

    grid.horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder); // a click on "DL"
    grid.UpdateRows({Row("a", 9), Row("b", 10), Row("c", 1), Row("d", 2), Row("e", 5)});
    QCOMPARE(ShownKeys(grid),
             (QStringList{QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                          QStringLiteral("a"), QStringLiteral("b")}));
}

void TestGrid::selectionStaysOnItsRow()
{
    TProfGrid grid({{.Header = QStringLiteral("IP"), .Width = 100},
                    {.Header = QStringLiteral("DL"), .Width = 80, .HeaderAlign = TAlign::Right}});
    grid.EnableSorting(1, Qt::DescendingOrder);
    grid.UpdateRows({Row("a", 3), Row("b", 2), Row("c", 1)});
    grid.selectRow(1);
    QCOMPARE(SelectedKeys(grid), QStringList{QStringLiteral("b")});
    // Next tick "a" is gone and "b" has the most traffic: the selection follows "b".
    grid.UpdateRows({Row("b", 5), Row("c", 1)});
    QCOMPARE(ShownKeys(grid), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(SelectedKeys(grid), QStringList{QStringLiteral("b")});
    grid.UpdateRows({Row("c", 1)});
    QVERIFY(SelectedKeys(grid).isEmpty());
}

void TestGrid::selectionFollowsItsRowWhenSorted()
{
    TProfGrid grid({{.Header = QStringLiteral("IP"), .Width = 100},
                    {.Header = QStringLiteral("DL"), .Width = 80, .HeaderAlign = TAlign::Right}});
    grid.EnableSorting(1, Qt::DescendingOrder);
    grid.UpdateRows({Row("a", 3), Row("b", 2), Row("c", 1)});
    grid.selectRow(2);
    QCOMPARE(SelectedKeys(grid), QStringList{QStringLiteral("c")});
    grid.horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder); // a click on "DL"
    QCOMPARE(ShownKeys(grid),
             (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    QCOMPARE(SelectedKeys(grid), QStringList{QStringLiteral("c")});
    grid.horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder); // by the text of "IP"
    QCOMPARE(ShownKeys(grid),
             (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    grid.UpdateRows({});
    QCOMPARE(grid.model()->rowCount(), 0);
}

namespace {
// 20,000 rows that count the cells asked of them.
class CountedRows : public TGridSource {
public:
    int RowCount() const override { return 20000; }
    GridCell Cell(int row, int) const override
    {
        ++Made;
        GridCell cell;
        cell.Text = QString::number(row);
        return cell;
    }
    QByteArray Key(int row) const override { return QByteArray::number(row); }
    std::optional<double> SortValue(int row, int) const override { return double(row); }
    mutable int Made = 0;
};
} // namespace

void TestGrid::cellsAreMadeOnlyForTheRowsDrawn()
{
    TProfGrid grid({{.Header = QStringLiteral("N"), .Width = 100}});
    grid.resize(300, 400);
    grid.EnableSorting(0, Qt::DescendingOrder);
    auto rows = std::make_shared<CountedRows>();
    grid.Show(rows);
    grid.grab(); // draws what is in view
    QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("19999"));
    // The rows in view, and a few around them: not 20,000.
    QVERIFY2(rows->Made > 0 && rows->Made < 2000, QByteArray::number(rows->Made).constData());
}

void TestGrid::columnsShareTheWidth_data()
{
    // Columns: a figure (must show whole), a text (may be cut), a hidden one, a text.
    QTest::addColumn<int>("available");
    QTest::addColumn<std::vector<int>>("widths");
    QTest::newRow("exact") << 300 << std::vector<int>{100, 80, 0, 120};
    QTest::newRow("wider: the last text takes the rest")
        << 350 << std::vector<int>{100, 80, 0, 170};
    QTest::newRow("narrower: texts give up their share")
        << 250 << std::vector<int>{100, 61, 0, 89}; // in proportion to what each can give
    QTest::newRow("narrower than the minimums: the minimums")
        << 100 << std::vector<int>{100, 30, 0, 40};
}

void TestGrid::columnsShareTheWidth()
{
    QFETCH(int, available);
    QFETCH(std::vector<int>, widths);
    const std::vector<ColumnNeed> columns{
        {100, 100, false}, {80, 30, true}, {0, 0, false}, {120, 40, true}};
    QCOMPARE(FitColumnWidths(columns, available), widths);
}

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
