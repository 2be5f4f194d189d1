/*
 * Decodes video frames of AVI sources through one process-wide decoder that every source shares,
 * and recompresses frames through a per-caller RecompressInfo. Decode does the work. It picks the
 * first frame to decode, which is the key frame or the frame after the last one decoded from the
 * same source. It sets up a codec when the compression code changes (SetUpDecoder) and restarts it
 * when the source changes (StartSource). It then reads and decodes each non-empty chunk into the
 * shared image, or, for a key frame in a matching format, straight into the caller's picture. The
 * public entries hold a recursive lock around that shared state; DecodeFrame and GetThumbnail then
 * scale the shared image. RecompressFrame decodes with its own codec pair and re-encodes the
 * picture to the source's compression, keeping the previous picture as the compressor's reference.
 */
#include "media/frame_decoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "media/frame_pixels.h"
#include "media/video_data.h"
#include "media/video_source_hooks.h"
#include "model/error_codes.h"
#include "model/time_code.h"

namespace {

// Room for a header and a full 256-entry palette, so an 8-bit output with all its colours fits the
// first buffer without regrowing.
constexpr std::size_t kFirstOutputFormatSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);  // 1064

// State of the one decoder every source shares: the open codec, the format it writes, the last
// picture it made and which frame of which source that was, so a later request for a nearby frame
// can continue from it instead of from the key frame.
struct SharedDecoder {
  HIC decompressor = nullptr;
  int64_t compression = -1;  // of the format it was set up for; -1 none
  std::vector<BYTE> outputFormat;
  std::vector<BYTE> image;
  // Kept from call to call: a fresh buffer of a picture's size for every
  // frame costs more than some decodes.
  std::vector<BYTE> readBuffer;
  // Source and frame last decoded, into the image or, when imageCurrent is false, into a caller's
  // picture; Decode continues from lastFrame + 1 when a request lands between the key frame and
  // that frame.
  const VideoData* lastSource = nullptr;
  int32_t lastFrame = -1;
  // False when the last frame went straight into a caller's picture: the
  // image then holds an older one.
  bool imageCurrent = true;
  // Set by SetUpDecoder while no decompression has begun, so StartSource skips ICM_DECOMPRESS_END
  // once.
  bool justCreated = false;

  // The output format buffer read as its header; meaningful only while outputFormat holds at least
  // a header.
  BITMAPINFOHEADER* Output() { return reinterpret_cast<BITMAPINFOHEADER*>(outputFormat.data()); }
};

SharedDecoder g_decoder;
// Held by every entry that touches the shared decoder; recursive, since a
// video source's own calls come back in.
std::recursive_mutex g_decoderLock;
// Per thread: set by QuietDecodes so that long decodes on this thread show no wait cursor.
thread_local bool t_quiet = false;

// Releases the shared decoder when the program ends.
struct AviLocalDestructor {
  ~AviLocalDestructor() { ReleaseSharedDecompressor(); }
};
// Declared after g_decoder and g_decoderLock, so it is destroyed before them and the release at
// exit still finds both alive.
AviLocalDestructor g_localDestructor;

LRESULT Send(HIC hic, UINT msg, const void* a, const void* b) {
  return ICSendMessage(hic, msg, reinterpret_cast<DWORD_PTR>(a), reinterpret_cast<DWORD_PTR>(b));
}

// Bytes of a decoded picture of this format: rows padded to 4 bytes.
std::size_t ImageBytes(const BITMAPINFOHEADER* format) {
  return static_cast<std::size_t>(DibImageBytes(*format));
}

// Builds the output format of a source that needs no codec: the source's
// header as uncompressed, with its colours.
void PlainOutputFormat(const BITMAPINFOHEADER* source, std::vector<BYTE>* out) {
  // Only formats of 8 bits or fewer carry a palette; deeper ones get biClrUsed 0 and no colour
  // table.
  const DWORD colors = source->biBitCount <= 8 ? DibColorCount(*source) : 0;
  // Never smaller than kFirstOutputFormatSize: a 4-bit source with 16 colours still gets 1064
  // bytes, while more than 256 colours get 40 bytes plus 4 per colour.
  out->assign(
      std::max<std::size_t>(kFirstOutputFormatSize, sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD)), 0);
  auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(out->data());
  *bi = *source;
  // The copied header becomes an uncompressed one of the same size and depth, so an RLE8 source's
  // output is plain 8-bit rows with the source's palette.
  bi->biSize = sizeof(BITMAPINFOHEADER);
  bi->biCompression = BI_RGB;
  bi->biClrUsed = colors;
  bi->biSizeImage = static_cast<DWORD>(DibImageBytes(*bi));
  if (colors > 0) std::memcpy(DibColors(bi), DibColors(source), colors * sizeof(RGBQUAD));
}

