// The threading contracts that headers state, checked where they are relied on: a call made
// on the wrong thread stops the program with a message instead of racing silently.
#pragma once

class QObject;

// Stops the program unless the calling thread is the one object lives in; what names the call.
void ExpectOwnThread(const QObject& object, const char* what);
