#pragma once
// The two building blocks most views are made of: a rounded surface (a
// fill and an inside border in token colours, continuous corners) that
// holds a layout, and a plain-text label in a token colour.

#include "Sources/DesignSystem/Theme.h"

#include <QLabel>
#include <QWidget>
#include <optional>

class Surface : public QWidget {
    Q_OBJECT
public:
    struct Paint {
        std::optional<T::Color> fill;
        qreal fillOpacity = 1;
        std::optional<T::Color> border;
        qreal borderOpacity = 1;
        qreal radius = 10;
    };
    explicit Surface(Paint paint, QWidget *parent = nullptr);
    const Paint &surfacePaint() const { return m_paint; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Paint m_paint;
};

// A label that shows its text as plain text (never rich text), in `font`
// and the token colour, wrapping when asked. The colour follows the
// widget's appearance.
class TokenLabel : public QLabel {
    Q_OBJECT
public:
    TokenLabel(const QString &text, const QFont &font, T::Color color, QWidget *parent = nullptr);
    void setTokenColor(T::Color color, qreal opacity = 1);
    // Wraps to the width and keeps its full height.
    void setWrapping(bool wrapping);
    // Extra space between the lines of wrapped text, beyond the font's own
    // line height (0: QLabel's own setting).
    void setLineSpacing(qreal spacing);
    qreal lineSpacing() const { return m_lineSpacing; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void applyColor();
    // The area the text is set in, within the frame and margin.
    QRect textRect(QRect contents) const;
    T::Color m_color;
    qreal m_opacity = 1;
    qreal m_lineSpacing = 0;
};
