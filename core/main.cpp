// Program entry: one instance at a time, the data module and the main window, the event loop.
#include "core/Data.h"
#include "core/Mainfile.h"
#include "core/SignalCloser.h"
#include "core/SingleInstance.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik Collector"));
    QApplication::setQuitOnLastWindowClosed(true);

    TSingleInstance instance(QStringLiteral("Tarvik Collector"));
    if (!instance.TryBecomePrimary()) {
        instance.AskPrimaryToRaise();
        return 0;
    }
    try {
        TDaten Daten;
        TMainForm MainForm(Daten);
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
