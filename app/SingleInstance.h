// One running collector at a time: a lock file decides, a local socket carries "raise" and
// brings back the running instance's folder.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& name, QObject* parent = nullptr);

    enum Outcome {
        Primary,   // this is the one instance
        Secondary, // another instance runs
        Failed,    // the lock could not be made (see FailureReason)
    };
    // Takes the lock and starts listening for other starts. A lock left behind by a
    // crashed instance is taken over.
    Outcome TryBecomePrimary();
    QString FailureReason() const;
    // Asks the running instance to bring its window to the front; what it said of itself
    // ("process 1234 in /home/anna/tarvik"), or what the lock tells when it did not answer.
    QString AskPrimaryToRaise();

signals:
    void RaiseRequested();

private:
    void ReadRequest();

    QString m_name;
    QLockFile m_lock;
    QLocalServer m_server;
};
