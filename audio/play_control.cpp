// Playing a time-line range through the wave-out device: preparing it
// paused with every play block primed, starting, refilling as blocks come
// back, looping, draining and stopping; the play clock; and scrubbing, short
// blocks mixed at a position that follows the mouse.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "audio/audio_player.h"
#include "audio/effect_list.h"
#include "media/sample_routines.h"
#include "model/error_codes.h"
#include "model/ui_strings.h"
#include "platform/core/message_queue.h"
#include "platform/core/threads.h"
#include "platform/core/trace.h"

namespace {

// Shared by every player: set and read through SetVolumeServer and GetVolumeServer, and told of
// playback start and stop by the two Notify methods.
VolumeServer* g_volumeServer = nullptr;

// Posted to the owner each time a scrub header comes back, with the time in ms of the block being
// played as the WPARAM and the caller's flag byte as the LPARAM.
constexpr UINT kScrubNotice = WM_USER + 84;
// How long Stop waits for deviceEvent_ before it closes the device itself.
constexpr DWORD kStopWaitMs = 2000;

// (a x b + c / 2) / c in 64 bits.
LONGLONG MulDivRound64(LONGLONG a, LONGLONG b, LONGLONG c) {
  // A zero divisor gives 0 instead of a fault. For example, 44100 frames at 44100 Hz to ms gives
  // (44100 x 1000 + 22050) / 44100 = 1000.
  return c != 0 ? (a * b + c / 2) / c : 0;
}

// Reverses the frames of a block in place, so that a fast drag backwards
// sounds backwards.
void ReverseFrames(BYTE* data, LONG frames, WORD align) {
  BYTE swap[64];
  // Frames wider than the 64-byte swap area, or an align of 0, leave the data untouched.
  if (align == 0 || align > sizeof(swap)) return;
  // Swaps first and last frames inward: for 5 frames the pairs are (0,4) and (1,3), and frame 2
  // stays. Zero or one frame does nothing.
  for (LONG a = 0, b = frames - 1; a < b; ++a, --b) {
    std::copy(data + a * align, data + (a + 1) * align, swap);
    std::copy(data + b * align, data + (b + 1) * align, data + a * align);
    std::copy(swap, swap + align, data + b * align);
  }
}

}  // namespace

VolumeServer* TheMixerServer = nullptr;

void AudioPlayer::SetVolumeServer(VolumeServer* server) {
  g_volumeServer = server;
}

VolumeServer* AudioPlayer::GetVolumeServer() {
  return g_volumeServer;
}

void AudioPlayer::NotifyVolumeServerStart() {
  if (g_volumeServer == nullptr || volumeServerTold_) return;
  // Counts as told only when Start returns 0, so Stop is only sent to a server that accepted the
  // start, and a second start while told does nothing.
  volumeServerTold_ = g_volumeServer->Start(1) == 0 ? 1 : 0;
}

void AudioPlayer::NotifyVolumeServerStop() {
  if (!volumeServerTold_) return;
  if (g_volumeServer != nullptr) g_volumeServer->Stop();
  volumeServerTold_ = 0;
}

void AudioPlayer::ResetMasterEffect() {
  // Called each time playback wraps back to loopStart_.
  if (masterEffects_ == nullptr) return;
  EnterCriticalSection(&mixLock_);
  masterEffects_->SetQuality(1);
  LeaveCriticalSection(&mixLock_);
}

// ---------------------------------------------------------------- prepare and start

