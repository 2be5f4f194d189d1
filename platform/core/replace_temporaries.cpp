#include "platform/core/replace_temporaries.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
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
// wait for their writers: a fixed table that the end reads without locks or
// memory of its own. A slot is free, being filled or emptied by its writer,
// live, or taken by the end (which then never gives it back, nor its folder).
enum : int { kSlotFree, kSlotBusy, kSlotLive, kSlotEnding };
struct InProgress {
  std::atomic<int> state{kSlotFree};
  int folder = -1;
  char name[32] = {};
};
InProgress g_inProgress[16];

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

int EnterInProgress(int folder, const std::string& name) {
  if (name.size() >= sizeof InProgress::name) return -1;
  for (int i = 0; i < static_cast<int>(std::size(g_inProgress)); ++i) {
    InProgress& slot = g_inProgress[i];
    int free = kSlotFree;
    if (!slot.state.compare_exchange_strong(free, kSlotBusy)) continue;
    slot.folder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (slot.folder < 0) {
      slot.state.store(kSlotFree);
      return -1;
    }
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(kSlotLive);
    return i;
  }
  return -1;
}

void LeaveInProgress(int index) {
  if (index < 0) return;
  InProgress& slot = g_inProgress[index];
  int live = kSlotLive;
  // Taken by the end: its folder stays open for it.
  if (!slot.state.compare_exchange_strong(live, kSlotBusy)) return;
  close(slot.folder);
  slot.folder = -1;
  slot.state.store(kSlotFree);
}

}  // namespace files_internal

using namespace files_internal;

void RemoveReplacementsInProgress() {
  for (InProgress& slot : g_inProgress) {
    int live = kSlotLive;
    if (slot.state.compare_exchange_strong(live, kSlotEnding)) unlinkat(slot.folder, slot.name, 0);
  }
}
