#pragma once

#include <QDeadlineTimer>
#include <QTest>

// Runs the event loop until predicate holds or timeoutMs pass; for GoogleTest
// tests, where QtTest's QTRY_ macros cannot report a failure.
template <typename Predicate> bool waitUntil(Predicate predicate, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
