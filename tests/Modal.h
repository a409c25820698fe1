// Answers modal windows as a user would: the test says what to do with the next one that
// opens, then opens it; the answer runs inside the window's own event loop.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// Hears of every window shown; the first modal one other than the one active now is handed
// to act, from inside its own event loop, and the watcher goes. Deleting the watcher
// before that stops the watching.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(std::function<void(QWidget*)> act)
        : m_before(QApplication::activeModalWidget())
        , m_act(std::move(act))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !window || !window->isWindow() || !window->isModal() ||
            window == m_before)
            return false;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, window, [window, act = std::move(m_act)] { act(window); });
        deleteLater();
        return false;
    }

private:
    QWidget* m_before;
    std::function<void(QWidget*)> m_act;
};

inline QPointer<ModalWatcher> WhenModalOpens(std::function<void(QWidget*)> act)
{
    return new ModalWatcher(std::move(act));
}

// What a message box showed, once it was answered.
struct AnsweredBox {
    bool Shown = false;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    Qt::TextFormat Format = Qt::AutoText;
    QPointer<ModalWatcher> Watcher;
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
        seen->Format = box->textFormat();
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
