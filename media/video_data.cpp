/*
 * Keeps every live video source in one process-wide doubly linked list, newest first, which the
 * VideoData constructor joins and the destructor leaves, and shares AVI sources among holders by
 * path and reference count. OpenShared reuses a listed source or builds one, reads its structure
 * and hands out one reference; OpenDescriptor does the same through a held descriptor that each
 * new handle duplicates. BeginRead and EndRead must be paired: they count readers, take and
 * release a sub-player use, and open the file handle lazily and close it when the count returns to
 * zero. The write time recorded at open lets CheckChangedFiles and IsUnchanged notice edits to the
 * file.
 */
#include "media/video_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "media/audio_file.h"
#include "media/frame_decoder.h"
#include "media/video_source_hooks.h"
#include "model/message_box.h"
#include "model/time_code.h"
#include "model/ui_strings.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"

namespace {

// Head of the list of live sources; constructors push in front of it and Unlink moves it on.
VideoData* g_head = nullptr;

// Copies at most MAX_PATH - 1 characters and always terminates, so a longer name is cut short and
// a null name becomes empty.
void CopyName(char (&destination)[MAX_PATH], const char* name) {
  if (name == nullptr) name = "";
  const std::size_t n = std::min<std::size_t>(std::strlen(name), MAX_PATH - 1);
  std::memmove(destination, name, n);
  destination[n] = '\0';
}

// A rate in whole thousandths, as rates are compared and kept.
int64_t Thousandths(double rate, double half) {
  // A NaN or infinite rate counts as 0 thousandths.
  if (!std::isfinite(rate)) return 0;
  // half is the rounding bias: 29.9705 gives 29970.5 + 0.499, which truncates to 29970, while a
  // bias of 0.5 gives 29971.
  double t = std::trunc(rate * 1000.0 + half);
  // Clamping keeps the cast to int64_t defined for huge rates.
  return static_cast<int64_t>(std::clamp(t, -1e15, 1e15));
}

}  // namespace

// Both pointers must be non-null; the image size and colour tables are not compared.
bool SameFrameFormat(const BITMAPINFOHEADER* a, const BITMAPINFOHEADER* b) {
  return a->biCompression == b->biCompression && a->biWidth == b->biWidth && a->biHeight == b->biHeight &&
         a->biPlanes == b->biPlanes && a->biBitCount == b->biBitCount;
}

// --- VideoData ---------------------------------------------------------------

VideoData::VideoData(const char* name) {
  CopyName(fileName, name);
  // A file with no readable write time still joins the list with error set; the opening functions
  // then delete it.
  if (!ReadFileWriteTime(fileName, &fileTime)) error = kErrOpen;
  next = g_head;
  if (g_head != nullptr) g_head->prev = this;
  g_head = this;
}

VideoData::~VideoData() {
  Unlink();
}

// Clearing both links makes a second call, such as the destructor's after an explicit Unlink,
// change nothing.
void VideoData::Unlink() {
  if (g_head == this) g_head = next;
  if (prev != nullptr) prev->next = next;
  if (next != nullptr) next->prev = prev;
  next = prev = nullptr;
}

VideoData* VideoData::Head() {
  return g_head;
}

bool VideoData::IsOpen() {
  return openCount >= 1;
}

bool VideoData::SetFrameRate(float) {
  return false;
}

void VideoData::AddRef() {
  referenceCount.fetch_add(1);
}

void VideoData::Release() {
  // fetch_sub returns the old count, so an old count of 1 means this was the last holder; a source
  // never AddRef'd is deleted as well.
  if (referenceCount.fetch_sub(1) <= 1) delete this;
}

// --- AVIVideoData: sharing -----------------------------------------------------

AVIVideoData::AVIVideoData(const char* name) : VideoData(name) {}

AVIVideoData::~AVIVideoData() {
  CloseFileHandle();
  if (heldFile >= 0) close(heldFile);
  // The shared decoder must not take a later source at this address for
  // the one it decoded last.
  ForgetDecodedSource(this);
  FreeStructure();
}

AVIVideoData* AVIVideoData::FindByName(const char* name) {
  if (name == nullptr) return nullptr;
  // dynamic_cast gives null for a non-AVI source of that name, which ends the search with null.
  for (VideoData* v = Head(); v != nullptr; v = v->next) {
    // Paths compare exactly, as the file system does.
    if (PathsEqual(v->fileName, name)) return dynamic_cast<AVIVideoData*>(v);
  }
  return nullptr;
}

