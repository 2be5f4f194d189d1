/*
 * Stands in for a clip's AVI audio source while the board plays its video, so that audio chunks
 * interleaved with the frames can be served from bytes the feeder already placed in the device
 * ring instead of being read from the file again. The constructor ties each audio chunk to the
 * play-list index of the frame it follows. It marks each chunk as read from the file or awaited
 * from the feeder, and DeliverChunks later gives a chunk a ring offset. The feeder thread drops,
 * delivers and forgets chunks. The engine's ReadBytes, through ServeChunk, copies delivered chunks
 * out of the ring, waits for awaited ones while playing is set, and otherwise reads through the
 * wrapped source. All instances share the static playing and waiting flags and one chunk event.
 */
#include "video/board_audio.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "media/audio_readers.h"
#include "media/video_data.h"
#include "model/film.h"
#include "platform/core/sync.h"
#include "video/sub_player.h"
#include "video/velmora_device.h"

// Set by the player while the board runs; while it is zero, ServeChunk stops waiting for awaited
// chunks and reads them from the file.
std::atomic<int32_t> VelmoraAudioData::playing{0};
// Nonzero while a ServeChunk call waits for the feeder, so LetReaderRun and the player know to
// give it time.
std::atomic<int32_t> VelmoraAudioData::waiting{0};

namespace {

// Chunk-frame mark for chunks whose index falls outside firstIndex..lastIndex; such chunks are
// read from the file.
constexpr int32_t kOutside = -999;
// Set on a chunk's ring offset while the reader copies its bytes (offsets
// lie within the ring, far below it).
constexpr int32_t kCopying = 0x40000000;
// One wait in ServeChunk lasts at most this long before playing and the stop flag are checked
// again.
constexpr DWORD kChunkWaitMs = 5000;

// Auto-reset event shared by all wrappers; it is set whenever chunk states change or playback
// stops, ending one ServeChunk wait.
HANDLE g_chunkEvent = nullptr;

// The index is held as an untyped pointer; its entries are read as an array of AudioIndexEntry.
const AudioIndexEntry* Chunk(const void* chunks, uint32_t i) {
  return static_cast<const AudioIndexEntry*>(chunks) + i;
}

}  // namespace

bool VelmoraAudioData::MakeChunkEvent() {
  // Created once and reused by later calls until CloseChunkEvent.
  if (g_chunkEvent == nullptr) g_chunkEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  return g_chunkEvent != nullptr;
}

void VelmoraAudioData::CloseChunkEvent() {
  if (g_chunkEvent != nullptr) ::CloseHandle(g_chunkEvent);
  g_chunkEvent = nullptr;
}

void VelmoraAudioData::SignalChunks() {
  if (g_chunkEvent != nullptr) SetEvent(g_chunkEvent);
}

void VelmoraAudioData::LetReaderRun() {
  // StopWait(50) is called only when a ServeChunk call is waiting.
  if (waiting.load() != 0) AviSubPlayer::StopWait(50);
}

// MapChunks runs only when both tables were allocated; otherwise chunkPos stays empty and
// ReadBytes passes every read through to the wrapped source.
VelmoraAudioData::VelmoraAudioData(TReadAVIAudio* a, Film* film, int32_t firstIndex, int32_t lastIndex,
                                   AVIVideoData* video, int32_t firstFrame, int32_t lastFrame)
    : AudioData(a->fileName),
      wrapped(a),
      video(video),
      film(film),
      chunks(a->index.get()),
      chunkCount(static_cast<uint32_t>(std::max<LONG>(a->indexCount, 0))),
      totalBytes(a->totalBytes),
      firstIndex(firstIndex),
      lastIndex(lastIndex) {
  // A stand-in is never found by name.
  Unlink();
  error = a->error;
  fileTime = a->fileTime;
  length = a->length;
  referenceCount = 1;
  openCount = 1;
  sampleType = a->sampleType;
  if (a->format != nullptr && AllocateFormat(a->formatSize)) {
    // Format bytes beyond kWaveFormatFileSize are extra data, copied after the WAVEFORMATEX
    // header.
    const std::size_t extra = a->formatSize > kWaveFormatFileSize ? a->formatSize - kWaveFormatFileSize : 0;
    std::memcpy(format, a->format, sizeof(WAVEFORMATEX) + extra);
    SetFormat();
  }
  if (chunkCount > 0) {
    chunkPos.reset(new (std::nothrow) std::atomic<int32_t>[chunkCount]);
    chunkFrame.reset(new (std::nothrow) int32_t[chunkCount]);
    if (chunkPos && chunkFrame) MapChunks(firstFrame, lastFrame);
  }
  // From here on, the film reads its audio through this wrapper; the destructor puts the wrapped
  // source back only if the film still points here.
  film->audio = this;
}

