// Timers behind a small interface, so that a test can move them by hand instead of waiting
// for the clock: the program makes real timers; a test hands an object tickers it fires
// itself and checks what each tick did.
#pragma once

#include <QObject>
#include <QString>

class TTicker : public QObject {
    Q_OBJECT
public:
    TTicker(const QString& name, int intervalMs, QObject* parent);

    int Interval() const { return m_interval; }
    // Starts the period from now; a running ticker starts it again.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    // Starts a stopped ticker; a running one keeps its phase.
    void Ensure()
    {
        if (!IsActive())
            Start();
    }

signals:
    // Every interval while it runs, until stopped.
    void Ticked();

private:
    int m_interval;
};

// Where an object gets its tickers.
class TTickers {
public:
    virtual ~TTickers() = default;
    // A stopped ticker, owned by parent; name says which of the object's timers it is.
    virtual TTicker* Make(const QString& name, int intervalMs, QObject* parent) = 0;

    // Tickers on Qt's precise timers, for the program.
    static TTickers& Real();
};
