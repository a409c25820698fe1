// The threading contracts that headers state, checked.
#include "core/ThreadCheck.h"

#include <QObject>
#include <QThread>
#include <cstdio>
#include <cstdlib>

void ExpectOwnThread(const QObject& object, const char* what)
{
    if (object.thread() == QThread::currentThread())
        return;
    // Aborting, not returning, means the wrong-thread call never goes on; stderr carries the
    // message before the stop.
    std::fprintf(stderr, "tarvik: %s was called on another thread than its object's\n", what);
    std::abort();
}
