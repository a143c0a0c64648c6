#pragma once
// The main window: titled "Crayoned", 1180 by 780 at first, with the
// application menu "Crayoned" (Check for Updates…, Quit Crayoned). Its
// content is the shell's root view, given by `makeContent`.

#include <QMainWindow>
#include <functional>

class AppModel;
class QAction;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppModel &model, std::function<QWidget *(AppModel &, QWidget *parent)> makeContent,
               QWidget *parent = nullptr);
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }

    using ContentFactory = std::function<QWidget *(AppModel &, QWidget *parent)>;
    // The content of windows made without one of their own (the entry
    // installs the shell's root view).
    static void setDefaultContent(ContentFactory factory);

private:
    QAction *m_checkForUpdates = nullptr;
};
