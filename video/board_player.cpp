/*
 * Plays a list of AVI frames through the board. The feeder thread reads frame data, together with
 * the audio interleaved between frames, from the files straight into the device ring and announces
 * each frame. The monitor thread waits for the board to show the last frame. Start builds the play
 * list, opens one unbuffered handle per source, sets up the audio wrappers, starts both threads
 * and waits for the ring to fill. Run then starts the clock and the board, and Stop and Finish
 * raise the stop flag, release any waiting audio reader and tear things down. frameBase maps
 * play-list indexes to the frame ids the board counts, and readIndex is the next entry the feeder
 * handles.
 */
#include "video/board_player.h"

#include <algorithm>
#include <new>

#include "media/audio_readers.h"
#include "media/video_data.h"
#include "model/film.h"
#include "model/film_list.h"
#include "model/message_box.h"
#include "model/time_code.h"
#include "platform/core/files.h"
#include "platform/core/sync.h"
#include "platform/core/threads.h"
#include "platform/core/time.h"
#include "video/board_audio.h"
#include "video/board_messenger.h"
#include "video/player.h"
#include "video/velmora_api.h"
#include "video/velmora_device.h"

namespace {

// Sector size used to align reads, since handles opened without buffering need sector-aligned
// offsets and lengths.
constexpr int32_t kSector = 512;
// Largest byte span of one grouped read, measured from its first frame's start.
constexpr int64_t kLargestRead = 786432;
// Most frames gathered into one read.
constexpr int32_t kLargestGroup = 51;
// Longest time Start waits for the prefill event.
constexpr DWORD kPrefillWaitMs = 5000;
// Kind given to vdc_AddData for ring bytes announced as something other than a frame: sector
// padding and trailing audio.
constexpr int kSkipKind = 5;

// A frame's file offset is its index offset plus the movi data position.
int64_t DataOffset(const AVIVideoData* source, int32_t frame) {
  return source->index[static_cast<std::size_t>(frame)].offset +
         source->moviDataPosition;
}

int64_t DataSize(const AVIVideoData* source, int32_t frame) {
  return source->index[static_cast<std::size_t>(frame)].dwChunkLength;
}

// Guards index access; callers check it before using DataOffset and DataSize.
bool HasEntry(const AVIVideoData* source, int32_t frame) {
  return frame >= 0 && static_cast<std::size_t>(frame) < source->index.size();
}

}  // namespace

// --- FastFile ----------------------------------------------------------------------

std::function<void(int64_t, int32_t)> FastFile::observer;

// Each node holds one unbuffered, sequential read handle for one source and links to the next
// node.
FastFile::FastFile(AVIVideoData* source, FastFile* next)
    : next(next),
      source(source),
      file(source->OpenReadHandle(FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN |
                                  FILE_ATTRIBUTE_READONLY)) {}

FastFile::~FastFile() {
  if (file != INVALID_HANDLE_VALUE && file != nullptr) CloseHandle(file);
}

// The observer sees every requested read, even when the handle failed to open. A read succeeds
// when it reaches offset and returns at least least bytes, which lets the last block of a file
// come back short.
bool FastFile::Read(int64_t offset, void* buffer, int32_t length, int32_t least) {
  if (observer) observer(offset, length);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return false;
  LARGE_INTEGER to, at;
  to.QuadPart = offset;
  if (!SetFilePointerEx(file, to, &at, FILE_BEGIN) || at.QuadPart != offset) return false;
  DWORD got = 0;
  return ReadFile(file, buffer, static_cast<DWORD>(length), &got, nullptr) && got >= static_cast<DWORD>(least);
}

// --- Life --------------------------------------------------------------------------

