// Worker threads that run jobs ahead of one consumer, which takes the results in the jobs' order
// and runs a job itself when no worker has begun it. The scanner's folder listings and the
// writer's file rows both work this way.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

/// How far the workers of a LookAheadPool may run ahead of its consumer. A worker begins no
/// further job while either limit is reached; the default is no limit.
struct LookAheadLimits {
    size_t maxBegun = SIZE_MAX;        // jobs begun by a worker and not yet taken
    size_t maxReadyWeight = SIZE_MAX;  // summed weight of the results made and not yet taken
};

/// A pool of workers that run submitted jobs in the order in which one consumer will take them.
/// Task describes the work; one object, shared read-only by all threads, that provides:
///   Job, Result, Scratch    the types; a Scratch is made once per worker thread
///   int Compare(const Job& a, const Job& b) const
///                           below, at or above zero as a comes before, with or after b in
///                           the consumer's order; jobs that compare equal go by their keys
///   std::optional<Result> Run(const Job&, Scratch&) const
///                           the result, or nothing to leave the job to the consumer; it runs
///                           on several threads at once
///   size_t Weight(const Result&) const
///                           what a result counts against LookAheadLimits::maxReadyWeight
/// A job that throws a std::exception (out of memory) is left to the consumer as well.
template <class Task>
class LookAheadPool {
public:
    using Job = typename Task::Job;
    using Result = typename Task::Result;

    /// What Take hands back: the result when a worker made it; else the job when the caller is
    /// to run it itself; neither for a key not in the pool or when the build was cancelled
    /// while the caller waited.
    struct Taken {
        std::optional<Result> result;
        std::optional<Job> job;
    };

    /// Starts workers threads for task (which must outlive the pool); they begin no further job
    /// once cancel becomes set.
    LookAheadPool(const Task& task, unsigned workers, LookAheadLimits limits,
                  const std::atomic<bool>& cancel)
        : task_(task),
          limits_(limits),
          cancel_(cancel),
          queue_(ItemOrder{&task}),
          begun_(ItemOrder{&task}) {
        workers_.reserve(workers);
        for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
    }

    /// Stops the workers and waits for the jobs they run; results not taken are dropped.
    ~LookAheadPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    LookAheadPool(const LookAheadPool&) = delete;
    LookAheadPool& operator=(const LookAheadPool&) = delete;

    /// Queues job under key. False, and nothing queued, when key is in the pool already.
    bool Submit(uint64_t key, Job job) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto [it, added] = items_.try_emplace(key, key, std::move(job));
        if (!added) return false;
        // Jobs come mostly in order: the hint makes their insertion constant time then.
        it->second.where = queue_.insert(queue_.end(), &it->second);
        if (idle_ > 0 && HasWork()) wake_.notify_one();
        return true;
    }

    /// Takes the job under key out of the pool, waiting while a worker runs it, and drops every
    /// job before it in order that was not taken: the consumer never asks for those again.
    Taken Take(uint64_t key) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = items_.find(key);
        // A job passed while a worker ran it is gone as soon as the worker ends.
        if (it == items_.end() || it->second.dropped) return {};
        Item& item = it->second;
        while (item.state == State::Running) {
            // A worker may wait long on a slow file system; a cancelled build waits no longer.
            if (cancel_.load(std::memory_order_relaxed)) {
                awaited_ = nullptr;
                return {};
            }
            awaited_ = &item;
            done_.wait_for(lock, kCancelPoll);
        }
        awaited_ = nullptr;
        DropBefore(item);
        Taken taken;
        if (item.state == State::Queued) {
            queue_.erase(item.where);
        } else {
            begun_.erase(item.where);
            --ahead_;
        }
        if (item.state == State::Done) {
            readyWeight_ -= item.weight;
            taken.result = std::move(item.result);
        } else {
            taken.job = std::move(item.job);
        }
        items_.erase(it);
        if (idle_ > 0 && HasWork()) wake_.notify_one();
        return taken;
    }

