#pragma once
// The short animation that opens the first-run tour: the mark is drawn in
// from the left behind a soft diagonal edge, then the wordmark fades in
// beneath it. Every showing schedules one `onFinish` on the scheduler (1.5 s;
// 0.7 s with reduced motion, everything shown at once); nothing cancels it,
// so the callback must tolerate arriving after the intro is gone.

#include "APPKit/Support/Clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class WordmarkIntro : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal markSize = 92;
    static constexpr qreal wordmarkHeight = 22;
    static constexpr qreal spacing = 14;
    static constexpr double wordmarkDelay = 0.42; // seconds after the mark starts
    static constexpr std::chrono::milliseconds finishDelay{1500};
    static constexpr std::chrono::milliseconds reducedFinishDelay{700};

    struct Environment {
        Support::Scheduler *scheduler = &Support::Scheduler::system();
        std::optional<bool> reduceMotion; // the desktop's setting when unset
    };

    WordmarkIntro(std::function<void()> onFinish, Environment environment, QWidget *parent = nullptr);

    // How far the mark is drawn and the wordmark's opacity, `seconds` after
    // the start of a showing (both 0 to 1).
    static double draw(double seconds, bool reduceMotion);
    static double wordmark(double seconds, bool reduceMotion);

    double drawValue() const { return draw(elapsed(), reduceMotion()); }
    double wordmarkValue() const { return wordmark(elapsed(), reduceMotion()); }
    // Holds the timeline at `seconds` (screenshots and tests).
    void freezeAt(double seconds);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void run();
    double elapsed() const;
    bool reduceMotion() const;

    std::function<void()> m_onFinish;
    Environment m_env;
    QElapsedTimer m_clock;
    std::optional<double> m_frozen;
    QTimer m_frames;
};
