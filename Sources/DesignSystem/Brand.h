#pragma once
// The product's marks: the square "C" mark, the drawn wordmark and the two
// side by side. Both artworks are single-colour SVGs tinted with the
// widget's foreground (palette WindowText, or `setColor`), so they take the
// colour of their surroundings. A missing artwork keeps its frame and draws
// nothing.

#include <QColor>
#include <QWidget>
#include <optional>

namespace Brand {
constexpr qreal wordmarkAspect = 833.0 / 184.0;
// Process-wide artwork files, looked up once ("crayoned-c", "crayoned-wordmark").
std::optional<QString> markPath();
std::optional<QString> wordmarkPath();
// The mark tinted, for the tray icon and window icons.
QPixmap markPixmap(int size, const QColor &color, qreal devicePixelRatio = 1.0);
} // namespace Brand

class BrandView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setColor(const QColor &color);
    QColor color() const;

private:
    std::optional<QColor> m_color;
};

class CrayonedMark : public BrandView {
    Q_OBJECT
public:
    explicit CrayonedMark(qreal size, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_size;
};

class CrayonedWordmark : public BrandView {
    Q_OBJECT
public:
    explicit CrayonedWordmark(qreal height, QWidget *parent = nullptr);
    QSizeF frameSize() const { return {m_height * Brand::wordmarkAspect, m_height}; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_height;
};

class CrayonedLockup : public BrandView {
    Q_OBJECT
public:
    explicit CrayonedLockup(qreal size, QWidget *parent = nullptr);
    qreal spacing() const { return m_size * 0.28; }
    QSizeF markSize() const { return {m_size, m_size}; }
    QSizeF wordmarkSize() const { return {m_size * 0.52 * Brand::wordmarkAspect, m_size * 0.52}; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_size;
};
