/*
 * Sets up and runs one transition job as seven threads linked by rings. Prepare must come first.
 * ChooseFormat picks an uncompressed format that both sources decode into, and ChooseOutput finds
 * an encoder back to side a's compression and sizes its buffer. MakeRings then builds six rings
 * from those sizes and the largest index entries. Run starts the stages over this object and waits
 * for all of them. Fail and a failed start call FatalStop, which sets stopped and wakes every ring
 * made. Note keeps only the first failure text.
 */
#include "video/transitions/vfx_queue.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/core/sync.h"
#include "platform/core/threads.h"
#include "video/transitions/vfx_render.h"
#include "video/transitions/vfx_stages.h"

namespace {

constexpr SIZE_T kStackSize = 4096;
// Ring depths: the reads and the encoded frames 2, the decoded frames 3,
// the mixed frames 2.
constexpr int32_t kReadDepth = 2;
constexpr int32_t kDecodedDepth = 3;
constexpr int32_t kMixedDepth = 2;
constexpr int32_t kCompressedDepth = 2;

// A picture size every stage can hold in an int32 buffer.
bool FrameFits(const BITMAPINFOHEADER& f) {
  // Each side must be positive and within kMaxDibSide, and the area within kMaxDibPixels. The
  // product is taken in int64 so two large sides cannot overflow before the test.
  return f.biWidth > 0 && f.biWidth <= kMaxDibSide && DibHeight(f) > 0 && DibHeight(f) <= kMaxDibSide &&
         int64_t{f.biWidth} * DibHeight(f) <= kMaxDibPixels;
}

// The codec found is closed at once, because only whether one exists is kept.
bool Decodes(FOURCC handler, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) {
  HIC codec = ICLocate(ICTYPE_VIDEO, handler, const_cast<BITMAPINFOHEADER*>(in), out, ICMODE_DECOMPRESS);
  if (codec == nullptr) return false;
  ICClose(codec);
  return true;
}

// The read buffer size for a side is at least 1, even when every entry is empty. It is -1 when the
// largest chunk passes INT32_MAX/2, which MakeRings treats as failure.
int32_t LargestEntry(const VFXSourcePlan& side) {
  DWORD largest = 1;
  for (const AviFrameEntry& e : side.entries) largest = std::max(largest, e.dwChunkLength);
  return largest > INT32_MAX / 2 ? -1 : static_cast<int32_t>(largest);
}

}  // namespace

