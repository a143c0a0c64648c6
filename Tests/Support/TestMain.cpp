// Test entry: one temporary XDG_DATA_HOME / XDG_CONFIG_HOME per process, so a
// test never touches the user's files, then a Qt application and GoogleTest.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include <csignal>
#include <cstring>
#include <pthread.h>
#include <execinfo.h>
#include <unistd.h>

#ifdef CRAYONED_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {
// A crash prints its stack before the process dies, so a rare failure in CI
// leaves something to read.
void printStackAndDie(int signal)
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    char name[32] = "?";
    pthread_getname_np(pthread_self(), name, sizeof name);
    const char header[] = "\n*** fatal signal in thread ";
    (void)!write(STDERR_FILENO, header, sizeof header - 1);
    (void)!write(STDERR_FILENO, name, strlen(name));
    (void)!write(STDERR_FILENO, "; stack:\n", 9);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGSEGV, printStackAndDie);
    std::signal(SIGBUS, printStackAndDie);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
