// Crayoned's entry.
#include "Sources/App/CrayonedApplication.h"
#include "Sources/App/MainWindow.h"
#include "Sources/Root/RootView.h"

int main(int argc, char **argv)
{
    MainWindow::setDefaultContent(RootView::make);
    return runCrayoned(argc, argv, CRAYONED_VERSION);
}
