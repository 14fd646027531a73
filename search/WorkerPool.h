#pragma once
// A small pool of standard threads for the pass search: one batch of
// independent tasks at a time, taken in small runs of indexes, while the
// calling thread waits (and, if asked, does something every few dozen
// milliseconds, such as turning a spinner).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()); }

  // task(k) for every k below count, each once, in any order and on any
  // worker; returns when all are done. idle runs on the calling thread about
  // every idleMilliseconds meanwhile. An exception of a task is thrown here.
  void Run(std::size_t count, const std::function<void(std::size_t)>& task,
           const std::function<void()>& idle = {}, int idleMilliseconds = 25);

  // The same in two halves, so the calling thread can work beside the
  // batch: Start hands it to the workers and returns at once (the pool
  // keeps its own copy of task); Wait returns when it is done. One batch at
  // a time: Start waits for the one before first.
  void Start(std::size_t count, std::function<void(std::size_t)> task);
  void Wait(const std::function<void()>& idle = {}, int idleMilliseconds = 25);

 private:
  // One call of Run: a worker that wakes late still holds its own batch,
  // whose indexes are all taken, and never the next one's counter.
  struct Batch {
    std::function<void(std::size_t)> Owned;  // the task of Start
    const std::function<void(std::size_t)>* Task = nullptr;
    std::size_t Count = 0;
    std::atomic<std::size_t> Next{0};
    std::size_t Busy = 0;  // workers inside it (under the mutex)
    std::exception_ptr Failure;
  };
  void Work();
  void Begin(const std::shared_ptr<Batch>& batch);
  void Finish(const std::shared_ptr<Batch>& batch, const std::function<void()>& idle,
              int idleMilliseconds);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_, finished_;
  std::shared_ptr<Batch> batch_;
  std::shared_ptr<Batch> started_;  // Start's batch until Wait
  std::size_t generation_ = 0;      // batches started
  bool stopping_ = false;
};

// The number of worker threads for a request: jobs when above 0, else the
// environment's ZEN_JOBS when it is a whole number from 1 up, else every
// core the machine offers.
int ResolveJobs(int jobs);
