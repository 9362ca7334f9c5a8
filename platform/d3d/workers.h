// workers.h -- a small persistent pool of threads that share the tasks of one job at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace raster::detail {

class Workers {
 public:
  // `count` shares, the caller's thread included; 1 starts no thread at all.
  explicit Workers(int count);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int Count() const { return count_; }
  // Runs job(0) .. job(tasks - 1), each once, on the caller's thread and whichever workers are
  // awake to take them; returns when all are done. A worker that wakes late finds nothing left
  // and never delays the caller.
  void Run(int tasks, const std::function<void(int)>& job);

 private:
  void Loop();
  void Take(const std::function<void(int)>& job, int tasks);

  const int count_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(int)>* job_ = nullptr;  // null once every task is taken
  int tasks_ = 0;
  std::atomic<int> next_{0};  // the next task to take
  int running_ = 0;           // workers inside the job
  unsigned generation_ = 0;
  bool stop_ = false;
};

}  // namespace raster::detail
