// The window of the last alerts: the last 100 events of new devices and quotas, newest
// first, with their time, kind, device, name and message, and how many new devices came
// since the start. It shows what the collector keeps (TDeviceAlerts::Recent) and follows
// each new event.
#pragma once

#include "present/GridColumn.h"
#include "service/DeviceAlerts.h"

#include <QDialog>
#include <array>

class QLabel;
class TCollector;
class TProfGrid;

namespace AlertColumn {
enum : int { Time, Kind, Device, Name, Message, Count };
} // namespace AlertColumn

const std::array<TGridColumn, AlertColumn::Count>& AlertColumns();
// An event's cells: every text from outside as plain, one-line text.
std::array<QString, AlertColumn::Count> AlertTexts(const TAlertEvent& event);

class TFormAlerts : public QDialog {
    Q_OBJECT
public:
    explicit TFormAlerts(TCollector& collector, QWidget* parent = nullptr);

    void ShowAlerts();
    void Refresh();

private:
    TCollector& m_collector;
    TProfGrid* m_grid = nullptr;
    QLabel* m_count = nullptr;
};
