#pragma once
// The transitions of a column of keyed widgets laid out by a layout: when the
// column's order of keys changes, an element that arrives fades in while
// moving down from a given offset above its place, an element that leaves
// fades out where it was, and an element that stays slides from its old
// place to its new one. Only elements inside the visible area move; the rest
// simply take their places.
//
// Use: prepare() with the elements as they are and the keys listed after the
// change, rebuild the column, then play() with the elements as they are now.

#include "Sources/DesignSystem/Theme.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

class Animator;

class ListMotion : public QObject {
    Q_OBJECT
public:
    using Elements = QHash<QString, QWidget *>;

    struct Entrance {
        qreal offset = 0; // vertical, from where the element starts
    };

    // `content` holds the elements; `visibleArea` is the part of it on screen.
    ListMotion(QWidget *content, std::function<QRect()> visibleArea);
    ~ListMotion() override;

    // Before the column changes. `before` are the keys listed before (built
    // or not), `after` the keys listed after it.
    void prepare(const Elements &elements, const QSet<QString> &before, const QSet<QString> &after);
    // After the column was rebuilt: lays it out and runs the transitions.
    // `entrance` gives how an arriving element of a key comes in.
    void play(const Elements &elements, const std::function<Entrance(const QString &key)> &entrance,
              const T::Motion::Animation &animation);
    // Drops what prepare() recorded, without moving anything.
    void cancel();
    // Ends every running transition at its end state.
    void finish();

    bool isRunning() const;
    // Widgets standing in for elements that have left, while they fade.
    QList<QWidget *> leaving() const;

private:
    struct Moving {
        QPointer<QWidget> widget;
        qreal fromOpacity = 1;
        qreal fromOffset = 0;
    };
    void apply(double progress);
    void clear();

    QWidget *m_content;
    std::function<QRect()> m_visibleArea;
    bool m_prepared = false;
    QSet<QString> m_before;
    QHash<QString, QRect> m_oldGeometry;
    QList<std::pair<QRect, QPixmap>> m_leavingShots;

    Animator *m_clock = nullptr;
    QList<Moving> m_moving;
    QList<QPointer<QWidget>> m_ghosts;
};