bool AudioPlayer::PrepareRange(Film* films, const MixSetup& setup, LONG start, LONG end, HWND window,
                               bool allLines, bool loop) {
  // Ends any single-source play or stream first. If another kind of playback is still active,
  // state_ stays non-idle and the range is refused.
  StopOut();
  quality_ = EffectList::settings.realTimeQuality;
  if (state_ != kIdle) return false;
  // A return of 0 means there is no range to mix.
  if (SetMixRange(films, setup, start, end, allLines, loop) == 0) return false;
  startTime_ = start;
  StartEffects(films, setup);
  SetOwner(window);
  if (!OpenDevice()) return false;
  // Each failure undoes the earlier steps in reverse order.
  if (!AllocBuffers()) {
    CloseDevice();
    return false;
  }
  if (!StartWorkers()) {
    FreeBuffers();
    CloseDevice();
    return false;
  }

  const WORD align = OutputFormat.nBlockAlign;
  LONG primed = 0;
  while (primed < MaxHdr) {
    Block& entry = blocks_[primed];
    LONG frames = MixNextBlock(entry.data.get());
    // At the end of the range, a looping range rewinds to loopStart_ and mixes again. A second
    // empty result means the loop itself is empty.
    if (frames == 0) {
      if (!loop_) break;
      consumerPos_ = loopStart_;
      ResetMasterEffect();
      frames = MixNextBlock(entry.data.get());
      if (frames == 0) break;
    }
    // For example, 1024 frames at a block align of 4 give 4096 bytes.
    entry.bytes = static_cast<DWORD>(frames) * align;
    bool queued = WriteBlock(entry);
    // An entry with any header queued is counted, so that it is counted off.
    if (entry.inFlight > 0) ++primed;
    // A failed write stops the priming. The headers it did queue are already counted.
    if (!queued) break;
  }
  // Counts entries, not headers. CountOffDraining takes one off as each entry's last header
  // returns.
  blocksInFlight_ = primed;
  // Nothing reached the device, so the workers, device and buffers are all torn down again.
  if (primed == 0) {
    StopWorkers();
    CloseDevice();
    FreeBuffers();
    return false;
  }
  state_ = kPaused;
  NotifyVolumeServerStart();
  return true;
}

// Splits entry.bytes into headers of at most unit_ bytes. For example, 10000 bytes with a unit_ of
// 4096 queue 4096, 4096 and 1808, giving inFlight 3. On a failed write, inFlight holds only the
// headers already queued, so their return still counts down to zero.
bool AudioPlayer::WriteBlock(Block& entry) {
  LONG queued = 0;
  LONG left = static_cast<LONG>(entry.bytes);
  for (DWORD k = 0; k < unitsPerBlock_ && left > 0; ++k) {
    WAVEHDR& header = entry.headers[k];
    header.dwBufferLength = std::min<DWORD>(static_cast<DWORD>(left), unit_);
    MMRESULT result = waveOutWrite(waveOut_, &header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
      entry.inFlight = queued;
      ShowWaveOutError(result, GetString(ui_string::kAddToPlayback));
      return false;
    }
    ++queued;
    left -= static_cast<LONG>(unit_);
  }
  entry.inFlight = queued;
  return queued > 0;
}

bool AudioPlayer::Resume() {
  EnterCriticalSection(&stateLock_);
  if (state_ != kPaused) {
    LeaveCriticalSection(&stateLock_);
    return false;
  }
  stopFlag_ = 0;
  if (mixer_ != nullptr && mixer_->IsWindowValid()) mixer_->ClearMeters();
  // Headers come back in the order they were queued, starting with blocks_[0].
  blockIndex_ = 0;
  // A range that fitted into fewer blocks is queued whole: it only drains.
  state_ = blocksInFlight_ >= MaxHdr ? kPlaying : kDraining;
  // The handle is read under the lock, and the device is restarted after the lock is released.
  HWAVEOUT device = waveOut_;
  LeaveCriticalSection(&stateLock_);
  waveOutRestart(device);
  return true;
}

// ---------------------------------------------------------------- blocks coming back

