#pragma once
// The tray panel: a 252-pixel frameless popup drawn from `MenuBarModel`,
// rebuilt every time it is shown and whenever the values it reads change.

#include "Sources/App/MenuBarModel.h"

#include <QWidget>
#include <functional>

class AppModel;
class QVBoxLayout;

class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 252;

    MenuBarPanel(AppModel &model, std::function<void()> quit, QWidget *parent = nullptr);

    // Shows the panel with its top-left corner near `anchor` (kept on screen).
    void popUp(const QPoint &anchor);
    // Rebuilds the rows from the model.
    void rebuild();
    const MenuBarModel &shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *statusLine();
    QWidget *fixButton(const MenuBarModel::Fix &fix);
    QWidget *divider();
    QWidget *rows(const QList<MenuBarModel::Row> &rows);

    AppModel &m_model;
    std::function<void()> m_quit;
    QVBoxLayout *m_layout = nullptr;
    MenuBarModel m_shown;
};
