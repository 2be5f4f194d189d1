/*
 * Runs a transition render as seven threads joined by rings. Two readers pull the stored chunks of
 * clips A and B. Two decoders turn them into pictures of the job's frame format. The mixer blends
 * each pair through a transition mask, the compressor encodes every blended picture as a key
 * frame, and the writer stores the packets in a new AVI file. All seven enter through Stage, which
 * holds a reference on the shared VFXQueue and stops the whole job when a body delivers fewer
 * elements than it owes, or throws.
 */
#include "video/transitions/vfx_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/avi_writer.h"
#include "media/transition_mask.h"
#include "platform/core/files.h"
#include "platform/core/held_folder.h"
#include "platform/core/paths.h"
#include "platform/core/threads.h"
#include "video/transitions/vfx_queue.h"
#include "video/transitions/vfx_render.h"

namespace {

// The block must be at least a header long; the codec calls below write biSizeImage through this
// pointer, so it is only taken on copies of the format blocks.
BITMAPINFOHEADER* Header(std::vector<BYTE>& block) {
  return reinterpret_cast<BITMAPINFOHEADER*>(block.data());
}
DWORD_PTR Arg(const void* p) {
  return reinterpret_cast<DWORD_PTR>(p);
}

// An open codec, closed however its stage ends (a codec may throw).
class OpenCodec {
 public:
  explicit OpenCodec(HIC codec) : codec_(codec) {}
  // A null handle, as ICLocate gives when no codec fits, is not closed.
  ~OpenCodec() {
    if (codec_ != nullptr) ICClose(codec_);
  }
  // Not copyable, so each opened codec is closed exactly once.
  OpenCodec(const OpenCodec&) = delete;
  OpenCodec& operator=(const OpenCodec&) = delete;
  HIC get() const { return codec_; }

 private:
  HIC codec_;
};

// Blends one frame row by row: the blends take packed rows, and the rows
// of a DIB are padded to 4 bytes.
void BlendFrame(const BYTE* mask, const BITMAPINFOHEADER& f, const BYTE* a, const BYTE* b, BYTE* out) {
  const int width = f.biWidth;
  const int height = static_cast<int>(DibHeight(f));
  const int bits = f.biBitCount;
  // The padded row length: width 101 at 24 bits packs 303 bytes, and the stride is 304.
  const std::size_t stride = static_cast<std::size_t>(DibRowBytes(width, bits));
  using Blend = void (*)(const BYTE*, int, int, const BYTE*, const BYTE*, BYTE*);
  Blend blend = nullptr;
  switch (bits) {
    case 32:
      blend = &BlendMask32;
      break;
    case 24:
      blend = &BlendMask24;
      break;
    case 16:
      blend = &BlendMask16;
      break;
    case 8:
      blend = &BlendMask8;
      break;
    // Other depths take a single BlendConst call over all rows, with the stride as row width; no
    // padding is cleared for them.
    default:
      BlendConst(mask, static_cast<int>(stride), height, 8, a, b, out);
      return;
  }
  // The bytes a blend writes per row; the rest of the stride (1 byte in the example above) is
  // zeroed after each row.
  const std::size_t packed = static_cast<std::size_t>(width) * static_cast<std::size_t>(bits / 8);
  for (int y = 0; y < height; ++y) {
    // Buffer row y is picture row height - 1 - y, counted from the top.
    const BYTE* m = mask + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width);
    const std::size_t at = static_cast<std::size_t>(y) * stride;
    // One row per call, so the blend never reaches into the padding.
    blend(m, width, 1, a + at, b + at, out + at);
    std::memset(out + at + packed, 0, stride - packed);
  }
}

}  // namespace

