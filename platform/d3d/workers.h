// workers.h -- a small persistent pool of threads that share one job at a time.
#pragma once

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
  // Runs job(0) .. job(Count() - 1), job(0) on the caller's thread; returns when all are done.
  void Run(const std::function<void(int)>& job);

 private:
  void Loop(int index);

  const int count_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(int)>* job_ = nullptr;
  unsigned generation_ = 0;
  int pending_ = 0;
  bool stop_ = false;
};

}  // namespace raster::detail
