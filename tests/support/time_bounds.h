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

// How often a thread gave up the processor of its own accord: each wait it
// went into counts one, so a thread whose count stands still and that is
// asleep is still in the same wait. -1 when it has ended.
inline long long VoluntarySwitches(pid_t thread) {
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/task/%d/status", static_cast<int>(thread));
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return -1;
  char text[4096];
  const ssize_t got = read(file, text, sizeof(text) - 1);
  close(file);
  if (got <= 0) return -1;
  text[got] = '\0';
  const char* field = std::strstr(text, "\nvoluntary_ctxt_switches:");
  return field != nullptr ? std::atoll(field + std::strlen("\nvoluntary_ctxt_switches:")) : -1;
}

// Running, waiting for a processor, in the kernel, or stopped by a debugger:
// anything but a wait. A busy machine leaves a thread with work runnable.
inline bool AtWork(char state) {
  return state != 0 && state != 'S' && state != 'Z' && state != 'X' && state != 'I';
}

// A thread asleep in one wait: where it was, and how often it had waited.
struct Sleeper {
  pid_t thread;
  long long switches;
};

// The threads asleep now (but for the skipped ones), each in its wait.
inline std::vector<Sleeper> Sleepers(pid_t skip1, pid_t skip2) {
  std::vector<Sleeper> asleep;
  for (const pid_t thread : ThreadIds()) {
    if (thread == skip1 || thread == skip2) continue;
    const long long switches = VoluntarySwitches(thread);
    if (switches >= 0 && ThreadState(thread) == 'S') asleep.push_back({thread, switches});
  }
  return asleep;
}

// The threads asleep in the same wait at both looks: the waiters of a round.
// A thread busy with work of its own, even one that naps every millisecond,
// is not among them.
inline std::vector<Sleeper> StillInTheirWait(const std::vector<Sleeper>& first, const std::vector<Sleeper>& second) {
  std::vector<Sleeper> same;
  for (const Sleeper& s : second) {
    for (const Sleeper& f : first) {
      if (f.thread == s.thread && f.switches == s.switches) same.push_back(s);
    }
  }
  return same;
}

// Whether a waiter has left the wait it was in: it waited again since,
// it is awake, or it has ended.
inline bool LeftItsWait(const Sleeper& waiter) {
  const char state = ThreadState(waiter.thread);
  if (state == 0) return true;
  const long long switches = VoluntarySwitches(waiter.thread);
  return switches < 0 || switches != waiter.switches || AtWork(state);
}

// Whether a thread born since the round began (not in before, which is
// sorted; but for skip) is at work.
inline bool AnyNewThreadAtWork(const std::vector<pid_t>& before, pid_t skip) {
  for (const pid_t thread : ThreadIds()) {
    if (thread == skip || std::binary_search(before.begin(), before.end(), thread)) continue;
    if (AtWork(ThreadState(thread))) return true;
  }
  return false;
}

// How long the threads must have kept to their wait before a step, to count
// as its waiters.
constexpr std::chrono::milliseconds kWaiterLook{5};
// A step that has woken none of its waiters, while neither it nor a thread
// it made works, this long in all: its wake-up was lost.
constexpr std::chrono::milliseconds kIdleSpan{50};
// This long: a wait that may never end; the program ends there.
constexpr std::chrono::seconds kStuck{2};

}  // namespace wake_rounds

// Runs rounds of step, each after its own prepare (not timed), for a step
// that should be over at once, such as waking a thread. Two faults, two
// checks:
// - A lost wake-up: the waiting thread is never woken, and its wait ends
//   only by a time-out, or never. The round's waiters are the threads that
//   sat in one wait through a short look before the step (whoever made them
//   and whenever); a waiter leaves its wait when it is woken, however long
//   a busy machine then holds it back or it works afterwards. A round fails
//   when its step sat, in all, a while without having woken any waiter and
//   without working itself (runnable, which a busy machine leaves it) or
//   through a thread it made: polling for the end or blocked, it counts as
//   idle; a thread born since the round's prepare began that is at work
//   counts as its work. Slowness alone never gets there. A thread of the process that
//   naps every millisecond is no waiter, so it hides nothing; one that
//   sleeps for longer and wakes by its own timer during the step could.
// - A stall in the code that every round meets: a busy machine holds back
//   only some rounds, so the quickest round must be under quick.
// A round that sits on, or still runs after hangGuard, cannot be abandoned
// (its thread is blocked for good): the program ends there with the failure.
inline testing::AssertionResult EndsAtOnceInEveryRound(
    int rounds, const std::function<void()>& prepare, const std::function<void()>& step,
    std::chrono::milliseconds quick = std::chrono::milliseconds(200),
    std::chrono::seconds hangGuard = kHangGuard) {
  using Clock = std::chrono::steady_clock;
  std::mutex lock;
  std::condition_variable changed;
  int round = 0;
  bool running = false, finished = false;
  std::vector<pid_t> before;                  // the threads there before this round's prepare
  std::vector<wake_rounds::Sleeper> waiters;  // those of them in a wait
  const auto stepper = static_cast<pid_t>(syscall(SYS_gettid));
  pid_t watcher = 0;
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
    watcher = self;
    changed.notify_all();
    for (;;) {
      changed.wait(hold, [&] { return running || finished; });
      if (finished) return;
      const int watched = round;
      const std::vector<pid_t> others = before;
      const std::vector<wake_rounds::Sleeper> waiting = waiters;
      const auto began = Clock::now();
      auto last = began;
      bool lastIdle = false;
      bool woken = false;
      Clock::duration sat = Clock::duration::zero();
      while (running && round == watched) {
        hold.unlock();
        if (!woken) {
          for (const wake_rounds::Sleeper& w : waiting) woken = woken || wake_rounds::LeftItsWait(w);
        }
        const bool atWork = woken || wake_rounds::AtWork(wake_rounds::ThreadState(stepper)) ||
                            wake_rounds::AnyNewThreadAtWork(others, self);
        const auto now = Clock::now();
        hold.lock();
        if (!running || round != watched) break;
        if (!atWork && lastIdle) {
          sat += now - last;
          idle[static_cast<std::size_t>(watched)] = sat;
          if (sat >= wake_rounds::kStuck) stop(watched, "sits on, no waiter woken");
        }
        lastIdle = !atWork;
        last = now;
        if (now - began >= hangGuard) stop(watched, "still runs after the hang guard");
        changed.wait_for(hold, std::chrono::milliseconds(1));
      }
    }
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return watcher != 0; });
  }
  auto quickest = std::chrono::nanoseconds::max();
  int done = 0;
  for (; done < rounds; ++done) {
    std::vector<pid_t> threads = wake_rounds::ThreadIds();
    prepare();
    if (testing::Test::HasFatalFailure()) break;
    // Who waits as the step begins: asleep in the same wait at two looks.
    const std::vector<wake_rounds::Sleeper> first = wake_rounds::Sleepers(stepper, watcher);
    std::this_thread::sleep_for(wake_rounds::kWaiterLook);
    std::vector<wake_rounds::Sleeper> asleep =
        wake_rounds::StillInTheirWait(first, wake_rounds::Sleepers(stepper, watcher));
    {
      std::lock_guard<std::mutex> hold(lock);
      before = std::move(threads);
      waiters = std::move(asleep);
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
             << " ms without waking a waiter: a lost wake-up that a time-out ended";
  if (quickest >= quick)
    return testing::AssertionFailure()
           << "the quickest of " << rounds << " rounds took " << cpu_time::Ms(quickest) << " ms, not under "
           << quick.count() << " ms";
  return testing::AssertionSuccess();
}