VelmoraAviPlayer::VelmoraAviPlayer(const SubPlayerInfo& stream, float rate, HWND notify) {
  drawType = 2;
  frameRate = rate;
  frameMs = FrameMsAt(rate);
  // Without a usable input format, the player stays unusable and never touches the board.
  if (!CopyInFormat(stream.format, static_cast<uint32_t>(std::max(stream.formatSize, 0)))) {
    state = kSubUnusable;
    return;
  }
  BoardMessenger* messenger = CurrentBoardMessenger();
  if (messenger != nullptr) messenger->SetBoardPlayer(this);
  if (messenger != nullptr && messenger->BoardHandedOver()) {
    // The board stays with the program it was handed to.
    state = TheVelmoraDevice.CheckVersion() == 0 ? kSubReady : kSubUnusable;
    return;
  }
  const BITMAPINFOHEADER* f = InFormat();
  // The height may be negative for a top-down bitmap, so the board gets its magnitude.
  if (TheVelmoraDevice.Open(f->biWidth, std::abs(f->biHeight), f->biBitCount, notify) == 0) {
    deviceOpen = true;
    state = kSubReady;
  } else {
    TheVelmoraDevice.Close();
    state = kSubUnusable;
  }
}

// Stops and finishes playback, then closes the board only if this player opened it.
VelmoraAviPlayer::~VelmoraAviPlayer() {
  Stop();
  Finish(true);
  if (deviceOpen) {
    if (formatted) TheVelmoraDevice.Stop();
    TheVelmoraDevice.Close();
    deviceOpen = false;
  }
  if (BoardMessenger* messenger = CurrentBoardMessenger()) messenger->SetBoardPlayer(nullptr);
}

// Returns 0 at once if source is already set up. Otherwise it stops any running format, reopens
// the device if it is closed, and sets the source's format at the frame rate. With atStart and an
// auto-closing codec, the last shown source is forgotten first, so the board is always set up
// afresh.
int32_t VelmoraAviPlayer::InitOutput(AVIVideoData* source, bool atStart) {
  if (atStart && AutoCloseCodec()) ForgetLastShownSource();
  if (source == LastShownSource()) return 0;
  ForgetLastShownSource();
  ResetPosition();
  if (source->Format() == nullptr || !CopyInFormat(source->Format(), source->formatSize)) return kErrNoMemory;
  VelmoraDevice& d = TheVelmoraDevice;
  if (formatted) {
    d.Stop();
    formatted = false;
  }
  if (atStart && AutoCloseCodec() && deviceOpen) {
    d.Close();
    deviceOpen = false;
  }
  const BITMAPINFOHEADER* f = InFormat();
  if (!deviceOpen) {
    const int32_t code = d.Open(f->biWidth, std::abs(f->biHeight), f->biBitCount, nullptr);
    if (code != 0) {
      d.Close();
      state = kSubUnusable;
      return code;
    }
    deviceOpen = true;
  }
  const int32_t code = d.SetFormat(*f, frameRate);
  if (code == 0) formatted = true;
  return code;
}

// Forgets the last picture, so the next ShowStill loads it again.
void VelmoraAviPlayer::ReleaseCodec() {
  ForgetLastShownPicture();
  if (!deviceOpen) return;
  if (formatted) TheVelmoraDevice.Stop();
  formatted = false;
  TheVelmoraDevice.Close();
  deviceOpen = false;
}

DWORD VelmoraAviPlayer::Clock() {
  // Uses board time when the API is loaded, otherwise system milliseconds.
  return InitVelmoraAPIClass::IsLoaded() ? static_cast<DWORD>(VelmoraApi.vdc_GetTime()) : timeGetTime();
}

int32_t VelmoraAviPlayer::GetFrame() {
  // After a feeder failure, the feeder's position is reported; otherwise the board's frame id
  // minus frameBase gives the play-list index.
  if (readerState == kSubFailed) return readIndex;
  return TheVelmoraDevice.GetFrameNumber() - frameBase;
}

// --- Play --------------------------------------------------------------------------

