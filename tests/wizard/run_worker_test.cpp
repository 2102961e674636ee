// The worker behind the convert and copy pages: the work runs on a thread of
// its own so that the window keeps answering, its questions run on the
// window's thread, and a worker that is no longer wanted never leaves a
// question waiting.
#include "wizard/run_worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <thread>

namespace {

TEST(RunWorkerTest, WorksOnAThreadOfItsOwnAndAsksOnTheWindowsThread)
{
    RunWorker worker;
    const std::thread::id window = std::this_thread::get_id();
    std::thread::id workedOn, askedOn, finishedOn;
    int answer = 0;
    QObject::connect(&worker, &RunWorker::Finished, [&] { finishedOn = std::this_thread::get_id(); });
    worker.Start([&] {
        workedOn = std::this_thread::get_id();
        answer = worker.Ask<int>(
            [&] {
                askedOn = std::this_thread::get_id();
                return 7;
            },
            0);
    });
    // Finished comes once the work's thread was joined: what it wrote is ours to read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker.IsRunning(); }, 30000));
    EXPECT_NE(workedOn, window);
    EXPECT_EQ(askedOn, window);
    EXPECT_EQ(finishedOn, window);
    EXPECT_EQ(answer, 7);
}

TEST(RunWorkerTest, AbandonedWorkHasItsQuestionAnsweredWithTheFallback)
{
    bool finished = false;
    int answer = -1;
    bool asked = false;
    {
        RunWorker worker;
        QObject::connect(&worker, &RunWorker::Finished, [&] { finished = true; });
        worker.Start([&] {
            answer = worker.Ask<int>(
                [&] {
                    asked = true;
                    return 7;
                },
                3);
        });
        // The window's thread never turns its event loop: the question stays
        // open until the worker goes away, which abandons the work and joins.
    }
    EXPECT_EQ(answer, 3);
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(finished);
}

}  // namespace
