#pragma once
// The heads-up display's drawing: a black notch-shaped tab at the top centre
// of its 640 × 220 window, sized for the current state by HUDLayout and
// filled with that state's content. Size changes follow the drop spring
// (none with reduce motion); nothing in it takes clicks.

#include "Sources/HUD/HUDContent.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class Animator;
class HUDSource;

class HUDView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize panelSize{640, 220};

    HUDView(HUDSource *source, QSizeF notch, bool hasPhysicalNotch, QWidget *parent = nullptr);

    // Injected: the reduce-motion setting, the hold key's legend, whether
    // Tab can insert a reply (not where typing can't be watched) and the clock.
    void setReduceMotion(std::function<bool()> reduceMotion);
    void setLegend(std::function<QString()> legend);
    void setTabInsertion(std::function<bool()> tabInsertion);
    void setNow(std::function<QDateTime()> now);

    // The content of the current state and the drawn shape's rectangle
    // (the animated size at the top centre).
    HUDContent content() const;
    QRectF shapeRect() const;
    QSizeF targetSize() const;
    bool progressTicking() const { return m_ticker.isActive(); }

    // Paints one frame into any painter (the widget, benchmarks, tests).
    void paintFrame(QPainter &painter);

signals:
    // The drawn shape changed (the window's mask follows it).
    void shapeChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void onStateChanged();
    void updateTicker();
    bool reduceMotion() const;
    void paintRow(QPainter &painter, const HUDRow &row, const QRectF &rect, Qt::Alignment alignment);
    qreal rowHeight(const HUDRow &row, qreal width) const;
    void paintItem(QPainter &painter, const HUDItem &item, const QRectF &rect);

    QPointer<HUDSource> m_source;
    QSizeF m_notch;
    bool m_hasPhysicalNotch;
    std::function<bool()> m_reduceMotion;
    std::function<QString()> m_legend;
    std::function<bool()> m_tabInsertion;
    std::function<QDateTime()> m_now;
    Animator *m_width;
    Animator *m_height;
    Animator *m_level;
    Animator *m_peak;
    QTimer m_ticker;
};
