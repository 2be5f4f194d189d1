#include "platform/core/replace_temporaries.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <thread>

#include "platform/core/files.h"

namespace {

using files_internal::kTempHead;

std::string RandomSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 generator(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(getpid()) << 32) ^
      std::hash<std::thread::id>()(std::this_thread::get_id()) ^ counter.fetch_add(1));
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out(6, 'x');
  for (char& c : out) c = kChars[generator() % (sizeof kChars - 1)];
  return out;
}

constexpr char kTempTail[] = ".tmp";
constexpr size_t kTempSuffixSize = 6;  // RandomSuffix
constexpr size_t kTempNameSize = sizeof kTempHead - 1 + kTempSuffixSize + sizeof kTempTail - 1;

// The temporaries being written, for an end of the program that cannot
// wait for their writers (a signal's, a lost display's): a table that the
// end reads without locks or memory of its own. It grows by blocks that are
// linked once and never freed, so that any number of writes at once each
// have an entry.
//
// An entry is free; busy (its writer fills or empties it, and no file of it
// exists); creating (named, its file being made); live (its file exists);
// or the end's: taken while live (its file then removed by the end) or while
// creating (its writer then removes what it made, and says so by handing
// the entry over). The end never gives an entry back, nor its folder.
enum : int { kSlotFree, kSlotBusy, kSlotCreating, kSlotLive, kSlotEnded, kSlotEndedCreating };

constexpr size_t kSlotsPerBlock = 16;
// How long the end waits for writers that were making their files.
constexpr long kCreateWaitMs = 1000;

}  // namespace

namespace files_internal {

struct InProgress {
  std::atomic<int> state{kSlotFree};
  int folder = -1;
  char name[32] = {};
};

}  // namespace files_internal

namespace {

using files_internal::InProgress;

struct SlotBlock {
  InProgress slots[kSlotsPerBlock];
  std::atomic<SlotBlock*> next{nullptr};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<SlotBlock*>::is_always_lock_free,
              "the end reads the table from a signal handler");

SlotBlock g_firstBlock;
// Set by the end before it reads the table: an entry reserved after that is
// refused by its writer, one reserved before is seen by the end.
std::atomic<bool> g_ending{false};
std::atomic<void (*)()> g_whileCreating{nullptr};

// A free entry made busy; null when no block can be added.
InProgress* ReserveSlot() {
  SlotBlock* block = &g_firstBlock;
  for (;;) {
    for (InProgress& slot : block->slots) {
      int free = kSlotFree;
      if (slot.state.compare_exchange_strong(free, kSlotBusy)) return &slot;
    }
    SlotBlock* next = block->next.load();
    if (next == nullptr) {
      auto* added = new (std::nothrow) SlotBlock;
      if (added == nullptr) return nullptr;
      // Another writer may have linked one first: then that one is used.
      if (block->next.compare_exchange_strong(next, added)) {
        next = added;
      } else {
        delete added;
      }
    }
    block = next;
  }
}

void FreeSlot(InProgress* slot) {
  close(slot->folder);
  slot->folder = -1;
  slot->state.store(kSlotFree);
}

// The signals that may end the program (all but those a fault raises on
// the thread itself), held off while an entry and its file disagree.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

}  // namespace

namespace files_internal {

std::string TemporaryName() { return kTempHead + RandomSuffix() + kTempTail; }

bool IsTemporaryName(const std::string& name) {
  if (name.size() != kTempNameSize || name.compare(0, sizeof kTempHead - 1, kTempHead) != 0 ||
      name.compare(name.size() - (sizeof kTempTail - 1), std::string::npos, kTempTail) != 0) {
    return false;
  }
  for (size_t i = sizeof kTempHead - 1; i < sizeof kTempHead - 1 + kTempSuffixSize; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

int CreateInProgress(int folder, const std::string& name, int flags, int mode, InProgress** entry) {
  *entry = nullptr;
  if (name.size() >= sizeof InProgress::name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  SignalsHeld held;
  InProgress* slot = ReserveSlot();
  if (slot == nullptr) {
    errno = ENOMEM;
    return -1;
  }
  slot->folder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (slot->folder < 0) {
    const int error = errno;
    slot->state.store(kSlotFree);
    errno = error;
    return -1;
  }
  std::memcpy(slot->name, name.c_str(), name.size() + 1);
  slot->state.store(kSlotCreating);
  if (g_ending.load()) {
    // The end may have seen the entry (it then waits to be told) or not.
    int creating = kSlotCreating;
    if (slot->state.compare_exchange_strong(creating, kSlotBusy)) {
      FreeSlot(slot);
    } else {
      slot->state.store(kSlotEnded);
    }
    errno = ECANCELED;
    return -1;
  }
  const int fd = openat(folder, slot->name, flags, static_cast<mode_t>(mode));
  const int error = errno;
  if (void (*hook)() = g_whileCreating.load()) hook();
  int creating = kSlotCreating;
  if (fd >= 0 && slot->state.compare_exchange_strong(creating, kSlotLive)) {
    *entry = slot;
    return fd;
  }
  if (fd < 0 && slot->state.compare_exchange_strong(creating, kSlotBusy)) {
    FreeSlot(slot);
    errno = error;
    return -1;
  }
  // The end took the entry while the file was made: what was made goes,
  // and then the end may go on.
  if (fd >= 0) {
    unlinkat(folder, slot->name, 0);
    close(fd);
  }
  slot->state.store(kSlotEnded);
  errno = ECANCELED;
  return -1;
}

void LeaveInProgress(InProgress* slot) {
  if (slot == nullptr) return;
  int live = kSlotLive;
  // Taken by the end: its folder stays open for it.
  if (!slot->state.compare_exchange_strong(live, kSlotBusy)) return;
  FreeSlot(slot);
}

void SetWhileCreatingHook(void (*hook)()) { g_whileCreating.store(hook); }

bool EndWaitsForAWriter() {
  for (SlotBlock* block = &g_firstBlock; block != nullptr; block = block->next.load()) {
    for (InProgress& slot : block->slots) {
      if (slot.state.load() == kSlotEndedCreating) return true;
    }
  }
  return false;
}

}  // namespace files_internal

using namespace files_internal;

void RemoveReplacementsInProgress() {
  g_ending.store(true);
  bool waiting = false;
  for (SlotBlock* block = &g_firstBlock; block != nullptr; block = block->next.load()) {
    for (InProgress& slot : block->slots) {
      int state = kSlotLive;
      if (slot.state.compare_exchange_strong(state, kSlotEnded)) {
        unlinkat(slot.folder, slot.name, 0);
      } else if (state == kSlotCreating && slot.state.compare_exchange_strong(state, kSlotEndedCreating)) {
        waiting = true;
      }
    }
  }
  // A writer on another thread is making its file (on this thread none is:
  // the signals are held off there meanwhile); it removes the file itself.
  for (long waited = 0; waiting && waited < kCreateWaitMs; ++waited) {
    const timespec step{0, 1'000'000};
    nanosleep(&step, nullptr);
    waiting = EndWaitsForAWriter();
  }
}
