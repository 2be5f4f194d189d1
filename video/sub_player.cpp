/*
 * Plays a stretch of the time-line's video as AVI frames on two threads and shows them in a
 * preview window. BuildPlayList maps each project frame to a source frame and index entry, and
 * PrepareKeyFrames swaps in cached key-frame data where decoding would not follow on from the
 * frame before. The reader thread copies entry data into a pipe, a display thread created
 * suspended is resumed by Run, and GetState merges the two threads' states with the player's own.
 * A program-wide stop flag with its event, and the last picture shown, are shared by every player:
 * the flag ends the threads, and the last picture fills gaps at the start of the next play. The
 * play clock follows the audio position while it advances and otherwise runs on the system clock.
 */
#include "video/sub_player.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/key_frame.h"
#include "media/video_data.h"
#include "media/video_source_hooks.h"
#include "model/film.h"
#include "model/message_box.h"
#include "model/text_format.h"
#include "model/time_code.h"
#include "model/ui_strings.h"
#include "platform/core/sync.h"
#include "platform/core/threads.h"
#include "platform/core/time.h"
#include "platform/gui/gui.h"
#include "video/fifo_pipe.h"
#include "video/player.h"
#include "video/player_hooks.h"
#include "video/preview_window.h"

namespace {

// Passed to CreateThread as the stack size for both threads.
constexpr SIZE_T kThreadStack = 4096;
// The audio may stand still this long while it drains its last buffers.
constexpr DWORD kDrainHoldMs = 10000;

// One manual-reset event for the whole program, created on first use; it stays set until
// ClearStop, so every waiter wakes on one RaiseStop.
HANDLE StopEvent() {
  static HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Whether source is still one of the open video sources: the last shown
// source may have been closed since.
bool IsOpenSource(const AVIVideoData* source) {
  for (VideoData* v = VideoData::Head(); v != nullptr; v = v->next) {
    if (v == source) return true;
  }
  return false;
}

}  // namespace

// Program-wide: every player shares the stop flag and the last-shown picture, which a later play
// reads for its gap fill.
std::atomic<int32_t> AviSubPlayer::stopFlag_{0};
std::atomic<AVIVideoData*> AviSubPlayer::lastShownSource_{nullptr};
std::atomic<int32_t> AviSubPlayer::lastShownFrame_{-1};
std::atomic<bool> AviSubPlayer::lastImageComplete_{false};

// Rounds to whole milliseconds, e.g. 25 fps gives 40.499, so 40, and 29.97 gives 33.865, so 33;
// zero, negative or NaN rates give 40.
int32_t FrameMsAt(float rate) {
  if (!(rate > 0)) return 40;
  return static_cast<int32_t>(1000.0 / rate + 0.499);
}

// --- Program-wide state ----------------------------------------------------------

void AviSubPlayer::RaiseStop() {
  // The flag is set before the event, so a thread woken by the event already reads Stopping as
  // true.
  stopFlag_.exchange(1);
  SetEvent(StopEvent());
}

void AviSubPlayer::ClearStop() {
  // The event is reset before the flag clears, so no StopWait between the two steps returns early
  // while the flag reads clear.
  ResetEvent(StopEvent());
  stopFlag_.exchange(0);
}

bool AviSubPlayer::Stopping() {
  return stopFlag_.load() != 0;
}

bool AviSubPlayer::StopWait(DWORD milliseconds) {
  // A zero wait only yields the rest of the time slice; either way the result is the flag, not
  // whether the wait timed out.
  if (milliseconds == 0) {
    Sleep(0);
  } else {
    WaitForSingleObject(StopEvent(), milliseconds);
  }
  return Stopping();
}

void AviSubPlayer::ForgetLastShownSource() {
  lastShownSource_ = nullptr;
}

void AviSubPlayer::ForgetLastShownPicture() {
  lastShownSource_ = nullptr;
  lastShownFrame_ = -1;
  lastImageComplete_ = false;
}

void AviSubPlayer::SetLastShown(AVIVideoData* source, int32_t frame) {
  lastShownSource_ = source;
  lastShownFrame_ = frame;
}

bool AviSubPlayer::AutoCloseCodec() {
  return TheVideoPlayer != nullptr && TheVideoPlayer->autoCloseCodec;
}

// --- Life ------------------------------------------------------------------------

AviSubPlayer::AviSubPlayer() {
  zoom = VideoPlayer::zoom;
}

AviSubPlayer::~AviSubPlayer() {
  // The pipe goes first, and the DC is released while the preview still exists; clearing owner
  // keeps the window's handlers from calling back into a deleted player.
  fifo.reset();
  if (codec != nullptr) {
    ICClose(codec);
    codec = nullptr;
  }
  if (preview != nullptr) {
    if (dc != nullptr) ReleaseDC(*preview, dc);
    preview->owner = nullptr;
    preview->ShutDownWindow();
    preview = nullptr;
  }
  dc = nullptr;
  TKeyFrame::FreeAll();
  ForgetLastShownPicture();
}

bool AviSubPlayer::CopyInFormat(const BITMAPINFOHEADER* format, uint32_t size) {
  // Anything shorter than a header is refused, and on any failure the format held before is kept.
  if (format == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
  if (!copy) return false;
  std::memcpy(copy.get(), format, size);
  inFormat = std::move(copy);
  inFormatSize = size;
  return true;
}

// --- What the player and the time-line call --------------------------------------

void AviSubPlayer::Close() {
  ReleaseCodec();
}

int32_t AviSubPlayer::GetState() {
  const int32_t s = state;
  // Only a running player looks at its threads; a failure of either thread outranks every other
  // state.
  if (s != kSubRunning) return s;
  if (readerState == kSubFailed || displayState == kSubFailed) return kSubFailed;
  if (displayState != kSubRunning) return displayState;
  if (readerState == kSubRunning) return kSubRunning;
  // Frames handed to a codec ahead are still to be shown.
  if (shown - ahead < readIndex) return kSubRunning;
  return readerState;
}

bool AviSubPlayer::CanContinueWith(const SubPlayerInfo& stream) {
  const BITMAPINFOHEADER* in = InFormat();
  const BITMAPINFOHEADER* f = stream.format;
  if (in == nullptr || f == nullptr || stream.formatSize < static_cast<int32_t>(sizeof(BITMAPINFOHEADER)))
    return false;
  const int32_t chosen = VideoPlayer::defaultDrawType;
  // A hand player stands in for a codec drawing that the format did not get.
  const bool standIn = drawType == 4 && (chosen == 2 || chosen == 3);
  // A default draw type of 1 accepts any draw type; otherwise the draw type must match, or be the
  // hand player standing in for 2 or 3. The frame time must also still match the project rate.
  return SameFrameFormat(in, f) && frameMs == FrameMsAt(ProjectFrameRate()) &&
         (chosen == 1 || chosen == drawType || standIn);
}

void AviSubPlayer::Run(HWND) {
  // Only a prepared play starts; the display thread waits suspended until here.
  if (state != kSubPrepared) return;
  skipped = 0;
  StartClock();
  // Running from here on, before the thread gets to say so itself.
  displayState = kSubRunning;
  if (displayThread != nullptr) ResumeThread(displayThread);
  state = kSubRunning;
}

void AviSubPlayer::Stop() {
  if (state != kSubRunning) return;
  RaiseStop();
  StopClock();
  state = (readerState == kSubFailed || displayState == kSubFailed) ? kSubFailed : kSubEnded;
}

int32_t AviSubPlayer::GetFrame() {
  return shown - ahead;
}

void AviSubPlayer::ReportSkippedFrames(HWND owner, bool* showOption) {
  if (skipped == 0) return;
  // Swapping in zero keeps frames dropped during the report for the next one.
  const int32_t n = skipped.exchange(0);
  VideoPlayerHooks& hooks = CurrentVideoPlayerHooks();
  hooks.ShowStatusText(FormatText(GetString(ui_string::kFramesDropped), n).c_str());
  CurrentMessageBoxPresenter().Beep(MB_ICONHAND);
  // A drag in progress keeps its capture; no box breaks into it.
  if (GetCapture() == nullptr)
    hooks.RunTimeoutsDialog(owner, GetString(ui_string::kAviVideoPlayer), n, showOption);
}

void AviSubPlayer::SetFocus() {
  if (preview == nullptr || !preview->IsWindow()) return;
  ShowWindow(*preview, SW_SHOWNORMAL);
  ::SetFocus(*preview);
}

bool AviSubPlayer::HasIdlePreview() {
  const int32_t s = GetState();
  // A preview counts as idle only while nothing is prepared or playing in it.
  if (s == kSubPrepared || s == kSubRunning) return false;
  return preview != nullptr;
}

// --- Hooks with a common form ----------------------------------------------------

void AviSubPlayer::ResetPosition() {
  ForgetLastShownSource();
}

void AviSubPlayer::ReaderEnded() {
  readerRunning = false;
}

void AviSubPlayer::DisplayEnded() {
  displayRunning = false;
}

DWORD AviSubPlayer::Clock() {
  return timeGetTime();
}

// --- The preview window's size and z-order ---------------------------------------

void AviSubPlayer::PreviewClientSize(int32_t videoWidth, int32_t videoHeight, int32_t zoom,
                                     int32_t screenWidth, int32_t screenHeight, int32_t* width,
                                     int32_t* height) {
  auto side = [zoom](int32_t video, int32_t screen) {
    // The zoom is in sixteenths (8, 16 or 32 here), capped at three quarters of the screen and
    // never under 8; e.g. 640 wide at zoom 32 on a 1024 screen wants 1280 and gets 768.
    const int64_t wanted = static_cast<int64_t>(video) * zoom / 16;
    const int64_t most = static_cast<int64_t>(screen) * 3 / 4;
    return static_cast<int32_t>(std::max<int64_t>(8, std::min(wanted, most)));
  };
  *width = side(videoWidth, screenWidth);
  *height = side(videoHeight, screenHeight);
}

void AviSubPlayer::ApplyZoom() {
  if (preview == nullptr || !preview->IsWindow()) return;
  HWND w = *preview;
  // While not ready, the window's paints post no redraw, so no picture is drawn at a half-set
  // size.
  preview->ready = false;
  // A zoom set on a settings page leaves the keys there.
  if (IsIconic(w)) ShowWindow(w, SW_SHOWNOACTIVATE);
  zoom = VideoPlayer::zoom;
  const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int32_t cw = 0, ch = 0;
  PreviewClientSize(videoWidth, videoHeight, zoom, screenWidth, GetSystemMetrics(SM_CYSCREEN), &cw, &ch);
  RECT client, outer;
  GetClientRect(w, &client);
  GetWindowRect(w, &outer);
  // The border is added back: an outer width of 656 around a 640 client, for a new client of 320,
  // gives 336.
  const int width = (outer.right - outer.left) + cw - (client.right - client.left);
  const int height = (outer.bottom - outer.top) + ch - (client.bottom - client.top);
  if (width != outer.right - outer.left || height != outer.bottom - outer.top) {
    ResetPosition();
    // The window goes to the top-right corner below one caption height, where the preview first
    // opens when no earlier place is known.
    SetWindowPos(w, nullptr, screenWidth - width, GetSystemMetrics(SM_CYCAPTION), width, height,
                 SWP_NOZORDER);
    // Records the new size as the program's, so that closing the window does not keep it as a size
    // the user chose.
    preview->SizedByProgram();
    InvalidateRect(w, nullptr, TRUE);
  }
  SetOnTop(VideoPlayer::onTop);
  preview->ready = true;
}

void AviSubPlayer::SetOnTop(bool on) {
  if (preview == nullptr || !preview->IsWindow()) return;
  HWND w = *preview;
  const LONG ex = GetWindowLong(w, GWL_EXSTYLE);
  // Nothing changes if the top-most bit already matches; the style alone does not move the window
  // between z-order bands, so SetWindowPos follows.
  if (((ex & WS_EX_TOPMOST) != 0) == on) return;
  SetWindowLong(w, GWL_EXSTYLE, on ? (ex | WS_EX_TOPMOST) : (ex & ~static_cast<LONG>(WS_EX_TOPMOST)));
  RECT r;
  GetWindowRect(w, &r);
  SetWindowPos(w, on ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE);
}

// --- The play clock --------------------------------------------------------------

void AviSubPlayer::StartClock() {
  // Kept so that StopClock ends the 10 ms timer period only if it began.
  timerPeriod_ = timeBeginPeriod(10) == TIMERR_NOERROR;
  audio_ = CurrentVideoPlayerHooks().Audio();
  const int32_t p = audio_ != nullptr ? audio_->GetPosition() : -1;
  // Without audio the position is -1 and the clock runs on the system time alone.
  synchronised = VideoPlayer::synchronize && p >= 0;
  audioBase = p;
  lastAudio = p;
  const DWORD now = Clock();
  clockBase = now;
  lastClock = now;
  lastAdvance = now;
}

int32_t AviSubPlayer::Elapsed() {
  const DWORD now = Clock();
  if (synchronised) {
    const int32_t p = audio_ != nullptr ? audio_->GetPosition() : -1;
    const int32_t last = lastAudio;
    if (p < 0) {
      synchronised = false;
    } else if (p > last) {
      // The clock is pinned to the audio: 1200 ms of audio past audioBase puts clockBase 1200 ms
      // before now.
      clockBase = now - static_cast<DWORD>(p - audioBase);
      lastAdvance = now;
      lastAudio = p;
    } else if (p == last) {
      const int32_t engine = audio_->GetState();
      // Audio state 3 keeps the clock pinned while the position stands; state 7 only keeps it
      // within kDrainHoldMs of the last advance, without moving lastAdvance. Any other state drops
      // the sync.
      if (engine == 3) {
        clockBase = now - static_cast<DWORD>(p - audioBase);
        lastAdvance = now;
      } else if (engine == 7 && now - lastAdvance < kDrainHoldMs) {
        clockBase = now - static_cast<DWORD>(p - audioBase);
      } else {
        synchronised = false;
      }
    } else {
      // The audio went back (a loop): the video runs on, and later
      // positions count from where it stands.
      audioBase -= static_cast<int32_t>(now - lastClock) + (last - p);
      lastAdvance = now;
      lastAudio = p;
    }
  }
  lastClock = now;
  // Unsigned subtraction, so the result stays right across the wrap of the system's millisecond
  // count.
  return static_cast<int32_t>(now - clockBase);
}

void AviSubPlayer::StopClock() {
  synchronised = false;
  // A day ahead: every frame is due at once.
  clockBase = Clock() - static_cast<DWORD>(kDayMs);
  if (timerPeriod_) timeEndPeriod(10);
  timerPeriod_ = false;
}

// --- The play list ---------------------------------------------------------------

void AviSubPlayer::FreePlayList() {
  playList.reset();
  count = 0;
}

int32_t AviSubPlayer::BuildPlayList(Film* segments, int32_t start, int32_t end, uint32_t* largest) {
  const float rate = ProjectFrameRate();
  // Start and end arrive in milliseconds and become project frames; the list holds one entry per
  // frame in [first, last).
  const int32_t first = MsToFrames(start, rate);
  const int32_t last = MsToFrames(end, rate);
  state = kSubPreparing;
  FreePlayList();
  readerState = 0;
  displayState = 0;
  readIndex = 0;
  skipTo = 0;
  shown = 0;
  ahead = 0;
  clockBase = 0;
  // The counters are reset before this check, so a refused play leaves no old positions behind.
  if (first >= last) return kErrInvalidParameter;

  Film* firstVideo = segments;
  // The first segment with video still running at or after the first frame sets the format that
  // the whole play must share.
  while (firstVideo != nullptr &&
         (firstVideo->video == nullptr || MsToFrames(firstVideo->end, rate) <= first))
    firstVideo = firstVideo->next;
  auto* source0 = firstVideo != nullptr ? dynamic_cast<AVIVideoData*>(firstVideo->video) : nullptr;
  if (source0 == nullptr || source0->Format() == nullptr) return kErrCancelled;
  *largest = source0->largestFrame;
  if (int32_t code = InitOutput(source0, true); code != 0) return code;

  const int32_t n = last - first;
  std::unique_ptr<FrameEntry[]> list(new (std::nothrow) FrameEntry[static_cast<std::size_t>(n)]);
  if (!list) return kErrNoMemory;

  // The gap fill: the picture on screen when it is whole and still decodes
  // under this play's format, else nothing.
  AVIVideoData* gapSource = nullptr;
  int32_t gapFrame = -1;
  if (lastImageComplete_) {
    AVIVideoData* shownSource = lastShownSource_;
    if (shownSource != nullptr && IsOpenSource(shownSource) && shownSource->Format() != nullptr &&
        SameFrameFormat(shownSource->Format(), source0->Format())) {
      gapSource = shownSource;
      gapFrame = lastShownFrame_;
    }
  }
  int32_t cur = first;
  for (Film* s = segments; s != nullptr && cur < last; s = s->next) {
    if (s->video == nullptr) continue;
    const int32_t segStart = MsToFrames(s->start, rate);
    const int32_t segEnd = MsToFrames(s->end, rate);
    if (segEnd <= cur) continue;
    auto* source = dynamic_cast<AVIVideoData*>(s->video);
    if (source == nullptr || source->Format() == nullptr) return kErrInvalidParameter;
    // One codec decodes the whole play under the first source's format.
    if (!SameFrameFormat(source->Format(), source0->Format())) return kErrFrameFormat;
    *largest = std::max(*largest, source->largestFrame);
    // Frames before this segment starts get the gap picture, or stay empty when there is none.
    const int32_t gapEnd = std::min(segStart, last);
    if (cur < gapEnd) {
      if (gapSource != nullptr) {
        for (int32_t f = cur; f < gapEnd; ++f) {
          FrameEntry& e = list[static_cast<std::size_t>(f - first)];
          e.source = gapSource;
          e.frame = gapFrame;
        }
      }
      cur = gapEnd;
    }
    const int32_t in = MsToFrames(s->in, rate);
    const int32_t segLast = std::min(segEnd, last);
    for (; cur < segLast; ++cur) {
      FrameEntry& e = list[static_cast<std::size_t>(cur - first)];
      e.source = source;
      // Segment frames count from its in point: first 12, a segment starting at 10 with in 5 gives
      // source frame 7.
      e.frame = cur - segStart + in;
    }
    gapSource = source;
    // The segment's last picture, e.g. 19 − 10 + 5 = 14 for frames 10 to 19, holds through any gap
    // after it.
    gapFrame = segLast - 1 - segStart + in;
  }
  // Frames after the last segment repeat the last picture.
  for (; cur < last && gapSource != nullptr; ++cur) {
    FrameEntry& e = list[static_cast<std::size_t>(cur - first)];
    e.source = gapSource;
    e.frame = gapFrame;
  }

  // Each frame reads the index entry that holds its data; a frame showing
  // the same data as the one before repeats it without a read.
  AVIVideoData* prevSource = nullptr;
  int32_t prevFrame = -1;
  for (int32_t i = 0; i < n; ++i) {
    FrameEntry& e = list[static_cast<std::size_t>(i)];
    if (e.source == nullptr) continue;
    // An empty entry is replaced by the nearest earlier one with data.
    e.frame = e.source->PrevNonEmpty(e.frame);
    // A repeat is left with no source: the reader skips it and the picture on screen stays.
    if (e.source == prevSource && e.frame == prevFrame) {
      e.source = nullptr;
      e.frame = 0;
      e.size = 0;
      continue;
    }
    // A source without an index gets size 0.
    e.size = e.source->index.empty() ? 0 : e.source->index[static_cast<std::size_t>(e.frame)].dwChunkLength;
    prevSource = e.source;
    prevFrame = e.frame;
  }
  playList = std::move(list);
  count = n;
  // The list is kept even if the key-frame step then fails.
  return PrepareKeyFrames();
}

int32_t AviSubPlayer::PrepareKeyFrames() {
  if (count <= 0) return 0;
  FrameEntry* previous = &playList[0];
  for (int32_t i = 1; i < count; ++i) {
    FrameEntry& e = playList[static_cast<std::size_t>(i)];
    if (e.source == nullptr) continue;
    // Key frames decode on their own; other frames need the data before them, which the play skips
    // after a cut or a repeat.
    if (!e.source->IsKeyFrame(e.frame)) {
      // The decoder continues only from the data just before this frame.
      const int32_t before = e.source->PrevNonEmpty(e.frame - 1);
      if (previous->source != e.source || previous->frame != before) {
        TKeyFrame* record = TKeyFrame::Find(e.source, e.frame);
        // A missing record fails the whole play, as does one whose data cannot be filled.
        if (record == nullptr) return kErrNotKeyFrame;
        if (!record->data || record->dataSize <= 0) {
          if (int32_t code = FillKeyFrame(*record); code != 0) return code;
        }
        // A cached entry is never read from the file: ReadEntry returns at once for it.
        e.cached = record->data.get();
        e.size = static_cast<uint32_t>(record->dataSize);
      }
    }
    previous = &e;
  }
  return 0;
}

int32_t AviSubPlayer::FillKeyFrame(TKeyFrame&) {
  return kErrNotKeyFrame;
}

// --- Threads ---------------------------------------------------------------------

DWORD AviSubPlayer::ReaderThreadProc(LPVOID player) {
  auto* self = static_cast<AviSubPlayer*>(player);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  self->ReaderBody();
  self->ReaderEnded();
  return 0;
}

DWORD AviSubPlayer::DisplayThreadProc(LPVOID player) {
  auto* self = static_cast<AviSubPlayer*>(player);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  self->DisplayBody();
  self->DisplayEnded();
  return 0;
}

int32_t AviSubPlayer::StartReader() {
  // Running from here on, so that GetState never sees a reader not yet started.
  readerState = kSubRunning;
  // The same stack size serves both threads.
  readerThread = CreateThread(nullptr, kThreadStack, &ReaderThreadProc, this, 0, nullptr);
  if (readerThread == nullptr) {
    readerState = 0;
    return kErrNoMemory;
  }
  readerRunning = true;
  return 0;
}

int32_t AviSubPlayer::StartDisplay() {
  // Created suspended so that no frame is shown before Run starts the clock.
  displayThread = CreateThread(nullptr, kThreadStack, &DisplayThreadProc, this, CREATE_SUSPENDED, nullptr);
  if (displayThread == nullptr) return kErrNoMemory;
  displayRunning = true;
  return 0;
}

void AviSubPlayer::EndThreads() {
  RaiseStop();
  // The stop is raised and the pipe released before the waits without limit.
  if (fifo) fifo->Release(kNotRead, 0);
  if (readerThread != nullptr) {
    WaitForSingleObject(readerThread, INFINITE);
    CloseHandle(readerThread);
    readerThread = nullptr;
    readerRunning = false;
  }
  if (displayThread != nullptr) {
    // It may never have been resumed.
    ResumeThread(displayThread);
    WaitForSingleObject(displayThread, INFINITE);
    CloseHandle(displayThread);
    displayThread = nullptr;
    displayRunning = false;
  }
  fifo.reset();
}

int32_t AviSubPlayer::ReaderBody() {
  readerState = kSubRunning;
  readIndex = 0;
  while (readIndex < count) {
    if (Stopping()) return kErrCancelled;
    FrameEntry& e = playList[static_cast<std::size_t>(readIndex.load())];
    const int32_t code = ReadEntry(e);
    if (Stopping()) return kErrCancelled;
    if (code == kErrRead) {
      readerState = kSubFailed;
      return kErrRead;
    }
    if (code != 0) continue;  // no room yet: the display frees some
    ++readIndex;
    // Entries up to skipTo are marked skipped and get no read.
    while (readIndex < skipTo && readIndex < count) {
      playList[static_cast<std::size_t>(readIndex.load())].position = kSkipped;
      ++readIndex;
    }
  }
  readerState = kSubEnded;
  return 0;
}

int32_t AviSubPlayer::ReadEntry(FrameEntry& entry) {
  // Repeats and cached key frames need no data in the pipe.
  if (entry.source == nullptr || entry.cached != nullptr) return 0;
  // A negative position means no room yet; ReaderBody then tries the same entry again.
  const int32_t pos = fifo->GetWritePos(entry.size, true);
  if (pos < 0 || Stopping()) return kErrCancelled;
  if (entry.source->ReadEntryData(entry.frame, fifo->base() + pos, entry.size) != 0) return kErrRead;
  // The data is written before the commit, and position tells the display where the entry's data
  // lies.
  fifo->Commit(pos, entry.size);
  entry.position = pos;
  return 0;
}
