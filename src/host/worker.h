// A thread that runs jobs in the order they were posted, one at a time. The poster waits only
// when `max_queued` jobs are already waiting, or for all of them (drain); the thread sleeps
// while there is nothing to do.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace host {

template <class Job>
class Worker {
 public:
  // `name` (at most 15 characters) is what tools such as top and perf call the thread.
  Worker(const char* name, std::function<void(const Job&)> run, size_t max_queued = SIZE_MAX)
      : run_(std::move(run)), max_(max_queued), thread_([this] { loop(); }) {
    pthread_setname_np(thread_.native_handle(), name);
  }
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
      std::unique_lock lk(mu_);
      room_.wait(lk, [this] { return queue_.size() < max_; });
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
      room_.notify_all();
      lk.unlock();
      for (const Job& j : batch) run_(j);
      batch.clear();
      lk.lock();
    }
  }

  std::function<void(const Job&)> run_;
  std::mutex mu_;
  std::condition_variable wake_, done_, room_;
  std::vector<Job> queue_;
  size_t max_;
  bool idle_ = false, stop_ = false;
  std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace host
