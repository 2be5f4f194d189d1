/*
 * Simulates a video output board as one process-wide object. A caller allocates a byte fifo,
 * writes video and key data into it, and announces each piece with AddData; pieces gather into
 * groups, and an announcement of kind 4 completes and numbers the group. A playout thread, started
 * by the constructor, wakes once per frame period while running and shows the head group once the
 * frame counter reaches its number. It decodes that group into an RGB picture that GetLastPicture
 * hands out. The caller, the playout thread and GPI waiters share the queue, counters and picture
 * under lock_.
 */
#include "platform/board/board.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/board/board_resources.h"
#include "platform/core/locations.h"
#include "platform/core/sync.h"
#include "platform/core/time.h"

namespace vlmsim {
namespace {

// Size in bytes of the key memory; PutAlpha and GetAlpha clip their count to it, so a count of
// 300000 moves only 262144 bytes.
constexpr int kKeyMemory = 262144;
// Most announcements kept in the AddData log; one more pushes out the oldest.
constexpr std::size_t kLogLimit = 65536;
// Milliseconds counted per field by RunAfterWaitGPI: 50 fields give a 1000 ms time-out.
constexpr int kFieldMs = 20;
// The file of the runtime folder in which a script closes GPI lines, and how
// often a wait looks at it.
constexpr const char* kClosedLinesFile = "gpi";
constexpr DWORD kClosedLinesPollMs = 10;

// Clamps a conversion result into a byte: -5 gives 0, 300 gives 255.
uint8_t Clip(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Studio-level YUV to 0x00RRGGBB.
uint32_t Rgb(int y, int u, int v) {
  // Fixed point with 8 fraction bits, rounded by adding 128: y 235 with u and v 128 gives c =
  // 65262, and (65262 + 128) >> 8 clips to 255 in each channel; y 16 gives 0 in each.
  const int c = 298 * (y - 16);
  const int d = u - 128;
  const int e = v - 128;
  const uint8_t r = Clip((c + 409 * e + 128) >> 8);
  const uint8_t g = Clip((c - 100 * d - 208 * e + 128) >> 8);
  const uint8_t b = Clip((c + 516 * d + 128) >> 8);
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

}  // namespace

std::string ClosedLinesFile() {
  return RuntimeFolder() + "/" + kClosedLinesFile;
}

// A function-local static: the board and its playout thread are built on first use and live until
// static destruction.
Board& Board::Get() {
  static Board board;
  return board;
}

Board::Board() : keyMemory_(kKeyMemory, 0) {
  // The wake event and the per-line events are auto-reset and start unsignaled, so each SetEvent
  // releases one wait and then clears itself.
  wake_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  for (Gpi& g : gpi_) g.event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // The thread starts last, once the events it waits on exist.
  playout_ = std::thread([this] { PlayoutLoop(); });
}

Board::~Board() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock so the playout loop, woken by wake_ below, sees it at its next check and
    // leaves.
    quit_ = true;
    running_ = false;
  }
  SetEvent(wake_);
  // Joined before the handles close and the fifo is freed, since the loop uses both.
  if (playout_.joinable()) playout_.join();
  CloseHandle(wake_);
  for (Gpi& g : gpi_) CloseHandle(g.event);
  std::free(fifo_);
  // A process that lets the board go holds none of it.
  GiveAllResources(getpid());
}

// --- Resources -------------------------------------------------------------------

int Board::Register(int n) {
  // A refused claim leaves held_ untouched; only numbers 0 to 31 are mirrored in held_, which
  // InUse reads.
  if (!TakeResource(n, getpid())) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  if (n >= 0 && n < 32) held_ |= 1u << n;
  return 1;
}

int Board::IsRegistered(int n) {
  return HoldsResource(n, getpid()) ? 1 : 0;
}

int Board::Unregister(int n) {
  GiveResource(n, getpid());
  std::lock_guard<std::mutex> hold(lock_);
  if (n >= 0 && n < 32) held_ &= ~(1u << n);
  return 1;
}

int Board::UnregisterAll() {
  GiveAllResources(getpid());
  std::lock_guard<std::mutex> hold(lock_);
  held_ = 0;
  return 1;
}

// --- Output, input window, key memory and mixer ----------------------------------

int Board::GetEnabledWindow() {
  std::lock_guard<std::mutex> hold(lock_);
  return enabledWindow_;
}

int Board::SetEnabledWindow(int mask, int on) {
  std::lock_guard<std::mutex> hold(lock_);
  // Only the bits of value 2 and 4 can change: a mask of 7 acts as 6, and the bit of value 1 keeps
  // its current state.
  mask &= 6;
  enabledWindow_ = on != 0 ? (enabledWindow_ | mask) : (enabledWindow_ & ~mask);
  return 1;
}

int Board::SetInputScale(int x, int y, int width, int height) {
  std::lock_guard<std::mutex> hold(lock_);
  // A zero or negative size is refused and the old window stays.
  if (width <= 0 || height <= 0) return 0;
  inX_ = x;
  inY_ = y;
  inWidth_ = width;
  inHeight_ = height;
  return 1;
}

int Board::GetInputScale(int* x, int* y, int* width, int* height) {
  std::lock_guard<std::mutex> hold(lock_);
  if (x != nullptr) *x = inX_;
  if (y != nullptr) *y = inY_;
  if (width != nullptr) *width = inWidth_;
  if (height != nullptr) *height = inHeight_;
  return 1;
}

int Board::GetOutputScale(int* x, int* y, int* width, int* height) {
  std::lock_guard<std::mutex> hold(lock_);
  if (x != nullptr) *x = 0;
  if (y != nullptr) *y = 0;
  if (width != nullptr) *width = outWidth_;
  if (height != nullptr) *height = outHeight_;
  return 1;
}

int Board::PutAlpha(const void* buffer, int count) {
  if (buffer == nullptr || count < 0) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  // Copies min(count, kKeyMemory) bytes, so the caller's buffer must hold at least that many.
  std::memcpy(keyMemory_.data(), buffer, static_cast<std::size_t>(std::min(count, kKeyMemory)));
  return 1;
}

int Board::GetAlpha(void* buffer, int count) {
  if (buffer == nullptr || count < 0) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  std::memcpy(buffer, keyMemory_.data(), static_cast<std::size_t>(std::min(count, kKeyMemory)));
  return 1;
}

int Board::SetMixerAlpha(int level) {
  std::lock_guard<std::mutex> hold(lock_);
  mixerAlpha_ = level;
  return 1;
}

int Board::SetBlender(int mode) {
  std::lock_guard<std::mutex> hold(lock_);
  blender_ = mode;
  return 1;
}

// --- The fifo ---------------------------------------------------------------------

void* Board::AllocFifo(int* size) {
  if (size == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  // Rounded down to whole 512-byte units: asking for 1000 gives 512, and anything under 512 fails.
  // The limit is checked against the size asked, before rounding.
  const int wanted = *size / 512 * 512;
  if (wanted <= 0 || *size > fifoLimit_) return nullptr;
  // Aligned for unbuffered reads straight into it.
  void* block = std::aligned_alloc(4096, (static_cast<std::size_t>(wanted) + 4095) / 4096 * 4096);
  if (block == nullptr) return nullptr;
  // A new fifo stops output and forgets every queued group and byte count, because old offsets
  // would point into freed memory.
  running_ = false;
  std::free(fifo_);
  fifo_ = static_cast<uint8_t*>(block);
  fifoSize_ = wanted;
  written_ = 0;
  consumed_ = 0;
  groups_.clear();
  stillLatched_ = false;
  *size = wanted;
  return fifo_;
}

int Board::ReleaseFifo() {
  std::lock_guard<std::mutex> hold(lock_);
  running_ = false;
  groups_.clear();
  std::free(fifo_);
  // Until a new AllocFifo, CheckFreeSize returns -1 and AddData returns 0.
  fifo_ = nullptr;
  fifoSize_ = 0;
  written_ = 0;
  consumed_ = 0;
  stillLatched_ = false;
  return 1;
}

int Board::SetFormat(int width, int height, int rate, int scale) {
  std::lock_guard<std::mutex> hold(lock_);
  // The format may not exceed the output size; a failed check changes nothing, a passed one stops
  // output.
  if (width <= 0 || height <= 0 || width > outWidth_ || height > outHeight_ || rate <= 0 || scale <= 0) return 0;
  running_ = false;
  width_ = width;
  height_ = height;
  rate_ = rate;
  scale_ = scale;
  // The picture is resized to width by height pixels and blanked, while pictureSerial_ keeps its
  // count.
  picture_.assign(static_cast<std::size_t>(width) * height, 0);
  return 1;
}

int Board::GetState() {
  std::lock_guard<std::mutex> hold(lock_);
  return running_ ? 1 : 0;
}

int Board::CheckFreeSize(int count) {
  std::lock_guard<std::mutex> hold(lock_);
  if (fifo_ == nullptr || count < 0) return -1;
  // The difference of the two counters is the queued bytes. With fifoSize_ 4096, written_ 5000 and
  // consumed_ 2000, 1096 bytes are free and the write offset returned is 5000 % 4096 = 904.
  const int64_t free = fifoSize_ - (written_ - consumed_);
  if (count > free) return -1;
  return static_cast<int>(written_ % fifoSize_);
}

int Board::AddData(int id, int field, int kind, int count) {
  std::lock_guard<std::mutex> hold(lock_);
  if (fifo_ == nullptr || count < 0) return 0;
  // The log keeps the newest kLogLimit announcements, each with the fifo offset its bytes start
  // at.
  if (log_.size() == kLogLimit) log_.pop_front();
  log_.push_back({id, field, kind, count, static_cast<int32_t>(written_ % fifoSize_)});
  // Pieces join the open group; after kind 4 closes a group, the next piece opens a new one.
  if (groups_.empty() || groups_.back().complete) groups_.emplace_back();
  Group& g = groups_.back();
  g.pieces.push_back({field, kind, count, written_});
  g.bytes += count;
  written_ += count;
  if (kind != 4) return 1;
  g.id = id;
  g.complete = true;
  // In drain mode, complete groups are consumed at once without being shown, and both counters
  // jump to the last id, so queued bytes never build up.
  if (drain_) {
    while (!groups_.empty() && groups_.front().complete) {
      consumed_ += groups_.front().bytes;
      lastShown_ = groups_.front().id;
      counter_ = groups_.front().id;
      groups_.pop_front();
    }
  } else if (!running_) {
    // While stopped, the first complete group may be shown as a still without being consumed.
    LatchStill();
  }
  return 1;
}

void Board::LatchStill() {
  // A still is shown at most once per stop, and only when the head group is complete and due by
  // the same rule Tick uses.
  if (stillLatched_ || groups_.empty() || !groups_.front().complete) return;
  const int expected = primed_ ? counter_ + 1 : counter_;
  if (groups_.front().id > expected) return;
  ShowGroup(groups_.front());
  stillLatched_ = true;
}

void Board::DropQueue() {
  groups_.clear();
  // Marking every written byte consumed frees the whole fifo without moving written_.
  consumed_ = written_;
  stillLatched_ = false;
  late_ = 0;
}

int Board::Run() {
  std::lock_guard<std::mutex> hold(lock_);
  StartOutput();
  return 1;
}

void Board::StartOutput() {
  // Needs a fifo; a call while already running keeps the first start time and tick count.
  if (running_ || fifo_ == nullptr) return;
  running_ = true;
  stillLatched_ = false;
  // Tick n falls due at runStart_ plus TickTime's offset for n, so tick 0 is due at once.
  runStart_ = timeGetTime();
  nextTick_ = 0;
  // Wakes the playout loop, which may be in a wait with no time-out.
  SetEvent(wake_);
}

int Board::Pause() {
  std::lock_guard<std::mutex> hold(lock_);
  // The queue and counters stay, so Run shows the same head group next.
  running_ = false;
  return 1;
}

int Board::Stop() {
  std::lock_guard<std::mutex> hold(lock_);
  running_ = false;
  DropQueue();
  return 1;
}

int Board::ResetCounter(int first) {
  std::lock_guard<std::mutex> hold(lock_);
  counter_ = first;
  // With primed_ cleared, the next tick uses first itself rather than first + 1: after
  // ResetCounter(10), a group numbered 12 is shown on the third tick that finds a complete group.
  primed_ = false;
  lastShown_ = first - 1;
  late_ = 0;
  return 1;
}

int Board::FrameNumber() {
  std::lock_guard<std::mutex> hold(lock_);
  return counter_;
}

int Board::LastFrameNumber() {
  std::lock_guard<std::mutex> hold(lock_);
  return lastShown_;
}

int Board::Time() {
  return static_cast<int>(timeGetTime());
}

int Board::Flush() {
  std::lock_guard<std::mutex> hold(lock_);
  DropQueue();
  return 1;
}

int Board::FlushTail() {
  std::lock_guard<std::mutex> hold(lock_);
  if (stillLatched_ && !groups_.empty()) {
    // The still on the output stays; what came after it goes.
    groups_.resize(1);
    // The kept group's bytes start at consumed_, so the write position moves back to just past
    // them; pieces of later groups now end beyond written_, and ShowGroup skips such pieces.
    written_ = consumed_ + groups_.front().bytes;
    late_ = 0;
  } else {
    // Nothing was shown of what is queued: all of it goes, and the space
    // it took is free again.
    groups_.clear();
    written_ = consumed_;
    late_ = 0;
  }
  return 1;
}

int Board::ClearTimeouts() {
  std::lock_guard<std::mutex> hold(lock_);
  timeouts_ = 0;
  return 1;
}

int Board::Timeouts() {
  std::lock_guard<std::mutex> hold(lock_);
  return timeouts_;
}

// --- Playout ----------------------------------------------------------------------

DWORD Board::TickTime(int64_t tick) const {
  // Ticks run at rate/scale per second: rate 25 with scale 1 puts tick 3 at 120 ms, and rate 30000
  // with scale 1001 puts tick 1 at 33 ms.
  return runStart_ + static_cast<DWORD>(tick * 1000 * scale_ / rate_);
}

void Board::PlayoutLoop() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!quit_) {
    DWORD wait = INFINITE;
    // The advance count is read before the clock, so served_ confirms only advances whose clock
    // change this pass saw.
    const uint64_t asked = advances_;
    const DWORD now = timeGetTime();
    // The signed difference stays right across clock wrap-around; a pass that wakes late runs
    // every missed tick in turn.
    while (running_ && static_cast<int32_t>(now - TickTime(nextTick_)) >= 0) {
      Tick();
      ++nextTick_;
    }
    // Sleeps until the next tick, or with no time-out while stopped.
    if (running_) wait = TickTime(nextTick_) - now;
    served_ = asked;
    caughtUp_.notify_all();
    // The lock is released during the wait so callers can change state and signal wake_.
    hold.unlock();
    WaitForSingleObject(wake_, wait);
    hold.lock();
  }
}

