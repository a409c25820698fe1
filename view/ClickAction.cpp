// A widget that does something when clicked.
#include "view/ClickAction.h"

#include <QEvent>
#include <QMouseEvent>

namespace {
// The filter is created as a QObject child of the widget, so it and its action are destroyed along
// with the widget.
class TClickFilter : public QObject {
public:
    TClickFilter(QWidget* widget, std::function<void()> action)
        : QObject(widget)
        , m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a left-button release runs the action. The base filter's result is then returned,
        // so the widget still receives the release as usual.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_action();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};
} // namespace

void OnClick(QWidget* widget, std::function<void()> action)
{
    new TClickFilter(widget, std::move(action));
}
