#pragma once
// One keyboard key drawn as a small keycap: the legend on a light face with
// a darker lip along the bottom and a hairline rim. Every measure follows
// the legend's size. Callers pass the legend to show (the hold key's legend
// where the teaching copy names the dictation key).

#include <QWidget>

struct KeycapMetrics {
    qreal sides = 0;  // horizontal padding on each side
    qreal top = 0;
    qreal bottom = 0;
    qreal lip = 0;    // height of the darker strip along the bottom
    bool symbol = false; // the legend is the exact "fn" and stands for its symbol

    static KeycapMetrics of(const QString &label, qreal size);
};

class KeycapView : public QWidget {
    Q_OBJECT
public:
    KeycapView(const QString &label, qreal size, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    qreal legendSize() const { return m_size; }
    KeycapMetrics metrics() const { return KeycapMetrics::of(m_label, m_size); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QSizeF keySize() const;

    // The accessibility name: the legend followed by " key".
    static QString accessibleLabel(const QString &label);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_label;
    qreal m_size;
};