private:
    // How often a consumer that waits for a worker looks at the cancel flag.
    static constexpr auto kCancelPoll = std::chrono::milliseconds(20);

    enum class State : uint8_t { Queued, Running, Done, Declined };
    struct Item;
    struct ItemOrder {
        const Task* task;
        bool operator()(const Item* a, const Item* b) const {
            const int order = task->Compare(a->job, b->job);
            return order < 0 || (order == 0 && a->key < b->key);
        }
    };
    using ItemSet = std::set<Item*, ItemOrder>;
    struct Item {
        Item(uint64_t k, Job j) : key(k), job(std::move(j)) {}
        uint64_t key;
        Job job;
        State state = State::Queued;
        bool dropped = false;  // passed by the consumer while a worker ran it
        size_t weight = 0;
        std::optional<Result> result;
        // Its place in queue_ or begun_: taken out there without comparing jobs again.
        typename ItemSet::iterator where;
    };

    // True when a worker may begin the next queued job (mutex_ held).
    bool HasWork() const {
        return !queue_.empty() && ahead_ < limits_.maxBegun &&
               readyWeight_ < limits_.maxReadyWeight;
    }

    // Removes the jobs before item that were not taken (mutex_ held). A job that a worker
    // still runs is only marked; the worker removes it when it ends.
    void DropBefore(const Item& item) {
        const ItemOrder before{&task_};
        while (!queue_.empty() && before(*queue_.begin(), &item)) {
            Item* passed = *queue_.begin();
            queue_.erase(queue_.begin());
            items_.erase(passed->key);
        }
        while (!begun_.empty() && before(*begun_.begin(), &item)) {
            Item* passed = *begun_.begin();
            begun_.erase(begun_.begin());
            if (passed->state == State::Running) {
                passed->dropped = true;
                continue;
            }
            if (passed->state == State::Done) readyWeight_ -= passed->weight;
            --ahead_;
            items_.erase(passed->key);
        }
    }

    void WorkerLoop() {
        typename Task::Scratch scratch;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return stop_ || HasWork(); });
            --idle_;
            if (stop_ || cancel_.load(std::memory_order_relaxed)) return;
            Item* item = *queue_.begin();
            queue_.erase(queue_.begin());
            item->state = State::Running;
            // Workers begin jobs in order, so this one goes last, as a rule.
            item->where = begun_.insert(begun_.end(), item);
            ++ahead_;
            // Waking one thread at a time, each waking the next while work is left, spares
            // the consumer from waking them all for every job it takes. Once the results made
            // fill half the room, the chain stops: the jobs begun fill the rest, and each result
            // taken wakes one worker. Woken all at once there, the workers would mostly find no
            // room and wait again, and take the lock from the consumer while they do.
            if (idle_ > 0 && HasWork() && readyWeight_ < limits_.maxReadyWeight / 2)
                wake_.notify_one();
            lock.unlock();
            std::optional<Result> result;
            try {
                result = task_.Run(item->job, scratch);
            } catch (const std::exception&) {
                // Out of memory: the consumer runs the job itself and meets the failure there.
            }
            lock.lock();
            if (item->dropped) {
                --ahead_;
                items_.erase(item->key);
                continue;
            }
            if (result) {
                item->weight = task_.Weight(*result);
                readyWeight_ += item->weight;
                item->result = std::move(result);
                item->state = State::Done;
            } else {
                item->state = State::Declined;
            }
            if (awaited_ == item) done_.notify_one();
        }
    }

    const Task& task_;
    const LookAheadLimits limits_;
    const std::atomic<bool>& cancel_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a job was queued, room came free, or stop
    std::condition_variable done_;  // the awaited job has ended
    bool stop_ = false;
    std::unordered_map<uint64_t, Item> items_;  // submitted and not taken, by key
    ItemSet queue_;                             // jobs no worker has begun
    ItemSet begun_;                             // jobs begun or ended, not taken nor passed
    size_t ahead_ = 0;                          // jobs begun and not taken
    size_t readyWeight_ = 0;                    // weight of the results not taken
    size_t idle_ = 0;                           // workers waiting for work
    const Item* awaited_ = nullptr;             // the job the consumer waits for
    std::vector<std::thread> workers_;
};