// Sets up the shared decoder for a new compression code (step 5 of DecodeUpTo).
int32_t SetUpDecoder(const AVIVideoData* source) {
  // Releasing also clears lastSource, so Decode always calls StartSource after this.
  ReleaseSharedDecompressor();
  SharedDecoder& d = g_decoder;
  d.justCreated = true;
  const BITMAPINFOHEADER* in = source->Format();
  // The header starts zeroed, so the fields not set here are 0 when the codec is queried.
  d.outputFormat.assign(kFirstOutputFormatSize, 0);
  BITMAPINFOHEADER* out = d.Output();
  out->biSize = sizeof(BITMAPINFOHEADER);
  out->biWidth = in->biWidth;
  out->biHeight = in->biHeight;
  out->biBitCount = in->biBitCount;
  out->biPlanes = 1;
  out->biCompression = BI_RGB;
  // Recorded before the early return: uncompressed and RLE8 sources are decoded without a codec,
  // and decompressor stays null for them.
  d.compression = in->biCompression;
  if (in->biCompression == BI_RGB || in->biCompression == BI_RLE8) return kErrOk;
  // Depths are tried in order and the first codec that accepts the source with that output is
  // kept, so 24-bit output is preferred whenever one is offered.
  for (WORD bits : {WORD{24}, WORD{32}, WORD{16}, WORD{8}}) {
    out->biBitCount = bits;
    // biSizeImage follows each depth tried; at width 101 and 24 bits a row is 303 bytes, padded to
    // 304.
    out->biSizeImage = static_cast<DWORD>(DibImageBytes(*out));
    d.decompressor =
        ICLocate(ICTYPE_VIDEO, in->biCompression, const_cast<BITMAPINFOHEADER*>(in), out, ICMODE_DECOMPRESS);
    if (d.decompressor != nullptr) return kErrOk;
  }
  // Nothing takes it: the next attempt looks again.
  d.compression = -1;
  return kErrNoCodec;
}

// Points the decoder at a new source of the same compression (step 6).
int32_t StartSource(AVIVideoData* source) {
  SharedDecoder& d = g_decoder;
  const BITMAPINFOHEADER* in = source->Format();
  if (d.decompressor == nullptr) {
    PlainOutputFormat(in, &d.outputFormat);
  } else {
    // A decoder already begun on an earlier source is ended before it is begun on this one.
    if (!d.justCreated) Send(d.decompressor, ICM_DECOMPRESS_END, nullptr, nullptr);
    d.justCreated = false;
    // With no output pointer the codec returns the bytes its format needs; the buffer only grows,
    // and only up to 1 MB.
    LRESULT size = Send(d.decompressor, ICM_DECOMPRESS_GET_FORMAT, in, nullptr);
    if (size > static_cast<LRESULT>(d.outputFormat.size())) {
      if (size > (1 << 20)) return kErrNoMemory;
      d.outputFormat.resize(static_cast<std::size_t>(size), 0);
    }
    // The codec fills in its real output format, which may differ from the one SetUpDecoder
    // located it with.
    Send(d.decompressor, ICM_DECOMPRESS_GET_FORMAT, in, d.Output());
    Send(d.decompressor, ICM_DECOMPRESS_GET_PALETTE, in, d.Output());
    // A refused begin leaves lastSource different from this source, so the next Decode calls
    // StartSource again.
    if (Send(d.decompressor, ICM_DECOMPRESS_BEGIN, in, d.Output()) != ICERR_OK) return kErrNoCodec;
  }
  // The image was sized for the previous format; clearing it makes Decode allocate it at the new
  // size.
  d.image.clear();
  d.lastSource = nullptr;
  d.lastFrame = -1;
  d.imageCurrent = true;
  return kErrOk;
}