void AudioPlayer::PlayLoop(WAVEHDR* header) {
  switch (state_.load()) {
    case kPlaying: {
      if (blocks_.empty()) return;
      if (mixer_ != nullptr && mixer_->IsWindowValid())
        mixer_->UpdatePeakMeters(header->lpData, header->dwBufferLength, SampleTypeOfFormat(OutputFormat),
                                 OutputFormat.nChannels);
      // blockIndex_ names the entry whose header just came back. The entry is refilled only when
      // the last of its headers has returned.
      Block& entry = blocks_[blockIndex_];
      if (--entry.inFlight > 0) return;
      LONG frames = MixNextBlock(entry.data.get());
      if (frames == 0 && loop_) {
        consumerPos_ = loopStart_;
        ResetMasterEffect();
        frames = MixNextBlock(entry.data.get());
      }
      if (frames > 0) {
        entry.bytes = static_cast<DWORD>(frames) * OutputFormat.nBlockAlign;
        WriteBlock(entry);
        if (entry.inFlight > 0) {
          // Steps the ring of MaxHdr entries only when the refill was queued.
          blockIndex_ = (blockIndex_ + 1) % MaxHdr;
          return;
        }
      }
      // The range is finished (or its block could not be queued): this
      // entry is counted off now, the others as they come back.
      state_ = kDraining;
      // Set to 1 so that the decrement in CountOffDraining reaches zero and retires this entry at
      // once.
      entry.inFlight = 1;
      CountOffDraining();
      return;
    }
    case kDraining:
      // After Stop sets stopFlag_, returning headers no longer move the meters.
      if (mixer_ != nullptr && mixer_->IsWindowValid() && stopFlag_ == 0)
        mixer_->UpdatePeakMeters(header->lpData, header->dwBufferLength, SampleTypeOfFormat(OutputFormat),
                                 OutputFormat.nChannels);
      CountOffDraining();
      return;
    case kScrubbing:
      MixScrubLoop(header);
      return;
    case kPlayingSource:
      SourceLoop();
      return;
    default:
      return;
  }
}

// Runs once per returned header. An entry is retired when its inFlight reaches zero. When the last
// entry counted in blocksInFlight_ is retired, for example the third of three, the workers,
// buffers and device are released.
void AudioPlayer::CountOffDraining() {
  if (blocks_.empty()) return;
  Block& entry = blocks_[blockIndex_];
  if (--entry.inFlight >= 1) return;
  blockIndex_ = (blockIndex_ + 1) % MaxHdr;
  if (--blocksInFlight_ >= 1) return;
  if (mixer_ != nullptr && mixer_->IsWindowValid()) mixer_->ClearMeters();
  StopWorkers();
  FreeBuffers();
  CloseDevice();
}

// ---------------------------------------------------------------- stop and clock

void AudioPlayer::Stop() {
  // Priority is raised only around the reset and is restored before the wait.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  StopWorkers();
  EnterCriticalSection(&stateLock_);
  const int state = state_;
  // Paused or playing becomes draining, so that headers returned by waveOutReset are counted off
  // rather than refilled.
  if (state == kPaused || state == kPlaying) state_ = kDraining;
  if (state == kPaused || state == kPlaying || state == kDraining) {
    if (waveOut_ != nullptr) waveOutReset(waveOut_);
    stopFlag_ = 1;
  }
  const bool open = waveOut_ != nullptr;
  LeaveCriticalSection(&stateLock_);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

  // Waits for deviceEvent_. On a timeout with the device still open, it is reset, freed and closed
  // here under the lock, and stopTimeOuts_ records the event.
  if (open && WaitForSingleObject(deviceEvent_, kStopWaitMs) != WAIT_OBJECT_0) {
    // The device kept its headers: close it here.
    EnterCriticalSection(&stateLock_);
    ++stopTimeOuts_;
    KOBRIX_TRACE(kTraceAudio, "stop: no close within %lu ms%s", static_cast<unsigned long>(kStopWaitMs),
                 waveOut_ != nullptr ? ", closing the device by force" : "");
    if (waveOut_ != nullptr) {
      if (mixer_ != nullptr && mixer_->IsWindowValid()) mixer_->ClearMeters();
      waveOutReset(waveOut_);
      FreeBuffers();
      CloseDevice();
    }
    LeaveCriticalSection(&stateLock_);
  }
  NotifyVolumeServerStop();
}