VelmoraAudioData::~VelmoraAudioData() {
  if (film != nullptr && film->audio == this) film->audio = wrapped;
}

// --- Passed on to the clip's own source ---------------------------------------------

AudioData* VelmoraAudioData::AddRef() {
  // Reference counts, opening, headers and handles are all left to the wrapped source.
  return wrapped->AddRef();
}
void VelmoraAudioData::Release() {
  wrapped->Release();
}
bool VelmoraAudioData::Open(const char* name) {
  return wrapped->Open(name);
}
void VelmoraAudioData::ReadHeader() {
  wrapped->ReadHeader();
}
bool VelmoraAudioData::BeginRead() {
  return wrapped->BeginRead();
}
void VelmoraAudioData::EndRead() {
  wrapped->EndRead();
}
bool VelmoraAudioData::CloseFile() {
  return wrapped->CloseFile();
}
bool VelmoraAudioData::Reopen() {
  return wrapped->Reopen();
}
DWORD VelmoraAudioData::LengthInSamples() {
  return wrapped->LengthInSamples();
}
bool VelmoraAudioData::OpenHandle() {
  return wrapped->OpenHandle();
}
void VelmoraAudioData::CloseHandle() {
  wrapped->CloseHandle();
}

// --- Which chunk comes from where ---------------------------------------------------

void VelmoraAudioData::MapChunks(int32_t first, int32_t last) {
  // Only frames that are both counted and indexed are used; dataOffset clamps into them and gives
  // 0 when there are none.
  const int32_t frames = std::min<int32_t>(video->frameCount, static_cast<int32_t>(video->index.size()));
  auto dataOffset = [&](int32_t f) {
    f = std::max(0, std::min(f, frames - 1));
    return frames > 0 ? video->index[static_cast<std::size_t>(f)].offset +
                            video->moviDataPosition
                      : int64_t{0};
  };
  // Audio before the first frame's data and after the last frame's comes
  // from the file; what lies between comes with the frames.
  const int64_t lo = dataOffset(first) +
                     (frames > 0 ? video->index[static_cast<std::size_t>(std::max(0, std::min(first, frames - 1)))]
                                       .dwChunkLength
                                 : 0);
  // lo is the end of frame first's data and hi the start of frame last-1's. Chunks starting before
  // lo stay file-read, and once one chunk ends past hi, it and every later chunk stay file-read
  // too.
  const int64_t hi = dataOffset(last - 1);
  bool past = false;
  for (uint32_t i = 0; i < chunkCount; ++i) {
    const AudioIndexEntry& c = *Chunk(chunks, i);
    const int64_t start = c.position;
    const int64_t end = start + c.dwChunkLength;
    if (end > hi) past = true;
    // The remaining chunks wait for the feeder.
    chunkPos[i] = (start < lo || past) ? kSkipped : kNotRead;
  }
  // Second pass: k counts the frames whose data starts at or before the chunk, so each chunk is
  // tied to the play-list index of the frame it follows. Because k only grows, chunks must come in
  // ascending file order. Example: with firstIndex 0 and first 10, a chunk between frames 10 and
  // 11 gives k 11 and index 0.
  int32_t k = 0;
  for (uint32_t i = 0; i < chunkCount; ++i) {
    const int64_t start = Chunk(chunks, i)->position;
    while (k < frames && start >= dataOffset(k)) ++k;
    const int32_t index = firstIndex - first - 1 + k;
    if (index >= firstIndex && index < lastIndex) {
      chunkFrame[i] = index;
    } else {
      // Outside this wrapper's index range, so read from the file.
      chunkFrame[i] = kOutside;
      chunkPos[i] = kSkipped;
    }
  }
}