// Whether a caller's picture has the decoder's own output format, so that
// the decoded rows can go straight into it.
bool TakesOutput(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* dest) {
  const SharedDecoder& d = g_decoder;
  // Never for sources decoded without a codec (plain RGB or RLE8), and never before an output
  // format exists.
  if (dest == nullptr || d.decompressor == nullptr || d.outputFormat.empty()) return false;
  const BITMAPINFOHEADER* out = reinterpret_cast<const BITMAPINFOHEADER*>(d.outputFormat.data());
  // For I420 only the size must match, with the height taken through DibHeight, and the codec must
  // agree to write I420.
  if (IsI420(*dest))
    return dest->biWidth == out->biWidth && DibHeight(*dest) == DibHeight(*out) &&
           Send(d.decompressor, ICM_DECOMPRESS_QUERY, in, dest) == ICERR_OK;
  // Otherwise both must be 24-bit RGB with the same width and signed height, so the rows share
  // layout and order.
  return dest->biCompression == BI_RGB && dest->biBitCount == 24 && out->biBitCount == 24 &&
         dest->biWidth == out->biWidth && dest->biHeight == out->biHeight;
}

// Brings the shared decoder to frame of source. When the caller's picture
// has the decoder's output format and the picture to show is a key frame's,
// that frame is decoded straight into the caller's picture (*direct tells
// so) and the shared image keeps the one before; a key frame's picture can
// always be had again with one decode.
int32_t Decode(AVIVideoData* source, int32_t frame, const BITMAPINFOHEADER* destFormat, void* destBits,
               bool* direct) {
  SharedDecoder& d = g_decoder;
  *direct = false;
  if (source == nullptr || source->Format() == nullptr || source->index.empty() || source->frameCount <= 0)
    return kErrFileEmpty;
  // The last frame that is both counted and indexed: 120 frames with 118 index entries give 117.
  const int32_t last = std::min<int32_t>(source->frameCount, static_cast<int32_t>(source->index.size())) - 1;
  frame = std::clamp(frame, 0, last);
  int32_t k = source->FindKeyFrame(frame);
  // Continue from the last decoded frame when it lies between the key frame and frame: with key
  // 10, last 14 and frame 17, frames 15 to 17 are decoded. Asking for 14 again makes k 15, above
  // frame.
  if (d.lastSource == source && k <= d.lastFrame && d.lastFrame <= frame) k = d.lastFrame + 1;
  // More than 7 frames to decode shows the wait cursor, and CursorBack ends it on every return.
  const bool wait = frame - k > 7 && !t_quiet;
  if (wait) CurrentVideoSourceHooks().BeginWaitCursor();
  struct CursorBack {
    bool on;
    ~CursorBack() {
      if (on) CurrentVideoSourceHooks().EndWaitCursor();
    }
  } cursorBack{wait};
  // Nothing is left to decode, and the image already holds the last decoded picture.
  if (k > frame && d.imageCurrent) return kErrOk;

  bool opened = false;
  // The file is opened only for this call when the source has none open; CloseBack closes only
  // what was opened here.
  if (source->mmio == nullptr) {
    if (!source->OpenFileHandle()) return kErrOpen;
    opened = true;
  }
  struct CloseBack {
    AVIVideoData* source;
    bool on;
    ~CloseBack() {
      if (on) source->CloseFileHandle();
    }
  } closeBack{source, opened};

  BITMAPINFOHEADER* in = source->Format();
  // Run-length data expand into 8-bit rows; any other depth is not RLE8.
  if (in->biCompression == BI_RLE8 && in->biBitCount != 8) return kErrNoCodec;
  // A new compression code sets up the codec, which also forgets the last source, so StartSource
  // below runs as well.
  if (static_cast<int64_t>(in->biCompression) != d.compression) {
    if (int32_t r = SetUpDecoder(source)) return r;
  }
  if (d.lastSource != source) {
    if (int32_t r = StartSource(source)) return r;
    // StartSource forgot every decoded frame, so any continuation point set earlier is dropped and
    // decoding restarts at the key frame.
    k = source->FindKeyFrame(frame);
  }
  const std::size_t imageSize = ImageBytes(d.Output());
  try {
    // Each buffer gets 16 spare bytes. The read buffer also covers the largest chunk and keeps its
    // size between calls.
    if (d.image.empty()) d.image.assign(imageSize + 16, 0);
    const std::size_t readBytes = std::max<std::size_t>(imageSize, source->largestFrame) + 16;
    if (d.readBuffer.size() < readBytes) d.readBuffer.resize(readBytes, 0);
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  }

  // The last frame with data gives the picture. When none comes and the
  // image does not hold the last decoded picture, that key frame is decoded
  // again.
  int32_t end = frame;
  // Empty chunks repeat the picture before them, so shown steps back to the last chunk with data,
  // no lower than k, while decoding still runs up to frame.
  int32_t shown = frame;
  while (shown >= k && source->index[shown].dwChunkLength == 0) --shown;
  // The last picture went into a caller's picture and was a key frame's, so decoding that frame
  // alone rebuilds it in the image.
  if (shown < k && !d.imageCurrent && d.lastSource == source) k = end = shown = d.lastFrame;
  // A picture goes to the caller only when it is a key frame's, so the shared image, left one
  // picture behind, can catch up with a single decode.
  const bool toCaller = shown >= k && destBits != nullptr && TakesOutput(in, destFormat) &&
                        (source->index[shown].dwFlags & AVIIF_KEYFRAME) != 0;

  // Chunks after shown are all empty, so when the caller's picture is used it is the last one
  // written.
  for (int32_t i = k; i <= end; ++i) {
    const AviFrameEntry& e = source->index[i];
    if (e.dwChunkLength == 0) continue;
    // Chunk offsets count from moviDataPosition; a failed seek or a short read fails the call.
    if (mmioSeek64(source->mmio, e.offset + source->moviDataPosition, SEEK_SET) < 0 ||
        mmioRead(source->mmio, d.readBuffer.data(), static_cast<LONG>(e.dwChunkLength)) !=
            static_cast<LONG>(e.dwChunkLength))
      return kErrRead;
    // Codecs take the chunk's length from the input header, so it is set for each chunk in the
    // source's own format.
    in->biSizeImage = e.dwChunkLength;
    const bool intoCaller = toCaller && i == shown;
    if (in->biCompression == BI_RGB) {
      // A short frame leaves the rest of the picture black.
      if (e.dwChunkLength < imageSize)
        std::memset(d.readBuffer.data() + e.dwChunkLength, 0, imageSize - e.dwChunkLength);
      // The read buffer holds at least imageSize + 16 bytes, so both the zeroing and this copy
      // stay inside it.
      std::memcpy(d.image.data(), d.readBuffer.data(), imageSize);
    } else if (in->biCompression == BI_RLE8) {
      DecodeRle8(in, d.readBuffer.data(), d.image.data());
    } else {
      // Frames that are not key frames are flagged, so the codec builds on its previous picture.
      const DWORD flags = (e.dwFlags & AVIIF_KEYFRAME) ? 0 : ICDECOMPRESS_NOTKEYFRAME;
      // An I420 picture is the caller's format; a 24-bit one is the decoder's own.
      BITMAPINFOHEADER* out =
          intoCaller && IsI420(*destFormat) ? const_cast<BITMAPINFOHEADER*>(destFormat) : d.Output();
      if (static_cast<LONG>(ICDecompress(d.decompressor, flags, in, d.readBuffer.data(), out,
                                         intoCaller ? destBits : d.image.data())) < 0)
        return kErrCodec;
    }
    // Updated after each chunk, so a failure midway leaves lastFrame at the last good picture for
    // the next continuation.
    d.lastSource = source;
    d.lastFrame = i;
    d.imageCurrent = !intoCaller;
    *direct = intoCaller;
  }
  return kErrOk;
}

}  // namespace

