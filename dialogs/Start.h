// The splash window of the start-up: it fades in (opacity 15, 30, ... in steps of 50 ms),
// offers "OK" once opaque, and fades out (235, 220, ... 10) when "OK" is pressed or five
// seconds after it was shown, whichever comes first; then it closes.
#pragma once

#include "core/Ticker.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TFormStart : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStepMs = 50;
    static constexpr int kShownMs = 5000;

    explicit TFormStart(const QString& version, TTickers& tickers = TTickers::Real(),
                        QWidget* parent = nullptr);

    // The opacity from 0 (invisible) to 255 (opaque).
    int SplashAlpha() const { return m_alpha; }

signals:
    // Each step of the fades, with whether "OK" is offered at that moment.
    void AlphaChanged(int alpha, bool okOffered);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FadeInStep();      // a step of the fade-in
    void ShownLongEnough(); // five seconds are over
    void FadeOutStep();     // a step of the fade-out
    void OkAction();
    void SetAlpha(int alpha);

    int m_alpha = 0;
    QLabel* m_version = nullptr; // the version
    QPushButton* m_ok = nullptr; // "OK"
    TTicker* m_fadeIn = nullptr;
    TTicker* m_shownFor = nullptr;
    TTicker* m_fadeOut = nullptr;
};