// Shared thread body: body returns how many elements it delivered and owed how many it should
// have. A shortfall, including a body that gives up early and returns 0, stops the job with
// FatalStop(true). The reference taken here keeps the queue alive until the thread leaves.
DWORD VFXStages::Stage(LPVOID parameter, int32_t (*body)(VFXQueue&), int32_t (*owed)(VFXQueue&),
                       const char* name) {
  auto* job = static_cast<VFXQueue*>(parameter);
  job->AddRef();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  try {
    if (body(*job) < owed(*job)) job->FatalStop(true);
  } catch (...) {
    // A throw also counts as a shortfall; the job is stopped before the message box is shown, so
    // the other stages do not wait on it.
    job->FatalStop(true);
    const std::string text = FormatText("Unexpected exception in %s VideoFX thread", name);
    VFXRender::ShowException(text.c_str(), "Kobrix VFX Exception");
  }
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  job->Release();
  return 0;
}

DWORD VFXStages::ReadA(LPVOID job) {
  // Owes one element per index entry of clip A, preroll included, since the decoder takes one for
  // each entry.
  return Stage(
      job, [](VFXQueue& q) { return ReadFrames(q, q.plan->a, *q.rings_[VFXQueue::kReadA]); },
      [](VFXQueue& q) { return static_cast<int32_t>(q.plan->a.entries.size()); }, "First Read");
}

DWORD VFXStages::ReadB(LPVOID job) {
  return Stage(
      job, [](VFXQueue& q) { return ReadFrames(q, q.plan->b, *q.rings_[VFXQueue::kReadB]); },
      [](VFXQueue& q) { return static_cast<int32_t>(q.plan->b.entries.size()); }, "Second Read");
}

DWORD VFXStages::DecompressA(LPVOID job) {
  // Owes only the shown frames, frameCount; the preroll pictures it decodes are not passed on.
  return Stage(
      job,
      [](VFXQueue& q) {
        return DecodeFrames(q, q.plan->a, *q.rings_[VFXQueue::kReadA], *q.rings_[VFXQueue::kDecodedA]);
      },
      [](VFXQueue& q) { return q.frameCount; }, "First Decompress");
}

DWORD VFXStages::DecompressB(LPVOID job) {
  return Stage(
      job,
      [](VFXQueue& q) {
        return DecodeFrames(q, q.plan->b, *q.rings_[VFXQueue::kReadB], *q.rings_[VFXQueue::kDecodedB]);
      },
      [](VFXQueue& q) { return q.frameCount; }, "Second Decompress");
}

DWORD VFXStages::Mix(LPVOID job) {
  return Stage(
      job, &MixFrames, [](VFXQueue& q) { return q.frameCount; }, "Mix");
}

DWORD VFXStages::Compress(LPVOID job) {
  return Stage(
      job, &CompressFrames, [](VFXQueue& q) { return q.frameCount; }, "Compress");
}

DWORD VFXStages::Write(LPVOID job) {
  return Stage(
      job, &WriteFrames, [](VFXQueue& q) { return q.frameCount; }, "Write");
}

// Reads the stored frames straight through the index, without the media
// reader: an empty entry goes on as an empty element.
int32_t VFXStages::ReadFrames(VFXQueue& job, const VFXSourcePlan& side, FXPipe& out) {
  HANDLE file = CreateFile(side.fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    job.Fail(FormatText("The file '%s' can not be read.", side.fileName));
    return 0;
  }
  // Closes the handle on every return, including the breaks below.
  struct Closer {
    HANDLE file;
    ~Closer() { CloseHandle(file); }
  } closer{file};
  int32_t done = 0;
  for (const AviFrameEntry& entry : side.entries) {
    FXPipeElement* element = out.GetFree();
    // No free element ends the loop, and the short count makes Stage stop the job.
    if (element == nullptr) break;
    // A chunk larger than an element cannot be carried; leaving here leaves done short of the
    // entry count.
    if (entry.dwChunkLength > static_cast<DWORD>(out.ElementSize())) break;
    // An empty entry still goes on as a zero-length element, so the decoder's index stays in step
    // with the entries.
    element->used = 0;
    if (entry.dwChunkLength > 0) {
      LARGE_INTEGER at;
      // Chunk position is the plan's data base plus the entry's offset.
      at.QuadPart = side.dataBase + entry.offset;
      DWORD got = 0;
      if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
          !ReadFile(file, element->data.get(), entry.dwChunkLength, &got, nullptr) ||
          got != entry.dwChunkLength) {
        job.Fail(FormatText("The file '%s' can not be read.", side.fileName));
        break;
      }
      element->used = static_cast<int32_t>(got);
    }
    out.PutFull();
    ++done;
  }
  return done;
}