void Board::Tick() {
  if (groups_.empty() || !groups_.front().complete) {
    ++late_;  // nothing to show: what comes next is late by this tick
    return;
  }
  const Group& head = groups_.front();
  // The counter moves on every tick that finds a complete head, whether or not that head is shown;
  // a head with a higher id waits while the counter catches up.
  const int expected = primed_ ? counter_ + 1 : counter_;
  counter_ = expected;
  primed_ = true;
  if (head.id > expected) return;  // its time has not come: the picture holds
  // Ticks that found no complete group are charged to timeouts_ only when a group is finally
  // shown.
  timeouts_ += late_;
  late_ = 0;
  ShowGroup(head);
  consumed_ += head.bytes;
  lastShown_ = head.id;
  groups_.pop_front();
}

void Board::ShowGroup(const Group& group) {
  // Nothing is drawn before SetFormat and AllocFifo, and pictureSerial_ then stays put.
  if (width_ <= 0 || height_ <= 0 || fifo_ == nullptr) return;
  // Pieces that end past written_ were cut off by FlushTail.
  const int64_t limit = written_;
  bool video = false;
  alphaValid_[0] = alphaValid_[1] = false;
  // Video of kind 1 holds one field at two bytes per pixel, as Y0 U Y1 V. fieldLines rounds half
  // the height up, so 576 rows and 575 rows both give 288.
  const std::size_t line = static_cast<std::size_t>(width_) * 2;
  const int fieldLines = height_ / 2 + (height_ % 2);
  for (const Piece& p : group.pieces) {
    if (p.at + p.count > limit) continue;  // dropped since
    const int f = p.field != 0 ? 1 : 0;
    if (p.kind == 1) {
      // The picture is blanked only at the group's first video piece, so its two fields interleave
      // into one frame: field 0 fills even rows, field 1 odd rows.
      if (!video) std::fill(picture_.begin(), picture_.end(), 0u);
      video = true;
      for (int l = 0; l < fieldLines; ++l) {
        const int row = 2 * l + f;
        if (row >= height_) break;
        const int64_t start = p.at + static_cast<int64_t>(l) * static_cast<int64_t>(line);
        if (start >= p.at + p.count) break;
        uint32_t* out = picture_.data() + static_cast<std::size_t>(row) * width_;
        for (int x = 0; x < width_; x += 2) {
          const int64_t q = start + static_cast<int64_t>(x) * 2;
          // A short piece leaves its remaining rows untouched instead of reading past its own
          // bytes.
          if (q + 4 > p.at + p.count) break;
          const int y0 = RingByte(q), u = RingByte(q + 1), y1 = RingByte(q + 2), v = RingByte(q + 3);
          out[x] = Rgb(y0, u, v);
          // Each four bytes give two pixels sharing u and v; with an odd width, the last pair's
          // second pixel has no place.
          if (x + 1 < width_) out[x + 1] = Rgb(y1, u, v);
        }
      }
    } else if (p.kind == 2) {
      std::vector<uint8_t>& a = alpha_[f];
      // Key of kind 2 is one byte per pixel of one field; a short piece leaves the rest zero, and
      // a long one is cut at width times fieldLines.
      a.assign(static_cast<std::size_t>(width_) * fieldLines, 0);
      const int64_t n = std::min<int64_t>(p.count, static_cast<int64_t>(a.size()));
      for (int64_t i = 0; i < n; ++i) a[static_cast<std::size_t>(i)] = RingByte(p.at + i);
      alphaValid_[f] = true;
    }
  }
  // Blender mode 2 scales each channel by its key byte over 255: a channel of 200 under a key of
  // 128 becomes 200 * 128 / 255 = 100. A field with no key in this group stays as decoded.
  if (video && blender_ == 2) {
    for (int f = 0; f < 2; ++f) {
      if (!alphaValid_[f]) continue;
      for (int row = f, l = 0; row < height_; row += 2, ++l) {
        uint32_t* px = picture_.data() + static_cast<std::size_t>(row) * width_;
        const uint8_t* key = alpha_[f].data() + static_cast<std::size_t>(l) * width_;
        for (int x = 0; x < width_; ++x) {
          const uint32_t c = px[x], k = key[x];
          px[x] = ((((c >> 16) & 0xFF) * k / 255) << 16) | ((((c >> 8) & 0xFF) * k / 255) << 8) | ((c & 0xFF) * k / 255);
        }
      }
    }
  }
  // Groups that hold only key data leave the serial unchanged.
  if (video) ++pictureSerial_;
}

