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

// A file of /proc/self/task/<thread>/ into text; false when the thread has
// ended.
inline bool ReadTaskFile(pid_t thread, const char* name, char* text, std::size_t size) {
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/task/%d/%s", static_cast<int>(thread), name);
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  const ssize_t got = read(file, text, size - 1);
  close(file);
  if (got <= 0) return false;
  text[got] = '\0';
  return true;
}

// A thread's state letter in /proc (S asleep in a wait, R running or
// waiting for a processor, D in the kernel ...); 0 when it has ended.
inline char ThreadState(pid_t thread) {
  char text[512];
  if (!ReadTaskFile(thread, "stat", text, sizeof(text))) return 0;
  // "tid (name) state ...": the name may hold anything, even ')'.
  const char* nameEnd = std::strrchr(text, ')');
  return nameEnd != nullptr && nameEnd[1] == ' ' ? nameEnd[2] : 'R';
}

// A thread at one look: its state, how often it gave up the processor of
// its own accord, and how often it was made to. Each wait it goes into
// counts one, so a thread asleep at two looks with the same count slept all
// the time between them.
struct Look {
  pid_t thread = 0;
  char state = 0;  // 0: ended
  long long switches = -1;
  long long preempted = -1;
  bool Asleep() const { return state == 'S' && switches >= 0; }
  bool SameWait(const Look& later) const {
    return Asleep() && later.Asleep() && later.switches == switches;
  }
};

inline Look LookAt(pid_t thread) {
  Look look;
  look.thread = thread;
  char text[4096];
  if (!ReadTaskFile(thread, "status", text, sizeof(text))) return look;
  const char* state = std::strstr(text, "\nState:");
  const char* field = std::strstr(text, "\nvoluntary_ctxt_switches:");
  const char* forced = std::strstr(text, "\nnonvoluntary_ctxt_switches:");
  if (state == nullptr || field == nullptr || forced == nullptr) return look;
  state += std::strlen("\nState:");
  while (*state == ' ' || *state == '\t') ++state;
  look.state = *state;
  look.switches = std::atoll(field + std::strlen("\nvoluntary_ctxt_switches:"));
  look.preempted = std::atoll(forced + std::strlen("\nnonvoluntary_ctxt_switches:"));
  return look;
}

// Every thread of the process but the skipped ones, in order.
inline std::vector<Look> LookAtAll(pid_t skip1, pid_t skip2) {
  std::vector<Look> looks;
  for (const pid_t thread : ThreadIds()) {
    if (thread == skip1 || thread == skip2) continue;
    const Look look = LookAt(thread);
    if (look.state != 0) looks.push_back(look);
  }
  return looks;
}

inline const Look* Find(const std::vector<Look>& looks, pid_t thread) {
  for (const Look& l : looks)
    if (l.thread == thread) return &l;
  return nullptr;
}

// The kernel's account of a thread: the processor time it has had, the
// time it has stood ready for a processor, in ns, and how often it was made
// to give the processor up. The rest of the wall time it slept. A thread
// that runs or waits for a processor now has a part of either not yet
// counted.
struct Account {
  long long ran = 0, queued = 0, preempted = 0;
};

inline bool ReadAccount(pid_t thread, Account* account) {
  char text[128];
  if (!ReadTaskFile(thread, "schedstat", text, sizeof(text))) return false;
  return std::sscanf(text, "%lld %lld", &account->ran, &account->queued) == 2;
}

// The calling thread's account, complete: it runs, so it waits for nothing,
// and its own processor clock counts the slice it is in.
inline bool OwnAccount(pid_t self, Account* account) {
  const Look look = LookAt(self);
  if (look.preempted < 0 || !ReadAccount(self, account)) return false;
  account->preempted = look.preempted;
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return false;
  account->ran = static_cast<long long>(cpu_time::FromTimespec(t).count());
  return true;
}

// A sleeping thread's account, complete, and when it stood so: asleep in
// one wait all through the reading, so every bit of processor time and of
// waiting for one before that wait was counted when it went to sleep.
inline bool SettledAccount(pid_t thread, Account* account, std::chrono::steady_clock::time_point* at) {
  const Look before = LookAt(thread);
  if (!before.Asleep() || !ReadAccount(thread, account)) return false;
  *at = std::chrono::steady_clock::now();
  account->preempted = before.preempted;
  return before.SameWait(LookAt(thread));
}