bool VFXQueue::ChooseFormat() {
  const VFXSourcePlan& a = plan->a;
  const BITMAPINFOHEADER* source = a.Format();
  if (!FrameFits(*source) || !FrameFits(*plan->b.Format())) return false;
  BITMAPINFOHEADER* f = FrameFormat();
  *f = BITMAPINFOHEADER{};
  f->biSize = kBitmapInfoHeaderSize;
  f->biWidth = source->biWidth;
  f->biHeight = static_cast<LONG>(DibHeight(*source));
  f->biPlanes = 1;
  f->biBitCount = source->biBitCount;
  f->biCompression = BI_RGB;
  // Uncompressed and RLE8 sources use handler 0. Otherwise the source's compression code names the
  // decoder, and output depths are tried from the source's own down the list, skipping a depth of
  // zero.
  if (source->biCompression == BI_RGB || source->biCompression == BI_RLE8) {
    decoder_ = 0;
  } else {
    decoder_ = source->biCompression;
    bool found = false;
    for (WORD bits : {source->biBitCount, WORD{24}, WORD{32}, WORD{16}, WORD{8}}) {
      if (bits == 0) continue;
      f->biBitCount = bits;
      if (Decodes(decoder_, source, f)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  // Both sides must decode into the one format, because both decoded rings and the mixed ring hold
  // frames of frameBytes_.
  if (!Decodes(decoder_, source, f) || !Decodes(decoder_, plan->b.Format(), f)) return false;
  frameBytes_ = static_cast<int32_t>(DibImageBytes(*f));
  return frameBytes_ > 0;
}

bool VFXQueue::ChooseOutput() {
  const BITMAPINFOHEADER* a = plan->a.Format();
  BITMAPINFOHEADER* f = FrameFormat();
  HIC codec = ICLocate(ICTYPE_VIDEO, decoder_, f, const_cast<BITMAPINFOHEADER*>(a), ICMODE_COMPRESS);
  if (codec == nullptr) return false;
  bool ok = true;
  // With no decoder, the output format is side a's format block copied as is.
  if (decoder_ == 0) {
    outputFormat_ = plan->a.format;
  } else {
    // The encoder's own format carries its codec data; the file keeps the
    // first clip's code for it.
    const LRESULT size = ICSendMessage(codec, ICM_COMPRESS_GET_FORMAT, reinterpret_cast<DWORD_PTR>(f), 0);
    // The first call only asks for the format's size. That size must hold a BITMAPINFOHEADER and
    // stay within 64 KiB before the buffer is made and filled.
    ok = size >= static_cast<LRESULT>(kBitmapInfoHeaderSize) && size <= 65536;
    if (ok) {
      outputFormat_.assign(static_cast<std::size_t>(size), 0);
      auto* out = reinterpret_cast<BITMAPINFOHEADER*>(outputFormat_.data());
      ok = ICSendMessage(codec, ICM_COMPRESS_GET_FORMAT, reinterpret_cast<DWORD_PTR>(f),
                         reinterpret_cast<DWORD_PTR>(out)) == ICERR_OK;
      out->biCompression = a->biCompression;
    }
  }
  if (ok) {
    auto* out = reinterpret_cast<BITMAPINFOHEADER*>(outputFormat_.data());
    const LRESULT asked = ICSendMessage(codec, ICM_COMPRESS_GET_SIZE, reinterpret_cast<DWORD_PTR>(f),
                                        reinterpret_cast<DWORD_PTR>(out));
    // The compressed buffer takes the larger of 4 bytes per pixel and the encoder's size estimate;
    // 320x240 gives at least 307200 bytes.
    const int64_t room = std::max<int64_t>(int64_t{f->biWidth} * DibHeight(*f) * 4, asked > 0 ? asked : 0);
    ok = room <= INT32_MAX / 2;
    compressedBytes_ = ok ? static_cast<int32_t>(room) : 0;
  }
  ICClose(codec);
  return ok;
}

bool VFXQueue::MakeRings() {
  const int32_t readA = LargestEntry(plan->a);
  const int32_t readB = LargestEntry(plan->b);
  if (readA < 0 || readB < 0) return false;
  try {
    rings_[kReadA] = std::make_unique<FXPipe>(readA, kReadDepth, &stopped);
    rings_[kReadB] = std::make_unique<FXPipe>(readB, kReadDepth, &stopped);
    rings_[kDecodedA] = std::make_unique<FXPipe>(frameBytes_, kDecodedDepth, &stopped);
    rings_[kDecodedB] = std::make_unique<FXPipe>(frameBytes_, kDecodedDepth, &stopped);
    rings_[kMixed] = std::make_unique<FXPipe>(frameBytes_, kMixedDepth, &stopped);
    rings_[kCompressed] = std::make_unique<FXPipe>(compressedBytes_, kCompressedDepth, &stopped);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (const auto& ring : rings_) {
    // A ring of depth zero is treated as a failed allocation too.
    if (ring->Depth() == 0) return false;
  }
  return true;
}

bool VFXQueue::Prepare(DWORD quality) {
  quality_ = quality;
  if (!plan) {
    Note("A clip's file can not be read as an AVI file.");
    return false;
  }
  if (frameCount <= 0) return false;
  if (!ChooseFormat()) {
    Note(FormatText("No installed codec decodes the pictures of '%s' and '%s'.", plan->a.fileName,
                    plan->b.fileName));
    return false;
  }
  if (!ChooseOutput()) {
    Note(FormatText("No installed codec encodes pictures as those of '%s'.", plan->a.fileName));
    return false;
  }
  if (!MakeRings()) {
    Note("There is not enough memory to render the transition.");
    stopped.store(1);
    return false;
  }
  return true;
}

bool VFXQueue::Run(const std::atomic<uint8_t>* serviceStop) {
  using Stage = DWORD (*)(LPVOID);
  const Stage stages[] = {&VFXStages::ReadA,       &VFXStages::ReadB, &VFXStages::DecompressA,
                          &VFXStages::DecompressB, &VFXStages::Mix,   &VFXStages::Compress,
                          &VFXStages::Write};
  HANDLE threads[std::size(stages)] = {};
  DWORD started = 0;
  // No thread starts when a stop came first. A failed start, or a service stop seen while
  // starting, stops the stages already running, and those are still joined below.
  if (stopped.load() == 0 && serviceStop->load() == 0) {
    for (Stage stage : stages) {
      HANDLE thread = CreateThread(nullptr, kStackSize, stage, this, 0, nullptr);
      if (thread != nullptr) threads[started++] = thread;
      if (thread == nullptr || serviceStop->load() != 0) {
        FatalStop(false);
        break;
      }
    }
  }
  // Only the threads that started are waited for and closed. The result is whatever the stages
  // left in written.
  if (started > 0) WaitForMultipleObjects(started, threads, TRUE, INFINITE);
  for (DWORD i = 0; i < started; ++i) CloseHandle(threads[i]);
  return written;
}

void VFXQueue::Note(const std::string& why) {
  std::lock_guard<std::mutex> hold(failureLock_);
  // Only the first reason is kept, so failures that follow from a stop cannot hide the cause.
  if (failure_.empty()) failure_ = why;
}

void VFXQueue::Fail(const std::string& why) {
  Note(why);
  FatalStop(true);
}

std::string VFXQueue::Failure() {
  std::lock_guard<std::mutex> hold(failureLock_);
  return failure_;
}

void VFXQueue::FatalStop(bool trace) {
  // Stages failing at once trace the stop once.
  if (stopped.exchange(1) == 0 && trace) VFXTrace("Fatal Stop FX making");
  // Only rings already made are woken, since Prepare can stop before MakeRings has filled rings_.
  for (const auto& ring : rings_) {
    if (ring) ring->Wake();
  }
}