int32_t VelmoraAviPlayer::Start(Film* segments, int32_t start, int32_t end, FilmListHead& films) {
  // Works only from the ready state. The board is stopped, paused and its counter zeroed so that
  // frame ids start at frameBase 0, and a failing step returns its code.
  if (state != kSubReady) return kErrInvalidParameter;
  VelmoraDevice& d = TheVelmoraDevice;
  d.Stop();
  d.Pause();
  d.ResetCounter(0);
  frameBase = 0;
  SetLastImageComplete(false);
  uint32_t largest = 0;
  if (const int32_t code = BuildPlayList(segments, start, end, &largest); code != 0) return code;
  if (const int32_t code = OpenFastFiles(); code != 0) return code;
  // Manual-reset, so once the feeder signals a full ring, an end or a failure, the event stays
  // set.
  prefillEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (prefillEvent == nullptr) return kErrNoMemory;
  if (const int32_t code = SetupBoardAudio(segments, start, end, films); code != 0) return code;
  ClearStop();
  if (StartReader() != 0 || StartDisplay() != 0) return kErrNoMemory;
  state = kSubPrepared;
  // The ring fills (or the feeder ends) before Run.
  WaitForSingleObject(prefillEvent, kPrefillWaitMs);
  return 0;
}

void VelmoraAviPlayer::Run(HWND) {
  if (state != kSubPrepared) return;
  // skipped counts the frames dropped during this run.
  skipped = 0;
  if (InitVelmoraAPIClass::IsLoaded()) VelmoraApi.vdc_clear_timeouts(0);
  StartClock();
  TheVelmoraDevice.Run();
  // Running from here on, before the thread gets to say so itself.
  displayState = kSubRunning;
  if (displayThread != nullptr) ResumeThread(displayThread);
  state = kSubRunning;
  // From here on, ServeChunk waits for awaited chunks instead of reading them from the file.
  VelmoraAudioData::playing = 1;
}

void VelmoraAviPlayer::Stop() {
  // Only a running player stops.
  if (state != kSubRunning) return;
  RaiseStop();
  // Clearing playing and setting the event end any ServeChunk wait, so that reader falls back to
  // the file.
  VelmoraAudioData::playing = 0;
  VelmoraAudioData::SignalChunks();
  TheVelmoraDevice.Pause();
  StopClock();
  // The state becomes failed if either thread failed, and ended otherwise.
  state = (readerState == kSubFailed || displayState == kSubFailed) ? kSubFailed : kSubEnded;
  if (InitVelmoraAPIClass::IsLoaded()) {
    // Frames the board showed late count as dropped.
    skipped += VelmoraApi.vdc_get_timeouts(0);
    VelmoraApi.vdc_clear_timeouts(0);
  }
}

// Stop does nothing unless the player is running, so the stop is raised again here. Threads
// started by Start but not yet run then also end before the play list, handles and wrappers they
// use are freed.
void VelmoraAviPlayer::Finish(bool releaseCodec) {
  Stop();
  RaiseStop();
  VelmoraAudioData::playing = 0;
  VelmoraAudioData::SignalChunks();
  EndThreads();
  if (releaseCodec) {
    TheVelmoraDevice.Stop();
    TheVelmoraDevice.Pause();
  }
  if (prefillEvent != nullptr) CloseHandle(prefillEvent);
  prefillEvent = nullptr;
  FreePlayList();
  if (releaseCodec && AutoCloseCodec()) ReleaseCodec();
  CloseFastFiles();
  ReleaseBoardAudio();
  state = kSubReady;
}