// --- GPI ----------------------------------------------------------------------------

int Board::SeizeGPI(int line) {
  if (line < 0 || line > 3) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  // Seizing is exclusive: a second SeizeGPI on the same line fails until FreeGPI.
  if (gpi_[line].seized) return 0;
  gpi_[line].seized = true;
  return 1;
}

int Board::FreeGPI(int line) {
  if (line < 0 || line > 3) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  gpi_[line].seized = false;
  return 1;
}

int Board::GetGPIInfo(int line, char* name, int size, int* closed, int* input) {
  if (line < 0 || line > 3) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  if (name != nullptr && size > 0) std::snprintf(name, static_cast<std::size_t>(size), "GPI %d", line + 1);
  if (closed != nullptr) *closed = gpi_[line].closedByDefault ? 1 : 0;
  if (input != nullptr) *input = gpi_[line].input ? 1 : 0;
  return 1;
}

int Board::SetGPIInfo(int line, int closed, int input) {
  if (line < 0 || line > 3) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  gpi_[line].closedByDefault = closed != 0;
  gpi_[line].input = input != 0;
  return 1;
}

int Board::RunAfterWaitGPI(int line, int fields) {
  if (line < 0 || line > 3) return 0;
  Gpi& g = gpi_[line];
  // A negative field count acts as zero, so the wait checks once and returns. The cap below
  // INFINITE stops a huge count from meaning no time-out.
  const int64_t ms = static_cast<int64_t>(std::max(fields, 0)) * kFieldMs;
  const DWORD timeout = static_cast<DWORD>(std::min<int64_t>(ms, INFINITE - 1));
  DWORD began;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // One wait per line at a time; a second caller gets 0 at once.
    if (g.waiting) return 0;
    // outcome holds 0 while pending, 1 to start output and 2 to give up.
    g.waiting = true;
    // The time-out counts from here, however often the wait wakes.
    began = timeGetTime();
    // A line raised before the wait began is taken at once.
    if (g.outcome != 1) g.outcome = 0;
  }
  const std::string closed = ClosedLinesFile();
  for (;;) {
    // The file is polled on every pass, outside the lock.
    TakeClosedLines(closed);
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (g.outcome != 0) break;
    }
    const DWORD passed = timeGetTime() - began;
    // Unsigned difference, so the check holds across clock wrap-around.
    if (passed >= timeout) break;
    // A line closed from outside is seen within a poll.
    WaitForSingleObject(g.event, std::min<DWORD>(timeout - passed, kClosedLinesPollMs));
  }
  std::lock_guard<std::mutex> hold(lock_);
  // Output starts under the same lock that ends the wait, and the outcome is cleared for the next
  // wait.
  const bool start = g.outcome == 1;
  g.outcome = 0;
  g.waiting = false;
  if (start) StartOutput();
  return start ? 1 : 0;
}

