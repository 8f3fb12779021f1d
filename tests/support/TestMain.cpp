// The main of every test binary: each test process gets its own temporary
// HOME and XDG folders, so no test touches the real user's files, and the Qt
// application object it needs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef QUORVAN_TEST_GUI
#include <QApplication>
#endif

#include <csignal>
#include <memory>

#ifdef QUORVAN_TEST_GUI
// Qt 5.15's offscreen platform never frees its screen and cursor when the
// QApplication ends. The stacks of those blocks pass through Qt's libraries,
// which the fast unwinder cannot walk, so the suppression needs full stacks.
// Both hooks are read only by sanitizer builds; the environment still wins.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}
#endif

namespace {

void setPrivateEnvironment(const QTemporaryDir& root)
{
    const struct
    {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", "home"},
                   {"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& entry : folders) {
        const QString path = root.filePath(entry.folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(entry.variable, QFile::encodeName(path));
    }
    qunsetenv("APPDATA");
}

} // namespace

int main(int argc, char** argv)
{
    // Writes to a closed socket must fail, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir root;
    if (!root.isValid()) {
        fprintf(stderr, "cannot create the test's temporary folder\n");
        return 2;
    }
    setPrivateEnvironment(root);

    testing::InitGoogleTest(&argc, argv);
#ifdef QUORVAN_TEST_GUI
    QApplication application(argc, argv);
#else
    QCoreApplication application(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
