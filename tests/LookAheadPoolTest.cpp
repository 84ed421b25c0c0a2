// The look-ahead pool hands its consumer every result in order, leaves the jobs no worker began
// to the consumer, keeps its workers within the limits, and stops on cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "platform/LookAheadPool.h"

namespace {

// What the test's jobs do, and what a test sees of them.
struct Probe {
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};
    std::atomic<int> takesStarted{0};  // counted before each Take
    std::atomic<int> mostAhead{0};     // jobs begun and not taken, at the most, seen by a worker
    int blockedJob = -1;               // this job waits at the gate
    bool failSome = true;              // job 13 throws, multiples of 7 are declined
    std::mutex mutex;
    std::condition_variable gateOpened;
    bool gateOpen = false;
    std::vector<int> runOrder;  // jobs in the order workers began them

    void OpenGate() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            gateOpen = true;
        }
        gateOpened.notify_all();
    }
};

// Doubles its job; with Probe::failSome, job 13 throws and multiples of 7 are declined.
struct Doubling {
    using Job = int;
    using Result = long;
    struct Scratch {
        int runs = 0;  // shows that each worker keeps its own
    };

    int Compare(const int& a, const int& b) const { return a < b ? -1 : a > b ? 1 : 0; }
    std::optional<long> Run(const int& job, Scratch& scratch) const {
        ++scratch.runs;
        const int ahead = ++probe->begun - probe->takesStarted.load();
        int most = probe->mostAhead.load();
        while (ahead > most && !probe->mostAhead.compare_exchange_weak(most, ahead)) {
        }
        {
            std::unique_lock<std::mutex> lock(probe->mutex);
            probe->runOrder.push_back(job);
            if (job == probe->blockedJob)
                probe->gateOpened.wait(lock, [this] { return probe->gateOpen; });
        }
        ++probe->ended;
        if (probe->failSome && job == 13) throw std::bad_alloc();
        if (probe->failSome && job % 7 == 0) return std::nullopt;
        return 2L * job;
    }
    size_t Weight(const long&) const { return 1; }

    Probe* probe;
};

using Pool = LookAheadPool<Doubling>;

// Polls condition until it holds or a generous time runs out.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Takes job from the pool as a consumer does: the result, or the job run on this thread.
long TakeOrRun(Pool& pool, Probe& probe, int job) {
    ++probe.takesStarted;
    Pool::Taken taken = pool.Take(job);
    if (taken.result) return *taken.result;
    EXPECT_TRUE(taken.job.has_value()) << "job " << job;
    return taken.job ? 2L * *taken.job : -1;
}

std::vector<int> Shuffled(int count) {
    std::vector<int> jobs(count);
    std::iota(jobs.begin(), jobs.end(), 0);
    std::shuffle(jobs.begin(), jobs.end(), std::mt19937(7));
    return jobs;
}

TEST(LookAheadPool, ConsumerGetsEveryResultInOrderOnManyThreads) {
    constexpr int kJobs = 3000;
    for (const unsigned workers : {1u, 2u, 8u, 16u}) {
        Probe probe;
        const Doubling task{&probe};
        std::atomic<bool> cancel{false};
        Pool pool(task, workers, LookAheadLimits{.maxBegun = 64, .maxReadyWeight = 32}, cancel);
        for (const int job : Shuffled(kJobs)) ASSERT_TRUE(pool.Submit(job, job));
        // A consumer faster than the workers would run every job itself.
        ASSERT_TRUE(WaitUntil([&] { return probe.begun.load() > 0; }));
        for (int job = 0; job < kJobs; ++job)
            ASSERT_EQ(TakeOrRun(pool, probe, job), 2L * job) << workers << " workers";
        EXPECT_FALSE(pool.Take(kJobs - 1).job.has_value()) << "nothing is left to take";
    }
}

TEST(LookAheadPool, WorkersBeginJobsInTheConsumersOrder) {
    Probe probe;
    probe.blockedJob = 1000;
    const Doubling task{&probe};
    std::atomic<bool> cancel{false};
    Pool pool(task, 1, LookAheadLimits{}, cancel);
    ASSERT_TRUE(pool.Submit(1000, 1000));
    ASSERT_TRUE(WaitUntil([&] { return probe.begun.load() == 1; }));
    // Submitted while the only worker waits, in no order, and before and after the running job.
    const std::vector<int> jobs = {5, 1001, 3, 8, 1500, 1, 1002};
    for (const int job : jobs) ASSERT_TRUE(pool.Submit(job, job));
    EXPECT_FALSE(pool.Submit(3, 3)) << "a key already in the pool";
    probe.OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return probe.ended.load() == 8; }));
    std::lock_guard<std::mutex> lock(probe.mutex);
    EXPECT_EQ(probe.runOrder, (std::vector<int>{1000, 1, 3, 5, 8, 1001, 1002, 1500}));
}