void Board::TakeClosedLines(const std::string& file) {
  struct stat st {};
  // Only a non-empty regular file owned by this user is taken; a link or a directory in its place
  // is left alone.
  if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || st.st_uid != getuid()) return;
  // Moved away before it is read, so that a line closed meanwhile makes a
  // new file instead of being lost with this one.
  const std::string taken = file + "." + std::to_string(getpid());
  if (rename(file.c_str(), taken.c_str()) != 0) return;
  char text[256];
  ssize_t got = 0;
  const int fd = open(taken.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    // At most 255 bytes are read, and the rest of a longer file is lost when it is removed.
    got = read(fd, text, sizeof text - 1);
    close(fd);
  }
  unlink(taken.c_str());
  if (got <= 0) return;
  text[got] = '\0';
  // Line numbers 0 to 3 apart by anything else: "0", "1 3", "2,0".
  std::lock_guard<std::mutex> hold(lock_);
  for (ssize_t i = 0; i < got; ++i) {
    const bool alone = (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]))) &&
                       !std::isdigit(static_cast<unsigned char>(text[i + 1]));
    if (alone && text[i] >= '0' && text[i] <= '3') {
      gpi_[text[i] - '0'].outcome = 1;
      SetEvent(gpi_[text[i] - '0'].event);
    }
  }
}

