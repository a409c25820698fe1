// Program entry: one instance at a time, the data module and the main window, the event loop.
#include "core/Data.h"
#include "core/DisplayText.h"
#include "core/Mainfile.h"
#include "core/SignalCloser.h"
#include "core/SingleInstance.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Filter.h"
#include "dialogs/Start.h"
#include "view/Protokoll.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

namespace {
// On stderr, and in a message box where there is a screen to show it on.
void ReportStartFailure(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Tarvik Collector"), text);
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik Collector"));
    QApplication::setQuitOnLastWindowClosed(true);

    TSingleInstance instance(QStringLiteral("Tarvik Collector"));
    switch (instance.TryBecomePrimary()) {
    case TSingleInstance::Primary:
        break;
    case TSingleInstance::Secondary:
        instance.AskPrimaryToRaise();
        return 0;
    case TSingleInstance::Failed:
        // Unlike a second start, this is a failure: say so, and end with an error code.
        ReportStartFailure(
            QStringLiteral("Tarvik Collector cannot start: %1.").arg(instance.FailureReason()));
        return 1;
    }
    try {
        // The data module, then the windows in their order; only the main window is shown.
        TDaten Daten;
        TMainForm MainForm(Daten);
        TFormEinstellungen FormEinstellungen(Daten, &MainForm);
        TFormProtokoll FormProtokoll(Daten);
        TFormFilter FormFilter(Daten, &MainForm);
        TFormStart FormStart(DisplayText(TDaten::VersionText));
        MainForm.SetWindows({&FormEinstellungen, &FormProtokoll, &FormFilter, &FormStart});
        QObject::connect(&instance, &TSingleInstance::RaiseRequested, &MainForm,
                         &TMainForm::BringToFront);
        TSignalCloser closer;
        QObject::connect(&closer, &TSignalCloser::CloseRequested, &MainForm, &QWidget::close);
        MainForm.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Tarvik Collector"),
                              QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