// Marks still-awaited chunks tied to indexes from..to-1 as file-read, then wakes any waiting
// reader; the break relies on chunkFrame ascending as MapChunks assigns it.
void VelmoraAudioData::DropChunks(int32_t from, int32_t to) {
  if (!chunkPos) return;
  bool changed = false;
  for (uint32_t i = 0; i < chunkCount; ++i) {
    const int32_t f = chunkFrame[i];
    if (f == kOutside || f < from) continue;
    if (f >= to) break;
    // Chunks already placed in the ring keep their offset.
    if (chunkPos[i].load() == kNotRead) {
      chunkPos[i] = kSkipped;
      changed = true;
    }
  }
  if (changed) {
    SignalChunks();
    LetReaderRun();
  }
}

// A chunk of indexes from..to-1 that lies wholly inside the block blockStart..blockStart+length
// gets the ring offset at + (start - blockStart); awaited chunks that straddle the block become
// file-read. The call returns the ring offset just past the furthest delivered chunk, or -1 if
// none was delivered. Example: a block at 1,000,000 placed at ring 4096 gives a 1000-byte chunk at
// 1,000,512 the offset 4608, and the call returns 5608.
int32_t VelmoraAudioData::DeliverChunks(int32_t from, int32_t to, int64_t blockStart, int64_t length, int32_t at) {
  if (!chunkPos) return -1;
  int64_t largest = -1;
  bool changed = false;
  for (uint32_t i = 0; i < chunkCount; ++i) {
    const int32_t f = chunkFrame[i];
    if (f == kOutside || f < from) continue;
    if (f >= to) break;
    const AudioIndexEntry& c = *Chunk(chunks, i);
    const int64_t start = c.position;
    const int64_t end = start + c.dwChunkLength;
    if (start >= blockStart && end <= blockStart + length) {
      chunkPos[i] = static_cast<int32_t>(start - blockStart + at);
      largest = std::max(largest, end - blockStart + at);
      changed = true;
    } else if (chunkPos[i].load() == kNotRead) {
      chunkPos[i] = kSkipped;
      changed = true;
    }
  }
  if (changed) SignalChunks();
  return static_cast<int32_t>(largest);
}

// Before the feeder overwrites ring bytes at..at+length, which may wrap, every chunk whose ring
// bytes overlap them becomes file-read.
void VelmoraAudioData::ForgetRing(int32_t at, int32_t length) {
  const int32_t size = TheVelmoraDevice.fifoSize;
  if (!chunkPos || length <= 0 || size <= 0) return;
  for (uint32_t i = 0; i < chunkCount; ++i) {
    const int32_t pos = chunkPos[i].load();
    if (pos < 0) continue;
    // The chunk's bytes and the region, either possibly across the ring's end.
    const int64_t n = Chunk(chunks, i)->dwChunkLength;
    // ahead is the distance from the region's start to the chunk's, modulo the ring size. Example:
    // with a ring of 1,048,576 bytes and a region at 1,000,000 of 100,000 bytes, a chunk at 20,000
    // gives d of -980,000 and ahead of 68,576, which is below length, so the chunk is dropped.
    const int64_t d = (static_cast<int64_t>(pos & ~kCopying) - at) % size;
    const int64_t ahead = d < 0 ? d + size : d;  // from the region's start to the chunk's
    // A chunk is left alone only if it starts at or past the region's end and does not itself wrap
    // past the ring's end.
    if (ahead >= length && ahead + n <= size) continue;
    // Taken only once the reader has given the chunk back: its copy is then
    // whole before the bytes change.
    int32_t given = pos & ~kCopying;
    // The exchange fails while the reader holds kCopying. The flag is cleared from the value seen
    // and the exchange is retried, stopping once the value is no longer a ring offset.
    while (!chunkPos[i].compare_exchange_weak(given, kSkipped) && given >= 0) {
      given &= ~kCopying;
      std::this_thread::yield();
    }
  }
}