int Board::CancelWaitGPI(int line, int run) {
  if (line < 0 || line > 3) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  // Only a wait in progress can be cancelled.
  if (!gpi_[line].waiting) return 0;
  // A cancel with run set ends the wait as if the line had closed, so output starts; otherwise the
  // wait returns 0.
  gpi_[line].outcome = run != 0 ? 1 : 2;
  SetEvent(gpi_[line].event);
  return 1;
}

bool Board::GPIWaiting(int line) {
  if (line < 0 || line > 3) return false;
  std::lock_guard<std::mutex> hold(lock_);
  return gpi_[line].waiting;
}

bool Board::InUse() {
  std::lock_guard<std::mutex> hold(lock_);
  // The board counts as in use while any of resources 0 to 31 is held, or any line is seized or
  // awaited.
  if (held_ != 0) return true;
  for (const Gpi& g : gpi_) {
    if (g.seized || g.waiting) return true;
  }
  return false;
}

uint64_t Board::PictureSerial() {
  std::lock_guard<std::mutex> hold(lock_);
  return pictureSerial_;
}

void Board::RaiseGPI(int line) {
  if (line < 0 || line > 3) return;
  std::lock_guard<std::mutex> hold(lock_);
  // Sets the run outcome even when no wait is in progress; the next RunAfterWaitGPI on the line
  // then starts output at once.
  gpi_[line].outcome = 1;
  SetEvent(gpi_[line].event);
}

