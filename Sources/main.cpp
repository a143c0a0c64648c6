// Crayoned's entry. Until the tray application runs, the executable does two
// things: started with addresses (the browser returning from a sign-in, a
// "crayoned:" link), it hands them to the running instance and exits;
// otherwise it prints its name and version.

#include "Platform/Linux/UrlHandoff.h"

#include <QCoreApplication>
#include <QUrl>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Crayoned"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CRAYONED_VERSION));

    QList<QUrl> urls;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls.append(url);
    }
    if (!urls.isEmpty()) {
        if (Platform::UrlHandoff::send(urls))
            return 0;
        std::fprintf(stderr, "Crayoned isn't running, so the link can't be opened.\n");
        return 1;
    }

    std::printf("Crayoned %s\n", CRAYONED_VERSION);
    return 0;
}