int32_t DecodeUpTo(AVIVideoData* source, int32_t frame) {
  // Decodes into the shared image only: with no caller picture the decode is never direct.
  std::lock_guard<std::recursive_mutex> hold(g_decoderLock);
  bool direct = false;
  return Decode(source, frame, nullptr, nullptr, &direct);
}

void ReleaseSharedDecompressor() {
  std::lock_guard<std::recursive_mutex> hold(g_decoderLock);
  SharedDecoder& d = g_decoder;
  // Ends and closes the codec before the buffers are freed; compression -1 makes the next Decode
  // set up a codec again.
  if (d.decompressor != nullptr) {
    Send(d.decompressor, ICM_DECOMPRESS_END, nullptr, nullptr);
    ICClose(d.decompressor);
    d.decompressor = nullptr;
  }
  d.outputFormat.clear();
  d.outputFormat.shrink_to_fit();
  d.image.clear();
  d.image.shrink_to_fit();
  d.readBuffer.clear();
  d.readBuffer.shrink_to_fit();
  d.lastSource = nullptr;
  d.lastFrame = -1;
  d.imageCurrent = true;
  d.compression = -1;
}

// Saves the thread's previous setting, so nested QuietDecodes restore it in turn.
QuietDecodes::QuietDecodes() : before_(t_quiet) {
  t_quiet = true;
}