// --- Control --------------------------------------------------------------------------

int Board::Version() {
  std::lock_guard<std::mutex> hold(lock_);
  return version_;
}

void Board::SetOutputSize(int width, int height) {
  std::lock_guard<std::mutex> hold(lock_);
  if (width <= 0 || height <= 0) return;
  outWidth_ = width;
  outHeight_ = height;
  // A new output size also resets the input window to cover all of it.
  inX_ = inY_ = 0;
  inWidth_ = width;
  inHeight_ = height;
}

void Board::SetFifoLimit(int bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  fifoLimit_ = bytes;
}

void Board::SetVersion(int version) {
  std::lock_guard<std::mutex> hold(lock_);
  version_ = version;
}

void Board::SetClockDriven(bool driven) {
  ::SetClockDriven(driven);
  // Wakes the playout loop so it reads the clock again and recomputes its wait.
  SetEvent(wake_);
}

void Board::AdvanceClock(int milliseconds) {
  if (milliseconds < 0) return;
  ::AdvanceClock(static_cast<DWORD>(milliseconds));
  // The playout's next pass, which reads the clock after this, has done
  // what fell due.
  std::unique_lock<std::mutex> hold(lock_);
  // Each advance gets its own number. The wait ends when a playout pass that read the clock after
  // the advance has run, when the board quits, or after 10 seconds.
  const uint64_t asked = ++advances_;
  SetEvent(wake_);
  caughtUp_.wait_for(hold, std::chrono::seconds(10), [&] { return quit_ || served_ >= asked; });
}

