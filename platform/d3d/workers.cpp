// workers.cpp -- the rasterizer's thread pool.
#include "d3d/workers.h"

namespace raster::detail {

// Shares out task numbers through one atomic counter, so a quick thread simply takes more of them.
// Run publishes a job under the mutex with a new generation, works on it too, then withdraws it
// and waits for the workers that joined. There is room for one job, so calls to Run must not
// overlap.
Workers::Workers(int count) : count_(count < 1 ? 1 : count) {
  for (int i = 1; i < count_; ++i) threads_.emplace_back([this] { Loop(); });
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (auto& t : threads_) t.join();
}

void Workers::Take(const std::function<void(int)>& job, int tasks) {
  // Relaxed order is enough: the counter only has to give distinct numbers, and the mutex
  // publishes the job.
  for (int task; (task = next_.fetch_add(1, std::memory_order_relaxed)) < tasks;) job(task);
}

void Workers::Run(int tasks, const std::function<void(int)>& job) {
  if (count_ == 1 || tasks <= 1) {
    for (int task = 0; task < tasks; ++task) job(task);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    tasks_ = tasks;
    next_.store(0, std::memory_order_relaxed);
    ++generation_;
  }
  start_.notify_all();
  Take(job, tasks);
  std::unique_lock<std::mutex> lock(mutex_);
  // Withdrawn under the lock, so a late worker can't enter a job whose function may be gone once
  // Run returns.
  job_ = nullptr;
  done_.wait(lock, [this] { return running_ == 0; });
}

void Workers::Loop() {
  unsigned seen = 0;
  for (;;) {
    const std::function<void(int)>* job;
    int tasks;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (job_ == nullptr) continue;
      job = job_;
      tasks = tasks_;
      ++running_;
    }
    Take(*job, tasks);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ == 0) done_.notify_one();
  }
}

}  // namespace raster::detail