TEST(LookAheadPool, ConsumerRunsTheJobsNoWorkerMade) {
    Probe probe;
    probe.blockedJob = 1;
    const Doubling task{&probe};
    std::atomic<bool> cancel{false};
    Pool pool(task, 1, LookAheadLimits{}, cancel);
    for (const int job : {1, 2, 7, 13}) ASSERT_TRUE(pool.Submit(job, job));
    ASSERT_TRUE(WaitUntil([&] { return probe.begun.load() == 1; }));
    // The worker waits in job 1: job 2 has not begun, and it is the consumer's to run.
    Pool::Taken two = pool.Take(2);
    EXPECT_FALSE(two.result.has_value());
    ASSERT_TRUE(two.job.has_value());
    EXPECT_EQ(*two.job, 2);
    // The consumer went past job 1: it is gone, also once its worker ends.
    EXPECT_FALSE(pool.Take(1).job.has_value());
    probe.OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return probe.ended.load() == 3; }));
    EXPECT_FALSE(pool.Take(1).result.has_value());
    // A declined job and a job that threw come back to the consumer as well.
    for (const int job : {7, 13}) {
        Pool::Taken taken = pool.Take(job);
        EXPECT_FALSE(taken.result.has_value()) << job;
        ASSERT_TRUE(taken.job.has_value()) << job;
        EXPECT_EQ(*taken.job, job);
    }
    // A pool without workers leaves every job to the consumer.
    Pool idle(task, 0, LookAheadLimits{}, cancel);
    ASSERT_TRUE(idle.Submit(4, 4));
    EXPECT_EQ(idle.Take(4).job, std::optional<int>(4));
    EXPECT_FALSE(idle.Take(5).job.has_value()) << "never submitted";
}

TEST(LookAheadPool, WorkersStayWithinTheLimits) {
    constexpr int kJobs = 2000;
    constexpr unsigned kWorkers = 8;
    struct Case {
        LookAheadLimits limits;
        int mostAhead;  // begun and not taken, seen at the start of a job
    };
    const Case cases[] = {
        {LookAheadLimits{.maxBegun = 3}, 3},
        // Each result weighs 1: at most one made and not taken, and every worker in a job.
        {LookAheadLimits{.maxReadyWeight = 2}, 1 + static_cast<int>(kWorkers)},
    };
    for (const Case& c : cases) {
        Probe probe;
        probe.failSome = false;
        const Doubling task{&probe};
        std::atomic<bool> cancel{false};
        Pool pool(task, kWorkers, c.limits, cancel);
        for (int job = 0; job < kJobs; ++job) ASSERT_TRUE(pool.Submit(job, job));
        ASSERT_TRUE(WaitUntil([&] { return probe.begun.load() > 0; }));
        for (int job = 0; job < kJobs; ++job) ASSERT_EQ(TakeOrRun(pool, probe, job), 2L * job);
        EXPECT_LE(probe.mostAhead.load(), c.mostAhead) << c.limits.maxBegun;
    }
}

TEST(LookAheadPool, CancelStopsWorkersAndWaiting) {
    Probe probe;
    probe.blockedJob = 1;
    const Doubling task{&probe};
    std::atomic<bool> cancel{false};
    Pool pool(task, 2, LookAheadLimits{}, cancel);
    ASSERT_TRUE(pool.Submit(1, 1));
    ASSERT_TRUE(WaitUntil([&] { return probe.begun.load() == 1; }));
    cancel = true;
    // The consumer does not wait for the job a worker still runs.
    Pool::Taken one = pool.Take(1);
    EXPECT_FALSE(one.result.has_value());
    EXPECT_FALSE(one.job.has_value());
    // No worker begins a job submitted after the cancel; it stays the consumer's.
    ASSERT_TRUE(pool.Submit(2, 2));
    EXPECT_EQ(pool.Take(2).job, std::optional<int>(2));
    probe.OpenGate();
    // The pool ends with the job its worker ran, and with jobs never taken.
    ASSERT_TRUE(pool.Submit(3, 3));
}

}  // namespace