AVIVideoData* AVIVideoData::OpenShared(HWND parent, int32_t kind, const char* name, float rate) {
  if (AVIVideoData* found = FindByName(name)) {
    // A shared source keeps a single rate, so a different requested rate is refused with a
    // message; 29.97 and 29.9704 both give 29970 and count as equal.
    if (rate > 0 && Thousandths(rate, 0.499) != Thousandths(found->frameRate, 0.499)) {
      ShowMessage(parent, GetString(ui_string::kOpenVideo), MB_ICONEXCLAMATION,
                  GetString(ui_string::kOtherFrameRate), name);
      return nullptr;
    }
    found->AddRef();
    return found;
  }
  // Only an AVI request builds a new source; other kinds are returned only when already listed.
  if (kind != kVideoKindAvi) return nullptr;
  auto* source = new (std::nothrow) AVIVideoData(name);
  if (source == nullptr) return nullptr;
  source->sourceKind = kVideoKindAvi;
  if (source->error == 0) source->ReadAviFile(name);
  // The constructor's failure and ReadAviFile's both land in error, which GetError returns.
  if (source->error != 0 || source->GetError() != 0) {
    delete source;
    return nullptr;
  }
  // This runs while openCount is still 0, so SetFrameRate can accept the requested rate.
  if (rate > 0) source->SetFrameRate(rate);
  source->AddRef();
  return source;
}

AVIVideoData* AVIVideoData::OpenDescriptor(int file, const char* name) {
  if (file < 0) return nullptr;
  auto* source = new (std::nothrow) AVIVideoData(name);
  if (source == nullptr) {
    close(file);
    return nullptr;
  }
  source->heldFile = file;
  source->sourceKind = kVideoKindAvi;
  // The name was asked of whatever stands at it now, not of this file.
  source->error = source->ReadWriteTime(&source->fileTime) ? 0 : kErrOpen;
  if (source->error == 0) source->ReadAviFile(source->fileName);
  if (source->error != 0 || source->GetError() != 0) {
    delete source;
    return nullptr;
  }
  source->AddRef();
  return source;
}

HMMIO AVIVideoData::OpenMmio() {
  if (heldFile < 0) return mmioOpen(fileName, nullptr, MMIO_READ | MMIO_DENYNONE);
  // Each mmio handle gets its own close-on-exec duplicate, so closing it leaves heldFile open
  // until the destructor.
  return mmioOpenDescriptor(fcntl(heldFile, F_DUPFD_CLOEXEC, 0), nullptr, MMIO_READ);
}

