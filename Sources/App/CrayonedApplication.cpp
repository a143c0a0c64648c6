#include "Sources/App/CrayonedApplication.h"

#include "APPKit/Board/DemoBoard.h"
#include "APPKit/Support/Calendar.h"
#include "Platform/Linux/UrlHandoff.h"
#include "Platform/WebAuthSession.h"
#include "Sources/App/AppModel.h"
#include "Sources/App/DemoSourceContext.h"
#include "Sources/App/MainWindow.h"
#include "Sources/App/MenuBarPanel.h"
#include "Sources/DesignSystem/Brand.h"
#include "Sources/DesignSystem/Theme.h"
#include "Sources/Messages/MessagesDatabase.h"
#include "Sources/Services/Analytics.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

QList<QUrl> addressesIn(const QStringList &arguments)
{
    QList<QUrl> urls;
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls.append(url);
    }
    return urls;
}

QIcon trayIcon()
{
    CrayonedMark mark(16);
    mark.resize(mark.sizeHint().isValid() ? mark.sizeHint() : QSize(16, 16));
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(mark.size() * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        mark.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

int runCrayoned(int argc, char **argv, const char *version)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Crayoned"));
    QApplication::setApplicationVersion(QString::fromLatin1(version));
    QApplication::setDesktopFileName(QStringLiteral("crayoned"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QList<QUrl> urls = addressesIn(QApplication::arguments().mid(1));

    // One instance: listen first; when another instance already listens,
    // hand it the addresses and leave.
    auto handoff = std::make_unique<Platform::UrlHandoff>();
    if (!handoff->listen()) {
        // A running instance may still be starting up: give it time to answer.
        if (urls.isEmpty() || Platform::UrlHandoff::send(urls, Platform::UrlHandoff::defaultServerName(), 10000))
            return 0;
        std::fprintf(stderr, "Crayoned is running but didn't take the link.\n");
        return 1;
    }

    // The fixed light appearance.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    T::setApplicationAppearance(T::Appearance::light);

    Analytics::start();
    AppModel model;
    model.makeMainWindow = [&model]() -> QWidget * { return new MainWindow(model, nullptr); };
    // "--demo" (what `make run` passes) shows a freshly seeded demo board,
    // kept in its own file, without changing the stored settings.
    if (QApplication::arguments().mid(1).contains(QStringLiteral("--demo"))) {
        model.settings.showDemoForThisRun();
        Board::DemoBoard::seed(model.demoNotes, Support::Calendar::current(), DemoSourceContext::localSink());
    }

    auto deliver = [&model](const QUrl &url) {
        if (Platform::WebAuthSession::shared().deliver(url))
            return;
        model.bringMainWindowForward();
        model.handle(url);
    };
    std::function<void()> listenAgain;
    auto wire = [&](Platform::UrlHandoff *h) { QObject::connect(h, &Platform::UrlHandoff::urlReceived, &model, deliver); };
    wire(handoff.get());
    listenAgain = [&] {
        handoff = std::make_unique<Platform::UrlHandoff>();
        handoff->listen();
        wire(handoff.get());
    };
    model.permissions.actions.stopListening = [&] { handoff.reset(); };
    model.permissions.actions.listenAgain = [&] { listenAgain(); };
    model.permissions.actions.startNewInstance = []() -> std::optional<QString> {
        if (QProcess::startDetached(QApplication::applicationFilePath(), {}))
            return std::nullopt;
        return QStringLiteral("could not start %1").arg(QApplication::applicationFilePath());
    };
    model.permissions.actions.quit = [] { QApplication::quit(); };

    QObject::connect(&model.updates, &AppUpdateController::notice, &model, [](const QString &text) {
        QMessageBox::information(nullptr, QStringLiteral("Crayoned"), text);
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&model] {
        model.cancelMessagesImport(); // its database call ends before its copy goes
        Messages::MessagesDatabase::removeCopiesAtQuit();
    });

    MenuBarPanel panel(model, [] { QApplication::quit(); });
    QSystemTrayIcon tray(trayIcon());
    tray.setToolTip(QStringLiteral("Crayoned"));
    QObject::connect(&tray, &QSystemTrayIcon::activated, &panel, [&](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
            return;
        if (panel.isVisible()) {
            panel.hide();
            return;
        }
        // Beside the icon when its place is known, else at the pointer.
        const QRect icon = tray.geometry();
        panel.popUp(icon.isValid() && !icon.isEmpty() ? icon.bottomLeft() : QCursor::pos());
    });
    tray.show();

    model.start();
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !urls.isEmpty())
        model.bringMainWindowForward(); // without a tray, the window is the way in
    for (const QUrl &url : urls)
        deliver(url);

    return app.exec();
}
