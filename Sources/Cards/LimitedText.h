#pragma once
// Plain text wrapped to the width and cut at a number of lines (the last
// one elided), taking exactly the height of the lines it shows. Drawn
// through Typography, so it cuts text the way every other view does.

#include "Sources/DesignSystem/Theme.h"

#include <QWidget>

class LimitedText : public QWidget {
    Q_OBJECT
public:
    LimitedText(QString text, QFont font, T::Color color, int maxLines, QWidget *parent = nullptr);
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    void setTokenColor(T::Color color);
    void setTextFont(const QFont &font);
    // The lines drawn at the current width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QString m_text;
    QFont m_font;
    T::Color m_color;
    int m_maxLines;
};