// Decodes from the key frame on; the frames ahead of the first shown one
// are decoded and dropped here, so the mixer sees whole pictures only. An
// empty element shows the picture before it again.
int32_t VFXStages::DecodeFrames(VFXQueue& job, const VFXSourcePlan& side, FXPipe& in, FXPipe& out) {
  // Copies, since biSizeImage is rewritten for each frame and the plan's and job's formats must
  // stay as they are.
  std::vector<BYTE> input = side.format;
  std::vector<BYTE> output = job.frameFormat_;
  BITMAPINFOHEADER* bin = Header(input);
  BITMAPINFOHEADER* bout = Header(output);
  OpenCodec open(ICLocate(ICTYPE_VIDEO, job.decoder_, bin, bout, ICMODE_DECOMPRESS));
  HIC codec = open.get();
  const std::string undecoded = FormatText("The pictures of '%s' can not be decoded.", side.fileName);
  if (codec == nullptr) {
    job.Fail(undecoded);
    return 0;
  }
  int32_t done = 0;
  bool begun = false;
  const int32_t frame = job.frameBytes_;
  if (ICDecompressQuery(codec, bin, bout) == ICERR_OK) {
    // At 8 bits or fewer, the codec is asked to write its palette into the output format copy
    // before decoding starts.
    if (bout->biBitCount <= 8) ICSendMessage(codec, ICM_DECOMPRESS_GET_PALETTE, Arg(bin), Arg(bout));
    // Decoding begins only when an output element can hold a whole frame.
    begun = out.ElementSize() >= frame &&
            ICSendMessage(codec, ICM_DECOMPRESS_BEGIN, Arg(bin), Arg(bout)) == ICERR_OK;
  }
  // Covers a refused query, a too-small ring and a refused begin alike.
  if (!begun) job.Fail(undecoded);
  if (begun) {
    FXPipeElement* target = nullptr;  // taken, not yet published
    const BYTE* latest = nullptr;     // the newest picture decoded
    const int32_t total = static_cast<int32_t>(side.entries.size());
    // Runs over every entry, preroll included, to match the reader's count.
    for (int32_t j = 0; j < total; ++j) {
      FXPipeElement* packet = in.GetFull();
      if (packet == nullptr) break;
      if (target == nullptr && (target = out.GetFree()) == nullptr) break;
      // With preroll 3, entries 0 to 2 are decoded into one reused target and dropped; entry 3 is
      // the first published.
      const bool shown = j >= side.preroll;
      if (packet->used > 0) {
        DWORD flags = (side.entries[static_cast<std::size_t>(j)].dwFlags & AVIIF_KEYFRAME)
                          ? 0
                          : ICDECOMPRESS_NOTKEYFRAME;
        // Dropped pictures need not be converted, but the last one before
        // the first shown may show again through an empty entry.
        if (j < side.preroll - 1) flags |= ICDECOMPRESS_HURRYUP;
        // The codec is told the packet length and the full frame size.
        bin->biSizeImage = static_cast<DWORD>(packet->used);
        bout->biSizeImage = static_cast<DWORD>(frame);
        if (ICDecompress(codec, flags, bin, packet->data.get(), bout, target->data.get()) != ICERR_OK) {
          job.Fail(undecoded);
          break;
        }
        latest = target->data.get();
      } else if (latest != nullptr && latest != target->data.get()) {
        std::memcpy(target->data.get(), latest, static_cast<std::size_t>(frame));
        latest = target->data.get();
      }
      // The packet is returned whether or not its frame is shown.
      in.PutFree();
      if (shown) {
        target->used = frame;
        out.PutFull();
        target = nullptr;
        ++done;
      }
    }
    // Sent after the loop ends, also after a failed decode.
    ICSendMessage(codec, ICM_DECOMPRESS_END, 0, 0);
  }
  return done;
}

