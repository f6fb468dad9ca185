// A thread that runs jobs in the order they were posted, one at a time. The poster never
// waits for a job, only for all of them (drain); the thread sleeps while there is nothing to do.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace host {

template <class Job>
class Worker {
 public:
  explicit Worker(std::function<void(const Job&)> run)
      : run_(std::move(run)), thread_([this] { loop(); }) {}
  // Runs what was posted, then ends.
  ~Worker() {
    {
      std::lock_guard lk(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void post(const Job& j) {
    bool was_idle;
    {
      std::lock_guard lk(mu_);
      queue_.push_back(j);
      was_idle = idle_;
    }
    if (was_idle) wake_.notify_all();
  }
  // Returns once every job posted so far has run.
  void drain() {
    std::unique_lock lk(mu_);
    done_.wait(lk, [this] { return queue_.empty() && idle_; });
  }

 private:
  void loop() {
    std::vector<Job> batch;
    std::unique_lock lk(mu_);
    for (;;) {
      if (queue_.empty()) {
        idle_ = true;
        done_.notify_all();
        if (stop_) return;
        wake_.wait(lk, [this] { return stop_ || !queue_.empty(); });
        continue;
      }
      idle_ = false;
      batch.swap(queue_);
      lk.unlock();
      for (const Job& j : batch) run_(j);
      batch.clear();
      lk.lock();
    }
  }

  std::function<void(const Job&)> run_;
  std::mutex mu_;
  std::condition_variable wake_, done_;
  std::vector<Job> queue_;
  bool idle_ = false, stop_ = false;
  std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace host
