/*
 * Implements the base audio source: a program-wide doubly linked list of sources guarded by
 * g_listLock, reference counting, last-write-time checks and the generic read paths. OpenShared
 * returns the listed source of a path with one more reference, or builds a reader picked from the
 * sound file's path or the extension and keeps it only when it reports no error and a positive
 * length. ReadSamples and ReadBlock both turn frames into a byte range by nBlockAlign and call the
 * reader's ReadBytes. LoadFormatRecord checks a stored format record into owned storage, from
 * which SetFormat picks the conversion routines.
 */
#include "media/audio_data.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "media/audio_chunks.h"
#include "media/audio_file.h"
#include "media/audio_readers.h"
#include "media/audio_source_hooks.h"
#include "model/message_box.h"
#include "model/ui_strings.h"
#include "platform/core/paths.h"

namespace {

// The constructor puts each new source at the head, so the newest source comes first.
AudioData* g_head = nullptr;
// A source may be deleted on the engine's command thread (its last
// reference given back there): the list changes under this lock.
std::mutex g_listLock;

// Null becomes an empty name; at most MAX_PATH - 1 characters are kept and the result is always
// terminated. memmove copes with a name that already is this buffer.
void CopyName(char (&destination)[MAX_PATH], const char* name) {
  if (name == nullptr) name = "";
  const std::size_t n = std::min<std::size_t>(std::strlen(name), MAX_PATH - 1);
  std::memmove(destination, name, n);
  destination[n] = '\0';
}

// Compares up to four characters, lower-casing only the extension, so wanted must be lower case;
// ".WAV" matches ".wav" after all four characters.
bool ExtensionIs(const char* extension, const char* wanted) {
  for (int i = 0; i < 4; ++i) {
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(extension[i])));
    if (a != wanted[i]) return false;
    if (a == '\0') return true;
  }
  return true;
}

// The extension of the file part of name: at most four characters, the dot
// included (".aiff" reads as ".aif").
std::string ExtensionOf(const char* name) { return PathExtension(name).substr(0, 4); }

// Per thread, so that each thread's LastRefusal reports its own last OpenShared.
thread_local std::string t_lastRefusal;

// Frames of a source that fit the block's memory, read and then converted
// in place.
LONG FramesThatFit(const SampleBlock* block, const WAVEFORMATEX& f, LONG frames) {
  // A capacity or byte size of 0 sets no limit; otherwise the smaller frame count wins.
  if (block->capacity > 0) frames = std::min(frames, block->capacity);
  if (block->bytes > 0)
    frames = static_cast<LONG>(
        std::min<std::int64_t>(frames, block->bytes / BlockFrameBytes(f.nChannels, f.nBlockAlign)));
  return frames;
}

}  // namespace

std::string TooManyChannels(unsigned channels) {
  return "The sound has " + std::to_string(channels) + " channels; at most " +
         std::to_string(kMaxSourceChannels) + " can be read.";
}

LONG AudioLengthMs(std::int64_t bytes, DWORD bytesPerSecond) {
  if (bytes <= 0 || bytesPerSecond == 0) return 0;
  // Bytes are below 2^40 for every source we read, so the product fits.
  const std::int64_t ms = (bytes * 1000 + bytesPerSecond / 2) / bytesPerSecond;
  return static_cast<LONG>(std::min<std::int64_t>(ms, std::numeric_limits<LONG>::max()));
}

AudioData::AudioData(const char* name) {
  CopyName(fileName, name);
  {
    std::lock_guard<std::mutex> hold(g_listLock);
    // Linked under the lock because a source may be deleted on the engine's command thread while
    // this runs.
    next = g_head;
    if (g_head != nullptr) g_head->prev = this;
    g_head = this;
  }
  // A file whose time cannot be read leaves the source with kErrOpen, which OpenShared then
  // refuses.
  if (!ReadFileWriteTime(fileName, &fileTime)) error = kErrOpen;
}

AudioData::~AudioData() {
  Unlink();
}

void AudioData::Unlink() {
  std::lock_guard<std::mutex> hold(g_listLock);
  if (prev != nullptr) prev->next = next;
  if (next != nullptr) next->prev = prev;
  // Unlink tolerates a source already taken out: its links are null and it is not the head.
  if (g_head == this) g_head = next;
  next = prev = nullptr;
}

AudioData* AudioData::AddRef() {
  ++referenceCount;
  return this;
}

void AudioData::Release() {
  // fetch_sub returns the count before the drop: from 1 the count reaches 0 and the source deletes
  // itself.
  if (referenceCount.fetch_sub(1) - 1 < 1) delete this;
}