// Returns time-line ms: startTime_ while paused, startTime_ plus the device's played time while
// playing or draining. Otherwise, or with no device or a failed query, it returns -1.
LONG AudioPlayer::GetPosition() {
  const int state = state_;
  HWAVEOUT device = waveOut_;
  if (device == nullptr) return -1;
  if (state == kPaused) return startTime_;
  if (state != kPlaying && state != kDraining) return -1;
  MMTIME time;
  // The device may answer in another unit, so each type is converted. For example, 22050 samples
  // at 44100 Hz add 500 ms, and 176400 bytes at 176400 bytes per second add 1000 ms.
  time.wType = TIME_MS;
  if (waveOutGetPosition(device, &time, sizeof(time)) != MMSYSERR_NOERROR) return -1;
  switch (time.wType) {
    case TIME_MS:
      return static_cast<LONG>(startTime_ + static_cast<LONGLONG>(time.u.ms));
    case TIME_SAMPLES:
      return static_cast<LONG>(startTime_ + MulDivRound64(time.u.sample, 1000, OutputFormat.nSamplesPerSec));
    case TIME_BYTES:
      return static_cast<LONG>(startTime_ + MulDivRound64(time.u.cb, 1000, OutputFormat.nAvgBytesPerSec));
    default:
      return -1;
  }
}

// ---------------------------------------------------------------- scrubbing

bool AudioPlayer::AllocScrubBuffers() {
  for (OwnHeader& own : scrubHeaders_) {
    // Each scrub header gets blockBytes_ + 4 zeroed bytes, and only blockBytes_ of them are
    // announced to the device.
    own.data.reset(new (std::nothrow) BYTE[blockBytes_ + 4]());
    own.header = WAVEHDR{};
    if (!own.data) {
      // FreeScrubBuffers unprepares the headers already prepared and drops the rest.
      FreeScrubBuffers();
      ShowError(kErrNoMemory, nullptr, GetString(ui_string::kAudioPlayback));
      return false;
    }
    own.header.lpData = reinterpret_cast<LPSTR>(own.data.get());
    own.header.dwBufferLength = blockBytes_;
    MMRESULT result = waveOutPrepareHeader(waveOut_, &own.header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
      FreeScrubBuffers();
      ShowWaveOutError(result, GetString(ui_string::kPreparingAudio));
      return false;
    }
  }
  scrubRead_ = std::make_unique<TData>(blockFrames_, ReadFrameBytes());
  scrubLine_ = std::make_unique<TData>(blockFrames_);
  mixBuffer_ = std::make_unique<TData>(blockFrames_);
  if (scrubRead_->block == nullptr || scrubLine_->block == nullptr || mixBuffer_->block == nullptr) {
    FreeScrubBuffers();
    ShowError(kErrNoMemory, nullptr, GetString(ui_string::kAudioPlayback));
    return false;
  }
  return true;
}

void AudioPlayer::FreeScrubBuffers() {
  for (OwnHeader& own : scrubHeaders_) {
    // A header is unprepared only while the device is open and its data exists.
    if (waveOut_ != nullptr && own.data) waveOutUnprepareHeader(waveOut_, &own.header, sizeof(WAVEHDR));
    own.data.reset();
    own.header = WAVEHDR{};
  }
  scrubRead_.reset();
  scrubLine_.reset();
  mixBuffer_.reset();
}

bool AudioPlayer::StartScrub(Film* films, const MixSetup& setup, LONG time, HWND window, const BYTE* flag) {
  StopOut();
  if (state_ != kIdle) return false;
  // Scrubbing mixes at quality 0, whereas range play takes the real-time setting.
  quality_ = 0;
  scrubSetup_ = std::make_unique<MixSetup>(setup);
  // An empty range at the scrub time. Positions come from currentFrame_, not from the range.
  SetMixRange(films, setup, time, time, false, false);
  requestedTime_ = time;
  requestPending_ = 0;
  currentFrame_ = FramesAt(OutputFormat.nSamplesPerSec, time);
  StartEffects(films, setup);
  SetOwner(window);
  callerFlag_ = flag;
  if (!OpenDevice()) {
    scrubSetup_.reset();
    return false;
  }
  if (!AllocScrubBuffers()) {
    scrubSetup_.reset();
    CloseDevice();
    return false;
  }
  EnterCriticalSection(&stateLock_);
  // Set before the writes, so that returning headers reach MixScrubLoop. Each header takes the
  // next previewFrames_ after the one before, and lastFrame_ ends as the start of the last block
  // queued.
  state_ = kScrubbing;
  for (OwnHeader& own : scrubHeaders_) {
    LONG frames = MixScrubBlock(own.data.get(), currentFrame_, previewFrames_);
    own.header.dwBufferLength = static_cast<DWORD>(frames) * OutputFormat.nBlockAlign;
    MMRESULT result = waveOutWrite(waveOut_, &own.header, sizeof(WAVEHDR));
    // A failed write tears everything down while the lock is still held.
    if (result != MMSYSERR_NOERROR) {
      state_ = kIdle;
      scrubSetup_.reset();
      waveOutReset(waveOut_);
      FreeScrubBuffers();
      CloseDevice();
      LeaveCriticalSection(&stateLock_);
      ShowWaveOutError(result, GetString(ui_string::kAddToPlayback));
      return false;
    }
    lastFrame_ = currentFrame_;
    currentFrame_ += frames;
  }
  LeaveCriticalSection(&stateLock_);
  waveOutRestart(waveOut_);
  return true;
}