QuietDecodes::~QuietDecodes() {
  t_quiet = before_;
}

void ForgetDecodedSource(const VideoData* source) {
  std::lock_guard<std::recursive_mutex> hold(g_decoderLock);
  // Only the pointer is compared, so forgetting it keeps a later source at the same address from
  // continuing from this one's frames.
  if (g_decoder.lastSource == source) {
    g_decoder.lastSource = nullptr;
    g_decoder.lastFrame = -1;
  }
}

int32_t AVIVideoData::DecodeFrame(const BITMAPINFOHEADER* destFormat, void* destBits, int32_t frame) {
  std::lock_guard<std::recursive_mutex> hold(g_decoderLock);
  bool direct = false;
  if (int32_t r = Decode(this, frame, destFormat, destBits, &direct)) return r;
  if (direct) return kErrOk;
  // An I420 picture can be filled only by a direct decode; the shared image is never converted to
  // it.
  if (destFormat != nullptr && IsI420(*destFormat)) return kErrCodec;
  if (g_decoder.image.empty()) return kErrFileEmpty;
  return ScaleDibTo24(g_decoder.Output(), g_decoder.image.data(), destFormat, destBits);
}

int32_t AVIVideoData::GetThumbnail(BYTE* pixels, int32_t ms) {
  std::lock_guard<std::recursive_mutex> hold(g_decoderLock);
  // The lock is recursive, so DecodeUpTo takes it again here. The time becomes a frame number, and
  // that number steps back to the last frame with data.
  int32_t r = DecodeUpTo(this, PrevNonEmpty(MsToFrames(ms, frameRate)));
  if (r == 0 && g_decoder.image.empty()) r = kErrFileEmpty;
  if (r == 0) r = ScaleTo128x96(pixels, g_decoder.Output(), g_decoder.image.data());
  // Any failure leaves a black thumbnail of kThumbnailBytes.
  if (r != 0) std::memset(pixels, 0, kThumbnailBytes);
  return r;
}

// --- Recompression ------------------------------------------------------------

RecompressInfo::~RecompressInfo() {
  ReleaseRecompressor(this);
}

// Null is allowed. Both codecs are ended before they are closed, and the counters are reset, so
// the next RecompressFrame starts over with new codecs and a key frame.
void ReleaseRecompressor(RecompressInfo* c) {
  if (c == nullptr) return;
  if (c->decompressor != nullptr) {
    Send(c->decompressor, ICM_DECOMPRESS_END, nullptr, nullptr);
    ICClose(c->decompressor);
    c->decompressor = nullptr;
  }
  if (c->compressor != nullptr) {
    Send(c->compressor, ICM_COMPRESS_END, nullptr, nullptr);
    ICClose(c->compressor);
    c->compressor = nullptr;
  }
  for (std::vector<BYTE>* v : {&c->decompressedFormat, &c->compressedFormat, &c->readBuffer,
                               &c->decompressedImage, &c->previousImage, &c->compressedData}) {
    v->clear();
    v->shrink_to_fit();
  }
  c->readBufferSize = 0;
  c->imageSize = 0;
  c->lastSource = nullptr;
  c->lastFrame = -1;
  c->framesCompressed = 0;
}