bool AudioData::Open(const char* name) {
  CopyName(fileName, name);
  FILETIME t;
  if (ReadFileWriteTime(fileName, &t)) fileTime = t;
  // The waveform overview belongs to the old file contents and is rebuilt.
  FreePeaks();
  refusal.clear();
  return true;
}

void AudioData::ReadHeader() {}

bool AudioData::Reload(const char* name) {
  Open(name);
  // The base Open never changes error, so this reports whatever error the source already had.
  return error == 0;
}

bool AudioData::IsDirectFormat() {
  if (format == nullptr) return false;
  if (format->wFormatTag != WAVE_FORMAT_PCM && format->wFormatTag != WAVE_FORMAT_IEEE_FLOAT) return false;
  // The rate is compared with the engine's output format, read through the hooks.
  return format->nSamplesPerSec == CurrentAudioSourceHooks().OutputFormat().nSamplesPerSec;
}

bool AudioData::IsOpen() { return openCount >= 1; }

bool AudioData::BeginRead() {
  // Nested BeginRead and EndRead calls are counted; IsOpen holds while at least one is
  // outstanding.
  ++openCount;
  return true;
}

void AudioData::EndRead() { --openCount; }

bool AudioData::CloseFile() { return false; }

bool AudioData::Reopen() { return true; }

LONG AudioData::ReadSamples(void* buffer, std::int64_t firstFrame, LONG frameCount) {
  if (openCount == 0 || format == nullptr || format->nBlockAlign == 0 || frameCount <= 0 || firstFrame < 0)
    return 0;
  const std::int64_t align = format->nBlockAlign;
  const std::int64_t want = frameCount * align;
  // Example: 600000 frames of 4096 bytes are 2457600000 bytes, past a LONG, so nothing is read.
  if (want > std::numeric_limits<LONG>::max()) return 0;
  // A negative result from the reader counts as nothing read.
  const LONG got = std::max<LONG>(ReadBytes(buffer, firstFrame * align, static_cast<LONG>(want)), 0);
  BYTE* p = static_cast<BYTE*>(buffer);
  switch (sampleType) {
    case kSampleSigned8:
      // The reader filled the rest with signed silence: that becomes 128 too.
      for (std::int64_t i = 0; i < want; ++i) p[i] = static_cast<BYTE>(p[i] + 128);
      break;
    case kSampleBigEndian16:
      // Only whole pairs among the bytes read are swapped; a trailing odd byte stays as it is.
      for (LONG i = 0; i + 1 < got; i += 2) std::swap(p[i], p[i + 1]);
      break;
    case kSampleBigEndian24:
      // Swapping the outer bytes reverses each 3-byte sample.
      for (LONG i = 0; i + 2 < got; i += 3) std::swap(p[i], p[i + 2]);
      break;
    default:
      break;
  }
  // A partial frame is dropped: 10 bytes at a block align of 4 give 2 frames.
  return static_cast<LONG>(got / align);
}

LONG AudioData::ReadBlock(SampleBlock* block, std::int64_t firstFrame, LONG frameCount) {
  if (openCount == 0 || block == nullptr) return 0;
  // Both counts are reset before any early return, so a refused block never shows frames held from
  // an earlier read.
  block->requested = frameCount;
  block->held = 0;
  if (format == nullptr) return 0;
  block->format = BlockFormatOf(*format);
  // Only samples the routines can convert go into an engine block, and never
  // more frames than the block's owner made room for.
  if (sampleType == kSampleUnusable || format->nBlockAlign == 0 || frameCount <= 0 || firstFrame < 0) return 0;
  const LONG frames = FramesThatFit(block, *format, frameCount);
  if (frames <= 0) return 0;
  const std::int64_t align = format->nBlockAlign;
  const std::int64_t want = frames * align;
  if (want > std::numeric_limits<LONG>::max()) return 0;
  const LONG got = ReadBytes(block->data, firstFrame * align, static_cast<LONG>(want));
  // held counts whole frames only; a failed read holds none.
  block->held = got > 0 ? static_cast<LONG>(got / align) : 0;
  return block->held;
}

DWORD AudioData::LengthInSamples() { return 0; }

bool AudioData::OpenHandle() { return false; }

void AudioData::CloseHandle() {}

LONG AudioData::ReadBytes(void*, std::int64_t, LONG) { return 0; }

LONG AudioData::GetFactLength() { return factLength; }

AudioData* AudioData::FirstShared() { return g_head; }

