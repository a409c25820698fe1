// The splash window of the start-up.
#include "dialogs/Start.h"

#include "view/Icons.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The panel: a rounded plate with a soft gradient; around it the window is transparent.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The gradient runs from top to bottom. The plate is inset by 1 pixel so the 2-pixel border is
    // not clipped at the edge. Its 14-pixel radius matches the mask set in resizeEvent.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, QColor(144, 168, 204));
        fill.setColorAt(1, QColor(100, 137, 198));
        painter.setBrush(fill);
        painter.setPen(QPen(QColor(60, 80, 120), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }
};

// The point size grows by growth, so 0 keeps the dialog's own size.
QLabel* Text(const QString& text, int growth, bool bold, bool italic, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + growth);
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
} // namespace

// The window starts fully transparent, and the showEvent ticks fade it in. "OK" stays hidden and
// disabled until the fade-in ends. The window is centred on the primary screen's available area
// when there is one.
TFormStart::TFormStart(const QString& version, TTickers& tickers, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new Panel(this);
    panel->setObjectName(QStringLiteral("Shape1"));
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(32, 24, 32, 20);
    auto* icons = new QHBoxLayout;
    for (const QPixmap& picture : {Icons::Application(), Icons::Online(), Icons::Wds()}) {
        auto* image = new QLabel(panel);
        image->setPixmap(picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        icons->addWidget(image);
    }
    column->addLayout(icons);
    auto* CoolLabel5 = Text(QStringLiteral("Tarvik Collector "), 12, true, true, panel);
    auto* CoolLabel6 = Text(QStringLiteral("for Win2000 and WinXP "), 1, false, false, panel);
    m_version = Text(version, 0, false, false, panel);
    column->addWidget(CoolLabel5);
    column->addWidget(CoolLabel6);
    column->addWidget(m_version);
    m_ok = new QPushButton(QStringLiteral("OK"), panel);
    m_ok->setVisible(false);
    m_ok->setEnabled(false);
    column->addWidget(m_ok, 0, Qt::AlignCenter);
    CoolLabel5->setObjectName(QStringLiteral("CoolLabel5"));
    CoolLabel6->setObjectName(QStringLiteral("CoolLabel6"));
    m_version->setObjectName(QStringLiteral("CoolLabel3"));
    m_ok->setObjectName(QStringLiteral("CoolBtn1"));

    m_fadeIn = tickers.Make(QStringLiteral("Timer1"), kStepMs, this);
    m_shownFor = tickers.Make(QStringLiteral("Timer2"), kShownMs, this);
    m_fadeOut = tickers.Make(QStringLiteral("Timer3"), kStepMs, this);
    connect(m_fadeIn, &TTicker::Ticked, this, &TFormStart::FadeInStep);
    connect(m_shownFor, &TTicker::Ticked, this, &TFormStart::ShownLongEnough);
    connect(m_fadeOut, &TTicker::Ticked, this, &TFormStart::FadeOutStep);
    connect(m_ok, &QPushButton::clicked, this, &TFormStart::OkAction);
    setWindowOpacity(0);
    // The window is at least 420 by 240.
    resize(sizeHint().expandedTo(QSize(420, 240)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Only the rounded panel is seen: the window around it is cut away.
void TFormStart::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 14, 14);
    // The mask is the polygon of the same 14-pixel rounded rectangle, so the corners outside it
    // are neither drawn nor clickable.
    setMask(QRegion(panel.toFillPolygon().toPolygon()));
}

// An unchanged alpha emits nothing. The flag emitted with the alpha is true while "OK" is visible
// or enabled.
void TFormStart::SetAlpha(int alpha)
{
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    setWindowOpacity(alpha / 255.0);
    emit AlphaChanged(alpha, m_ok->isVisibleTo(this) || m_ok->isEnabled());
}

void TFormStart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_fadeIn->Start();
    m_shownFor->Start();
}

void TFormStart::FadeInStep()
{
    // Each tick adds 15 while the result stays at most 250. Starting from 0, that is 16 ticks up
    // to 240. The 17th tick would reach 255, so it stops the ticker and jumps to 255.
    const int next = m_alpha + 15;
    if (next <= 250) {
        SetAlpha(next);
        return;
    }
    m_fadeIn->Stop();
    m_ok->setVisible(true);
    m_ok->setEnabled(true);
    SetAlpha(255); // opaque, "OK" offered
}

// The shown-time ticker is stopped on its first tick, so it acts once and starts the fade-out even
// if "OK" was never pressed.
void TFormStart::ShownLongEnough()
{
    m_shownFor->Stop();
    OkAction();
}

void TFormStart::OkAction()
{
    // Pressed once the fade-in is done, or five seconds after showing: only the first
    // of the two starts the fade-out.
    m_shownFor->Stop();
    if (m_fadeOut->IsActive())
        return;
    m_ok->setVisible(false);
    m_ok->setEnabled(false);
    // The fade-out starts from 250, not from 255.
    SetAlpha(250);
    m_fadeOut->Start();
}

void TFormStart::FadeOutStep()
{
    // From 250 the alpha goes 235, 220 and so on down to 10 after 16 ticks. Since 10 is at most
    // 14, the ticker stops and the dialog is accepted.
    SetAlpha(m_alpha - 15);
    if (m_alpha <= 14) {
        m_fadeOut->Stop();
        accept();
    }
}