HANDLE AVIVideoData::OpenReadHandle(DWORD flags) {
  if (heldFile < 0)
    return CreateFile(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
  const int fd = fcntl(heldFile, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return ToHandle(new FileObject(fd, GENERIC_READ, flags, fileName));
}

bool AVIVideoData::ReadWriteTime(FILETIME* time) {
  if (heldFile < 0) return ReadFileWriteTime(fileName, time);
  HANDLE h = OpenReadHandle(FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool read = GetFileTime(h, nullptr, nullptr, time) != 0;
  CloseHandle(h);
  return read;
}

bool AVIVideoData::CheckChangedFiles(HWND caller) {
  bool handled = false;
  VideoData* v = Head();
  while (v != nullptr) {
    // Saved before the hook runs, since the hook may delete v and its next pointer with it.
    VideoData* following = v->next;  // the handler may drop v
    auto* source = dynamic_cast<AVIVideoData*>(v);
    if (source != nullptr) {
      FILETIME now;
      if (source->ReadWriteTime(&now)) {
        if (!SameFileTime(now, source->fileTime)) {
          // The new time is stored before the hook, so a single change is reported only once.
          source->fileTime = now;
          if (CurrentVideoSourceHooks().RefreshChangedSources(caller, true, true, source)) handled = true;
        }
      } else {
        char name[MAX_PATH];
        // Copied first because the hook may delete the source and its name.
        CopyName(name, source->fileName);
        if (CurrentVideoSourceHooks().RefreshChangedSources(caller, false, true, source)) {
          handled = true;
          ShowMessage(caller, GetString(ui_string::kActivateKobrix), MB_ICONHAND,
                      GetString(ui_string::kFileDoesNotExist), name);
        }
      }
    }
    v = following;
  }
  return handled;
}

bool AVIVideoData::IsUnchanged() {
  FILETIME now;
  // A write time that cannot be read counts as changed.
  if (!ReadWriteTime(&now)) return false;
  if (SameFileTime(now, fileTime)) return true;
  // Recording the new time makes the next call report unchanged unless the file changes again.
  fileTime = now;
  return false;
}

// --- AVIVideoData: small operations ---------------------------------------------

int32_t AVIVideoData::GetError() {
  return error;
}

bool AVIVideoData::IsDirectPlayable() {
  // Direct play needs the project's rate in thousandths, rounded half up; with no player in use
  // that alone decides, otherwise the player must be showing AVI frames of the same frame format.
  if (Thousandths(frameRate, 0.5) != Thousandths(ProjectFrameRate(), 0.5)) return false;
  VideoSourceHooks& hooks = CurrentVideoSourceHooks();
  if (hooks.PlayerUseCount() == 0) return true;
  const BITMAPINFOHEADER* playing = hooks.PlayerFormat();
  return hooks.PlayerStreamKind() == kVideoKindAvi && playing != nullptr && Format() != nullptr &&
         SameFrameFormat(playing, Format());
}

void AVIVideoData::GetSize(int32_t* width, int32_t* height) {
  const BITMAPINFOHEADER* f = Format();
  if (width != nullptr) *width = f != nullptr ? f->biWidth : 0;
  if (height != nullptr) *height = f != nullptr ? static_cast<int32_t>(DibHeight(*f)) : 0;
}

void AVIVideoData::BeginRead() {
  SubPlayerInfo info;
  info.kind = kVideoKindAvi;
  info.format = Format();
  info.formatSize = static_cast<int32_t>(formatSize);
  // A sub-player use is taken on every call, even when the file fails to open, and EndRead
  // releases one per call.
  CurrentVideoSourceHooks().AcquireSubPlayer(info);
  if (mmio == nullptr && !OpenFileHandle()) error = kErrFileMissing;
  ++openCount;
  // Clips are redrawn only when the first reader arrives.
  if (openCount == 1) CurrentVideoSourceHooks().RedrawClipsOfVideo(this);
}

void AVIVideoData::EndRead() {
  // An unmatched EndRead would drive the count below zero and release a
  // player use that was never taken.
  if (openCount <= 0) return;
  CurrentVideoSourceHooks().ReleaseSubPlayer();
  --openCount;
  if (openCount == 0) {
    CloseFileHandle();
    CurrentVideoSourceHooks().RedrawClipsOfVideo(this);
  }
}

bool AVIVideoData::OpenFileHandle() {
  if (mmio != nullptr) return true;
  mmio = OpenMmio();
  return mmio != nullptr;
}

void AVIVideoData::CloseFileHandle() {
  if (mmio != nullptr) {
    mmioClose(mmio, 0);
    mmio = nullptr;
  }
}

bool AVIVideoData::CloseFile() {
  // false tells the caller that no handle was open.
  if (mmio == nullptr) return false;
  CloseFileHandle();
  return true;
}

bool AVIVideoData::Reopen() {
  // Only a source with readers but no handle opens again; on success any earlier error is cleared.
  if (openCount >= 1 && mmio == nullptr) {
    if (!OpenFileHandle()) {
      error = kErrFileMissing;
      return false;
    }
  }
  error = 0;
  return true;
}

bool AVIVideoData::Reload(const char* name) {
  // Handle, decompressor and structure are all released before the file is parsed again, and
  // thumbnails are dropped because the frames may differ.
  CloseFileHandle();
  ReleaseSharedDecompressor();
  FreeStructure();
  // A source of a held file reads that file again, whatever name is given.
  if (heldFile >= 0) name = fileName;
  ReadWriteTime(&fileTime);
  CurrentVideoSourceHooks().DropThumbnails(this);
  if (ReadAviFile(name) != 0) return false;
  return Reopen();
}

int32_t AVIVideoData::SnapTime(int32_t ms) {
  // Maps the time to a frame, steps back to the last non-empty index entry and returns that
  // entry's time.
  return FramesToMs(PrevNonEmpty(MsToFrames(ms, frameRate)), frameRate);
}

int32_t AVIVideoData::GetFrameSize(int32_t frame) {
  if (index.empty()) return 0;
  // An empty frame reports the size of the entry whose picture it shows.
  return static_cast<int32_t>(index[PrevNonEmpty(frame)].dwChunkLength);
}

bool AVIVideoData::IsKeyFrame(int32_t frame) {
  if (index.empty()) return false;
  return (index[PrevNonEmpty(frame)].dwFlags & AVIIF_KEYFRAME) != 0;
}

bool AVIVideoData::IsKeyFrameAtTime(int32_t ms) {
  return IsKeyFrame(MsToFrames(ms, frameRate));
}

void AVIVideoData::ShowOnBoard(int32_t ms, HWND window) {
  CurrentVideoSourceHooks().ShowOnBoard(this, ms, window);
}

uint32_t AVIVideoData::GetDataSize() {
  uint64_t sum = 0;
  // Only entries within frameCount are summed (a negative count sums none), and the total
  // saturates at the largest uint32_t.
  const std::size_t n =
      std::min<std::size_t>(index.size(), static_cast<std::size_t>(std::max(frameCount, 0)));
  for (std::size_t i = 0; i < n; ++i) sum += index[i].dwChunkLength;
  return static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
}

bool AVIVideoData::SetFrameRate(float rate) {
  // The rate cannot change while any reader has the source open.
  if (openCount > 0) return false;
  // A rate that is not positive would divide every later conversion by zero.
  if (!(rate > 0) || !std::isfinite(rate)) return false;
  int64_t wanted = Thousandths(rate, 0.499);
  if (wanted == Thousandths(frameRate, 0.499)) return false;
  if (wanted <= 0 || wanted > std::numeric_limits<uint32_t>::max()) return false;
  // The rate is kept exactly in thousandths: 29.97 gives dwRate 29970 over dwScale 1000.
  frameRate = static_cast<float>(static_cast<double>(wanted) / 1000.0);
  streamHeader.dwRate = static_cast<DWORD>(wanted);
  streamHeader.dwScale = 1000;
  return true;
}
