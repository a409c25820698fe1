// Program entry: one instance at a time, then the program and its event loop.
#include "app/GuardedApplication.h"
#include "app/PlatformNotices.h"
#include "app/Program.h"
#include "app/SignalCloser.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

namespace {
// On stderr, and in a message box where there is a screen to show it on.
void ReportStartFailure(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (!RunsWithoutDisplay())
        QMessageBox::critical(nullptr, QStringLiteral("Tarvik Collector"), text);
}
} // namespace

int main(int argc, char* argv[])
{
    QuietPlatformNotices();
    TGuarded<QApplication> app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik Collector"));

    TSingleInstance instance(QStringLiteral("Tarvik Collector"));
    switch (instance.TryBecomePrimary()) {
    case TSingleInstance::Primary:
        break;
    case TSingleInstance::Secondary:
        // Said, so that a start that did nothing is never taken for one that worked.
        std::fprintf(stderr,
                     "Tarvik Collector already runs (%s): its window is brought to the front, "
                     "and this start ends\n",
                     qPrintable(instance.AskPrimaryToRaise()));
        return 3;
    case TSingleInstance::Failed:
        // Unlike a second start, this is a failure: say so, and end with an error code.
        ReportStartFailure(
            QStringLiteral("Tarvik Collector cannot start: %1.").arg(instance.FailureReason()));
        return 1;
    }
    try {
        TProgram program;
        app.OnFailure([&program](const QString& what) {
            program.Fail(what);
            QCoreApplication::exit(program.ExitCode());
        });
        QObject::connect(&instance, &TSingleInstance::RaiseRequested, &program.MainForm,
                         &TMainForm::BringToFront);
        TSignalCloser closer;
        QObject::connect(&closer, &TSignalCloser::CloseRequested, &program.MainForm,
                         &QWidget::close);
        program.Show();
        QApplication::exec();
        return program.ExitCode();
    } catch (const std::exception& error) {
        ReportStartFailure(QStringLiteral("Tarvik Collector cannot start: %1")
                               .arg(QString::fromLocal8Bit(error.what())));
    }
    return 2;
}
