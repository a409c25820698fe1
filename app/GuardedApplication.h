// An application object whose event delivery catches what a handler throws. Without it an
// exception leaves the event loop and the program goes on collecting nothing (or ends
// without saving); with it, the program is told, saves what it can and ends with an error.
#pragma once

#include <QString>
#include <exception>
#include <functional>

class QEvent;
class QObject;

template <typename Application> class TGuarded : public Application {
public:
    using Application::Application;
    using Failure = std::function<void(const QString& what)>;

    // What the program does when a handler threw; told once.
    void OnFailure(Failure failure) { m_onFailure = std::move(failure); }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return Application::notify(receiver, event);
        } catch (const std::exception& error) {
            Fail(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            Fail(QStringLiteral("an unknown error"));
        }
        return false;
    }

private:
    void Fail(const QString& what)
    {
        if (m_failed)
            return;
        m_failed = true;
        if (m_onFailure)
            m_onFailure(what);
    }

    Failure m_onFailure;
    bool m_failed = false;
};
