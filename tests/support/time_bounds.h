// Bounds that measure the code rather than the machine. A busy machine
// stretches the wall-clock time of a piece of work many times over, but not
// the processor time the work itself takes; it holds back some of a few
// runs of a short step, not every one of them; and it never puts a thread
// that has work to do to sleep.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cpu_time {

using Duration = std::chrono::nanoseconds;

inline Duration FromTimespec(const timespec& t) { return std::chrono::seconds(t.tv_sec) + Duration(t.tv_nsec); }

inline Duration FromRusage(const rusage& usage) {
  return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

inline long long Ms(Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

}  // namespace cpu_time

// What this process has used so far, all its threads, user and system.
inline cpu_time::Duration ProcessCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return cpu_time::FromTimespec(t);
}

// A blocked child uses no processor, so a bound on processor time alone
// would wait for it for ever: past this much wall-clock time it counts as
// hung. Generous, so that only a hang reaches it on a busy machine.
constexpr std::chrono::seconds kHangGuard{60};

// Runs check in a child process: success when it returns true having used
// no more than limit of processor time (user and system: a walk over a
// file's zeros is mostly the kernel's copying). A child that passes the
// limit is killed there; one that is still running after hangGuard of wall
// time (blocked) is killed too.
inline testing::AssertionResult EndsWithinProcessorTime(std::chrono::milliseconds limit,
                                                        const std::function<bool()>& check,
                                                        std::chrono::seconds hangGuard = kHangGuard) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return testing::AssertionFailure() << "no child process";
  if (child == 0) _exit(check() ? 0 : 1);
  clockid_t clock{};
  const bool watched = clock_getcpuclockid(child, &clock) == 0;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t ended = wait4(child, &status, WNOHANG, &usage);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) {
      kill(child, SIGKILL);
      return testing::AssertionFailure() << "lost the child: errno " << errno;
    }
    timespec now{};
    const bool overLimit = watched && clock_gettime(clock, &now) == 0 && cpu_time::FromTimespec(now) > limit;
    const bool hung = std::chrono::steady_clock::now() - start > hangGuard;
    if (overLimit || hung) {
      kill(child, SIGKILL);
      while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
      }
      if (overLimit)
        return testing::AssertionFailure() << "still running after " << limit.count() << " ms of processor time";
      return testing::AssertionFailure() << "hung: still running after " << hangGuard.count()
                                         << " s, having used " << cpu_time::Ms(cpu_time::FromRusage(usage))
                                         << " ms of processor time";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const cpu_time::Duration used = cpu_time::FromRusage(usage);
  if (!WIFEXITED(status)) return testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
  if (used > limit)
    return testing::AssertionFailure() << "took " << cpu_time::Ms(used) << " ms of processor time, more than "
                                       << limit.count() << " ms";
  if (WEXITSTATUS(status) != 0) return testing::AssertionFailure() << "ended in time with the wrong result";
  return testing::AssertionSuccess();
}

