/*
 * Runs a range in chunks on a process-wide pool, sized to the processors of the thread that first
 * uses it. parallelFor builds a Job holding a pointer to the body, a shared next-index counter and
 * a count of chunks left. Pool::run queues the job once per helper, takes chunks itself, then
 * waits until every chunk is done. Workers take chunks from the same counter, so a helper that
 * arrives late finds none and moves on. Borrowing the body by pointer works because run does not
 * return before every body call has finished.
 */
#include "platform/foundation/ParallelFor.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

struct Job {
    std::function<void(int, int)> const* body = nullptr;
    int begin = 0, end = 0, chunk = 1;
    std::atomic<int> next{0};
    std::atomic<int> remaining{0};
    std::mutex doneMutex;
    std::condition_variable doneCv;

    // Runs chunks until none is left to take; answers whether it ran any.
    bool runSome() {
        bool ran = false;
        for (;;) {
            // fetch_add gives each caller a distinct start. With begin 0, end 100 and chunk 25,
            // the starts are 0, 25, 50 and 75; the next caller gets 100 and stops.
            int start = next.fetch_add(chunk);
            if (start >= end) return ran;
            int stop = std::min(end, start + chunk);
            (*body)(start, stop);
            ran = true;
            // The thread finishing the last chunk wakes the waiter; notifying under doneMutex
            // keeps the wake-up from slipping between the waiter's check and its sleep.
            if (remaining.fetch_sub(1) == 1) {
                std::lock_guard<std::mutex> lock(doneMutex);
                doneCv.notify_all();
            }
        }
    }
};

class Pool {
public:
    Pool() {
        const int n = processorsForThisThread();
        threads_ = n;
        // The calling thread counts as one of the n threads, so only n - 1 workers are started.
        for (int i = 0; i < n - 1; ++i) workers_.emplace_back([this] { loop(); });
    }
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : workers_) t.join();
    }
    int threads() const { return threads_; }

    void run(const std::shared_ptr<Job>& job, int helpers) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Each queue entry lets one worker join this job.
            for (int i = 0; i < helpers; ++i) queue_.push_back(job);
        }
        cv_.notify_all();
        // The caller takes chunks too, so the job needs no idle worker to finish.
        job->runSome();
        std::unique_lock<std::mutex> lock(job->doneMutex);
        job->doneCv.wait(lock, [&] { return job->remaining.load() == 0; });
    }

private:
    void loop() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                // On stop, jobs still queued are run before the thread exits.
                if (stop_ && queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job->runSome();
        }
    }

    int threads_ = 1;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stop_ = false;
};

} // namespace

int processorsForThisThread() {
    // The processors the thread may run on (taskset, a container's share), not the machine's:
    // threads beyond them only take turns. The set is asked for at growing sizes, for machines
    // with more processors than a default set holds.
    for (int count = CPU_SETSIZE; count <= (1 << 16); count *= 2) {
        cpu_set_t* set = CPU_ALLOC(count);
        if (!set) break;
        const size_t size = CPU_ALLOC_SIZE(count);
        const bool known = sched_getaffinity(0, size, set) == 0;
        const int allowed = known ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (known) return std::max(1, allowed);
        // Only EINVAL means the set was too small. Any other error, or a failed allocation, falls
        // back to hardware_concurrency, raised to at least 1.
        if (errno != EINVAL) break;
    }
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

Pool& pool() {
    static Pool p;
    return p;
}

} // namespace

int parallelThreadCount() { return pool().threads(); }

void parallelFor(int begin, int end, const std::function<void(int, int)>& body, int minChunk) {
    if (end <= begin) return;
    int count = end - begin;
    int threads = parallelThreadCount();
    minChunk = std::max(1, minChunk);
    // With one thread, or a range no larger than minChunk, the body runs inline and no job is
    // made.
    if (threads <= 1 || count <= minChunk) {
        body(begin, end);
        return;
    }
    // A few chunks per thread evens out uneven rows.
    int chunk = std::max(minChunk, (count + threads * 4 - 1) / (threads * 4));
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->begin = begin;
    job->end = end;
    job->chunk = chunk;
    job->next = begin;
    // Example: 1000 items, 8 threads, minChunk 16 gives chunk = max(16, ceil(1000/32)) = 32,
    // chunks = 32, and min(7, 31) = 7 helpers.
    int chunks = (count + chunk - 1) / chunk;
    job->remaining = chunks;
    pool().run(job, std::min(threads - 1, chunks - 1));
}
