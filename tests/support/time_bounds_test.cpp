// The wake-up rounds helper against a stand-in waiter whose waker may
// forget it: a lost wake-up fails its round and a kept one passes, also
// beside a thread of the same process that is busy with work of its own,
// and whether the waiter was made in the round or long before it, the step
// blocks or polls for the end, the woken waiter works on a while, and the
// step shares its processor with busy threads.
#include "support/time_bounds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A thread of the test's own, busy for percent of every millisecond.
class BusyThread {
 public:
  explicit BusyThread(int percent)
      : thread_([this, percent] {
          const auto busy = std::chrono::microseconds(10 * percent);
          while (!done_) {
            const auto start = Clock::now();
            while (Clock::now() - start < busy) {
            }
            if (percent < 100) std::this_thread::sleep_until(start + std::chrono::milliseconds(1));
          }
        }) {}
  ~BusyThread() {
    done_ = true;
    thread_.join();
  }
  BusyThread(const BusyThread&) = delete;
  BusyThread& operator=(const BusyThread&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Threads of the test's own that each wake by their own timer every 45 ms
// and sleep again at once, a third of that apart: some of them are asleep
// through any short look, and one of those wakes within 15 ms of it.
class Tickers {
 public:
  explicit Tickers(int count) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(45));
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(45 / count));
    }
  }
  ~Tickers() {
    done_ = true;
    for (std::thread& t : threads_) t.join();
  }
  Tickers(const Tickers&) = delete;
  Tickers& operator=(const Tickers&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::vector<std::thread> threads_;
};

