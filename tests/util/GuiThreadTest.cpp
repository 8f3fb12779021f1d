/*
 * Checks when, and on which thread, work handed to GuiThread::post and GuiThread::run is carried
 * out. The contexts live on the test's own thread, and the queue is delivered by hand with
 * sendPostedEvents, so the counts just before and after delivery are exact. Workers are joined
 * before that, so their work is already queued by then.
 */
#include "Shared/Util/GuiThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <memory>
#include <thread>

namespace {

// Where and how often the work ran; written on the GUI thread only.
struct Runs
{
    int count = 0;
    QThread* thread = nullptr;
};

// The returned function keeps a reference, so runs must outlive the delivery of the work.
std::function<void()> recordInto(Runs& runs)
{
    return [&runs] {
        ++runs.count;
        runs.thread = QThread::currentThread();
    };
}

} // namespace

TEST(GuiThreadTest, WorkFromAnotherThreadRunsOnTheContextsThreadOnlyOnceItsLoopRuns)
{
    using Call = void (*)(QObject*, std::function<void()>);
    const struct
    {
        const char* name;
        Call call;
    } cases[] = {{"post", &GuiThread::post}, {"run", &GuiThread::run}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        Runs runs;
        std::thread worker([&] { c.call(&context, recordInto(runs)); });
        worker.join();
        // Neither call ran the work on the worker, and run did not wait for it: this thread was
        // blocked in join and could not have delivered it.
        EXPECT_EQ(runs.count, 0);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(runs.count, 1);
        EXPECT_EQ(runs.thread, QCoreApplication::instance()->thread());
    }
}

TEST(GuiThreadTest, OnTheContextsThreadPostWaitsForTheLoopAndRunDoesNot)
{
    QObject context;
    Runs posted;
    Runs ran;
    GuiThread::post(&context, recordInto(posted));
    GuiThread::run(&context, recordInto(ran));
    EXPECT_EQ(posted.count, 0);
    EXPECT_EQ(ran.count, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(posted.count, 1);
    EXPECT_EQ(ran.count, 1);
}

TEST(GuiThreadTest, WorkForAContextDestroyedBeforeItRunsIsDropped)
{
    Runs runs;
    auto context = std::make_unique<QObject>();
    std::thread worker([&] { GuiThread::post(context.get(), recordInto(runs)); });
    worker.join();
    GuiThread::post(context.get(), recordInto(runs));
    // Two pieces of work are queued by now, one from each thread; destroying the context must drop
    // both.
    context.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs.count, 0);
}

TEST(GuiThreadTest, WorkKeepsTheOrderItWasPostedIn)
{
    QObject context;
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            GuiThread::post(&context, [&order, i] { order.push_back(i); });
    });
    worker.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}