// Shows one frame while not playing, skipping the load when the same frame of the same source is
// already complete. On a failed load, the board's tail is flushed and a beep sounds; the mixer is
// set up in every case.
int32_t VelmoraAviPlayer::ShowStill(VideoSource* videoSource, int32_t frame, bool reinit) {
  auto* source = dynamic_cast<AVIVideoData*>(videoSource);
  if (state != kSubReady || source == nullptr) return kErrCancelled;
  VelmoraDevice& d = TheVelmoraDevice;
  d.Flush();
  d.ResetCounter(0);
  if (const int32_t code = InitOutput(source, reinit); code != 0) {
    ForgetLastShownSource();
    return code;
  }
  int32_t code = 0;
  if (!(LastImageComplete() && LastShownSource() == source && LastShownFrame() == frame)) {
    FrameEntry entry;
    entry.source = source;
    entry.frame = frame;
    entry.size = HasEntry(source, frame) ? static_cast<uint32_t>(DataSize(source, frame)) : 0;
    code = d.LoadFrame(entry, 0);
    if (code == 0) {
      SetLastShown(source, frame);
      SetLastImageComplete(true);
      d.Flush();
    } else {
      d.FlushTail();
      CurrentMessageBoxPresenter().Beep(MB_OK);
    }
  }
  d.SetupMixer();
  return code;
}

// --- The feeder --------------------------------------------------------------------

int32_t VelmoraAviPlayer::FeederFailed(int32_t code) {
  // Setting prefillEvent keeps Start from waiting out its full timeout.
  readerState = kSubFailed;
  if (prefillEvent != nullptr) SetEvent(prefillEvent);
  return code;
}