int32_t VFXStages::MixFrames(VFXQueue& job) {
  const BITMAPINFOHEADER& f = *job.FrameFormat();
  FXPipe& a = *job.rings_[VFXQueue::kDecodedA];
  FXPipe& b = *job.rings_[VFXQueue::kDecodedB];
  FXPipe& mixed = *job.rings_[VFXQueue::kMixed];
  const int32_t frame = job.frameBytes_;
  // A ring too small for a frame stops the job at once.
  if (mixed.ElementSize() < frame) {
    job.FatalStop(true);
    return 0;
  }
  const int width = f.biWidth;
  const int height = static_cast<int>(DibHeight(f));
  // One mask byte per pixel, rows counted from the top, as BlendFrame reads them.
  std::vector<BYTE> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Clamped to fit an int: 0xFFFFFFFF becomes INT32_MAX.
  const int soft = static_cast<int>(std::min<uint32_t>(job.parameter, INT32_MAX));
  int32_t done = 0;
  for (int32_t i = 0; i < job.frameCount; ++i) {
    FXPipeElement* pa = a.GetFull();
    if (pa == nullptr) break;
    FXPipeElement* pb = b.GetFull();
    // Both pictures must be whole frames; any other size ends the stage short.
    if (pb == nullptr || pa->used != frame || pb->used != frame) break;
    FXPipeElement* out = mixed.GetFree();
    if (out == nullptr) break;
    // Rebuilt for each frame from its index i of frameCount, so the transition advances picture by
    // picture.
    MakeTransitionMask(job.kind, soft, mask.data(), width, height, i, job.frameCount);
    BlendFrame(mask.data(), f, pa->data.get(), pb->data.get(), out->data.get());
    out->used = frame;
    // The blended picture is published before both inputs are returned.
    mixed.PutFull();
    a.PutFree();
    b.PutFree();
    ++done;
  }
  return done;
}

int32_t VFXStages::CompressFrames(VFXQueue& job) {
  FXPipe& mixed = *job.rings_[VFXQueue::kMixed];
  FXPipe& compressed = *job.rings_[VFXQueue::kCompressed];
  std::vector<BYTE> input = job.frameFormat_;
  std::vector<BYTE> output = job.outputFormat_;
  BITMAPINFOHEADER* bin = Header(input);
  BITMAPINFOHEADER* bout = Header(output);
  // The compressor is located with the same job.decoder_ handler, in compress mode.
  OpenCodec open(ICLocate(ICTYPE_VIDEO, job.decoder_, bin, bout, ICMODE_COMPRESS));
  HIC codec = open.get();
  const char* const unencoded = "The blended pictures can not be encoded.";
  if (codec == nullptr) {
    job.Fail(unencoded);
    return 0;
  }
  int32_t done = 0;
  if (ICSendMessage(codec, ICM_COMPRESS_BEGIN, Arg(bin), Arg(bout)) != ICERR_OK) {
    job.Fail(unencoded);
  } else {
    for (int32_t i = 0; i < job.frameCount; ++i) {
      FXPipeElement* picture = mixed.GetFull();
      // Only whole frames are encoded; anything else ends the stage short.
      if (picture == nullptr || picture->used != job.frameBytes_) break;
      FXPipeElement* packet = compressed.GetFree();
      if (packet == nullptr) break;
      bin->biSizeImage = static_cast<DWORD>(picture->used);
      // Goes in as the element's capacity; the codec sets it to the packet length, which is
      // checked against that capacity.
      bout->biSizeImage = static_cast<DWORD>(compressed.ElementSize());
      DWORD chunkId = 0;
      DWORD flags = 0;
      // Every frame is a key frame numbered i at quality_, with no previous picture, so each
      // packet stands alone.
      if (ICCompress(codec, ICCOMPRESS_KEYFRAME, bout, packet->data.get(), bin, picture->data.get(), &chunkId,
                     &flags, i, 0, job.quality_, bin, nullptr) != ICERR_OK ||
          bout->biSizeImage > static_cast<DWORD>(compressed.ElementSize())) {
        job.Fail(unencoded);
        break;
      }
      packet->used = static_cast<int32_t>(bout->biSizeImage);
      compressed.PutFull();
      mixed.PutFree();
      ++done;
    }
    // Sent after the loop, also after a failed encode.
    ICSendMessage(codec, ICM_COMPRESS_END, 0, 0);
  }
  return done;
}

