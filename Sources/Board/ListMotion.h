#pragma once
// The transitions of a column of keyed widgets laid out by a layout: when the
// column's order of keys changes, an element that arrives fades in while
// moving from a given offset to its place, an element that leaves fades out
// where it was (or drifting by a given offset), and an element that stays
// slides from its old place to its new one. Only elements inside the visible area move; the rest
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
    // How far (vertically) an element of a key drifts as it leaves.
    using Exit = std::function<qreal(const QString &key)>;

    // `content` holds the elements; `visibleArea` is the part of it on screen.
    ListMotion(QWidget *content, std::function<QRect()> visibleArea);
    ~ListMotion() override;

    // Before the column changes. `before` are the keys listed before (built
    // or not), `after` the keys listed after it.
    void prepare(const Elements &elements, const QSet<QString> &before, const QSet<QString> &after);
    // After the column was rebuilt: lays it out and runs the transitions.
    // `entrance` gives how an arriving element of a key comes in, `exit`
    // (when given) how far a leaving one drifts.
    void play(const Elements &elements, const std::function<Entrance(const QString &key)> &entrance,
              const T::Motion::Animation &animation, const Exit &exit = {});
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
    struct Shot {
        QString key;
        QRect geometry;
        QPixmap pixmap;
    };
    QList<Shot> m_leavingShots;

    Animator *m_clock = nullptr;
    QList<Moving> m_moving;
    struct Leaving {
        QPointer<QWidget> ghost;
        QPoint origin;
        qreal offset = 0;
    };
    QList<Leaving> m_ghosts;
};
