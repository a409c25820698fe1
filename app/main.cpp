// Program entry: the usage report and the quota command, which are no instance of their own;
// otherwise the command line, one instance at a time, then the program (with its window, or
// headless as a service) and its event loop.
#include "app/CommandLine.h"
#include "app/GuardedApplication.h"
#include "app/Headless.h"
#include "app/PlatformNotices.h"
#include "app/Program.h"
#include "app/SignalCloser.h"
#include "app/SingleInstance.h"
#include "app/UsageCommand.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

namespace {
// On stderr, and in a message box where there is a window to show it in.
void ReportStartFailure(const QString& text, bool window)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (window && !RunsWithoutDisplay())
        QMessageBox::critical(nullptr, QStringLiteral("Tarvik Collector"), text);
}

// 0 to go on; otherwise the exit code of a start that ends here.
int BecomeTheInstance(TSingleInstance& instance, bool window)
{
    switch (instance.TryBecomePrimary()) {
    case TSingleInstance::Primary:
        return 0;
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
            QStringLiteral("Tarvik Collector cannot start: %1.").arg(instance.FailureReason()),
            window);
        return 1;
    }
    return 1;
}

// 0 to go on; otherwise the exit code: the help was asked for, or the line is unusable.
int CheckCommandLine(const TCommandLine& line, bool window)
{
    if (!line.Help.isEmpty()) {
        std::printf("%s", qPrintable(line.Help));
        return -1;
    }
    if (line.Error.isEmpty())
        return 0;
    ReportStartFailure(QStringLiteral("Tarvik Collector cannot start: %1.").arg(line.Error),
                       window);
    return 1;
}

int RunHeadless(int argc, char* argv[])
{
    TGuarded<QCoreApplication> app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik Collector"));
    const TCommandLine line = ReadCommandLine(QCoreApplication::arguments());
    if (const int code = CheckCommandLine(line, false))
        return std::max(code, 0);
    TSingleInstance instance(QStringLiteral("Tarvik Collector"));
    if (const int code = BecomeTheInstance(instance, false))
        return code;
    try {
        THeadlessProgram program(line);
        app.OnFailure([&program](const QString& what) {
            program.Fail(what);
            QCoreApplication::exit(2);
        });
        TSignalCloser closer;
        QObject::connect(&closer, &TSignalCloser::CloseRequested, &program,
                         &THeadlessProgram::Close);
        return program.Run();
    } catch (const std::exception& error) {
        ReportStartFailure(QStringLiteral("Tarvik Collector cannot start: %1")
                               .arg(QString::fromLocal8Bit(error.what())),
                           false);
    }
    return 2;
}

int RunWithWindow(int argc, char* argv[])
{
    TGuarded<QApplication> app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik Collector"));
    const TCommandLine line = ReadCommandLine(QCoreApplication::arguments());
    if (const int code = CheckCommandLine(line, true))
        return std::max(code, 0);
    TSingleInstance instance(QStringLiteral("Tarvik Collector"));
    if (const int code = BecomeTheInstance(instance, true))
        return code;
    try {
        TProgram program({.Web = line.Web});
        program.Collector.AddWebhooks(line.Webhooks);
        program.Collector.AddRemoteDbs(line.RemoteDbs);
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
                               .arg(QString::fromLocal8Bit(error.what())),
                           true);
    }
    return 2;
}
} // namespace

int main(int argc, char* argv[])
{
    CatchTerminationSignals();
    QuietPlatformNotices();
    if (HistoryCommandAsked(argc, argv))
        return RunHistoryCommand(argc, argv);
    return HeadlessAsked(argc, argv) ? RunHeadless(argc, argv) : RunWithWindow(argc, argv);
}
