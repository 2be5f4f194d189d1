/*
 * Turns the SOUND settings into a playable output format and sizes the playback blocks, declick
 * ramps and preview lengths from it. It also opens and tests the wave-out device, prepares and
 * frees the block headers, lists devices, sets the per-line gains and keeps the mixer window's
 * pointer. Configure clamps the counts and times before SetFormat runs, and SetFormat runs
 * CheckFormat, ApplySampleCode, SizeBlocks, BuildDeclickRamps and TestDevice in that order, since
 * each step reads what the one before wrote into the program-wide OutputFormat. OpenDevice must
 * start the command thread before it opens the device, and AllocBuffers prepares headers only
 * against an open device. The destructor writes every setting back, stops all playback and
 * releases everything in reverse order.
 */
#include "audio/audio_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "audio/declick.h"
#include "media/sample_routines.h"
#include "model/ini.h"
#include "model/levels.h"
#include "model/message_box.h"
#include "model/text_format.h"
#include "model/ui_strings.h"
#include "platform/core/files.h"
#include "platform/core/locations.h"
#include "platform/core/threads.h"

// Mono 8-bit PCM at 11025 Hz, so one byte per frame and 11025 bytes a second; the constructor
// resets the format to this before it applies the settings.
WAVEFORMATEX OutputFormat = {WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
BOOL Limit16 = TRUE;
char Sound_File[MAX_PATH] = {};
AudioPlayer* TheAudioPlayer = nullptr;

namespace {

// Installed by SetMixerFactory and read by OpenMixer and GetMixerHost; being file statics, they
// are the same for every engine.
MixerFactory g_mixerFactory = nullptr;
MixerHost* g_mixerHost = nullptr;

// A float setting: the text's number, or the default when the text is no
// finite number.
float ReadFloat(const char* key, const char* fallback) {
  const char* text = IniReadString(key, fallback);
  char* end = nullptr;
  double value = std::strtod(text, &end);
  // "abc" leaves end at text, and "inf" parses but is not finite; both give the fallback. The
  // fallback is parsed unchecked, so callers pass a numeric literal.
  if (end == text || !std::isfinite(value)) value = std::strtod(fallback, nullptr);
  return static_cast<float>(value);
}

// Three decimals, so 0.1 is stored as "0.100", which ReadFloat reads back.
void WriteFloat(const char* key, float value) {
  std::string text = FormatText("%1.3f", value);
  IniWriteString(key, text.c_str());
}

// Bytes per frame of a sample code for channels.
DWORD BlockAlignOf(int code, int channels) {
  // Code 1 is 8-bit, code 2 16-bit, codes 3 and 4 use 3-byte containers, and codes 5 to 7 use 4
  // bytes. For example, stereo code 3 gives 6 bytes a frame.
  switch (code) {
    case 1:
      return channels;
    case 2:
      return channels * 2;
    case 3:
    case 4:
      return channels * 3;
    default:
      return channels * 4;
  }
}

// A NaN or infinite value takes the fallback instead of a bound: a Delay of 20 becomes 11, and a
// NaN Delay becomes 1.0.
float Clamp(float value, float low, float high, float fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::min(std::max(value, low), high);
}

}  // namespace

// ---------------------------------------------------------------- life

AudioPlayer::AudioPlayer() {
  InitializeCriticalSection(&stateLock_);
  InitializeCriticalSection(&requestLock_);
  InitializeCriticalSection(&mixLock_);
  // Records the constructing thread as the owner window's thread.
  ownerThread_ = GetCurrentThreadId();
  // Resets the global so that a format left by an earlier engine cannot leak into this one.
  OutputFormat = {WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};

  // Every read below names a key of this section.
  IniSetSection("SOUND");
  float delay = ReadFloat("Delay", "1.0");
  float preview = ReadFloat("PreviewLength", "0.1");
  float maxPreview = ReadFloat("MaxPreviewLength", "1.0");
  Limit16 = IniReadInt("Limit16", 1);
  DeclickType = IniReadInt("DeclickType", 1);
  InOutLength = ReadFloat("InOutLength", "1.0");
  int maxBlockTrack = IniReadInt("MaxBlockTrack", 4);
  int maxBlockRead = IniReadInt("MaxBlockRead", 16);
  int maxHdr = IniReadInt("MaxHdr", 4);
  // "Bits" holds the sample code 1..7, not a bit count; the destructor writes projectCode_ back to
  // it.
  int code = IniReadInt("Bits", 2);
  int channels = IniReadInt("Channel_Count", 1);
  LONG rate = IniReadInt("Ratio", 22050);
  // "C:\KOBRIX.TMP", the default of a Windows installation, is the
  // temporary folder's file here.
  char soundFile[MAX_PATH];
  std::snprintf(soundFile, sizeof(soundFile), "%s",
                MapDefaultLocation(IniReadString("Sound_File", "C:\\KOBRIX.TMP")).c_str());
  int waveOutId = IniReadInt("WaveOutId", 0);

  // A damaged section still gives a format that plays: each value the
  // format cannot take falls back to its default.
  if (channels != 1 && channels != 2) channels = 1;
  if (code < 1 || code > 7) code = 2;
  if (rate < 5000 || rate > 768000) rate = 22050;
  if (soundFile[0] == 0)
    std::snprintf(soundFile, sizeof(soundFile), "%s", MapDefaultLocation("C:\\KOBRIX.TMP").c_str());

  // The floats are passed by reference and come back clamped. SizeBlocks inside SetFormat uses the
  // clamped Delay and MaxHdr.
  Configure(static_cast<DWORD>(rate), channels, code, maxHdr, maxBlockRead, maxBlockTrack, delay, preview,
            maxPreview);
  std::memcpy(Sound_File, soundFile, sizeof(Sound_File));
  WaveOutId = waveOutId;
  state_ = kNoDevice;
  // An auto-reset event that starts unsignalled; OpenDevice resets it again before each open.
  deviceEvent_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  TestDevice();
}

AudioPlayer::~AudioPlayer() {
  IniSetSection("SOUND");
  // The current format is written back, so a format set by SetFormat later persists.
  IniWriteInt("Ratio", static_cast<LONG>(OutputFormat.nSamplesPerSec));
  IniWriteInt("Channel_Count", OutputFormat.nChannels);
  // projectCode_ is saved rather than the applied code, so Limit16's downgrade to 16 bits is never
  // stored as the setting.
  IniWriteInt("Bits", projectCode_);
  IniWriteString("Sound_File", Sound_File);
  IniWriteInt("WaveOutId", WaveOutId);
  WriteFloat("Delay", Delay);
  WriteFloat("PreviewLength", PreviewLength);
  WriteFloat("MaxPreviewLength", MaxPreviewLength);
  IniWriteInt("MaxHdr", MaxHdr);
  IniWriteInt("MaxBlockRead", MaxBlockRead);
  IniWriteInt("MaxBlockTrack", MaxBlockTrack);
  IniWriteInt("Limit16", Limit16);
  WriteFloat("InOutLength", InOutLength);
  IniWriteInt("DeclickType", DeclickType);
  IniFlush();

  // Whatever still plays stops: the workers first, then the device.
  StopOut();
  StopScrub();
  // Read once, because other threads may change the atomic state between the comparisons.
  const int state = state_;
  if (state == kPaused || state == kPlaying || state == kDraining) Stop();
  StopWorkers();
  if (waveOut_ != nullptr) {
    // Reset returns the queued headers before the close unprepares them.
    waveOutReset(waveOut_);
    CloseDevice();
  }
  FreeBuffers();
  DeleteSoundFile();
  CloseMixer();
  StopCommandThread();
  if (deviceEvent_ != nullptr) CloseHandle(deviceEvent_);
  // The locks go last, after every thread that takes them has been stopped.
  DeleteCriticalSection(&mixLock_);
  DeleteCriticalSection(&requestLock_);
  DeleteCriticalSection(&stateLock_);
}

void AudioPlayer::DeleteSoundFile() {
  // Does nothing when no name is set; otherwise the temporary sound file is deleted.
  if (Sound_File[0] != 0) std::remove(Sound_File);
}

// ---------------------------------------------------------------- format

int AudioPlayer::Configure(DWORD rate, int channels, int code, int maxHdr, int maxBlockRead,
                           int maxBlockTrack, float& delay, float& preview, float& maxPreview) {
  // Out-of-range counts move to the nearest bound: a MaxHdr of 2 becomes 4, and one of 40 becomes
  // 32.
  MaxHdr = std::clamp(maxHdr, 4, 32);
  MaxBlockRead = std::clamp(maxBlockRead, 2, 32);
  MaxBlockTrack = std::clamp(maxBlockTrack, 4, 32);
  Delay = Clamp(delay, 0.1f, 11.0f, 1.0f);
  PreviewLength = Clamp(preview, 0.1f, 2.0f, 0.1f);
  MaxPreviewLength = Clamp(maxPreview, 0.1f, 10.0f, 1.0f);
  // With a preview of 2.0 and a maximum of 1.0, the maximum is raised to 2.0.
  if (MaxPreviewLength < PreviewLength) MaxPreviewLength = PreviewLength;
  int result = SetFormat(rate, channels, code);
  delay = Delay;
  preview = PreviewLength;
  maxPreview = MaxPreviewLength;
  return result;
}

int AudioPlayer::CheckFormat(DWORD rate, int channels, int code) const {
  if (channels != 1 && channels != 2) return kErrNoWaveDevice;
  // Every refusal, whatever its cause, returns the same code.
  if (rate < 5000 || rate >= 0x80000000u) return kErrNoWaveDevice;
  if (state_ == kDisabled) return kErrNoWaveDevice;
  // A code without a sample layout, or a rate whose byte rate leaves 32
  // bits, would leave the format half made.
  if (code < 1 || code > 7) return kErrNoWaveDevice;
  // The product is taken in 64 bits so it cannot wrap. At the 768000 Hz cap, stereo code 7 is
  // 6,144,000 bytes a second, which passes.
  if (ULONGLONG{rate} * BlockAlignOf(code, channels) >= 0x80000000u) return kErrNoWaveDevice;
  return kErrOk;
}

int AudioPlayer::SetFormat(DWORD rate, int channels, int code) {
  if (const int refused = CheckFormat(rate, channels, code); refused != kErrOk) return refused;

  // Marks the engine as having no device while the format is half changed; only a passing device
  // test brings kIdle back.
  hasDevice_ = 0;
  state_ = kNoDevice;
  OutputFormat.nChannels = static_cast<WORD>(channels);
  OutputFormat.nSamplesPerSec = rate;
  // With Limit16, codes 3 to 7 play as 16-bit. For example, code 4 in stereo gets a block align of
  // 4 instead of 6.
  ApplySampleCode(Limit16 && code > 2 ? 2 : code);
  projectCode_ = code;
  // Must follow ApplySampleCode, since it reads nBlockAlign and nAvgBytesPerSec.
  SizeBlocks();

  const WAVEFORMATEX& f = OutputFormat;
  // At 22050 Hz mono 16-bit (44100 bytes a second) with a preview of 0.1: 4410 bytes / 2 = 2205
  // frames.
  previewFrames_ =
      static_cast<LONG>(static_cast<LONGLONG>(f.nAvgBytesPerSec * double(PreviewLength)) / f.nBlockAlign);
  // 5 percent of the preview: 2205 frames give a 110-frame fade.
  previewFadeFrames_ = static_cast<LONG>(previewFrames_ * 5.0 * 0.01);
  BuildDeclickRamps();
  // On failure the new format stays in OutputFormat, with the state at kNoDevice and hasDevice_ at
  // 0.
  if (!TestDevice()) return kErrNoWaveDevice;
  state_ = kIdle;
  return kErrOk;
}

bool AudioPlayer::ApplySampleCode(int code) {
  // Codes index the table as code - 1. Each takes the channel count and rate already in
  // OutputFormat, so those must be set first.
  if (state_ == kDisabled || code < 1 || code > 7) return false;
  WAVEFORMATEX& f = OutputFormat;
  static const struct {
    WORD bits;
    WORD tag;
    OutputWriter writer;
  } kCodes[] = {
      {8, WAVE_FORMAT_PCM, FloatToPcm8},
      {16, WAVE_FORMAT_PCM, FloatToPcm16},
      {20, WAVE_FORMAT_PCM, Write24BitSamples},
      {24, WAVE_FORMAT_PCM, Write24BitSamples},
      {24, WAVE_FORMAT_PCM, FloatToPcm24In32},
      {32, WAVE_FORMAT_PCM, FloatToPcm32},
      {32, WAVE_FORMAT_IEEE_FLOAT, WriteIeeeFloatSamples},
  };
  f.wFormatTag = kCodes[code - 1].tag;
  f.wBitsPerSample = kCodes[code - 1].bits;
  f.nBlockAlign = static_cast<WORD>(BlockAlignOf(code, f.nChannels));
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  f.cbSize = 0;
  writer_ = kCodes[code - 1].writer;
  // 8-bit PCM is unsigned, so its silence is 128; every other code is silent at 0.
  SetOutputSilenceByte(code == 1 ? 128 : 0);
  return true;
}

// Block sizes follow the output's byte rate. The unit (the bytes of one wave
// header) is cut to whole frames, so that no header splits a frame of 3 or 6
// bytes and every block holds whole frames.
void AudioPlayer::SizeBlocks() {
  const WAVEFORMATEX& f = OutputFormat;
  DWORD align = std::max<DWORD>(f.nBlockAlign, 1);
  DWORD avg = f.nAvgBytesPerSec;
  // Example: 22050 Hz mono 16-bit with Delay 1.0 and MaxHdr 4 gives 44100 / 4 = 11025 bytes a
  // block.
  auto bytesPerBlock = static_cast<LONGLONG>(avg * double(Delay) / std::max(MaxHdr, 1));
  // 44100 bytes a second is not below 44100, so the example takes 8192. A 3-byte frame cuts 8192
  // down to 8190.
  DWORD unit = avg < 44100 ? 4096 : avg < 88200 ? 8192 : 32768;
  unit_ = unit / align * align;
  // At least one unit, even when Delay and MaxHdr ask for fewer bytes: the example gives 11025 /
  // 8192 = 1 unit, so 8192 bytes and 4096 frames.
  unitsPerBlock_ = static_cast<DWORD>(std::max<LONGLONG>(bytesPerBlock / unit_, 1));
  blockBytes_ = unitsPerBlock_ * unit_;
  blockFrames_ = static_cast<LONG>(blockBytes_ / align);
  floatBytesPerBlock_ = f.nChannels * static_cast<DWORD>(blockFrames_) * 4;
  // Always sized for two float channels, whatever the output's channel count.
  stereoFloatBytes_ = static_cast<DWORD>(blockFrames_) * 8;
}

bool AudioPlayer::SetStreamFormat(int code) {
  // Code 0 means the project's code. Unlike SetFormat, Limit16 is not applied here, and the device
  // is not tested.
  if (!ApplySampleCode(code == 0 ? projectCode_ : code)) return false;
  DWORD align = std::max<DWORD>(OutputFormat.nBlockAlign, 1);
  unitsPerBlock_ = 1;
  // A fixed block of about 32 KiB in whole frames, independent of Delay. A 6-byte frame gives 5461
  // frames, or 32766 bytes.
  blockFrames_ = static_cast<LONG>(32768 / align);
  unit_ = static_cast<DWORD>(blockFrames_) * align;
  blockBytes_ = unit_;
  floatBytesPerBlock_ = OutputFormat.nChannels * static_cast<DWORD>(blockFrames_) * 4;
  stereoFloatBytes_ = static_cast<DWORD>(blockFrames_) * 8;
  return true;
}

int AudioPlayer::RestoreFormat() {
  // Reapplies the project code at the current rate and channels, which brings back Limit16, the
  // Delay-based block sizes and the ramps after streaming.
  return SetFormat(OutputFormat.nSamplesPerSec, OutputFormat.nChannels, projectCode_);
}

void AudioPlayer::BuildDeclickRamps() {
  // The old ramps are freed before the length they were made for changes.
  fadeIn_.reset();
  fadeOut_.reset();
  rampLength_ = DeclickRampLength(OutputFormat.nSamplesPerSec, InOutLength);
  IniSetSection("SOUND");
  // The beta is read from the settings at each build and not kept.
  float beta = ReadFloat("KaiserBeta", "8.96");
  fadeIn_.reset(new (std::nothrow) float[rampLength_]);
  fadeOut_.reset(new (std::nothrow) float[rampLength_]);
  // When allocation fails, the engine is left with no ramps and a length of 0 rather than an
  // error.
  if (!fadeIn_ || !fadeOut_) {
    fadeIn_.reset();
    fadeOut_.reset();
    rampLength_ = 0;
    return;
  }
  // Type 0 gives linear ramps; any other value gives Kaiser-window ramps.
  if (DeclickType != 0) {
    KaiserCumWindowUp(rampLength_, fadeIn_.get(), beta);
    KaiserCumWindowDown(rampLength_, fadeOut_.get(), beta);
  } else {
    LinearRampUp(rampLength_, fadeIn_.get());
    LinearRampDown(rampLength_, fadeOut_.get());
  }
}

void AudioPlayer::LinearRampUp(LONG n, float* out) {
  float v = 0.0f;
  // With n = 4 the ramp is 0, 0.25, 0.5, 0.75, so it never reaches 1. With n = 0 nothing is
  // written.
  for (LONG k = 0; k < n; ++k) {
    out[k] = v;
    v = v + 1.0f / static_cast<float>(n);
  }
}

void AudioPlayer::LinearRampDown(LONG n, float* out) {
  float v = 0.0f;
  // The mirror of the rising ramp: out[n-1] is 0 and out[0] is (n-1)/n.
  for (LONG k = n - 1; k >= 0; --k) {
    out[k] = v;
    v = v + 1.0f / static_cast<float>(n);
  }
}

// ---------------------------------------------------------------- device

UINT AudioPlayer::DeviceNumber() const {
  // ListDevices stores -1 for the mapper entry, and any negative ID selects it.
  return WaveOutId < 0 ? WAVE_MAPPER : static_cast<UINT>(WaveOutId);
}

bool AudioPlayer::TestDevice() {
  if (state_ == kDisabled) return false;
  state_ = kNoDevice;
  WAVEOUTCAPS caps;
  hasDevice_ = waveOutGetDevCaps(DeviceNumber(), &caps, sizeof(caps)) == MMSYSERR_NOERROR;
  if (!hasDevice_) return false;
  // With WAVE_FORMAT_QUERY and no handle, nothing is opened; the call only asks whether the device
  // takes OutputFormat.
  if (waveOutOpen(nullptr, DeviceNumber(), &OutputFormat, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR) {
    state_ = kIdle;
    return true;
  }
  hasDevice_ = 0;
  return false;
}

bool AudioPlayer::OpenDevice() {
  if (state_ == kDisabled) return false;
  // Device messages go to the command thread's ID (CALLBACK_THREAD), so the thread must exist
  // first. If it cannot start, kDisabled makes TestDevice, OpenDevice, CheckFormat and
  // ApplySampleCode refuse.
  if (StartCommandThread() != 0) {
    state_ = kDisabled;
    return false;
  }
  state_ = kIdle;
  // Clears any signal left over from an earlier device.
  ResetEvent(deviceEvent_);
  MMRESULT result =
      waveOutOpen(&waveOut_, DeviceNumber(), &OutputFormat, commandThreadId_, 0, CALLBACK_THREAD);
  if (result == MMSYSERR_NOERROR) {
    // Opened paused, so headers queued before a resume do not start playing.
    waveOutPause(waveOut_);
    return true;
  }
  waveOut_ = nullptr;
  ShowWaveOutError(result, GetString(ui_string::kOpenWavePlaybackDevice));
  return false;
}

void AudioPlayer::CloseDevice() {
  if (waveOut_ == nullptr) return;
  // The headers are unprepared while the handle is still open, before the closing call.
  UnprepareHeaders();
  CloseSourceDevice();
}

void AudioPlayer::UnprepareHeaders() {
  state_ = kIdle;
  if (waveOut_ == nullptr || blocks_.empty()) return;
  for (Block& block : blocks_) {
    // Blocks whose memory is missing have no prepared headers to undo.
    if (!block.data || !block.headers) continue;
    for (DWORD j = 0; j < unitsPerBlock_; ++j)
      waveOutUnprepareHeader(waveOut_, &block.headers[j], sizeof(WAVEHDR));
  }
}

bool AudioPlayer::AllocBuffers() {
  blocks_.clear();
  // One block for each of the MaxHdr headers set; each block holds unitsPerBlock_ units.
  blocks_.resize(static_cast<std::size_t>(MaxHdr));
  for (Block& block : blocks_) {
    // The () zero-fills the data, including the 4 bytes past the block.
    block.data.reset(new (std::nothrow) BYTE[blockBytes_ + 4]());
    block.headers.reset(new (std::nothrow) WAVEHDR[unitsPerBlock_]());
    if (!block.data || !block.headers) {
      FreeBuffers();
      ShowError(kErrNoMemory, nullptr, GetString(ui_string::kAudioPlayback));
      return false;
    }
    block.bytes = blockBytes_;
    for (DWORD j = 0; j < unitsPerBlock_; ++j) {
      WAVEHDR& header = block.headers[j];
      // Header j covers the slice starting at j * unit_, so a block's headers together span its
      // blockBytes_.
      header.lpData = reinterpret_cast<LPSTR>(block.data.get() + j * unit_);
      header.dwBufferLength = unit_;
      // Rendering sets up the same blocks with no device open.
      if (waveOut_ == nullptr) continue;
      MMRESULT result = waveOutPrepareHeader(waveOut_, &header, sizeof(WAVEHDR));
      if (result != MMSYSERR_NOERROR) {
        FreeBuffers();
        ShowWaveOutError(result, GetString(ui_string::kPreparingAudio));
        return false;
      }
    }
  }
  // A read frame is sized for the collected clips' widest source; a depth of 0 below means
  // allocation failed.
  readPipe_ = std::make_unique<TDataPipe>(blockFrames_, MaxBlockRead, ReadFrameBytes());
  trackPipe_ = std::make_unique<TDataPipe>(blockFrames_, MaxBlockTrack);
  if (readPipe_->depth() == 0 || trackPipe_->depth() == 0) {
    FreeBuffers();
    ShowError(kErrNoMemory, nullptr, GetString(ui_string::kAudioTrackData));
    return false;
  }
  mixBuffer_ = std::make_unique<TData>(blockFrames_);
  if (mixBuffer_->block == nullptr) {
    FreeBuffers();
    ShowError(kErrNoMemory, nullptr, GetString(ui_string::kMixingBuffer));
    return false;
  }
  // The mix buffer holds 4 bytes for each channel sample, whatever the output code.
  SampleBlockFormat& format = mixBuffer_->block->format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = OutputFormat.nChannels;
  format.nSamplesPerSec = OutputFormat.nSamplesPerSec;
  format.wBitsPerSample = 32;
  format.nBlockAlign = static_cast<WORD>(OutputFormat.nChannels * 4);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  return true;
}

void AudioPlayer::FreeBuffers() {
  state_ = kIdle;
  for (Block& block : blocks_) {
    // Headers are unprepared only while the device is open, and before their memory is freed.
    if (waveOut_ != nullptr && block.headers) {
      for (DWORD j = 0; j < unitsPerBlock_; ++j) {
        waveOutUnprepareHeader(waveOut_, &block.headers[j], sizeof(WAVEHDR));
      }
    }
  }
  blocks_.clear();
  readPipe_.reset();
  trackPipe_.reset();
  mixBuffer_.reset();
}

void AudioPlayer::ListDevices(DeviceListControl& list) {
  deviceCount_ = 0;
  WAVEOUTCAPS caps;
  // The map has 20 slots, and entries past them are dropped. Each slot stores the device number,
  // with -1 for the mapper.
  auto add = [&](const char* name, signed char number) {
    if (deviceCount_ >= static_cast<int>(sizeof(deviceMap_))) return;
    list.AddString(name);
    deviceMap_[deviceCount_++] = number;
  };
  if (waveOutGetDevCaps(WAVE_MAPPER, &caps, sizeof(caps)) == MMSYSERR_NOERROR) add(caps.szPname, -1);
  // Capped at 127 so that every index fits in a signed char.
  UINT count = std::min<UINT>(waveOutGetNumDevs(), 127);
  for (UINT i = 0; i < count; ++i) {
    if (waveOutGetDevCaps(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR)
      add(caps.szPname, static_cast<signed char>(i));
  }
  // The entry matching WaveOutId is selected; when none matches, nothing is selected.
  for (int i = 0; i < deviceCount_; ++i) {
    if (deviceMap_[i] == WaveOutId) {
      list.SetSelIndex(i);
      break;
    }
  }
}

void AudioPlayer::SelectDevice(int index) {
  // deviceCount_ is -1 until ListDevices runs, so no index passes before then.
  if (deviceCount_ < 0 || index < 0 || index >= deviceCount_) return;
  WaveOutId = deviceMap_[index];
  // Only the device changes; the format is kept, and hasDevice_ follows the test.
  TestDevice();
}

// ---------------------------------------------------------------- the state

namespace {

const char* StateName(int state) {
  switch (state) {
    case AudioPlayer::kNoDevice:
      return "no device";
    case AudioPlayer::kIdle:
      return "idle";
    case AudioPlayer::kPaused:
      return "paused";
    case AudioPlayer::kPlaying:
      return "playing";
    case AudioPlayer::kDraining:
      return "draining";
    case AudioPlayer::kScrubbing:
      return "scrubbing";
    case AudioPlayer::kPlayingSource:
      return "playing a source";
    case AudioPlayer::kStreaming:
      return "streaming";
    case AudioPlayer::kDisabled:
      return "disabled";
    default:
      return "?";
  }
}

}  // namespace

void EngineState::Trace(int before, int after) {
  // Called only from EngineState's assignment, when the audio trace is on and the state changed.
  TraceLine(kTraceAudio, "engine %d (%s) -> %d (%s)", before, StateName(before), after, StateName(after));
}

// ---------------------------------------------------------------- gains, mixer, errors

void AudioPlayer::SetTrackVolumePan(int track, int volume, int pan) {
  float gain = GainFactor(volume);
  float balance = PanFactor(pan);
  // -1 is the master, and 0..3 are the lines; any other value is ignored. The exchanges let the
  // mixer thread read whole values during playback.
  if (track == -1) {
    masterGain_.exchange(gain);
    masterPan_.exchange(balance);
  } else if (track >= 0 && track < 4) {
    tracks_[track].gain.exchange(gain);
    tracks_[track].pan.exchange(balance);
  }
}

void AudioPlayer::SetTrackEffects(int track, EffectList* list) {
  if (track == -1) {
    masterEffects_ = list;
  } else if (track >= 0 && track < trackCount_) {
    tracks_[track].effects = list;
  }
}

void AudioPlayer::SetMixerFactory(MixerFactory factory, MixerHost* host) {
  g_mixerFactory = factory;
  g_mixerHost = host;
}

MixerHost* AudioPlayer::GetMixerHost() {
  return g_mixerHost;
}

// The command thread feeds the mixer's meters under the state lock: the
// pointer changes under it too, so that a window is never fed once it goes.
void AudioPlayer::OpenMixer(HWND parent, bool faders, bool onTop) {
  // The previous window is closed first. The factory then runs outside the lock, while it makes
  // its window.
  CloseMixer();
  if (g_mixerFactory == nullptr) return;
  MixerNotices* made = g_mixerFactory(parent, faders, onTop);
  EnterCriticalSection(&stateLock_);
  mixer_ = made;
  LeaveCriticalSection(&stateLock_);
}

void AudioPlayer::CloseMixer() {
  EnterCriticalSection(&stateLock_);
  MixerNotices* gone = mixer_;
  mixer_ = nullptr;
  LeaveCriticalSection(&stateLock_);
  if (gone == nullptr) return;
  // The window is closed and deleted after the lock is released, when no thread can take the
  // pointer from mixer_ any longer.
  if (gone->IsWindowValid()) gone->CloseWindow();
  delete gone;
}

LRESULT AudioPlayer::NotifyMixer(WPARAM code, LPARAM arg) {
  if (mixer_ == nullptr) return 0;
  // A mixer whose window is gone is closed and dropped at its first notice.
  if (mixer_->IsWindowValid()) return mixer_->Notify(code, arg);
  CloseMixer();
  return 0;
}

void AudioPlayer::ShowError(int code, const char* arg, const char* caption) {
  // Code 0 means no error, and nothing is shown.
  if (code == 0) return;
  int text;
  switch (code) {
    case kErrNoMemory:
      text = ui_string::kNotEnoughMemory;
      break;
    case kErrFileMissing:
      text = ui_string::kCantOpenFile;
      break;
    case kErrInvalidFormat:
      text = ui_string::kNotWaveOrAvi;
      break;
    case kErrInvalidParameter:
      text = ui_string::kSoundSettingsMismatch;
      break;
    case kErrWrite:
      text = ui_string::kErrorWritingFile;
      break;
    case kErrNoWaveDevice:
      text = ui_string::kNoWavePlaybackDevice;
      break;
    default:
      text = ui_string::kUnknownError;
      break;
  }
  // A write that met a full disk says so, naming the file.
  const char* format = code == kErrWrite && GetLastError() == ERROR_DISK_FULL ? ErrorFormatText(kErrNoSpace)
                                                                              : GetString(text);
  // A writer of a replacement names the user's file, not its temporary.
  std::string message = text == ui_string::kUnknownError
                            ? FormatText(format, code)
                            : WithTargetNames(FormatText(format, arg != nullptr ? arg : ""));
  // The message is cut to 255 characters.
  if (message.size() > 255) message.resize(255);
  CurrentMessageBoxPresenter().Show(nullptr, message, caption != nullptr ? caption : "", MB_ICONHAND);
}

void AudioPlayer::ShowWaveOutError(MMRESULT result, const char* caption) {
  char text[MAXERRORLENGTH];
  waveOutGetErrorText(result, text, sizeof(text));
  // Other top windows are hidden so the task-modal box is seen, then restored once it closes.
  HideOtherTopWindows(nullptr);
  CurrentMessageBoxPresenter().Show(nullptr, text, caption != nullptr ? caption : "",
                                    MB_ICONHAND | MB_TASKMODAL);
  RestoreOtherTopWindows();
}