int32_t VFXStages::WriteFrames(VFXQueue& job) {
  FXPipe& compressed = *job.rings_[VFXQueue::kCompressed];
  const float fps = job.plan->frameRate;
  const BITMAPINFOHEADER* a = job.plan->a.Format();
  // Written as a negation, so a NaN rate is refused too.
  if (!(fps > 0.0f)) {
    job.FatalStop(true);
    return 0;
  }
  MainAVIHeader main;
  // 25 fps gives 40000 microseconds.
  main.dwMicroSecPerFrame = static_cast<DWORD>(1000000.0 / fps);
  main.dwFlags = AVIF_HASINDEX;
  main.dwTotalFrames = static_cast<DWORD>(job.frameCount);
  main.dwWidth = static_cast<DWORD>(a->biWidth);
  main.dwHeight = static_cast<DWORD>(DibHeight(*a));
  AVISTREAMHEADER stream;
  stream.fccType = streamtypeVIDEO;
  stream.fccHandler = job.plan->a.handler;
  stream.dwScale = 1000;
  // Rounded in thousandths: 29.97 fps gives 29970.499, stored as 29970 over a scale of 1000.
  stream.dwRate = static_cast<DWORD>(fps * 1000.0 + 0.499);
  stream.dwQuality = job.quality_;

  char path[MAX_PATH];
  std::string why;
  std::shared_ptr<HeldFolder> folder;
  // Gives the path and the held folder it lies in; on failure the reason is in why.
  if (!VFXRender::MakeFileName(path, job.stampA, job.stampB, &why, &folder)) {
    job.Fail(why);
    return 0;
  }
  const std::string unwritten = FormatText("The file '%s' can not be written.", path);
  AviWriter* writer = nullptr;
  int32_t number = 0;
  // Made, written and removed in the folder as it was checked, whatever
  // stands at its path meanwhile.
  const std::string name = PathFileName(path);
  // A negative descriptor means the file could not be made.
  const int file = VFXRender::StartFile(*folder, path);
  if (file < 0 || AviWriter::Open(&writer, file, &main) != 0) {
    // A file made but not opened as AVI is removed at once.
    if (file >= 0) folder->Remove(name);
    job.Fail(unwritten);
    return 0;
  }
  // A throw before the close leaves no half file behind.
  struct Unfinished {
    AviWriter*& writer;
    const HeldFolder& folder;
    const std::string& name;
    // Holds writer by reference, so clearing writer before the normal close disarms it.
    ~Unfinished() {
      if (writer == nullptr) return;
      AviWriter::Close(writer);
      folder.Remove(name);
    }
  } unfinished{writer, *folder, name};
  int32_t done = 0;
  if (AviWriter::AddStream(writer, &number, &stream, job.outputFormat_.data(),
                           static_cast<int32_t>(job.outputFormat_.size())) == 0) {
    for (int32_t i = 0; i < job.frameCount; ++i) {
      FXPipeElement* packet = compressed.GetFull();
      if (packet == nullptr) break;
      // Reports the frames left, this one included: with 10 frames, 10 down to 1.
      VFXRender::PostProgress(job.frameCount - i);
      // Each chunk is flagged a key frame, as the compressor made it.
      if (AviWriter::WriteChunk(writer, number, packet->data.get(), packet->used, cktypeDIBcompressed,
                                AVIIF_KEYFRAME) != 0) {
        job.Fail(unwritten);
        break;
      }
      compressed.PutFree();
      ++done;
    }
  } else {
    job.Fail(unwritten);
  }
  // Cleared before Close so the guard neither closes the writer twice nor removes a finished file.
  AviWriter* closing = writer;
  writer = nullptr;
  const bool closed = AviWriter::Close(closing) == 0;
  if (!closed) job.Fail(unwritten);
  // A failed close or a short count removes the file; written is set only when every frame was
  // stored and closed.
  if (!closed || done < job.frameCount) {
    job.FatalStop(true);
    folder->Remove(name);
    return 0;
  }
  job.written = true;
  return done;
}
