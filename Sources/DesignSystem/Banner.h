#pragma once
// The photographic texture behind content. `PhotographicGround` fills its
// area with the "mineral-abstract" image, desaturated, faded and washed with
// the page colour; `GradedBanner` puts the same treatment, graded from
// almost solid page colour behind its text to mostly photograph at the
// trailing edge, behind a headline, a message and up to two buttons. A
// banner with a dismissal key can be closed for good.

#include "Sources/DesignSystem/Theme.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class TactileButton;
class TokenLabel;

namespace GroundTreatment {
// The treated image of a `size` area (logical pixels at `scale`), graded or
// not, in an appearance; nullopt when the image is missing or won't load.
// Results are cached per size, grade, scale and appearance.
std::optional<QImage> render(QSize size, bool graded, T::Appearance appearance, qreal scale = 1.0);
// The same without the cache (benchmarks, tests).
std::optional<QImage> renderUncached(QSize size, bool graded, T::Appearance appearance, qreal scale = 1.0);
void clearCache();
// Paints the treatment into `rect`, or plain T.well when there is no image.
void paint(QPainter &painter, const QRect &rect, bool graded, T::Appearance appearance);
} // namespace GroundTreatment

class PhotographicGround : public QWidget {
    Q_OBJECT
public:
    explicit PhotographicGround(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class GradedBanner : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString headline;
        QString message;
        std::optional<QString> ctaTitle;
        std::function<void()> ctaAction;
        std::optional<QString> ctaAppBundleID;
        std::optional<QString> secondaryTitle;
        std::function<void()> secondaryAction;
        std::optional<QString> secondaryIcon;
        std::optional<QString> dismissKey;
        qreal height = 118;
    };

    explicit GradedBanner(Content content, QWidget *parent = nullptr);

    bool isDismissed() const { return m_dismissed; }
    // Follows the desktop's setting unless set here.
    void setReduceMotion(std::optional<bool> reduceMotion) { m_reduceMotion = reduceMotion; }

    // Parts, for tests and callers that want to reach them.
    TactileButton *closeButton() const { return m_close; }
    TactileButton *ctaButton() const { return m_cta; }
    TactileButton *secondaryButton() const { return m_secondary; }

    // Whether a stored value under `key` means the banner was closed: only a
    // stored Bool true does.
    static bool storedDismissal(const QString &key);

signals:
    void dismissedChanged(bool dismissed);

public slots:
    // The close button's action: hides the banner and stores true.
    void dismiss();

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void setDismissed(bool dismissed, bool animated);

    Content m_content;
    bool m_dismissed = false;
    std::optional<bool> m_reduceMotion;
    bool reduceMotion() const { return m_reduceMotion.value_or(T::reduceMotion()); }
    TactileButton *m_close = nullptr;
    TactileButton *m_cta = nullptr;
    TactileButton *m_secondary = nullptr;
    TokenLabel *m_headline = nullptr;
    TokenLabel *m_message = nullptr;
    QBoxLayout *m_row = nullptr;
    QWidget *m_column = nullptr;
};