// Returns the frame re-encoded in the source's own compression. data points into c->compressedData
// and stays valid until the next call on c or its release; the second argument is unused.
int32_t AVIVideoData::RecompressFrame(int32_t frame, int32_t, RecompressInfo* c, const void** data,
                                      int32_t* size, bool* isKey) {
  if (c == nullptr || Format() == nullptr || index.empty()) return kErrRecompressStart;
  BITMAPINFOHEADER* in = Format();
  // An empty frame is recompressed from the last frame with data before it.
  const int32_t f = PrevNonEmpty(frame);
  try {
    // 1. A decoder for the source's format.
    if (c->decompressor == nullptr) {
      c->lastSource = nullptr;
      c->lastFrame = -1;
      // The codec may choose any output format; its choice is read back below.
      c->decompressor = ICLocate(ICTYPE_VIDEO, in->biCompression, in, nullptr, ICMODE_DECOMPRESS);
      if (c->decompressor == nullptr) return kErrRecompressStart;
      if (Send(c->decompressor, ICM_DECOMPRESS_QUERY, in, nullptr) != ICERR_OK) return kErrRecompressStart;
      LRESULT formatBytes = Send(c->decompressor, ICM_DECOMPRESS_GET_FORMAT, in, nullptr);
      // The format must hold at least a header and stay within 1 MB, and the buffer still gets at
      // least 1064 bytes.
      if (formatBytes < static_cast<LRESULT>(sizeof(BITMAPINFOHEADER)) || formatBytes > (1 << 20))
        return kErrRecompressStart;
      c->decompressedFormat.assign(
          std::max<std::size_t>(static_cast<std::size_t>(formatBytes), kFirstOutputFormatSize), 0);
      auto* out = reinterpret_cast<BITMAPINFOHEADER*>(c->decompressedFormat.data());
      if (Send(c->decompressor, ICM_DECOMPRESS_GET_FORMAT, in, out) != ICERR_OK) return kErrRecompressStart;
      Send(c->decompressor, ICM_DECOMPRESS_GET_PALETTE, in, out);
      // A codec's own image size could be too small for the rows it writes.
      int64_t bytes = std::max<int64_t>(out->biSizeImage, DibImageBytes(*out));
      // When neither size is usable, 4 bytes a pixel are allowed: 320 x 240 gives 307200.
      if (bytes <= 0) bytes = int64_t{out->biWidth} * DibHeight(*out) * 4;
      c->imageSize = static_cast<uint32_t>(bytes);
      c->decompressedImage.assign(c->imageSize, 0);
      // previousImage is the compressor's reference picture for the next frame.
      c->previousImage.assign(c->imageSize, 0);
      if (Send(c->decompressor, ICM_DECOMPRESS_BEGIN, in, out) != ICERR_OK) return kErrRecompressStart;
    }
    auto* decompressed = reinterpret_cast<BITMAPINFOHEADER*>(c->decompressedFormat.data());

    // 2. A compressor from the decoded pictures back to the source's format.
    if (c->compressor == nullptr) {
      // A new compressor starts its count at 0, so its first frame is a key frame.
      c->framesCompressed = 0;
      // Same compression code as the source, taking the decoded pictures as its input.
      c->compressor = ICLocate(ICTYPE_VIDEO, in->biCompression, decompressed, in, ICMODE_COMPRESS);
      if (c->compressor == nullptr) return kErrRecompressStart;
      LRESULT formatBytes = Send(c->compressor, ICM_COMPRESS_GET_FORMAT, decompressed, nullptr);
      // Room for the larger of the source's format block and the codec's. The source's block is
      // copied in first, so fields the codec leaves alone keep the source's values.
      std::size_t room =
          std::max<std::size_t>(formatSize, formatBytes > 0 ? static_cast<std::size_t>(formatBytes) : 0);
      if (room > (1u << 20)) return kErrRecompressStart;
      c->compressedFormat.assign(room, 0);
      std::memcpy(c->compressedFormat.data(), formatBlock.get(), formatSize);
      auto* compressed = reinterpret_cast<BITMAPINFOHEADER*>(c->compressedFormat.data());
      Send(c->compressor, ICM_COMPRESS_GET_FORMAT, decompressed, compressed);
      // The largest compressed frame the codec can produce; compressedData is sized once for it,
      // and zero or less refuses the start.
      LRESULT bytes = Send(c->compressor, ICM_COMPRESS_GET_SIZE, decompressed, compressed);
      if (bytes <= 0) return kErrRecompressStart;
      c->compressedData.assign(static_cast<std::size_t>(bytes), 0);
      if (Send(c->compressor, ICM_COMPRESS_BEGIN, decompressed, compressed) != ICERR_OK)
        return kErrRecompressStart;
    }
    auto* compressed = reinterpret_cast<BITMAPINFOHEADER*>(c->compressedFormat.data());

    // 3. Decode up to f, continuing from the last frame when possible.
    if (c->lastSource != this || c->lastFrame != f) {
      // Switching sources restarts decompression and the frame count, so the next frame is decoded
      // from a key frame and compressed as one.
      if (c->lastSource != nullptr && c->lastSource != this) {
        Send(c->decompressor, ICM_DECOMPRESS_END, nullptr, nullptr);
        if (Send(c->decompressor, ICM_DECOMPRESS_BEGIN, in, decompressed) != ICERR_OK)
          return kErrRecompressStart;
        c->lastFrame = -1;
        c->framesCompressed = 0;
      }
      // Grows only, to the source's largest chunk.
      if (c->readBufferSize < largestFrame) {
        c->readBuffer.assign(largestFrame, 0);
        c->readBufferSize = largestFrame;
      }
      const int32_t key = FindKeyFrame(f - 1);
      int32_t start = key;
      // Continue after the last decoded frame when it lies between the key frame and f: with key
      // 20, last 24 and f 27, frames 25 to 27 are decoded.
      if (c->lastSource == this && c->lastFrame >= key && c->lastFrame < f) start = c->lastFrame + 1;
      // The source's file must already be open; this routine does not open it.
      if (mmio == nullptr) return kErrRecompressStart;
      int32_t previous = -1;
      for (int32_t j = start; j <= f; ++j) {
        // A run of empty frames maps to one entry, which is decoded only once.
        const int32_t e = PrevNonEmpty(j);
        if (e == previous) continue;
        previous = e;
        const AviFrameEntry& entry = index[e];
        if (entry.dwChunkLength == 0) continue;
        if (mmioSeek64(mmio, entry.offset + moviDataPosition, SEEK_SET) < 0 ||
            mmioRead(mmio, c->readBuffer.data(), static_cast<LONG>(entry.dwChunkLength)) !=
                static_cast<LONG>(entry.dwChunkLength))
          return kErrRecompressStart;
        // The chunk's length reaches the codec through the input header.
        in->biSizeImage = entry.dwChunkLength;
        const DWORD flags = (entry.dwFlags & AVIIF_KEYFRAME) ? 0 : ICDECOMPRESS_NOTKEYFRAME;
        if (static_cast<LONG>(ICDecompress(c->decompressor, flags, in, c->readBuffer.data(), decompressed,
                                           c->decompressedImage.data())) < 0)
          return kErrRecompressStart;
        c->lastSource = this;
        c->lastFrame = e;
      }
    }

    // 4. Compress the picture.
    DWORD ckid = 0;
    DWORD outFlags = 0;
    // On input this is the room in compressedData; the codec writes back the size it produced,
    // which is returned through size.
    compressed->biSizeImage = static_cast<DWORD>(c->compressedData.size());
    // The first frame after a new compressor or source is forced to a key frame; framesCompressed
    // serves as the frame number, and previousImage as the reference picture.
    if (static_cast<LONG>(ICCompress(c->compressor, c->framesCompressed == 0 ? ICCOMPRESS_KEYFRAME : 0,
                                     compressed, c->compressedData.data(), decompressed,
                                     c->decompressedImage.data(), &ckid, &outFlags, c->framesCompressed, 0,
                                     streamHeader.dwQuality, decompressed, c->previousImage.data())) < 0)
      return kErrRecompressStart;
    if (data != nullptr) *data = c->compressedData.data();
    if (size != nullptr) *size = static_cast<int32_t>(compressed->biSizeImage);
    if (isKey != nullptr) *isKey = (outFlags & AVIIF_KEYFRAME) != 0;
    // The picture just compressed becomes the reference for the next call.
    std::memcpy(c->previousImage.data(), c->decompressedImage.data(), c->imageSize);
    ++c->framesCompressed;
    return kErrOk;
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  }
}