void Board::SetDrain(bool drain) {
  std::lock_guard<std::mutex> hold(lock_);
  drain_ = drain;
}

int Board::GetAddDataLog(VlmSimAnnouncement* records, int max) {
  std::lock_guard<std::mutex> hold(lock_);
  const int n = static_cast<int>(log_.size());
  // Copies at most max records, or none when records is null, but always returns the full count.
  for (int i = 0; i < n && i < max && records != nullptr; ++i) records[i] = log_[static_cast<std::size_t>(i)];
  return n;
}

void Board::ClearAddDataLog() {
  std::lock_guard<std::mutex> hold(lock_);
  log_.clear();
}

int Board::GetLastPicture(uint32_t* pixels, int max, int* width, int* height) {
  std::lock_guard<std::mutex> hold(lock_);
  if (width != nullptr) *width = width_;
  if (height != nullptr) *height = height_;
  // Width and height are reported even before any picture has been shown, and the result stays 0
  // until one has been.
  if (pictureSerial_ == 0 || picture_.empty()) return 0;
  const int n = static_cast<int>(picture_.size());
  // Copies min(pixel count, max) pixels, with a negative max copying none, and returns the full
  // count.
  if (pixels != nullptr) std::copy_n(picture_.begin(), std::min(n, std::max(max, 0)), pixels);
  return n;
}

}  // namespace vlmsim
