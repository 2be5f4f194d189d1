// The ".prc" file of a collection. After a 40-byte header comes one record
// 1000 holding the version (1001), one record 1100 per tile with the clip's
// sub-records, and the waveform overviews (1200) of the sounds the tiles
// use. A record is {u32 id, i32 size, size bytes}, little-endian; texts
// count their NUL. Ids a reader does not know are skipped by their size.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "clips/clip_collection.h"
#include "clips/collection_shell.h"
#include "media/progress_hooks.h"
#include "media/wave_overview.h"
#include "model/error_codes.h"
#include "model/film_records.h"
#include "model/message_box.h"
#include "model/time_code.h"
#include "model/ui_string_ids.h"
#include "model/ui_strings.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"

using namespace project_records;

namespace {

constexpr char kSignature[40] = "ClipCollection Project (c) Firm Tarnlex";
static_assert(sizeof kSignature == 40, "the header is the text and its NUL");

enum CollectionRecord : DWORD {
  kRecCollection = 1000,
  kRecVersion = 1001,
  kRecClip = 1100,
  kRecName = 1101,
  kRecPath = 1102,
  kRecPicture = 1103,
  kRecIn = 1104,
  kRecOut = 1105,
  kRecDuration = 1106,
  kRecLength = 1107,
  kRecFace = 1108,
  kRecKind = 1109,
  kRecSources = 1110,
  kRecVideoType = 1111,
  kRecFrameRate = 1112,
  kRecWaveform = 1200,
};

constexpr int32_t kVersion = 0x00010001;
// Times inside a clip's source: a source may last longer than the day a
// time-line holds, and its clip is stored with its times as they are.
constexpr int32_t kMaxSourceTime = INT32_MAX;
// The stored frame rate in thousandths; 0 leaves the source its own rate.
constexpr int32_t kMaxStoredRate = INT32_MAX;
// A stored path holds at most a path buffer: 259 characters and the NUL.
constexpr LONG kMaxPathRecord = MAX_PATH;

bool Exists(const char* path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CopyPath(char* out, const char* text) {
  std::snprintf(out, MAX_PATH, "%s", text != nullptr ? text : "");
}

// The load's moved files as the waveform reader asks for them.
class MovedFiles : public MovedFileList {
 public:
  explicit MovedFiles(SynonymFile* const* head) : head_(head) {}
  const char* NewPathOf(const char* oldPath) const override {
    for (const SynonymFile* s = head_ != nullptr ? *head_ : nullptr; s != nullptr; s = s->next)
      if (PathsEqual(s->oldPath, oldPath)) return s->newPath[0] != '\0' ? s->newPath : nullptr;
    return nullptr;
  }

 private:
  SynonymFile* const* head_;
};

// Reads a scalar sub-record of size bytes within [low, high]: 0, 6 or 19,
// with what is wrong told in *problem.
int ReadScalarIn(HMMIO file, DWORD id, LONGLONG at, LONG size, int32_t low, int32_t high, int32_t* value,
                 std::string* problem) {
  if (size != 4) {
    *problem = WrongLength(id, at, size, "a value takes 4 bytes");
    return kErrInvalidFormat;
  }
  unsigned char b[4];
  if (!ReadExact(file, b, 4)) {
    *problem = CutShort(id, at);
    return kErrRead;
  }
  const int32_t v = GetLe32(b);
  if (v < low || v > high) {
    *problem = OutOfRange(id, at, v, low, high);
    return kErrInvalidFormat;
  }
  *value = v;
  return kErrOk;
}

bool Skip(HMMIO file, LONG size) {
  return size == 0 || mmioSeek64(file, size, SEEK_CUR) >= 0;
}

// Whether the bytes b (have of them, at most 16) at offset at of a
// collection ending at end are the head of a record of the collection's own,
// as a writer lays it: a clip whose first record is one a clip holds and
// fits the collection, or a waveform overview, a RIFF "LIST" chunk or none.
// The record's own length is not looked at: it may be what is damaged.
bool LooksLikeRecordHead(const unsigned char* b, size_t have, LONGLONG at, LONGLONG end, DWORD* id) {
  if (have < 8) return false;
  const DWORD tag = static_cast<DWORD>(GetLe32(b));
  const LONG size = GetLe32(b + 4);
  if (size < 0) return false;
  if (tag == kRecClip) {
    if (have < 16) return false;
    const DWORD first = static_cast<DWORD>(GetLe32(b + 8));
    const LONG length = GetLe32(b + 12);
    if (first < kRecName || first > kRecFrameRate || length < 0 || at + 16 + length > end) return false;
  } else if (tag == kRecWaveform) {
    // An empty overview: the collection ends after it, or another record of
    // its own begins there.
    if (size == 0) {
      if (at + 8 != end) {
        if (have < 12) return false;
        const DWORD after = static_cast<DWORD>(GetLe32(b + 8));
        if (after != kRecClip && after != kRecWaveform) return false;
      }
    } else if (have < 12 || std::memcmp(b + 8, "LIST", 4) != 0) {
      return false;
    }
  } else {
    return false;
  }
  if (id != nullptr) *id = tag;
  return true;
}

// Whether the collection's own next record, or its end, is at at.
bool RecordBeginsAt(HMMIO file, LONGLONG at, LONGLONG end, LONGLONG fileEnd, DWORD* id) {
  if (at == end) {
    if (id != nullptr) *id = kRecCollection;
    return true;
  }
  const LONGLONG readable = std::min(end, fileEnd);
  if (at < 0 || at + 8 > readable) return false;
  unsigned char b[16];
  const LONG want = static_cast<LONG>(std::min<LONGLONG>(sizeof b, readable - at));
  if (mmioSeek64(file, at, SEEK_SET) != at || mmioRead(file, b, want) != want) return false;
  return LooksLikeRecordHead(b, static_cast<size_t>(want), at, end, id);
}

// The first record of the collection's own from from on, when a record's
// length can not be trusted: one forward pass to the collection's or the
// file's end, every byte read once, in blocks; no length is followed. A
// hole of a sparse file reads as zeros, where no head begins, and is passed
// over unread. -1 when there is none.
LONGLONG FindNextRecord(HMMIO file, LONGLONG from, LONGLONG end, LONGLONG fileEnd, DWORD* id) {
  const LONGLONG readable = std::min(end, fileEnd);
  if (from < 0 || from + 8 > readable) return -1;
  constexpr size_t kLook = 16;
  // Blocks below the handle's read buffer are taken through it, so that a
  // head a few bytes on costs no read of its own; they grow from a small
  // one, since a damaged clip's successor is most often near.
  constexpr size_t kBlock = 32 * 1024;
  size_t block = 1024;
  std::vector<unsigned char> buffer(kBlock + kLook);
  LONGLONG bufferAt = from;  // the offset of buffer[0]
  size_t have = 0;           // bytes held from bufferAt
  size_t off = 0;            // the next place looked at, from bufferAt
  for (;;) {
    const LONGLONG filled = bufferAt + static_cast<LONGLONG>(have);
    if (have - off < kLook && filled < readable) {
      // An id's low byte is never 0: no head begins at a zero byte.
      while (off < have && buffer[off] == 0) ++off;
      std::memmove(buffer.data(), buffer.data() + off, have - off);
      have -= off;
      bufferAt += static_cast<LONGLONG>(off);
      off = 0;
      const LONGLONG data = mmioNextData(file, filled);
      if (data < 0) return -1;
      LONGLONG at = filled;
      LONGLONG want = static_cast<LONGLONG>(block);
      block = std::min(block * 2, kBlock);
      if (data > filled + static_cast<LONGLONG>(kLook)) {
        if (have == 0) {
          // Nothing waits for the hole's bytes: go on after it.
          if (data + 8 > readable) return -1;
          bufferAt = data;
          at = data;
        } else {
          // The heads still held see the zeros they reach into.
          want = kLook;
        }
      }
      want = std::min(want, readable - at);
      if (mmioSeek64(file, at, SEEK_SET) != at) return -1;
      const LONG got = mmioRead(file, buffer.data() + have, static_cast<LONG>(want));
      if (got <= 0) return -1;
      have += static_cast<size_t>(got);
      continue;
    }
    // Only the collection's end is nearer than a head.
    if (have - off < 8) return -1;
    // The places whose look ahead is held, or reaches the end.
    const bool last = filled >= readable;
    const size_t stop = last ? have - 7 : have - kLook + 1;
    // A head's id is 1100 or 1200: its second byte is 4, its last two 0.
    for (size_t q = off; q < stop;) {
      const void* hit = q + 1 < have ? std::memchr(buffer.data() + q + 1, 0x04, stop - q) : nullptr;
      if (hit == nullptr) break;
      q = static_cast<size_t>(static_cast<const unsigned char*>(hit) - buffer.data()) - 1;
      if (q >= stop) break;
      const unsigned char* b = buffer.data() + q;
      const LONGLONG at = bufferAt + static_cast<LONGLONG>(q);
      if (b[2] == 0 && b[3] == 0 && LooksLikeRecordHead(b, std::min(have - q, kLook), at, end, id)) return at;
      ++q;
    }
    if (last) return -1;
    off = stop;
  }
}

// The problems of a load, one a line, as the box shows them: each but the
// first begins with a capital, each but the last ends with a full stop (the
// box adds those two). Those that would not fit the box are counted.
std::string ProblemLines(const std::vector<std::string>& problems) {
  constexpr size_t kRoom = 640;
  std::string text;
  size_t listed = 0;
  for (const std::string& problem : problems) {
    if (problem.empty()) continue;
    if (listed > 0) {
      std::string line = problem;
      line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
      if (text.size() + line.size() + 2 > kRoom) break;
      if (text.back() != '.') text += '.';
      text += "\n" + line;
    } else {
      text = problem;
    }
    ++listed;
  }
  const size_t more = static_cast<size_t>(
      std::count_if(problems.begin(), problems.end(), [](const std::string& p) { return !p.empty(); })) - listed;
  if (more > 0) {
    if (text.back() != '.') text += '.';
    text += more == 1 ? "\nOne more problem is not listed" : "\n" + std::to_string(more) + " more problems are not listed";
  }
  return text;
}

int32_t StoredRate(float rate) {
  double value = std::floor(static_cast<double>(rate) * 1000.0 + 0.499);
  if (!(value >= 0.0)) value = 0.0;
  if (value > kMaxStoredRate) value = kMaxStoredRate;
  return static_cast<int32_t>(value);
}

}  // namespace

// ---- Writing.

bool ClipData::WriteRecord(HMMIO file, const char* directory) const {
  RecordBuffer rec;
  rec.Text(kRecName, name, strnlen(name, kClipNameSize - 1));
  const std::string stored = StoredPath(path, directory);
  rec.Text(kRecPath, stored.c_str(), stored.size());
  rec.Scalar(kRecIn, inTime);
  rec.Scalar(kRecOut, outTime);
  rec.Scalar(kRecDuration, duration);
  rec.Scalar(kRecLength, sourceLength);
  rec.Scalar(kRecKind, static_cast<int32_t>(kind));
  const int32_t sources = (video != nullptr ? kClipVideo : 0) | (audio != nullptr ? kClipAudio : 0) |
                          (midi != nullptr ? kClipMidi : 0);
  rec.Scalar(kRecSources, sources);
  if (video != nullptr) {
    rec.Scalar(kRecVideoType, video->sourceKind);
    rec.Scalar(kRecFace, faceTime);
    if (CurrentCollectionShell().SavePostage()) {
      rec.Head(kRecPicture, kThumbnailBytes);
      rec.Raw(pixels, kThumbnailBytes);
    }
    rec.Scalar(kRecFrameRate, StoredRate(video->GetFrameRate()));
  }
  return rec.Flush(file);
}

bool ClipCollection::Write(HMMIO file, const char* directory, bool keepModified) {
  if (file == nullptr) return false;
  if (mmioWrite(file, kSignature, sizeof kSignature) != static_cast<LONG>(sizeof kSignature)) return false;
  const char* folder = directory != nullptr ? directory : "";
  const bool written = WritePatched(file, kRecCollection, [&](HMMIO f) {
    RecordBuffer version;
    version.Scalar(kRecVersion, kVersion);
    if (!version.Flush(f)) return false;
    for (const ClipWindow* tile : tiles_) {
      const ClipData& clip = tile->clip;
      if (!WritePatched(f, kRecClip, [&](HMMIO g) { return clip.WriteRecord(g, folder); })) return false;
    }
    if (!CurrentCollectionShell().SaveWaveform()) return true;
    // In the order the sounds were opened; only those some tile uses.
    for (AudioData* source = AudioData::FirstShared(); source != nullptr; source = source->next) {
      bool used = false;
      for (const ClipWindow* tile : tiles_) used = used || tile->clip.audio == source;
      if (!used) continue;
      if (!WritePatched(f, kRecWaveform, [&](HMMIO g) {
            LONG size = 0;
            return SaveWaveform(source, g, &size, folder);
          }))
        return false;
    }
    return true;
  });
  if (!written) return false;
  if (!keepModified) SetModified(false);
  return true;
}

// ---- Reading.

int ClipData::ReadRecord(ClipCollection* owner, HMMIO file, LONG size, PathRecord* folders,
                         SynonymFile** moved, bool* ask, ClipReadDamage* damage) {
  ReleaseSources();
  auto refuse = [damage](int code, std::string why, bool frame = false) {
    if (damage != nullptr) {
      damage->why = std::move(why);
      damage->frame = frame;
    }
    return code;
  };
  // The record's frame is broken, not a value in it.
  auto broken = [&refuse](int code, std::string why) { return refuse(code, std::move(why), true); };
  HWND window = owner != nullptr ? owner->GetHandle() : nullptr;
  char stored[kMaxPathRecord + 1] = {};
  uint32_t sources = 0;
  int32_t videoType = 1;
  int32_t rate = 0;
  int32_t value = 0;
  bool pictureRead = false;
  bool pathRead = false;
  // The first sub-record of a kind no clip holds, for when the clip then
  // lacks its path.
  std::string passedOver;
  LONG remaining = size;
  while (remaining > 0) {
    const LONGLONG at = Tell(file);
    // Every sub-record lies inside the clip's record.
    if (remaining < 8)
      return broken(kErrInvalidFormat, "its last " + std::to_string(remaining) + " bytes, at byte " +
                                           std::to_string(at) + ", are too few for a record");
    unsigned char head[8];
    if (!ReadExact(file, head, 8))
      return refuse(kErrRead, "the file ends inside it, at byte " + std::to_string(at));
    const DWORD id = static_cast<DWORD>(GetLe32(head));
    const LONG length = GetLe32(head + 4);
    remaining -= 8;
    if (length < 0 || IsBlankRecord(id, length)) return broken(kErrInvalidFormat, BadHead(id, at, length));
    // A clip's length grown over the records after it: they are not its.
    if (id == kRecClip || id == kRecWaveform) {
      if (damage != nullptr) {
        damage->collectionRecordAt = at;
        damage->collectionRecordId = id;
      }
      return broken(kErrInvalidFormat, "it is " + std::to_string(size) + " bytes long and runs over record " +
                                           std::to_string(id) + " at byte " + std::to_string(at) +
                                           ", the collection's next record");
    }
    if (length > remaining) return broken(kErrInvalidFormat, PastItsContainer(id, at, length));
    remaining -= length;
    const auto cut = [&] { return refuse(kErrRead, CutShort(id, at)); };
    std::string problem;
    const auto scalar = [&](int32_t low, int32_t high, int32_t* out) {
      return ReadScalarIn(file, id, at, length, low, high, out, &problem);
    };
    int status = kErrOk;
    switch (id) {
      case kRecName:
        if (length < 1 || length > kClipNameSize) {
          if (!Skip(file, length)) return cut();
          break;
        }
        if (!ReadExact(file, name, length)) return cut();
        name[length < kClipNameSize ? length : kClipNameSize - 1] = '\0';
        break;
      case kRecPath:
        if (length > kMaxPathRecord)
          return refuse(kErrInvalidFormat,
                        WrongLength(id, at, length, ("a path takes at most " + std::to_string(kMaxPathRecord) +
                                                     " bytes").c_str()));
        std::memset(stored, 0, sizeof stored);
        if (!ReadExact(file, stored, length)) return cut();
        pathRead = true;
        break;
      case kRecIn:
        status = scalar(0, kMaxSourceTime, &inTime);
        break;
      case kRecOut:
        status = scalar(0, kMaxSourceTime, &outTime);
        break;
      case kRecDuration:
        status = scalar(0, kMaxSourceTime, &duration);
        break;
      case kRecLength:
        status = scalar(0, kMaxSourceTime, &sourceLength);
        break;
      case kRecFace:
        status = scalar(0, kMaxSourceTime, &faceTime);
        break;
      case kRecKind:
        status = scalar(INT32_MIN, INT32_MAX, &value);
        kind = static_cast<uint32_t>(value);
        break;
      case kRecSources:
        status = scalar(INT32_MIN, INT32_MAX, &value);
        sources = static_cast<uint32_t>(value);
        break;
      case kRecVideoType:
        status = scalar(1, 2, &videoType);
        break;
      case kRecFrameRate:
        status = scalar(0, kMaxStoredRate, &rate);
        break;
      case kRecPicture:
        if (length != kThumbnailBytes)
          return refuse(kErrInvalidFormat,
                        WrongLength(id, at, length, ("a face picture takes " + std::to_string(kThumbnailBytes) +
                                                     " bytes").c_str()));
        if (!ReadExact(file, pixels, kThumbnailBytes)) return cut();
        pictureRead = true;
        break;
      default:
        if (passedOver.empty())
          passedOver = "record " + std::to_string(id) + " at byte " + std::to_string(at) +
                       ", of a kind a clip does not hold, was passed over";
        if (!Skip(file, length)) return cut();
        break;
    }
    if (status != kErrOk) return refuse(status, problem);
  }
  // Without its file a clip is nothing; the record that was its path may be
  // the one passed over.
  if (stored[0] == '\0') {
    std::string why = pathRead ? "its path (record 1102) is empty" : "it holds no path (record 1102)";
    if (!passedOver.empty()) why += "; " + passedOver;
    return refuse(kErrInvalidFormat, why);
  }

  // A clip stored without its length on the time-line takes its in and out
  // span, so that what is written back reads back.
  const bool completed = duration < 1;
  if (completed) duration = std::max(1, outTime - inTime);

  // The file, as the load found it: relative paths lie under the collection's
  // folder, and a file once missing has its answer in the moved-file list.
  char resolved[MAX_PATH] = {};
  if (stored[0] != '\0') ResolveStoredPath(stored, folders != nullptr ? folders->path : nullptr, resolved);
  int result = kErrOk;
  if (resolved[0] != '\0') {
    SynonymFile* known = nullptr;
    for (SynonymFile* s = moved != nullptr ? *moved : nullptr; s != nullptr; s = s->next)
      if (PathsEqual(s->oldPath, resolved)) {
        known = s;
        break;
      }
    if (known != nullptr) {
      CopyPath(resolved, known->newPath);
      result = kErrAlreadyDone;
    } else if (!Exists(resolved)) {
      result = kErrAlreadyDone;
      SynonymFile* record = new (std::nothrow) SynonymFile(resolved, "");
      if (record != nullptr && moved != nullptr) {
        record->next = *moved;
        *moved = record;
      } else {
        delete record;
        record = nullptr;
      }
      if (ask != nullptr && *ask) {
        char answerPath[MAX_PATH];
        CopyPath(answerPath, resolved);
        const int answer =
            LocateMediaFile(window, GetString(ui_string::kLoadClipCollection), answerPath, 1, folders);
        if (answer == kLocateChosen) {
          answerPath[MAX_PATH - 1] = '\0';
          if (Exists(answerPath) && record != nullptr) CopyPath(record->newPath, answerPath);
        } else if (answer == kLocateSkipAll) {
          *ask = false;
        } else if (answer == kLocateCancel) {
          result = kErrCancelled;
        }
      }
      CopyPath(resolved, record != nullptr ? record->newPath : "");
    }
  }
  if (resolved[0] == '\0') {
    kind = 0;
    return result;
  }

  // MIDI, then sound, then picture: the last one opened gives the length.
  int32_t length = 0;
  if (sources & kClipMidi) {
    midi = MidiData::Get(resolved);
    if (midi != nullptr) {
      path = midi->GetFileName();
      length = midi->GetLength();
    } else {
      kind &= ~kClipMidi;
    }
  }
  std::string soundRefused;  // why the sound was not taken, when its reader says
  if (sources & kClipAudio) {
    audio = AudioData::OpenShared(resolved);
    if (audio != nullptr) {
      path = audio->GetFileName();
      length = audio->GetLength();
    } else {
      soundRefused = AudioData::LastRefusal();
      kind &= ~kClipAudio;
    }
  }
  if (sources & kClipVideo) {
    video = AVIVideoData::OpenShared(window, videoType, resolved, static_cast<float>(rate * 0.001));
    if (video != nullptr) {
      path = video->GetFileName();
      length = FramesToMs(video->GetFrameCount(), video->GetFrameRate());
      if (!pictureRead) video->GetThumbnail(pixels, faceTime);
    } else {
      kind &= ~kClipVideo;
      // Open already at another rate: the user was told.
      if (AVIVideoData::FindByName(resolved) != nullptr) result = kErrAlreadyDone;
    }
  }
  if (video == nullptr && audio == nullptr && midi == nullptr) {
    if (result == kErrOk) {
      // A sound its reader refused says why, as when it is added.
      ErrorBoxWithReason(window, soundRefused.empty() ? kErrOpen : kErrInvalidFormat,
                         GetString(ui_string::kLoadClipCollection), resolved, soundRefused);
      result = kErrAlreadyDone;
    }
    return result;
  }
  if (!soundRefused.empty() && video != nullptr) {
    // The picture is kept; the user hears why there is no sound.
    ShowMessageText(window, GetString(ui_string::kLoadClipCollection), MB_OK | MB_ICONEXCLAMATION,
                    SoundNotReadText(resolved, soundRefused));
    if (result == kErrOk) result = kErrAlreadyDone;
  }
  if (sourceLength != length) {
    Revalidate();
    result = kErrAlreadyDone;
    ShowMessage(window, GetString(ui_string::kLoadClipCollection), MB_ICONEXCLAMATION,
                GetString(ui_string::kSourceSizeDiffers), path);
  }
  if (completed && result == kErrOk) result = kErrAlreadyDone;
  return result;
}

int ClipCollection::Read(HMMIO file, PathRecord* folders, SynonymFile** moved, std::string* reason) {
  const auto refuse = [&](int code, std::string what) {
    if (reason != nullptr) *reason = std::move(what);
    return code;
  };
  if (reason != nullptr) reason->clear();
  if (file == nullptr) return kErrInvalidFormat;
  char header[sizeof kSignature];
  if (mmioSeek64(file, 0, SEEK_SET) != 0 || !ReadExact(file, header, sizeof header))
    return refuse(kErrInvalidFormat, "it is shorter than the header a collection begins with");
  if (std::memcmp(header, kSignature, sizeof header) != 0)
    return refuse(kErrInvalidFormat, std::string("it does not begin with the header \"") + kSignature + "\"");
  const LONGLONG fileEnd = mmioSeek64(file, 0, SEEK_END);
  if (fileEnd < 0 || mmioSeek64(file, sizeof header, SEEK_SET) < 0)
    return refuse(kErrRead, "the file can not be read after its header");

  // The collection record; whatever comes before it is skipped.
  LONGLONG at = sizeof header;
  LONG collectionSize = 0;
  for (;;) {
    unsigned char head[8];
    if (at + 8 > fileEnd || !ReadExact(file, head, 8))
      return refuse(kErrInvalidFormat, "no collection record (1000) follows its header");
    const DWORD id = static_cast<DWORD>(GetLe32(head));
    const LONG size = GetLe32(head + 4);
    if (size < 0 || IsBlankRecord(id, size)) return refuse(kErrInvalidFormat, BadHead(id, at, size));
    const LONGLONG headAt = at;
    at += 8;
    if (id == kRecCollection) {
      collectionSize = size;
      break;
    }
    at += size;
    if (at > fileEnd || mmioSeek64(file, at, SEEK_SET) != at)
      return refuse(kErrInvalidFormat, CutShort(id, headAt) + ", before any collection record (1000)");
  }

  WaitCursor wait;
  const MovedFiles movedFiles(moved);
  int error = kErrOk;
  // Every problem met, in the order met; the error is the last one's.
  std::vector<std::string> problems;
  const auto fail = [&](int code, std::string what) {
    error = code;
    problems.push_back(std::move(what));
  };
  bool ask = true;
  bool skipRemaining = false;
  int32_t clipCount = 0;
  const LONGLONG collectionEnd = at + collectionSize;
  const LONGLONG readableEnd = std::min(collectionEnd, fileEnd);
  // A record whose length is what is damaged: where the collection's next
  // record was found instead, or that it ends there, for its message.
  const auto lengthDamage = [](LONG size, DWORD found, LONGLONG foundAt) {
    return (size < 0 ? "it has a negative length (" + std::to_string(size) + ")"
                     : "it is " + std::to_string(size) + " bytes long") +
           (found == kRecCollection ? ", but the collection ends at byte " + std::to_string(foundAt)
                                    : ", but the collection's next record (" + std::to_string(found) +
                                          ") begins at byte " + std::to_string(foundAt));
  };
  // The id of the record head at p, or 0 when none can be there. Read past
  // the handle's buffer: after a clip of a large picture, the walk's buffer
  // is not moved ahead and back for it.
  const auto idAt = [&](LONGLONG p) -> DWORD {
    unsigned char b[4];
    if (p < 0 || p + 8 > readableEnd || mmioReadAt(file, b, 4, p) != 4) return 0;
    return static_cast<DWORD>(GetLe32(b));
  };
  // Where a waveform overview whose data begins at data ends by its LIST
  // chunk, as the writer fills the record with it; -1 when there is none.
  const auto listEnd = [&](LONGLONG data) -> LONGLONG {
    unsigned char b[8];
    if (data + 8 > readableEnd || mmioSeek64(file, data, SEEK_SET) != data || mmioRead(file, b, 8) != 8 ||
        std::memcmp(b, "LIST", 4) != 0)
      return -1;
    const LONGLONG length = static_cast<DWORD>(GetLe32(b + 4));
    return data + 8 + length + (length & 1);
  };
  // Whether a clip's sub-records from data on end exactly at end, none of
  // them a record of the collection's own.
  const auto recordsFill = [&](LONGLONG data, LONGLONG end) {
    LONGLONG p = data;
    while (p + 8 <= end) {
      unsigned char b[8];
      if (mmioSeek64(file, p, SEEK_SET) != p || mmioRead(file, b, 8) != 8) return false;
      const DWORD id = static_cast<DWORD>(GetLe32(b));
      const LONG length = GetLe32(b + 4);
      if (length < 0 || id == kRecClip || id == kRecWaveform) return false;
      p += 8 + static_cast<LONGLONG>(length);
    }
    return p == end;
  };
  while (at < collectionEnd) {
    // A record past the collection's end or the file's stops the read.
    if (at + 8 > collectionEnd) {
      fail(kErrInvalidFormat, "the collection record (1000) ends " + std::to_string(collectionEnd - at) +
                                  " bytes after byte " + std::to_string(at) +
                                  ", too few for the head of the record there");
      break;
    }
    unsigned char head[8];
    if (at + 8 > fileEnd || !ReadExact(file, head, 8)) {
      fail(kErrRead, "the file ends at byte " + std::to_string(fileEnd) +
                         ", but its collection record (1000) goes on to byte " + std::to_string(collectionEnd));
      break;
    }
    const DWORD id = static_cast<DWORD>(GetLe32(head));
    const LONG size = GetLe32(head + 4);
    const LONGLONG headAt = at;
    at += 8;
    LONGLONG next = at + size;
    const bool isClip = id == kRecClip;
    const bool isWaveform = id == kRecWaveform;
    if (isClip) ++clipCount;
    const std::string named =
        (isClip ? "clip " + std::to_string(clipCount) + " (record 1100" : std::string("waveform overview (record 1200")) +
        " at byte " + std::to_string(headAt) + ")";
    // A clip's or an overview's length that can not be its own: the next
    // record of the collection is looked for, so that one damaged record
    // takes no other with it.
    bool damaged = (isClip || isWaveform) && (size < 0 || next > collectionEnd || next > fileEnd);
    LONGLONG resume = -1;
    LONGLONG searchFrom = at;
    DWORD found = 0;
    DWORD followedBy = 0;
    if (isWaveform) {
      // An overview is one LIST chunk: where the two lengths differ, the
      // one that leads to a record of the collection's own holds.
      const LONGLONG ends = listEnd(at);
      if (ends >= 0 && ends != next && RecordBeginsAt(file, ends, collectionEnd, fileEnd, &found)) {
        damaged = true;
        resume = ends;
      } else if (!damaged && ends != next && !RecordBeginsAt(file, next, collectionEnd, fileEnd, nullptr)) {
        damaged = true;
      }
    } else if (isClip && !damaged) {
      // Shrunk by whole records: what its length leads to is a clip's own,
      // and its records fill it (grown into the next clip, they do not).
      const DWORD after = idAt(next);
      if (after >= kRecName && after <= kRecFrameRate && recordsFill(at, next)) {
        damaged = true;
        followedBy = after;
        searchFrom = next;
      }
    }
    if (mmioSeek64(file, at, SEEK_SET) != at) {
      fail(kErrRead, CutShort(id, headAt));
      break;
    }
    if (damaged) {
      if (resume < 0) resume = FindNextRecord(file, searchFrom, collectionEnd, fileEnd, &found);
      if (resume < 0) {
        const std::string length = "it is " + std::to_string(size) + " bytes long";
        if (size < 0)
          fail(kErrInvalidFormat, named + ": it has a negative length (" + std::to_string(size) + ")");
        else if (next > collectionEnd)
          fail(kErrInvalidFormat, named + ": " + length + ", past the end of the record that holds it");
        else if (next > fileEnd)
          fail(kErrRead, named + ": " + length + ", but the file ends at byte " + std::to_string(fileEnd));
        else if (followedBy != 0)
          fail(kErrInvalidFormat, named + ": " + length + ", but record " + std::to_string(followedBy) +
                                      " at byte " + std::to_string(next) + ", one a clip holds, follows it");
        else
          fail(kErrInvalidFormat, named + ": " + length + ", but no record of the collection's own follows it");
        break;
      }
      fail(kErrInvalidFormat, named + ": " + lengthDamage(size, found, resume));
      SetModified(true);
      next = resume;
    } else if (size < 0 || IsBlankRecord(id, size)) {
      fail(kErrInvalidFormat, BadHead(id, headAt, size));
      break;
    } else if (next > collectionEnd) {
      fail(kErrInvalidFormat, PastItsContainer(id, headAt, size));
      break;
    } else if (next > fileEnd) {
      fail(kErrRead, CutShort(id, headAt));
      break;
    } else if (isClip && !skipRemaining) {
      ClipWindow* tile = new (std::nothrow) ClipWindow(viewMode_);
      if (tile == nullptr) {
        fail(kErrNoMemory, "there is not enough memory for " + named);
      } else {
        ClipReadDamage damage;
        const int result = tile->clip.ReadRecord(this, file, size, folders, moved, &ask, &damage);
        const ClipData& clip = tile->clip;
        const bool held = clip.video != nullptr || clip.audio != nullptr || clip.midi != nullptr;
        if (result == kErrCancelled) skipRemaining = true;
        if ((result == kErrOk || result == kErrAlreadyDone) && held) {
          if (result == kErrAlreadyDone) SetModified(true);
          InsertClip(tile, -1);
        } else {
          delete tile;
          SetModified(true);
        }
        if (!damage.why.empty()) {
          // Its records damaged: whether its length still leads to the
          // collection's next record decides where the walk goes on.
          const LONGLONG inside = damage.collectionRecordAt;
          if (inside >= 0 && RecordBeginsAt(file, inside, collectionEnd, fileEnd, nullptr)) {
            // Grown over the next record: the walk goes on from that one.
            fail(result, named + ": " + damage.why);
            next = inside;
          } else if (RecordBeginsAt(file, next, collectionEnd, fileEnd, nullptr)) {
            // Its length holds; a record of its own took a collection's id.
            fail(result, named + ": " + (inside >= 0 ? "record " + std::to_string(damage.collectionRecordId) +
                                                            " at byte " + std::to_string(inside) +
                                                            ", of a kind a clip does not hold, lies inside it"
                                                      : damage.why));
          } else {
            resume = FindNextRecord(file, at, collectionEnd, fileEnd, &found);
            if (resume < 0) {
              fail(result, named + " is " + std::to_string(size) +
                               " bytes long, a length its records do not fit: " + damage.why);
              break;
            }
            fail(kErrInvalidFormat, named + ": " + lengthDamage(size, found, resume));
            next = resume;
          }
        }
      }
    } else if (id == kRecWaveform) {
      const int result = LoadWaveform(file, size, folders != nullptr ? folders->path : nullptr, &movedFiles);
      if (result == kErrCancelled)
        SetModified(true);
      else if (result != kErrOk && result != kErrAlreadyDone)
        fail(result, result == kErrInvalidFormat ? "record 1200 at byte " + std::to_string(headAt) +
                                                       " holds a waveform overview that can not be read"
                                                 : RecordProblem(result, id, headAt, size));
    } else if (id != kRecVersion && id != kRecClip) {
      fail(kErrInvalidFormat, "record " + std::to_string(id) + " at byte " + std::to_string(headAt) +
                                  ", of a kind a collection does not hold, was passed over");
    }
    at = next;
    if (mmioSeek64(file, at, SEEK_SET) != at) {
      fail(kErrRead, "the file can not be read after record " + std::to_string(id) + " at byte " +
                         std::to_string(headAt));
      break;
    }
  }

  if (autoSort_)
    SortByType();
  else
    Layout(false);
  if (error != kErrOk) SetModified(true);
  if (reason != nullptr) *reason = ProblemLines(problems);
  return error;
}