// --- The engine's reads -------------------------------------------------------------

LONG VelmoraAudioData::ServeChunk(uint32_t i, int64_t within, BYTE* out, LONG take, int64_t position) {
  // For an awaited chunk, waits in steps of kChunkWaitMs while playing is set and the player is
  // not stopping, until the feeder delivers or drops the chunk.
  int32_t pos = chunkPos[i].load();
  if (pos == kNotRead) {
    waiting = 1;
    while ((pos = chunkPos[i].load()) == kNotRead && playing.load() != 0 && !AviSubPlayer::Stopping())
      WaitForSingleObject(g_chunkEvent, kChunkWaitMs);
    waiting = 0;
    pos = chunkPos[i].load();
  }
  const VelmoraDevice& d = TheVelmoraDevice;
  // Held while copied: the feeder waits for it before it writes there.
  if (pos >= 0 && d.fifo != nullptr && d.fifoSize > 0 && chunkPos[i].compare_exchange_strong(pos, pos | kCopying)) {
    // within is the offset inside the chunk; the copy wraps to the ring's start when it reaches
    // fifoSize.
    int64_t from = (pos + within) % d.fifoSize;
    LONG done = 0;
    while (done < take) {
      const LONG n = static_cast<LONG>(std::min<int64_t>(take - done, d.fifoSize - from));
      std::memcpy(out + done, d.fifo + from, static_cast<std::size_t>(n));
      done += n;
      from = 0;
    }
    int32_t held = pos | kCopying;
    // The copy is kept only if the value is still the held offset; otherwise the copied bytes are
    // not counted and the bytes are read from the file.
    if (chunkPos[i].compare_exchange_strong(held, pos)) {
      bytesFromRing += take;
      return take;
    }
  }
  // Dropped, unplaced or uncopied chunks are read from the file; a negative result counts as 0.
  const LONG got = std::max<LONG>(wrapped->ReadBytes(out, position, take), 0);
  bytesFromFile += got;
  return got;
}

// Positions count only chunk payload bytes, so chunk i starts at the sum of the earlier chunk
// lengths. A read is cut at totalBytes and split at chunk boundaries, with each piece served by
// ServeChunk. A short piece ends the read, and the bytes served so far are returned.
LONG VelmoraAudioData::ReadBytes(void* buffer, std::int64_t position, LONG count) {
  if (buffer == nullptr || count <= 0 || position < 0) return 0;
  position = std::min<int64_t>(position, totalBytes);
  int64_t left = std::min<int64_t>(count, totalBytes - position);
  // Without chunk tables, every read goes straight to the wrapped source.
  if (!chunkPos) {
    return wrapped->ReadBytes(buffer, position, static_cast<LONG>(left));
  }
  BYTE* out = static_cast<BYTE*>(buffer);
  LONG done = 0;
  int64_t first = 0;  // data bytes before chunk i
  for (uint32_t i = 0; i < chunkCount && left > 0; ++i) {
    const int64_t n = Chunk(chunks, i)->dwChunkLength;
    if (position < first + n) {
      const int64_t within = position - first;
      const LONG take = static_cast<LONG>(std::min<int64_t>(n - within, left));
      const LONG got = ServeChunk(i, within, out, take, position);
      if (got <= 0) break;
      out += got;
      position += got;
      left -= got;
      done += got;
      if (got < take) break;
    }
    first += n;
  }
  return done;
}
