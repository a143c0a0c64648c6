// A small Qt window that other tests read and type into through the desktop's
// accessibility bus and X11: a message field (focused at start) and a password
// field, with "copied before" put on the clipboard. Commands on stdin, one a
// line, each answered with one line on stdout:
//   focus password | focus message   → "focused"
//   value                            → the message field's text
//   clipboard                        → the clipboard's text as this window sees it
// Prints "ready" once the window is shown, focused and the clipboard is set.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Peer"));
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    auto *message = new QLineEdit(central);
    message->setAccessibleName(QStringLiteral("Message"));
    message->setObjectName(QStringLiteral("message"));
    auto *password = new QLineEdit(central);
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("Password"));
    layout->addWidget(message);
    layout->addWidget(password);
    window.resize(320, 120);
    window.show();
    window.activateWindow();
    message->setFocus();

    auto answer = [](const QString &line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (!std::fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        const QString command = QString::fromUtf8(buffer).trimmed();
        if (command == QLatin1String("focus password") || command == QLatin1String("focus message")) {
            window.activateWindow();
            (command.endsWith(QLatin1String("password")) ? password : message)->setFocus();
            answer(QStringLiteral("focused"));
        } else if (command == QLatin1String("value")) {
            answer(message->text());
        } else if (command == QLatin1String("clipboard")) {
            answer(QGuiApplication::clipboard()->text());
        } else {
            answer(QStringLiteral("?"));
        }
    });

    QTimer::singleShot(0, &app, [&] {
        QGuiApplication::clipboard()->setText(QStringLiteral("copied before"));
        answer(QStringLiteral("ready"));
    });
    return app.exec();
}
