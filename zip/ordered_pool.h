#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zip {

// What the maker of tasks says when asked for the next one.
enum class Next { task, end, abort };

// Runs tasks on `workers` threads and hands their results back on the
// calling thread, in the order the tasks were made:
// - produce(Task&) -> Next makes the next task (or says that there are no
//   more, or that the run must end at once), on the calling thread;
// - work(Task&, Scratch&) -> Result runs on a worker, with a Scratch of that
//   worker's own (default-constructed, which must not throw, and kept
//   from task to task);
// - consume(Result&&) -> bool takes the results in order, on the calling
//   thread; false ends the run at once.
// At most `window` tasks are made and not yet consumed at any time: the
// calling thread waits for the next result when the window is full. An
// ended run drops the tasks not yet done. Every thread is joined before
// this returns or throws; what work throws is thrown here, after the join,
// when its result is next. With `workers` below 2, or when no thread can be
// started, the same calls run on the calling thread, one task at a time.
// Returns false when produce said abort or consume said false.
template <class Task, class Result, class Scratch, class Produce, class Work, class Consume>
bool runInOrder(int workers, std::size_t window, Produce&& produce, Work&& work, Consume&& consume);

namespace pool_detail {

template <class Task, class Result, class Scratch, class Work>
class Pool {
 public:
  Pool(std::size_t window, Work& work) : slots_(window), work_(work) {}
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() { close(); }

  // Starts up to `count` threads; how many started.
  std::size_t start(int count) {
    for (int i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        break;  // the host gives no more threads: the ones started do the work
      }
    }
    return threads_.size();
  }

  void submit(std::uint64_t index, Task task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.emplace_back(index, std::move(task));
    }
    work_ready_.notify_one();
  }

  // The result of task `index`, once it is done; rethrows what work threw.
  Result take(std::uint64_t index) {
    Slot& slot = slots_[index % slots_.size()];
    std::unique_lock<std::mutex> lock(mutex_);
    result_ready_.wait(lock, [&] { return slot.ready; });
    slot.ready = false;
    if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
    Result result = std::move(*slot.result);
    slot.result.reset();
    return result;
  }

  // Drops the tasks not yet started and joins every thread.
  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      queue_.clear();
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_)
      thread.join();
    threads_.clear();
  }

 private:
  struct Slot {
    bool ready = false;
    std::optional<Result> result;
    std::exception_ptr error;
  };

  void serve() {
    Scratch scratch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (closing_) return;
      auto [index, task] = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      std::optional<Result> result;
      std::exception_ptr error;
      try {
        result.emplace(work_(task, scratch));
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      Slot& slot = slots_[index % slots_.size()];
      slot.result = std::move(result);
      slot.error = std::move(error);
      slot.ready = true;
      result_ready_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_ready_, result_ready_;
  std::deque<std::pair<std::uint64_t, Task>> queue_;
  std::vector<Slot> slots_;
  bool closing_ = false;
  Work& work_;
  std::vector<std::thread> threads_;
};

}  // namespace pool_detail

template <class Task, class Result, class Scratch, class Produce, class Work, class Consume>
bool runInOrder(int workers, std::size_t window, Produce&& produce, Work&& work,
                Consume&& consume) {
  if (window == 0) window = 1;
  std::optional<pool_detail::Pool<Task, Result, Scratch, Work>> pool;
  if (workers >= 2) {
    pool.emplace(window, work);
    if (pool->start(workers) == 0) pool.reset();
  }
  if (!pool) {
    Scratch scratch;
    for (;;) {
      Task task{};
      Next next = produce(task);
      if (next == Next::end) return true;
      if (next == Next::abort) return false;
      if (!consume(work(task, scratch))) return false;
    }
  }
  std::uint64_t made = 0, taken = 0;
  bool more = true;
  for (;;) {
    while (more && made - taken < window) {
      Task task{};
      Next next = produce(task);
      if (next == Next::abort) return false;  // ~Pool joins the threads
      if (next == Next::end) {
        more = false;
        break;
      }
      pool->submit(made++, std::move(task));
    }
    if (taken == made) return true;
    if (!consume(pool->take(taken++))) return false;
  }
}

}  // namespace zip