namespace wake_rounds {

// The threads of this process now, in order; empty when it cannot tell.
inline std::vector<pid_t> ThreadIds() {
  std::vector<pid_t> ids;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return ids;
  while (const dirent* entry = readdir(tasks)) {
    const pid_t thread = static_cast<pid_t>(std::atoi(entry->d_name));
    if (thread > 0) ids.push_back(thread);
  }
  closedir(tasks);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A thread's state letter in /proc (S asleep in a wait, R running or
// waiting for a processor, D in the kernel ...); 0 when it has ended.
inline char ThreadState(pid_t thread) {
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/task/%d/stat", static_cast<int>(thread));
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char text[512];
  const ssize_t got = read(file, text, sizeof(text) - 1);
  close(file);
  if (got <= 0) return 0;
  text[got] = '\0';
  // "tid (name) state ...": the name may hold anything, even ')'.
  const char* nameEnd = std::strrchr(text, ')');
  return nameEnd != nullptr && nameEnd[1] == ' ' ? nameEnd[2] : 'R';
}

// Whether a thread of the round is at work: running or waiting for a
// processor (R), in the kernel (D), or stopped by a debugger. The round's
// threads are the one that runs its step and every one born since the
// round began (not in before, which is sorted), but for skip. A busy
// machine leaves them runnable; only a wait leaves them all asleep (S).
// Threads that were there before the round are not judged: one busy with
// work of its own says nothing of whether the round's wait has ended.
inline bool AnyThreadOfTheRoundAtWork(pid_t stepper, const std::vector<pid_t>& before, pid_t skip) {
  const std::vector<pid_t> now = ThreadIds();
  if (now.empty()) return true;  // cannot tell: never counted as idle
  for (const pid_t thread : now) {
    if (thread == skip) continue;
    if (thread != stepper && std::binary_search(before.begin(), before.end(), thread)) continue;
    const char state = ThreadState(thread);
    if (state != 0 && state != 'S' && state != 'Z' && state != 'X' && state != 'I') return true;
  }
  return false;
}

// The round's threads asleep this long, in at least this many looks, while
// a step runs: the step waits for a time-out or for nothing.
constexpr std::chrono::milliseconds kIdleSpan{50};
constexpr int kIdleLooks = 10;
// Asleep this long: a wait that may never end; the program ends there.
constexpr std::chrono::seconds kStuck{2};

}  // namespace wake_rounds

// Runs rounds of step, each after its own prepare (not timed), for a step
// that should be over at once, such as waking a thread. Two faults, two
// checks:
// - A lost wake-up: its wait ends only by a time-out, or never. Meanwhile
//   the round's threads all sleep (the one that runs step and those born
//   since the round's prepare began: start the threads that take part in
//   it there), while a woken thread, however long a busy machine holds it
//   back, is runnable. So a round in which they all slept for a while
//   fails, however quick the other rounds were, and slowness alone never
//   gets there; threads of the process that were there before the round
//   are not judged, so one busy with work of its own hides nothing. (For
//   steps that wait on nothing outside this process.)
// - A stall in the code that every round meets: a busy machine holds back
//   only some rounds, so the quickest round must be under quick.
// A round that sleeps on, or still runs after hangGuard, cannot be
// abandoned (its thread is blocked for good): the program ends there with
// the failure.
inline testing::AssertionResult EndsAtOnceInEveryRound(
    int rounds, const std::function<void()>& prepare, const std::function<void()>& step,
    std::chrono::milliseconds quick = std::chrono::milliseconds(200),
    std::chrono::seconds hangGuard = kHangGuard) {
  using Clock = std::chrono::steady_clock;
  std::mutex lock;
  std::condition_variable changed;
  int round = 0;
  bool running = false, finished = false;
  std::vector<pid_t> before;  // the threads there before this round began
  const auto stepper = static_cast<pid_t>(syscall(SYS_gettid));
  std::vector<Clock::duration> idle(static_cast<std::size_t>(std::max(rounds, 0)), Clock::duration::zero());
  std::thread watch([&] {
    const auto self = static_cast<pid_t>(syscall(SYS_gettid));
    auto stop = [&](int watched, const char* what) {
      std::fprintf(stderr, "%s: round %d of %d %s: a lost wake-up\n",
                   testing::UnitTest::GetInstance()->current_test_info()->name(), watched + 1, rounds, what);
      std::fflush(stderr);
      std::_Exit(1);
    };
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [&] { return running || finished; });
      if (finished) return;
      const int watched = round;
      const std::vector<pid_t> others = before;
      const auto began = Clock::now();
      Clock::time_point asleepSince{};
      int looks = 0;
      while (running && round == watched) {
        hold.unlock();
        const bool atWork = wake_rounds::AnyThreadOfTheRoundAtWork(stepper, others, self);
        const auto now = Clock::now();
        hold.lock();
        if (!running || round != watched) break;
        if (atWork) {
          looks = 0;
        } else if (looks++ == 0) {
          asleepSince = now;
        } else if (looks >= wake_rounds::kIdleLooks) {
          idle[static_cast<std::size_t>(watched)] =
              std::max(idle[static_cast<std::size_t>(watched)], now - asleepSince);
          if (now - asleepSince >= wake_rounds::kStuck) stop(watched, "sleeps on, all its threads asleep");
        }
        if (now - began >= hangGuard) stop(watched, "still runs after the hang guard");
        changed.wait_for(hold, std::chrono::milliseconds(1));
      }
    }
  });
  auto quickest = std::chrono::nanoseconds::max();
  int done = 0;
  for (; done < rounds; ++done) {
    std::vector<pid_t> threads = wake_rounds::ThreadIds();
    prepare();
    if (testing::Test::HasFatalFailure()) break;
    {
      std::lock_guard<std::mutex> hold(lock);
      before = std::move(threads);
      round = done;
      running = true;
    }
    changed.notify_all();
    const auto begin = Clock::now();
    step();
    const auto took = Clock::now() - begin;
    {
      std::lock_guard<std::mutex> hold(lock);
      running = false;
    }
    changed.notify_all();
    quickest = std::min<std::chrono::nanoseconds>(quickest, took);
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    finished = true;
  }
  changed.notify_all();
  watch.join();
  if (done < rounds) return testing::AssertionFailure() << "round " << done + 1 << " could not be prepared";
  for (int r = 0; r < rounds; ++r)
    if (idle[static_cast<std::size_t>(r)] >= wake_rounds::kIdleSpan)
      return testing::AssertionFailure()
             << "round " << r + 1 << " of " << rounds << " sat "
             << cpu_time::Ms(idle[static_cast<std::size_t>(r)])
             << " ms with all its threads asleep: a lost wake-up that a time-out ended";
  if (quickest >= quick)
    return testing::AssertionFailure()
           << "the quickest of " << rounds << " rounds took " << cpu_time::Ms(quickest) << " ms, not under "
           << quick.count() << " ms";
  return testing::AssertionSuccess();
}
