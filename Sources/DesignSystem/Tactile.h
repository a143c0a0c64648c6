#pragma once
// Press and hover feedback shared by the application's buttons: the button
// shrinks a little and dims while held, springs back when released, and may
// show a soft rounded fill under the pointer. How far it shrinks depends on
// its depth: whole surfaces barely move, small tap targets visibly.

#include "Sources/DesignSystem/Theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QMarginsF>
#include <functional>
#include <optional>

class Animator;

namespace Tactile {

enum class Depth { surface, control, tap };

double pressedScale(Depth depth);

T::Motion::Animation press();   // ease-out 0.09 s
T::Motion::Animation release(); // spring 0.28 s, damping 1
T::Motion::Animation hover();   // ease-out 0.13 s

struct Style {
    Depth depth = Depth::control;
    std::optional<qreal> radius = 6;
    bool hoverFill = true;
};

// How a button looks in one state, and how it gets there.
struct Look {
    // Opacity of the T.well fill behind the label; nullopt: no fill.
    std::optional<double> fillOpacity;
    double scale = 1;
    double opacity = 1;
    // The animation of the change of the pressed flag into this state.
    T::Motion::Animation pressAnimation = press();
    // The animation of a hover change; nullopt: at once.
    std::optional<T::Motion::Animation> hoverAnimation = hover();
};

Look look(const Style &style, bool pressed, bool hovered, bool reduceMotion);

} // namespace Tactile

// A button with the tactile look. Its content is its text (drawn centred in
// `font()` and `textColor`) or a content painter the caller supplies (an
// icon and a title, a whole row); the button draws it itself, scaled about
// the centre and dimmed while pressed, so composite rows scale whole.
class TactileButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TactileButton(QWidget *parent = nullptr);
    explicit TactileButton(const QString &text, QWidget *parent = nullptr);

    void setStyle(const Tactile::Style &style);
    const Tactile::Style &tactileStyle() const { return m_style; }
    // Follows the desktop's setting unless set here.
    void setReduceMotion(std::optional<bool> reduceMotion) { m_reduceMotion = reduceMotion; }
    void setTextColor(const T::Color &color);
    // Fills drawn by the caller's own background (behind the hover fill).
    void setBackground(std::optional<T::Color> fill, std::optional<T::Color> border, qreal radius);
    // Content drawn in place of the text: `paint` receives the content
    // rectangle (the button less `padding`); `size` is its natural size.
    using ContentPainter = std::function<void(QPainter &, const QRectF &, const QWidget *)>;
    void setContent(ContentPainter paint, QSizeF size, QMarginsF padding = {});

    bool isHovered() const { return m_hovered; }
    // The look currently shown (targets, not the animated in-between).
    Tactile::Look currentLook() const;
    // The animated values as drawn now.
    double drawnScale() const;
    double drawnOpacity() const;
    double drawnFillOpacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void refresh();

    Tactile::Style m_style;
    std::optional<bool> m_reduceMotion;
    bool reduceMotion() const { return m_reduceMotion.value_or(T::reduceMotion()); }
    bool m_hovered = false;
    bool m_wasPressed = false;
    T::Color m_textColor;
    std::optional<T::Color> m_background;
    std::optional<T::Color> m_border;
    qreal m_backgroundRadius = 6;
    ContentPainter m_content;
    QSizeF m_contentSize;
    QMarginsF m_padding;
    Animator *m_scale;
    Animator *m_opacity;
    Animator *m_fill;
};
