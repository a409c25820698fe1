// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal, through a socket pair the handler writes to.
#include "app/SignalCloser.h"

#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Index 0 is the end the handler writes to, index 1 the end the notifier reads; both stay -1 when
// socketpair fails, and then no handler is installed.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int)
{
    const char byte = 1;
    // The handler only writes one byte; it waits in the socket until the event loop reads it.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}
} // namespace

void CatchTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t caught;
    sigemptyset(&caught);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&caught, signal);
    }
    // Unblocking undoes a mask for these signals inherited from the parent process.
    pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
}

TSignalCloser::TSignalCloser(QObject* parent)
    : QObject(parent)
{
    // Without a socket pair no notifier is made, and CloseRequested is never emitted.
    if (g_signalPipe[1] < 0)
        return;
    m_notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        emit CloseRequested();
    });
}