// The calling thread kept to the processor it runs on now, beside count
// threads busy all the time there: a step that polls gets the processor
// only now and then, and stands ready for it most of the time. The
// thread's processors are given back at the end.
class Crowd {
 public:
  explicit Crowd(int count) {
    CPU_ZERO(&saved_);
    pthread_getaffinity_np(pthread_self(), sizeof(saved_), &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    pinned_ = pthread_setaffinity_np(pthread_self(), sizeof(one), &one) == 0;
    // Made here, they keep to that processor too.
    for (int i = 0; i < count; ++i) busy_.push_back(std::make_unique<BusyThread>(100));
  }
  ~Crowd() {
    busy_.clear();
    pthread_setaffinity_np(pthread_self(), sizeof(saved_), &saved_);
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;
  bool Pinned() const { return pinned_; }

 private:
  cpu_set_t saved_;
  bool pinned_ = false;
  std::vector<std::unique_ptr<BusyThread>> busy_;
};

// Sleeps until told, or until its time-out.
struct Waiter {
  std::mutex lock;
  std::condition_variable wake;
  bool told = false;
  std::atomic<pid_t> id{0};
  std::thread thread;
};

struct Case {
  int busyPercent;  // of the unrelated thread; 0: none
  int lostRound;    // the round whose wake-up is lost, from 0; -1: none
  int tickers = 0;  // unrelated threads waking by their own timers
};

class WakeRoundsTest : public testing::TestWithParam<Case> {};

TEST_P(WakeRoundsTest, ALostWakeUpFailsItsRoundWhateverElseTheProcessDoes) {
  const Case c = GetParam();
  std::unique_ptr<BusyThread> busy;
  if (c.busyPercent > 0) busy = std::make_unique<BusyThread>(c.busyPercent);
  std::unique_ptr<Tickers> tickers;
  if (c.tickers > 0) tickers = std::make_unique<Tickers>(c.tickers);
  Waiter waiter;
  int round = 0;
  const testing::AssertionResult result = EndsAtOnceInEveryRound(
      3,
      [&] {
        waiter.told = false;
        waiter.id = 0;
        waiter.thread = std::thread([&] {
          waiter.id = static_cast<pid_t>(syscall(SYS_gettid));
          std::unique_lock<std::mutex> hold(waiter.lock);
          waiter.wake.wait_for(hold, std::chrono::milliseconds(300), [&] { return waiter.told; });
        });
        // A guard against a hang while it comes to its wait.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while ((waiter.id == 0 || wake_rounds::ThreadState(waiter.id) != 'S') && Clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(wake_rounds::ThreadState(waiter.id), 'S');
      },
      [&] {
        {
          std::lock_guard<std::mutex> hold(waiter.lock);
          waiter.told = true;
        }
        if (round++ != c.lostRound) waiter.wake.notify_one();
        waiter.thread.join();
      });
  if (waiter.thread.joinable()) waiter.thread.join();
  if (c.lostRound < 0) {
    EXPECT_TRUE(result);
  } else {
    EXPECT_FALSE(result);
    EXPECT_THAT(result.message(),
                testing::HasSubstr("round " + std::to_string(c.lostRound + 1) + " of 3 sat"));
  }
}

INSTANTIATE_TEST_SUITE_P(BesideABusyThread, WakeRoundsTest,
                         testing::Values(Case{0, -1}, Case{0, 1}, Case{50, -1}, Case{50, 1}, Case{100, -1},
                                         Case{100, 1}, Case{0, -1, 3}, Case{0, 1, 3}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return "Busy" + std::to_string(info.param.busyPercent) +
                                  (info.param.tickers > 0 ? "Tickers" + std::to_string(info.param.tickers) : "") +
                                  (info.param.lostRound < 0 ? "AllWoken" : "OneLost");
                         });

// A worker made once, before all rounds, that waits to be told (or for its
// time-out), works a while, says it is done and waits again.
class Worker {
 public:
  explicit Worker(std::chrono::milliseconds work) : work_(work), thread_([this] { Run(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
      told_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Until it sits in its wait (a guard against a hang while it comes there).
  bool Ready() {
    const auto until = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (waiting_ && id_ != 0 && wake_rounds::ThreadState(id_) == 'S') return true;
      }
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void Tell(bool notify) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      told_ = true;
      done_ = false;
    }
    if (notify) wake_.notify_one();
  }
  void AwaitBlocking() {
    std::unique_lock<std::mutex> hold(lock_);
    ended_.wait(hold, [&] { return done_; });
  }
  void AwaitPolling() {
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (done_) return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    id_ = static_cast<pid_t>(syscall(SYS_gettid));
    while (!quit_) {
      waiting_ = true;
      wake_.wait_for(hold, std::chrono::milliseconds(300), [&] { return told_; });
      waiting_ = false;
      if (!told_) continue;
      told_ = false;
      hold.unlock();
      const auto start = Clock::now();
      while (Clock::now() - start < work_) {
      }
      hold.lock();
      done_ = true;
      ended_.notify_all();
    }
  }

  std::chrono::milliseconds work_;
  std::mutex lock_;
  std::condition_variable wake_, ended_;
  bool told_ = false, done_ = false, waiting_ = false, quit_ = false;
  pid_t id_ = 0;
  std::thread thread_;
};

struct EarlyCase {
  bool stepPolls;
  int workMs;      // after it was woken
  int lostRound;   // from 0; -1: none
  int crowd = 0;   // busy threads on the step's processor
};

class EarlyWorkerTest : public testing::TestWithParam<EarlyCase> {};

TEST_P(EarlyWorkerTest, TheWakeUpIsJudgedNotTheWorkAfterIt) {
  const EarlyCase c = GetParam();
  Worker worker{std::chrono::milliseconds(c.workMs)};
  // Made in the first prepare, so that the worker and the helper's own
  // thread keep every processor.
  std::unique_ptr<Crowd> crowd;
  int round = 0;
  const testing::AssertionResult result = EndsAtOnceInEveryRound(
      3,
      [&] {
        if (c.crowd > 0 && crowd == nullptr) {
          crowd = std::make_unique<Crowd>(c.crowd);
          ASSERT_TRUE(crowd->Pinned());
        }
        ASSERT_TRUE(worker.Ready());
      },
      [&] {
        worker.Tell(round++ != c.lostRound);
        if (c.stepPolls) {
          worker.AwaitPolling();
        } else {
          worker.AwaitBlocking();
        }
      });
  crowd.reset();
  if (c.lostRound < 0) {
    EXPECT_TRUE(result);
  } else {
    EXPECT_FALSE(result);
    EXPECT_THAT(result.message(),
                testing::HasSubstr("round " + std::to_string(c.lostRound + 1) + " of 3 sat"));
  }
}

INSTANTIATE_TEST_SUITE_P(MadeBeforeTheRounds, EarlyWorkerTest,
                         testing::Values(EarlyCase{false, 0, 1}, EarlyCase{true, 0, 1}, EarlyCase{false, 80, -1},
                                         EarlyCase{true, 80, -1}, EarlyCase{true, 0, -1}, EarlyCase{true, 0, 1, 3},
                                         EarlyCase{true, 0, -1, 3}),
                         [](const testing::TestParamInfo<EarlyCase>& info) {
                           return std::string(info.param.stepPolls ? "StepPolls" : "StepBlocks") + "Works" +
                                  std::to_string(info.param.workMs) + "Ms" +
                                  (info.param.lostRound < 0 ? "AllWoken" : "OneLost") +
                                  (info.param.crowd > 0 ? "Crowded" : "");
                         });

}  // namespace
