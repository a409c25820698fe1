// The window of the last alerts.
#include "dialogs/AlertsWindow.h"

#include "core/DisplayText.h"
#include "service/Collector.h"
#include "view/Grid.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

// Built once, on the first call, so every caller sees the same columns in the order of
// AlertColumn. The grid in the constructor and CellOf in Refresh both index this array with the
// same numbers.
const std::array<TGridColumn, AlertColumn::Count>& AlertColumns()
{
    static const std::array<TGridColumn, AlertColumn::Count> columns{{
        {.Header = QStringLiteral("Time"),
         .Width = 110,
         .Widest = QStringLiteral("2026-12-31 23:59:59")},
        {.Header = QStringLiteral("Kind"), .Width = 60, .Widest = QStringLiteral("new-device")},
        {.Header = QStringLiteral("Device"), .Width = 90, .Widest = Widest::Mac},
        {.Header = QStringLiteral("Name"), .Width = 90},
        {.Header = QStringLiteral("Message"), .Width = 300},
    }};
    return columns;
}

// The texts come in the order of AlertColumns, so text i belongs to column i in Refresh. The time
// is shown in local time. The kind is taken as Latin-1, and the device, name and message go
// through DisplayText.
std::array<QString, AlertColumn::Count> AlertTexts(const TAlertEvent& event)
{
    const QString message = DisplayText(event.Message.toUtf8());
    return {
        QDateTime::fromSecsSinceEpoch(event.Time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        QString::fromLatin1(event.Kind), DisplayText(event.Device), DisplayText(event.Name),
        message};
}

TFormAlerts::TFormAlerts(TCollector& collector, QWidget* parent)
    : QDialog(parent)
    , m_collector(collector)
    , m_grid(new TProfGrid({AlertColumns().begin(), AlertColumns().end()}, this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("FormAlerts"));
    setWindowTitle(QStringLiteral("Alerts"));
    resize(760, 420);
    m_grid->setObjectName(QStringLiteral("AlertGrid"));
    m_count->setObjectName(QStringLiteral("AlertCount"));
    m_count->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_count);
    layout->addWidget(m_grid, 1);
    // The grid is refilled on an announcement only while the window is visible. A hidden window
    // catches up in ShowAlerts, which refreshes before it shows.
    connect(&m_collector, &TCollector::Announced, this, [this] {
        if (isVisible())
            Refresh();
    });
}

void TFormAlerts::ShowAlerts()
{
    Refresh();
    show();
    raise();
    activateWindow();
}

void TFormAlerts::Refresh()
{
    const TDeviceAlerts& alerts = m_collector.Alerts();
    std::vector<GridRow> rows;
    int index = 0;
    for (const TAlertEvent& event : alerts.Recent()) {
        GridRow row;
        // A key is the row's place in Recent(), 0 for the first event it yields. So a key names a
        // place, not an event: after a new event, the same key stands for a different alert.
        row.Key = QByteArray::number(index++);
        const auto texts = AlertTexts(event);
        for (size_t column = 0; column < texts.size(); ++column)
            row.Cells.push_back(CellOf(AlertColumns()[column], texts[column]));
        rows.push_back(std::move(row));
    }
    m_grid->UpdateRows(std::move(rows));
    // The count uses the English locale whatever the system's is, so 1234 new devices read
    // "1,234".
    m_count->setText(
        QStringLiteral("The last %1 alerts, newest first; %2 new devices since the start")
            .arg(alerts.Recent().size())
            .arg(QLocale(QLocale::English).toString(alerts.NewDevices())));
}