// Each pass keeps pace with the clock, gathers a run of frames, places the run sector-aligned in
// the ring, reads it there and announces each frame as readIndex + frameBase. Every continue
// returns to the clock check with the same readIndex.
int32_t VelmoraAviPlayer::ReaderBody() {
  VelmoraDevice& d = TheVelmoraDevice;
  readerState = kSubRunning;
  d.Pause();
  BYTE* const ring = d.fifo;
  readIndex = 0;
  while (readIndex < count) {
    if (Stopping()) return kErrCancelled;

    if (state == kSubRunning) {
      // In step with the clock: a board more than 3 frames ahead waits for
      // later ids; frames already due are passed over.
      int32_t due = static_cast<int32_t>(Elapsed() * frameRate * 0.001);
      if (Stopping()) return kErrCancelled;  // a stopped clock makes every frame due
      const int32_t board = d.GetFrameNumber() - frameBase;
      if (board - due > 3) frameBase += board - due - 1;
      due = std::min(due, count);
      if (due > readIndex) {
        // Audio tied to the skipped frames will not come through the ring.
        DropBoardAudio(readIndex, due);
        // Each skipped frame lowers frameBase by one as readIndex rises by one, so the next
        // announced id, readIndex + frameBase, stays the same.
        for (int32_t i = readIndex; i < due; ++i) {
          ++skipped;
          --frameBase;
          playList[static_cast<std::size_t>(i)].position = kSkipped;
        }
        readIndex = due;
        if (frameBase < 0) frameBase = 0;
      }
    }

    while (readIndex < count && playList[static_cast<std::size_t>(readIndex.load())].source == nullptr) ++readIndex;
    // Empty entries are passed over.
    if (readIndex >= count) break;

    const FrameEntry& first = playList[static_cast<std::size_t>(readIndex.load())];
    AVIVideoData* const source = first.source;
    int32_t frame = first.frame;
    if (!HasEntry(source, frame)) return FeederFailed(kErrRead);
    int64_t start = DataOffset(source, frame);
    int64_t end = start + DataSize(source, frame);

    // One read for a run of consecutive frames of one file, interleaved
    // audio included; frames with alpha keys one by one.
    int32_t next = readIndex + 1;
    // With alpha clients, each frame is read alone.
    if ((d.clients & kBoardAlpha) == 0) {
      int32_t n = 1;
      while (next < count) {
        const FrameEntry& e = playList[static_cast<std::size_t>(next)];
        // Empty entries inside a run stay in it and are passed over when frames are announced.
        if (e.source == nullptr) {
          ++next;
          continue;
        }
        if (e.source != source || e.frame != frame + 1 || n >= kLargestGroup || !HasEntry(source, frame + 1)) break;
        const int64_t offset = DataOffset(source, frame + 1);
        // With audio wrappers, the span reaches the next frame's offset, so the audio interleaved
        // after this frame is read too.
        const int64_t itsEnd =
            audioList != nullptr ? source->NextFrameOffset(frame + 1) : offset + DataSize(source, frame + 1);
        // A frame stored before the run's end, or a span past kLargestRead, ends the run.
        if (offset < end || itsEnd - start > kLargestRead) break;
        ++frame;
        ++n;
        end = itsEnd;
        ++next;
      }
    }

    // The block is rounded out to whole sectors. Example: start 1000 and end 5000 become 512 and
    // 5120, giving 4608 bytes.
    start = start / kSector * kSector;
    end = (end + kSector - 1) / kSector * kSector;
    const int64_t length = end - start;
    // A block larger than the ring can never be placed.
    if (length <= 0 || length > d.fifoSize) return FeederFailed(kErrInvalidFormat);
    const int32_t len = static_cast<int32_t>(length);
    const int32_t lastFrame = std::min<int32_t>(source->frameCount, static_cast<int32_t>(source->index.size())) - 1;
    // fileEnd is the offset after the last indexed frame; a block reaching past it reads only up
    // to it, or nothing if the block starts beyond it.
    const int64_t fileEnd = source->NextFrameOffset(lastFrame);
    const int32_t toRead = fileEnd > end ? len : static_cast<int32_t>(std::max<int64_t>(fileEnd - start, 0));

    // room is the free space up to the ring's end; a negative value retries the pass.
    const int32_t room = d.RoomToEnd(prefillEvent);
    if (room < 0) continue;
    // If the block does not fit in the whole sectors left, those bytes are skipped. If the block
    // fits but room is not a sector multiple, the odd bytes are added as skip data so that the
    // remaining room is a sector multiple.
    if (room / kSector * kSector < len) {
      // The block starts again at the ring's beginning.
      if (!d.SkipBytes(room, readIndex + frameBase)) return kErrCancelled;
      if (Stopping()) return kErrCancelled;
    } else if (room % kSector != 0) {
      const int32_t pad = room % kSector;
      if (d.WaitFreeSpace(pad, prefillEvent) < 0) continue;
      if (Stopping()) return kErrCancelled;
      VelmoraApi.vdc_AddData(readIndex, 0, kSkipKind, pad);
    }
    const int32_t at = d.WaitFreeSpace(len, prefillEvent);
    if (at < 0) continue;
    if (Stopping()) return kErrCancelled;
    if (at + len > d.fifoSize) continue;  // not where the room was: placed anew

    // Before the new bytes land, audio still awaited for frames already passed is turned to file
    // reads. Every chunk whose ring bytes this block covers is also dropped, after any copy in
    // progress ends.
    DropUndeliveredAudio(readIndex);
    for (VelmoraAudioData* w = audioList; w != nullptr; w = w->next) w->ForgetRing(at, len);
    bool read;
    // Uses the unbuffered handle when there is one, otherwise the source's mmio handle with the
    // exact byte count.
    if (FastFile* fast = FindFastFile(source); fast != nullptr) {
      read = fast->Read(start, ring + at, len, toRead);
    } else {
      read = source->mmio != nullptr && toRead > 0 &&
             mmioReadAt(source->mmio, ring + at, toRead, start) == static_cast<LONG>(toRead);
    }
    if (!read) return FeederFailed(kErrRead);

    // total is the ring offset just past the furthest audio chunk delivered from this block, or
    // -1.
    const int32_t total = DeliverBoardAudio(readIndex, next, source, start, toRead, at);
    int32_t announced = at;
    for (; readIndex < next; ++readIndex) {
      FrameEntry& e = playList[static_cast<std::size_t>(readIndex.load())];
      if (e.source == nullptr) continue;
      // A frame's ring position is its file offset relative to the block start, plus at.
      const int32_t position = static_cast<int32_t>(DataOffset(e.source, e.frame) - start + at);
      e.size = static_cast<uint32_t>(DataSize(e.source, e.frame));
      e.position = position;
      // kErrCancelled means a stop, and it ends the feeder without marking it failed.
      const int32_t code =
          d.AnnounceFrame(position, static_cast<int32_t>(e.size), announced, readIndex + frameBase, prefillEvent);
      if (code == kErrCancelled) return code;
      if (code != 0) return FeederFailed(code);
    }
    // When delivered audio reaches past announced, the bytes from announced to total are added as
    // skip data.
    if (announced < total) VelmoraApi.vdc_AddData(readIndex, 0, kSkipKind, total - announced);
    if (Stopping()) return kErrCancelled;
  }
  // The end is marked with the id after the last frame, waiting readers are released, and the
  // prefill event is set so Start stops waiting even if the ring never filled.
  d.EndFrame(count + frameBase);
  readerState = kSubEnded;
  VelmoraAudioData::playing = 0;
  VelmoraAudioData::SignalChunks();
  if (VelmoraAudioData::waiting.load() != 0) StopWait(50);
  SetEvent(prefillEvent);
  return 0;
}