// Taken by the next header that comes back, which jumps to this time.
void AudioPlayer::RequestSeek(LONG time) {
  EnterCriticalSection(&stateLock_);
  requestedTime_ = time;
  requestPending_ = 1;
  LeaveCriticalSection(&stateLock_);
}

LONG AudioPlayer::MixScrubLoop(WAVEHDR* header) {
  const DWORD rate = OutputFormat.nSamplesPerSec;
  const WORD align = OutputFormat.nBlockAlign;
  const signed char flag = callerFlag_ != nullptr ? static_cast<signed char>(*callerFlag_) : 0;
  // Reports the ms of lastFrame_, the block that has just finished playing.
  if (owner != nullptr)
    PostQueueMessage(ownerThread_, owner, kScrubNotice,
                     static_cast<WPARAM>(MulDivRound64(lastFrame_, 1000, rate)), static_cast<LPARAM>(flag));

  const LONGLONG requested = FramesAt(rate, requestedTime_);
  const auto aheadLimit = static_cast<LONGLONG>(MaxPreviewLength * 1000.0);
  LONGLONG position = currentFrame_;
  if (requestPending_) {
    position = requested;
  } else if (MulDivRound64(currentFrame_, 1000, rate) > requestedTime_ + aheadLimit) {
    position = requested;  // played on too far: back to where the mouse is
  }
  lastFrame_ = position;

  auto* data = reinterpret_cast<BYTE*>(header->lpData);
  LONG frames;
  // Only a jump larger than previewFadeFrames_ moves the play position. Smaller moves keep playing
  // on from currentFrame_.
  if (std::llabs(position - currentFrame_) > previewFadeFrames_) {
    frames = MixScrubBlock(data, position, previewFrames_);
    // A requested jump to more than one block behind is played reversed.
    if (requestPending_ && position < currentFrame_ - previewFrames_) ReverseFrames(data, frames, align);
    currentFrame_ = position;
  } else {
    frames = MixScrubBlock(data, currentFrame_, previewFrames_);
  }
  // No frames left to mix ends scrubbing and closes the device from this handler.
  if (frames == 0) {
    state_ = kIdle;
    scrubSetup_.reset();
    waveOutReset(waveOut_);
    FreeScrubBuffers();
    CloseDevice();
    return 0;
  }
  header->dwBufferLength = static_cast<DWORD>(frames) * align;
  currentFrame_ += frames;
  // The request is consumed only after a block has been mixed for it.
  requestPending_ = 0;
  waveOutWrite(waveOut_, header, sizeof(WAVEHDR));
  return frames;
}

void AudioPlayer::StopScrub() {
  if (state_ != kScrubbing) return;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  EnterCriticalSection(&stateLock_);
  // Set to idle before the reset, so the headers that come back fall to the default case in
  // PlayLoop and are not written again.
  state_ = kIdle;
  LeaveCriticalSection(&stateLock_);
  scrubSetup_.reset();
  if (waveOut_ != nullptr) waveOutReset(waveOut_);
  FreeScrubBuffers();
  CloseDevice();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}
