// Answers modal windows as a user would: the test says what to do with the next one that
// opens, then opens it; the answer runs inside the window's own event loop.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// Looks every 10 ms, for at most five seconds, for a modal window other than the one
// active now, and hands it to act. Deleting the returned timer stops the looking.
inline QPointer<QTimer> WhenModalOpens(std::function<void(QWidget*)> act)
{
    QWidget* const before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, [timer, before, deadline, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool opened = modal && modal != before && modal->isVisible();
        if (!opened && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (opened)
            act(modal);
    });
    timer->start(10);
    return timer;
}

// What a message box showed, once it was answered.
struct AnsweredBox {
    bool Shown = false;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QPointer<QTimer> Watcher;
    // For a command that was to ask nothing: no later box is answered by this one.
    void StopWaiting() { delete Watcher.data(); }
};

// Answers the next message box with one of its buttons, clicked.
inline std::shared_ptr<AnsweredBox> AnswerNextBox(QMessageBox::StandardButton answer)
{
    auto seen = std::make_shared<AnsweredBox>();
    seen->Watcher = WhenModalOpens([seen, answer](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        seen->Shown = true;
        seen->Text = box->text();
        seen->Icon = box->icon();
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
    return seen;
}

// Finds a control of a window by its name.
template <typename Control> Control* Named(const QWidget* window, const char* name)
{
    auto* control = window->findChild<Control*>(QString::fromLatin1(name));
    if (!control)
        qFatal("no control named %s", name);
    return control;
}
