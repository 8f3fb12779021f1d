#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// Runs the tests of this binary that filter names again, in a process of its
// own at dpi dots per inch: Qt reads the resolution once, when the
// application starts. Passes when they all pass there; else says why, with
// the child's output. With an X display, they run there on Qt's X11
// platform, disabled ones too (those run only so), without the leak check
// (X11's libraries keep blocks until the process ends) and without the
// strict string check, which refuses the keymap reader's strndup of a name
// that is not NUL-terminated within its length (libxkbcommon-x11).
inline testing::AssertionResult passesAtResolution(const char* filter, int dpi, int timeoutMs = 100000,
                                                   const QString& display = QString())
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(dpi));
    QStringList arguments{QStringLiteral("--gtest_filter=") + QLatin1String(filter)};
    if (display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':')) +
                               QStringLiteral("detect_leaks=0:strict_string_checks=0"));
        arguments << QStringLiteral("--gtest_also_run_disabled_tests");
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(10000);
        return testing::AssertionFailure()
               << filter << " at " << dpi << " dpi did not end within " << timeoutMs << " ms:\n"
               << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    if (output.contains("[  PASSED  ] 0 tests"))
        return testing::AssertionFailure() << filter << " names no test";
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !output.contains("[  PASSED  ]") ||
        output.contains("[  SKIPPED ]"))
        return testing::AssertionFailure() << filter << " at " << dpi << " dpi:\n" << output.toStdString();
    return testing::AssertionSuccess();
}