// --- The monitor -------------------------------------------------------------------

int32_t VelmoraAviPlayer::DisplayBody() {
  // Waits while the feeder runs, then until the board's last shown frame reaches the last
  // announced id, and then pauses the board; a stop pauses it at once and returns kErrCancelled.
  VelmoraDevice& d = TheVelmoraDevice;
  displayState = kSubRunning;
  auto stopped = [&] {
    d.Pause();
    displayState = kSubEnded;
    return kErrCancelled;
  };
  while (readerState == kSubRunning) {
    if (Stopping() || StopWait(100)) return stopped();
  }
  while (d.GetLastFrameNumber() < d.lastFrameId) {
    if (Stopping() || StopWait(50)) return stopped();
  }
  Sleep(0);
  d.Pause();
  displayState = kSubEnded;
  return 0;
}

// --- Read handles ------------------------------------------------------------------

int32_t VelmoraAviPlayer::OpenFastFiles() {
  // Opens one handle per distinct source and pushes each new node at the head of the list.
  CloseFastFiles();
  for (int32_t i = 0; i < count; ++i) {
    AVIVideoData* source = playList[static_cast<std::size_t>(i)].source;
    if (source == nullptr || FindFastFile(source) != nullptr) continue;
    FastFile* node = new (std::nothrow) FastFile(source, fastFiles);
    if (node == nullptr) return kErrNoMemory;
    fastFiles = node;
  }
  return 0;
}

FastFile* VelmoraAviPlayer::FindFastFile(AVIVideoData* source) {
  for (FastFile* f = fastFiles; f != nullptr; f = f->next) {
    if (f->source == source) return f;
  }
  return nullptr;
}

void VelmoraAviPlayer::CloseFastFiles() {
  while (fastFiles != nullptr) {
    FastFile* gone = fastFiles;
    fastFiles = gone->next;
    delete gone;
  }
}

// --- Board audio -------------------------------------------------------------------

