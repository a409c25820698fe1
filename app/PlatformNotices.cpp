// Started without a display, the console shows the program's own lines only.
#include "app/PlatformNotices.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace {
QtMessageHandler g_next = nullptr;

bool IsPlatformNotice(const QString& message)
{
    return message.startsWith(QLatin1String("This plugin does not support")) ||
           message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

bool IsWithoutDisplay(const QString& platform)
{
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void FilterNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && IsPlatformNotice(message) && RunsWithoutDisplay())
        return;
    g_next(type, context, message);
}
} // namespace

bool RunsWithoutDisplay()
{
    // Before the application object exists, the platform is the one asked for.
    if (!qApp)
        return IsWithoutDisplay(qEnvironmentVariable("QT_QPA_PLATFORM"));
    return IsWithoutDisplay(QGuiApplication::platformName());
}

void QuietPlatformNotices()
{
    g_next = qInstallMessageHandler(FilterNotices);
}
