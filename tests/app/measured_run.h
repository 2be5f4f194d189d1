// What a run of the program costs: its processor time and its largest
// resident size, measured on a process of its own so that the tools a test
// ran before are not counted.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_purge_allocator();  // AddressSanitizer's own
#endif

namespace apptest {

struct RunCost {
  int status = -1;
  double seconds = 0;  // processor time
  long peakKb = 0;     // the largest resident size
};

// The processor time of the children this process has waited for.
inline double ChildrenSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// run (which starts the program and gives its exit status) in a child
// process; what the children of that process cost.
inline RunCost MeasuredRun(const std::function<int()>& run) {
#if defined(__SANITIZE_ADDRESS__)
  // The program is started from a copy of this process, whose resident
  // pages count as the start's own: memory this process freed must not be
  // among them, as AddressSanitizer keeps it resident in its quarantine.
  __sanitizer_purge_allocator();
#endif
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    RunCost c;
    c.status = run();
    c.seconds = ChildrenSeconds();
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    c.peakKb = usage.ru_maxrss;
    const bool sent = write(pipeEnds[1], &c, sizeof c) == static_cast<ssize_t>(sizeof c);
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  RunCost c;
  if (pid < 0 || read(pipeEnds[0], &c, sizeof c) != static_cast<ssize_t>(sizeof c)) c = RunCost{};
  close(pipeEnds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return c;
}

}  // namespace apptest
