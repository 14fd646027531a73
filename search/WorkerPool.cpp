#include "search/WorkerPool.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Indexes taken at a time: small enough to spread uneven satellites over
// the workers, large enough that the shared counter is seldom touched.
constexpr std::size_t RunLength = 8;
// More threads than this gain nothing and only cost memory.
constexpr int MostJobs = 1024;

}  // namespace

WorkerPool::WorkerPool(int threads) {
  if (threads < 1) threads = 1;
  if (threads > MostJobs) threads = MostJobs;
  workers_.reserve(static_cast<std::size_t>(threads));
  // The workers take no signal sent to the program (Ctrl-C, a terminal's
  // resize, ...): its handlers then always run on the thread that draws the
  // screen, never beside it. Faults of a worker's own still reach it.
  sigset_t asynchronous, before;
  sigfillset(&asynchronous);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
    sigdelset(&asynchronous, fault);
  pthread_sigmask(SIG_BLOCK, &asynchronous, &before);
  for (int k = 0; k < threads; ++k) workers_.emplace_back([this] { Work(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WorkerPool::~WorkerPool() {
  // A batch still running uses the caller's data: it ends first.
  try {
    Wait();
  } catch (...) {
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::Work() {
  std::size_t seen = 0;
  for (;;) {
    std::shared_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      batch = batch_;
      ++batch->Busy;
    }
    const std::size_t count = batch->Count;
    try {
      for (;;) {
        std::size_t first = batch->Next.fetch_add(RunLength, std::memory_order_relaxed);
        if (first >= count) break;
        std::size_t last = first + RunLength < count ? first + RunLength : count;
        for (std::size_t k = first; k < last; ++k) (*batch->Task)(k);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!batch->Failure) batch->Failure = std::current_exception();
      batch->Next.store(count, std::memory_order_relaxed);  // the others stop at their next run
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --batch->Busy;
    }
    finished_.notify_all();
  }
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& task,
                     const std::function<void()>& idle, int idleMilliseconds) {
  Wait();
  if (count == 0) return;
  auto batch = std::make_shared<Batch>();
  batch->Task = &task;
  batch->Count = count;
  Begin(batch);
  Finish(batch, idle, idleMilliseconds);
}

void WorkerPool::Start(std::size_t count, std::function<void(std::size_t)> task) {
  Wait();
  if (count == 0) return;
  auto batch = std::make_shared<Batch>();
  batch->Owned = std::move(task);
  batch->Task = &batch->Owned;
  batch->Count = count;
  Begin(batch);
  started_ = std::move(batch);
}

void WorkerPool::Wait(const std::function<void()>& idle, int idleMilliseconds) {
  if (!started_) return;
  std::shared_ptr<Batch> batch = std::move(started_);
  started_.reset();
  Finish(batch, idle, idleMilliseconds);
}

void WorkerPool::Begin(const std::shared_ptr<Batch>& batch) {
  std::lock_guard<std::mutex> lock(mutex_);
  batch_ = batch;
  ++generation_;
  start_.notify_all();
}

void WorkerPool::Finish(const std::shared_ptr<Batch>& batch, const std::function<void()>& idle,
                        int idleMilliseconds) {
  const std::size_t count = batch->Count;
  std::unique_lock<std::mutex> lock(mutex_);
  // Done when every index is taken and no worker is still inside the batch.
  auto done = [&] {
    return batch->Next.load(std::memory_order_relaxed) >= count && batch->Busy == 0;
  };
  while (!done()) {
    if (idle) {
      if (!finished_.wait_for(lock, std::chrono::milliseconds(idleMilliseconds), done)) {
        lock.unlock();
        idle();
        lock.lock();
      }
    } else {
      finished_.wait(lock, done);
    }
  }
  if (batch->Failure) std::rethrow_exception(batch->Failure);
}

int ResolveJobs(int jobs) {
  if (jobs > 0) return jobs < MostJobs ? jobs : MostJobs;
  if (const char* text = std::getenv("ZEN_JOBS")) {
    int value = 0;
    const char* end = text + std::strlen(text);
    auto [stop, error] = std::from_chars(text, end, value);
    if (error == std::errc() && stop == end && value > 0)
      return value < MostJobs ? value : MostJobs;
  }
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores < static_cast<unsigned>(MostJobs) ? cores : MostJobs)
                   : 1;
}