int32_t VelmoraAviPlayer::SetupBoardAudio(Film* segments, int32_t start, int32_t, FilmListHead& films) {
  // Any earlier wrappers go first; firstFrame lets wrapper indexes count from the play list's
  // first frame.
  ReleaseBoardAudio();
  firstFrame = MsToFrames(start, frameRate);
  audioDeliveredTo = 0;
  const bool dontOptimize = TheVideoPlayer != nullptr && TheVideoPlayer->dontOptimizeAudio;
  // No wrappers are made when optimization is off or alpha clients are present; in the alpha case
  // the feeder reads frames one by one.
  if (dontOptimize || (TheVelmoraDevice.clients & kBoardAlpha) != 0) return 0;
  if (!VelmoraAudioData::MakeChunkEvent()) return kErrNoMemory;
  VelmoraAudioData** tail = &audioList;
  for (Film* s = segments; s != nullptr; s = s->next) {
    auto* video = dynamic_cast<AVIVideoData*>(s->video);
    if (video == nullptr) continue;
    // The audio source is looked up by the video's file name, so only audio from the same file is
    // wrapped.
    auto* a = dynamic_cast<TReadAVIAudio*>(AudioData::FindByName(video->fileName));
    if (a == nullptr) continue;
    for (Film* f = films.First(); f != nullptr; f = f->next) {
      // Each film using that audio that overlaps this segment in time, at the same source offset,
      // gets its own wrapper.
      if (f->audio != static_cast<AudioSource*>(a)) continue;
      if (!(f->end > s->start && s->end > f->start)) continue;
      if (f->start - f->in != s->start - s->in) continue;  // not aligned with the video
      const int32_t first = MsToFrames(std::max(f->start, s->start), frameRate);
      const int32_t last = MsToFrames(std::min(f->end, s->end), frameRate);
      // offset turns timeline frames into file frames. Example: first 250, last 300 and offset
      // -200 tie indexes from 250 - firstFrame up to 300 - firstFrame to file frames 50..100.
      const int32_t offset = MsToFrames(s->in, frameRate) - MsToFrames(s->start, frameRate);
      auto* wrapper = new (std::nothrow)
          VelmoraAudioData(a, f, first - firstFrame, last - firstFrame, video, first + offset, last + offset);
      if (wrapper == nullptr) return kErrNoMemory;
      if (!wrapper->Valid()) {
        delete wrapper;
        return kErrNoMemory;
      }
      *tail = wrapper;
      // tail now points at this wrapper's next field, so the list keeps segment order.
      tail = &wrapper->next;
    }
  }
  return 0;
}

void VelmoraAviPlayer::ReleaseBoardAudio() {
  VelmoraAudioData::playing = 0;
  // playing is cleared and the event set before the wrappers are deleted, so readers still waiting
  // leave their wait.
  VelmoraAudioData::waiting = 0;
  VelmoraAudioData::SignalChunks();
  if (VelmoraAudioData::waiting.load() != 0) StopWait(50);
  while (audioList != nullptr) {
    VelmoraAudioData* gone = audioList;
    audioList = gone->next;
    // The film gets its own source back.
    delete gone;
  }
  VelmoraAudioData::CloseChunkEvent();
}

void VelmoraAviPlayer::DropBoardAudio(int32_t from, int32_t to) {
  for (VelmoraAudioData* w = audioList; w != nullptr; w = w->next) {
    // Passing from - 1 also covers the still-awaited chunks tied to the frame before from, which
    // is the audio between that frame's data and from's.
    if (w->lastIndex >= from && w->firstIndex < to) w->DropChunks(from - 1, to);
  }
}

// Before a new block is written, still-awaited chunks tied to indexes from audioDeliveredTo - 1 up
// to index can no longer arrive, so they become file reads.
void VelmoraAviPlayer::DropUndeliveredAudio(int32_t index) {
  for (VelmoraAudioData* w = audioList; w != nullptr; w = w->next) {
    if (w->lastIndex >= audioDeliveredTo && w->firstIndex < index) w->DropChunks(audioDeliveredTo - 1, index);
  }
}

// Only wrappers on this block's source that overlap from..to take part; audioDeliveredTo moves to
// to, and the furthest ring end, or -1, is returned.
int32_t VelmoraAviPlayer::DeliverBoardAudio(int32_t from, int32_t to, AVIVideoData* source, int64_t start,
                                            int64_t length, int32_t at) {
  int32_t largest = -1;
  for (VelmoraAudioData* w = audioList; w != nullptr; w = w->next) {
    if (w->lastIndex > from && w->firstIndex < to && w->video == source)
      largest = std::max(largest, w->DeliverChunks(from, to, start, length, at));
  }
  audioDeliveredTo = to;
  return largest;
}
