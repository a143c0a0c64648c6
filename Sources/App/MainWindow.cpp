#include "Sources/App/MainWindow.h"

#include "Sources/App/AppModel.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>

namespace {
MainWindow::ContentFactory &defaultContent()
{
    static MainWindow::ContentFactory factory;
    return factory;
}
} // namespace

void MainWindow::setDefaultContent(ContentFactory factory)
{
    defaultContent() = std::move(factory);
}

MainWindow::MainWindow(AppModel &model, std::function<QWidget *(AppModel &, QWidget *)> makeContent, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Crayoned"));
    setAttribute(Qt::WA_DeleteOnClose); // closing ends the window, never the application
    resize(1180, 780);

    QMenu *menu = menuBar()->addMenu(QStringLiteral("Crayoned"));
    m_checkForUpdates = menu->addAction(QStringLiteral("Check for Updates\u2026"));
    m_checkForUpdates->setEnabled(model.updates.canCheckForUpdates());
    connect(&model.updates, &AppUpdateController::canCheckForUpdatesChanged, m_checkForUpdates, &QAction::setEnabled);
    connect(m_checkForUpdates, &QAction::triggered, &model,
            [&model] { model.updates.checkForUpdates(QStringLiteral("app_menu")); });
    menu->addSeparator();
    QAction *quit = menu->addAction(QStringLiteral("Quit Crayoned"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);

    if (!makeContent)
        makeContent = defaultContent();
    QWidget *content = makeContent ? makeContent(model, this) : nullptr;
    if (!content) {
        auto *label = new QLabel(QStringLiteral("Crayoned"), this);
        label->setAlignment(Qt::AlignCenter);
        content = label;
    }
    setCentralWidget(content);
    if (content->minimumSizeHint().isValid())
        setMinimumSize(content->minimumSizeHint());
}