AudioData* AudioData::FindByName(const char* name) {
  if (name == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(g_listLock);
  for (AudioData* s = g_head; s != nullptr; s = s->next)
    if (PathsEqual(s->fileName, name)) return s;
  return nullptr;
}

const std::string& AudioData::LastRefusal() {
  return t_lastRefusal;
}

AudioData* AudioData::OpenShared(const char* name) {
  t_lastRefusal.clear();
  if (name == nullptr) return nullptr;
  // A source already open for this path is shared, not opened twice.
  if (AudioData* found = FindByName(name)) return found->AddRef();

  AudioData* source = nullptr;
  const std::string soundFile = CurrentAudioSourceHooks().SoundFileName();
  const std::string extension = ExtensionOf(name);
  // The program's own sound file is matched first; any extension other than the three wave and
  // AIFF ones goes to the AVI reader.
  if (!soundFile.empty() && PathsEqual(name, soundFile))
    source = new (std::nothrow) TReadTmpAudioFile(name);
  else if (ExtensionIs(extension.c_str(), ".wav") || ExtensionIs(extension.c_str(), ".aif") ||
           ExtensionIs(extension.c_str(), ".afc"))
    source = new (std::nothrow) TReadWave(name);
  else
    source = new (std::nothrow) TReadAVIAudio(name);
  if (source == nullptr) return nullptr;
  if (source->error == 0 && source->length > 0) {
    // A new source starts at 0 references; this one goes to the caller.
    source->referenceCount = 1;
    return source;
  }
  // The refusal text is kept only for an invalid format, where it names what the plain error text
  // cannot.
  if (source->error == kErrInvalidFormat) t_lastRefusal = source->refusal;
  delete source;
  return nullptr;
}

bool AudioData::CheckChangedFiles(HWND caller) {
  bool handled = false;
  AudioData* s = g_head;
  while (s != nullptr) {
    // The next source is taken first because the hooks may release s and delete it.
    AudioData* following = s->next;
    // The Film model may release the source: keep what the box needs.
    char name[MAX_PATH];
    CopyName(name, s->fileName);
    FILETIME t;
    if (ReadFileWriteTime(name, &t)) {
      if (!SameFileTime(t, s->fileTime)) {
        s->fileTime = t;
        if (CurrentAudioSourceHooks().RefreshChangedSources(caller, true, true, s)) handled = true;
      }
    } else if (CurrentAudioSourceHooks().RefreshChangedSources(caller, false, true, s)) {
      handled = true;
      // A vanished file that the hooks handled is reported by name, copied before the source could
      // go.
      ShowMessage(caller, GetString(ui_string::kActivateKobrix), MB_ICONSTOP,
                  GetString(ui_string::kFileDoesNotExist), name);
    }
    s = following;
  }
  return handled;
}

bool AudioData::IsUnchanged() {
  FILETIME t;
  if (!ReadFileWriteTime(fileName, &t)) return false;
  if (SameFileTime(t, fileTime)) return true;
  // The new time is stored, so a second call after one change returns true.
  fileTime = t;
  return false;
}

void AudioData::SetFormat() {
  if (format == nullptr) return;
  // kSampleLittleEndian means no reader preset a type, so the type follows from the format record.
  if (sampleType == kSampleLittleEndian) sampleType = SampleTypeFromFormat(*format);
  const SampleRoutines r = SelectSampleRoutines(*format, sampleType);
  GainToMono = r.GainToMono;
  GainToMonoRamp = r.GainToMonoRamp;
  GainToStereo = r.GainToStereo;
  GainToStereoRamps = r.GainToStereoRamps;
  GainToStereoRampRight = r.GainToStereoRampRight;
  GainToStereoRampLeft = r.GainToStereoRampLeft;
  ToFloat = r.ToFloat;
  ApplyEnvelope = r.ApplyEnvelope;
  ApplyEnvelopeAt = r.ApplyEnvelopeAt;
}

int AudioData::GetSampleType() { return format != nullptr ? SampleTypeOfFormat(*format) : 0; }

LONG AudioData::PrepareFloatBlock(SampleBlock* block, LONG frames) {
  if (block == nullptr) return 0;
  block->requested = frames;
  block->held = 0;
  // Without a format the block is one channel at rate 0.
  const WORD channels = format != nullptr ? format->nChannels : 1;
  SampleBlockFormat& f = block->format;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = format != nullptr ? format->nSamplesPerSec : 0;
  // Four bytes per float sample: stereo at 44100 Hz gives 8-byte frames and 352800 bytes per
  // second.
  f.nBlockAlign = static_cast<WORD>(channels * 4);
  f.nAvgBytesPerSec = static_cast<DWORD>(f.nBlockAlign) * f.nSamplesPerSec;
  f.wBitsPerSample = 32;
  // The silent block is mixed as floats: zero all of them.
  LONG n = std::max<LONG>(frames, 0);
  // Only frames that fit the block's capacity and bytes are zeroed, but the full requested count
  // is returned.
  if (block->capacity > 0) n = std::min(n, block->capacity);
  if (block->bytes > 0 && f.nBlockAlign > 0)
    n = std::min<LONG>(n, static_cast<LONG>(block->bytes / f.nBlockAlign));
  if (block->data != nullptr && n > 0)
    std::memset(block->data, 0, static_cast<std::size_t>(n) * f.nBlockAlign);
  return frames;
}

bool AudioData::AllocateFormat(DWORD size) {
  FreeFormat();
  // Extra bytes past the stored 18 follow the struct: size 40 gives sizeof(WAVEFORMATEX) plus 22;
  // size 16 or 18 gives the struct alone.
  const std::size_t bytes = sizeof(WAVEFORMATEX) + (size > kWaveFormatFileSize ? size - kWaveFormatFileSize : 0);
  formatStorage_.reset(new (std::nothrow) BYTE[bytes]());
  if (!formatStorage_) return false;
  // The struct is built in the zeroed storage, which owns the memory; format only points into it.
  format = new (formatStorage_.get()) WAVEFORMATEX{};
  formatSize = size;
  return true;
}

int AudioData::LoadFormatRecord(const BYTE* bytes, DWORD size) {
  FreeFormat();
  refusal.clear();
  if (bytes == nullptr || size < 16) return kErrInvalidFormat;
  WAVEFORMATEX f{};
  f.wFormatTag = ReadLE16(bytes);
  f.nChannels = ReadLE16(bytes + 2);
  f.nSamplesPerSec = ReadLE32(bytes + 4);
  f.nAvgBytesPerSec = ReadLE32(bytes + 8);
  f.nBlockAlign = ReadLE16(bytes + 12);
  f.wBitsPerSample = ReadLE16(bytes + 14);
  // The extra bytes never claim more than the record holds.
  f.cbSize = size >= 18 ? static_cast<WORD>(std::min<DWORD>(ReadLE16(bytes + 16), size - 18)) : 0;

  // WAVE_FORMAT_EXTENSIBLE of PCM or IEEE float: the sub-format GUID is
  // {tag}-0000-0010-8000-00AA00389B71; the samples fill their container.
  bool plain = false;
  // The sub-format tag lies at byte 24 and the rest of its GUID at bytes 26 to 39, so a record of
  // at least 40 bytes is required.
  if (f.wFormatTag == kWaveFormatExtensible && f.cbSize >= 22 && size >= 40) {
    static const BYTE kTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const WORD subTag = ReadLE16(bytes + 24);
    if (std::memcmp(bytes + 26, kTail, sizeof kTail) == 0 &&
        (subTag == WAVE_FORMAT_PCM || subTag == WAVE_FORMAT_IEEE_FLOAT)) {
      // The record becomes a plain 18-byte one with no extra bytes.
      f.wFormatTag = subTag;
      f.cbSize = 0;
      plain = true;
    }
  }

  if (f.nChannels < 1 || f.nSamplesPerSec == 0 || f.nAvgBytesPerSec == 0 || f.nBlockAlign == 0)
    return kErrInvalidFormat;
  // Blocks, effects and the fast copy are sized for so many channels; a wider
  // file is refused with its count named.
  if (f.nChannels > kMaxSourceChannels) {
    refusal = TooManyChannels(f.nChannels);
    return kErrInvalidFormat;
  }
  if ((f.wFormatTag == WAVE_FORMAT_PCM || f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) && !IsSupportedSampleLayout(f))
    return kErrInvalidFormat;

  const DWORD recordSize = plain ? kWaveFormatFileSize : size;
  if (!AllocateFormat(recordSize)) return kErrNoMemory;
  *format = f;
  // Extra bytes are copied from offset 18 of the stored record to just after the struct.
  if (recordSize > kWaveFormatFileSize)
    std::memcpy(reinterpret_cast<BYTE*>(format) + sizeof(WAVEFORMATEX), bytes + kWaveFormatFileSize,
                recordSize - kWaveFormatFileSize);
  return kErrOk;
}

void AudioData::FreeFormat() {
  // format points into formatStorage_, so it is cleared along with it.
  format = nullptr;
  formatStorage_.reset();
  formatSize = 0;
}

void AudioData::FreePeaks() {
  peakBlock1.reset();
  peakBlock2.reset();
  peakByteCount = 0;
}

void AudioData::NotifyOpenStateChanged() { CurrentAudioSourceHooks().RedrawClipsOfAudio(this); }