// How long the threads must have kept to their wait before a step, to count
// as its waiters.
constexpr std::chrono::milliseconds kWaiterLook{5};
// A step that waited this long in all, while none of its waiters was woken
// and no thread it made did anything: its wake-up was lost.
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
//   and whenever). A round fails when the thread running its step waited,
//   in all, a while, only counting the spans in which every waiter and every
//   thread born since the round's prepare began slept through, and before
//   any waiter ended. The kernel's account of the thread tells its waits:
//   what is left of the wall time after the processor time it had, and its
//   time ready for a processor unless it was made to give one up in the
//   span; then it only left the processor to wait, and stood ready only on
//   the way back from a wait of its own. A busy machine stretches the work
//   of a step, never its waits, so slowness alone never gets there, while a
//   step that polls for the end waits between its looks however seldom it
//   gets a processor. A waiter that is woken and goes back to a wait (its
//   own timer, or the next wait of its work) is a waiter again from there
//   on.
// - A stall in the code that every round meets: a busy machine holds back
//   only some rounds, so the quickest round must be under quick.
// A round that sits on, or still runs after hangGuard, cannot be abandoned
// (its thread is blocked for good): the program ends there with the failure.
inline testing::AssertionResult EndsAtOnceInEveryRound(
    int rounds, const std::function<void()>& prepare, const std::function<void()>& step,
    std::chrono::milliseconds quick = std::chrono::milliseconds(200),
    std::chrono::seconds hangGuard = kHangGuard) {
  using Clock = std::chrono::steady_clock;
  using wake_rounds::Look;
  std::mutex lock;
  std::condition_variable changed;
  int round = 0;
  bool running = false, finished = false;
  std::vector<pid_t> before;   // the threads there before this round's prepare
  std::vector<pid_t> waiters;  // those in one wait through the look
  std::vector<Look> start;     // every thread as the step began
  wake_rounds::Account startAccount;
  Clock::time_point startTime;
  const auto stepper = static_cast<pid_t>(syscall(SYS_gettid));
  pid_t watcher = 0;
  bool accounted = true;  // the kernel keeps an account of each thread's time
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
      const std::vector<pid_t> waiting = waiters;
      // The last time the stepper's account was complete, and every thread
      // as it was just before.
      std::vector<Look> last = start;
      wake_rounds::Account lastAccount = startAccount;
      Clock::time_point lastTime = startTime;
      bool woken = false;  // a waiter has ended
      Clock::duration waited = Clock::duration::zero();
      auto counts = [&](pid_t thread) {
        return !std::binary_search(others.begin(), others.end(), thread) ||
               std::find(waiting.begin(), waiting.end(), thread) != waiting.end();
      };
      while (running && round == watched) {
        hold.unlock();
        // Looks on either side of the account: a thread in the same wait at
        // the look before one account and the look after the next slept
        // all through the span between the two.
        std::vector<Look> ahead, after;
        if (!woken) ahead = wake_rounds::LookAtAll(stepper, self);
        wake_rounds::Account account;
        Clock::time_point now;
        const bool settled = !woken && wake_rounds::SettledAccount(stepper, &account, &now);
        if (!settled) now = Clock::now();
        if (settled) after = wake_rounds::LookAtAll(stepper, self);
        for (const pid_t w : waiting) woken = woken || wake_rounds::LookAt(w).state == 0;
        hold.lock();
        if (!running || round != watched) break;
        if (settled && !woken) {
          // Every thread that counts slept through in one wait, and none
          // was born or ended.
          bool still = true;
          for (const Look& l : last)
            if (counts(l.thread)) {
              const Look* later = wake_rounds::Find(after, l.thread);
              still = still && later != nullptr && l.SameWait(*later);
            }
          for (const Look& l : after)
            if (counts(l.thread)) still = still && wake_rounds::Find(last, l.thread) != nullptr;
          if (still) {
            // Never made to give the processor up, the stepper stood ready
            // only on its way back from a wait of its own.
            const long long off = account.preempted == lastAccount.preempted ? 0 : account.queued - lastAccount.queued;
            const auto wait = (now - lastTime) - std::chrono::nanoseconds(account.ran - lastAccount.ran + off);
            if (wait > Clock::duration::zero()) waited += wait;
            idle[static_cast<std::size_t>(watched)] = waited;
            if (waited >= wake_rounds::kStuck) stop(watched, "sits on, no waiter woken");
          }
          last = std::move(ahead);
          lastAccount = account;
          lastTime = now;
        }
        if (now - startTime >= hangGuard) stop(watched, "still runs after the hang guard");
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
    const std::vector<Look> first = wake_rounds::LookAtAll(stepper, watcher);
    std::this_thread::sleep_for(wake_rounds::kWaiterLook);
    std::vector<Look> second = wake_rounds::LookAtAll(stepper, watcher);
    std::vector<pid_t> asleep;
    for (const Look& l : second) {
      const Look* earlier = wake_rounds::Find(first, l.thread);
      if (earlier != nullptr && earlier->SameWait(l)) asleep.push_back(l.thread);
    }
    {
      std::lock_guard<std::mutex> hold(lock);
      before = std::move(threads);
      waiters = std::move(asleep);
      start = std::move(second);
      accounted = accounted && wake_rounds::OwnAccount(stepper, &startAccount);
      startTime = Clock::now();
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
  if (!accounted) return testing::AssertionFailure() << "no account of the threads' time in /proc: nothing judged";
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
