/*
 * Writes an AVI file in one pass. Streams are declared first with AddStream; WriteChunk then
 * writes each chunk straight into place after a reserved header room and records an index entry
 * for it in memory. Close goes back to the start to write the RIFF and stream headers, a padding
 * chunk up to the movi list, and finally the idx1 index after the last chunk. The header room is
 * fixed when the first chunk is written, from the formats declared by then, so streams cannot be
 * added after that. Index offsets are counted from the movi list's type code, four bytes before
 * dataStart.
 */
#include "media/avi_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "media/video_source_hooks.h"
#include "model/error_codes.h"
#include "model/time_code.h"

namespace {

// Entries the index grows by at each reservation, and also the number of entries written per block
// when idx1 is stored.
constexpr std::size_t kIndexStep = 256;

char HexDigit(unsigned v) {
  // The mask keeps any value to one digit, so 16 gives '0' and 26 gives 'A'.
  return "0123456789ABCDEF"[v & 15];
}

// The chunk code is two hex digits of the stream followed by the type's two characters: stream 1
// with a type whose low byte is 'd' and high byte is 'c' gives "01dc". A type below 8192 gets "xx"
// instead.
FOURCC ChunkId(int32_t stream, TWOCC type) {
  char a = 'x', b = 'x';
  if (type >= 8192) {
    a = static_cast<char>(type & 0xFF);
    b = static_cast<char>(type >> 8);
  }
  return mmioFOURCC(HexDigit(static_cast<unsigned>(stream) >> 4), HexDigit(static_cast<unsigned>(stream)), a,
                    b);
}

bool Write(HMMIO h, const void* data, std::size_t size) {
  // A zero size succeeds without calling mmioWrite; otherwise a short write fails.
  return size == 0 || mmioWrite(h, data, static_cast<LONG>(size)) == static_cast<LONG>(size);
}

// A stream's format in its stored form: the fixed fields of a bitmap header
// or a wave format field by field, the rest (colours, codec data) as given.
std::vector<BYTE> StoredFormat(FOURCC type, const BYTE* format, std::size_t size) {
  // Bytes past the fixed fields, and every byte of a format too short for them, are kept as given.
  // An audio format of 14 or 15 bytes, which AddStream accepts, is therefore stored unchanged.
  std::vector<BYTE> out(format, format + size);
  if (type == streamtypeVIDEO && size >= kBitmapInfoHeaderSize) {
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, format, sizeof(bi));
    WriteBitmapInfoHeader(bi, out.data());
  } else if (type == streamtypeAUDIO && size >= 16) {
    struct {
      WORD tag, channels;
      DWORD rate, average;
      WORD align, bits;
    } w;
    std::memcpy(&w.tag, format + 0, 2);
    std::memcpy(&w.channels, format + 2, 2);
    std::memcpy(&w.rate, format + 4, 4);
    std::memcpy(&w.average, format + 8, 4);
    std::memcpy(&w.align, format + 12, 2);
    std::memcpy(&w.bits, format + 14, 2);
    codecs::PutLe16(&out[0], w.tag);
    codecs::PutLe16(&out[2], w.channels);
    codecs::PutLe32(&out[4], w.rate);
    codecs::PutLe32(&out[8], w.average);
    codecs::PutLe16(&out[12], w.align);
    codecs::PutLe16(&out[14], w.bits);
  }
  return out;
}

int64_t HeaderRoom(const AviWriter* w) {
  int64_t room = 0;
  // Example: two streams whose formats take 40 and 18 bytes need 552 + 530 = 1082 bytes, which the
  // 4096 minimum raises to 4096.
  for (DWORD s = 0; s < w->mainHeader.dwStreams; ++s) room += int64_t{w->formatSizes[s]} + 512;
  room = std::max<int64_t>(4096, room);
  // An even start keeps every chunk before it on its even boundary.
  return (room + 3) & ~int64_t{3};
}

bool AddIndexEntry(AviWriter* w, const AVIINDEXENTRY& e) {
  try {
    // Capacity grows by a fixed step rather than doubling; an allocation failure is reported as
    // false, leaving the index as it was.
    if (w->index.size() == w->index.capacity()) w->index.reserve(w->index.capacity() + kIndexStep);
    w->index.push_back(e);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Starts the movi data: seeks to the data start and, for interleaved files,
// opens the "rec " list that takes every chunk.
int32_t BeginData(AviWriter* w) {
  w->dataStart = HeaderRoom(w);
  // The bound is needed because mmioSeek takes a LONG position.
  if (w->dataStart > INT32_MAX || mmioSeek(w->mmio, static_cast<LONG>(w->dataStart), SEEK_SET) < 0)
    return kErrWrite;
  if (w->mainHeader.dwFlags & AVIF_ISINTERLEAVED) {
    w->recordChunk = MMCKINFO{};
    w->recordChunk.fccType = listtypeAVIRECORD;
    if (mmioCreateChunk(w->mmio, &w->recordChunk, MMIO_CREATELIST) != 0) return kErrWrite;
    AVIINDEXENTRY e;
    e.ckid = listtypeAVIRECORD;
    e.dwFlags = AVIIF_LIST;
    // The offset is measured from the list's "LIST" head to the movi type code, like every other
    // entry. Its length stays unset until WriteHeaders closes the list.
    e.dwChunkOffset = static_cast<DWORD>(int64_t{w->recordChunk.dwDataOffset} - 4 - w->dataStart);
    // Remembered so that WriteHeaders can write the list's final size into this entry.
    w->recordIndex = static_cast<int64_t>(w->index.size());
    if (!AddIndexEntry(w, e)) return kErrNoMemory;
  }
  return kErrOk;
}

int32_t WriteHeaders(AviWriter* w) {
  HMMIO h = w->mmio;
  // Close an open "rec " list first, so that its size covers its chunks.
  if (w->recordIndex >= 0) {
    if (mmioAscend(h, &w->recordChunk, 0) != 0) return kErrWrite;
    w->index[static_cast<std::size_t>(w->recordIndex)].dwChunkLength = w->recordChunk.cksize;
    w->recordIndex = -1;
  }
  MainAVIHeader& m = w->mainHeader;
  // Filled only when the caller left it zero and stream 0 has a rate. For example, rate 15 and
  // scale 1 give 66667 microseconds.
  if (m.dwMicroSecPerFrame == 0 && m.dwStreams > 0 && w->streamHeaders[0].dwRate != 0) {
    m.dwMicroSecPerFrame =
        static_cast<DWORD>(MulDivRoundSigned(1000000, static_cast<LONG>(w->streamHeaders[0].dwScale),
                                             static_cast<LONG>(w->streamHeaders[0].dwRate)));
  }
  m.dwFlags |= AVIF_HASINDEX;
  m.dwFlags &= ~(AVIF_MUSTUSEINDEX | AVIF_ISINTERLEAVED | AVIF_WASCAPTUREFILE);
  // The frame total is stream 0's length, which counts its chunks, or its samples when it has a
  // sample size.
  m.dwTotalFrames = m.dwStreams > 0 ? w->streamHeaders[0].dwLength : 0;
  m.dwInitialFrames = 0;

  // This is the end of the last chunk, taken before seeking back; the movi list is closed at this
  // point and idx1 starts there.
  const LONG end = mmioSeek(h, 0, SEEK_CUR);
  if (end < 0 || mmioSeek(h, 0, SEEK_SET) != 0) return kErrWrite;
  MMCKINFO riff{};
  riff.fccType = formtypeAVI;
  if (mmioCreateChunk(h, &riff, MMIO_CREATERIFF) != 0) return kErrWrite;
  MMCKINFO hdrl{};
  hdrl.fccType = listtypeAVIHEADER;
  if (mmioCreateChunk(h, &hdrl, MMIO_CREATELIST) != 0) return kErrWrite;
  MMCKINFO avih{};
  avih.ckid = ckidAVIMAINHDR;
  // The size is preset; mmioAscend corrects it to what was actually written.
  avih.cksize = kAviMainHeaderSize;
  BYTE bytes[kAviStreamHeaderSize];
  WriteMainAviHeader(m, bytes);
  if (mmioCreateChunk(h, &avih, 0) != 0 || !Write(h, bytes, kAviMainHeaderSize) ||
      mmioAscend(h, &avih, 0) != 0)
    return kErrWrite;
  for (DWORD s = 0; s < m.dwStreams; ++s) {
    MMCKINFO strl{}, strh{}, strf{};
    strl.fccType = listtypeSTREAMHEADER;
    strh.ckid = ckidSTREAMHEADER;
    strh.cksize = kAviStreamHeaderSize;
    strf.ckid = ckidSTREAMFORMAT;
    strf.cksize = static_cast<DWORD>(w->formatSizes[s]);
    WriteAviStreamHeader(w->streamHeaders[s], bytes);
    std::vector<BYTE> format = StoredFormat(w->streamHeaders[s].fccType, w->formats[s].get(),
                                            static_cast<std::size_t>(w->formatSizes[s]));
    if (mmioCreateChunk(h, &strl, MMIO_CREATELIST) != 0 || mmioCreateChunk(h, &strh, 0) != 0 ||
        !Write(h, bytes, kAviStreamHeaderSize) || mmioAscend(h, &strh, 0) != 0 ||
        mmioCreateChunk(h, &strf, 0) != 0 || !Write(h, format.data(), format.size()) ||
        mmioAscend(h, &strf, 0) != 0 || mmioAscend(h, &strl, 0) != 0)
      return kErrWrite;
  }
  if (mmioAscend(h, &hdrl, 0) != 0) return kErrWrite;

  // Padding up to the movi list, whose data begin at the data start.
  MMCKINFO junk{};
  junk.ckid = ckidAVIPADDING;
  if (mmioCreateChunk(h, &junk, 0) != 0) return kErrWrite;
  // Headers that reached past the start of the movi list would overwrite chunk data, so the write
  // fails instead.
  if (mmioSeek(h, 0, SEEK_CUR) > w->dataStart - 12) return kErrWrite;
  // Ascending from dataStart - 12 sizes the padding so that the 12-byte movi list head ends
  // exactly at dataStart.
  if (mmioSeek(h, static_cast<LONG>(w->dataStart - 12), SEEK_SET) < 0 || mmioAscend(h, &junk, 0) != 0)
    return kErrWrite;
  MMCKINFO movi{};
  movi.fccType = listtypeAVIMOVIE;
  // The movi list must begin exactly at dataStart - 12 for the index offsets to hold. Seeking to
  // end before ascending makes its size cover every chunk already written.
  if (mmioSeek(h, 0, SEEK_CUR) != w->dataStart - 12 || mmioCreateChunk(h, &movi, MMIO_CREATELIST) != 0 ||
      mmioSeek(h, end, SEEK_SET) != end || mmioAscend(h, &movi, 0) != 0)
    return kErrWrite;

  MMCKINFO idx1{};
  idx1.ckid = ckidAVINEWINDEX;
  if (mmioCreateChunk(h, &idx1, 0) != 0) return kErrWrite;
  std::vector<BYTE> block(kIndexStep * kAviIndexEntrySize);
  for (std::size_t i = 0; i < w->index.size(); i += kIndexStep) {
    std::size_t n = std::min(kIndexStep, w->index.size() - i);
    for (std::size_t k = 0; k < n; ++k) WriteAviIndexEntry(w->index[i + k], &block[k * kAviIndexEntrySize]);
    if (!Write(h, block.data(), n * kAviIndexEntrySize)) return kErrWrite;
  }
  if (mmioAscend(h, &idx1, 0) != 0) return kErrWrite;
  if (CurrentVideoSourceHooks().WriteRiffInfo(h) != 0) return kErrWrite;
  if (mmioAscend(h, &riff, 0) != 0) return kErrWrite;
  if (mmioFlush(h, 0) != 0) return kErrWrite;
  return kErrOk;
}

}  // namespace

namespace {

// The writer over file, made by open (called once, after memory is had);
// open's null is 3.
template <class OpenFile>
int32_t OpenWriter(AviWriter** writer, const MainAVIHeader* mainHeader, OpenFile open) {
  auto* w = new (std::nothrow) AviWriter;
  if (w == nullptr) return kErrNoMemory;
  try {
    // The reservation is made before the file is opened, so a failure here leaves nothing to
    // close.
    w->index.reserve(kIndexStep);
  } catch (const std::bad_alloc&) {
    delete w;
    return kErrWrite;
  }
  w->mmio = open();
  if (w->mmio == nullptr) {
    delete w;
    return kErrFileMissing;
  }
  if (mainHeader != nullptr) w->mainHeader = *mainHeader;
  // Any stream count in the caller's header is discarded; only AddStream raises it.
  w->mainHeader.dwStreams = 0;
  *writer = w;
  return kErrOk;
}

}  // namespace

int32_t AviWriter::Open(AviWriter** writer, const char* path, const MainAVIHeader* mainHeader) {
  if (writer == nullptr) return kErrInvalidParameter;
  *writer = nullptr;
  return OpenWriter(writer, mainHeader, [path] { return mmioOpen(path, nullptr, MMIO_CREATE | MMIO_WRITE); });
}

int32_t AviWriter::Open(AviWriter** writer, int file, const MainAVIHeader* mainHeader) {
  if (writer == nullptr || file < 0) {
    if (file >= 0) close(file);
    return kErrInvalidParameter;
  }
  *writer = nullptr;
  bool taken = false;
  // taken records whether open was ever called, so the descriptor is closed here only when the
  // writer failed before reaching it.
  const int32_t result = OpenWriter(writer, mainHeader, [file, &taken] {
    taken = true;
    return mmioOpenDescriptor(file, nullptr, MMIO_WRITE);
  });
  if (!taken) close(file);
  return result;
}

int32_t AviWriter::AddStream(AviWriter* w, int32_t* stream, const AVISTREAMHEADER* header, const void* format,
                             int32_t formatSize) {
  if (w == nullptr || header == nullptr || formatSize < 0 || (formatSize > 0 && format == nullptr))
    return kErrInvalidParameter;
  // The table holds 16 streams, and the header room is fixed by the first chunk.
  if (w->mainHeader.dwStreams >= kMaxStreams || w->dataStart != 0) return kErrInvalidParameter;
  const BYTE* bytes = static_cast<const BYTE*>(format);
  // The minimum of 14 bytes covers the fields read below at offsets 4 and 12.
  if (header->fccType == streamtypeAUDIO && formatSize < 14) return kErrInvalidParameter;
  if (header->fccType == streamtypeVIDEO && formatSize < static_cast<int32_t>(kBitmapInfoHeaderSize))
    return kErrInvalidParameter;
  // One extra byte keeps the block non-empty even when formatSize is 0.
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[static_cast<std::size_t>(formatSize) + 1]);
  if (!copy) return kErrNoMemory;
  if (formatSize > 0) std::memcpy(copy.get(), bytes, static_cast<std::size_t>(formatSize));

  const int32_t n = static_cast<int32_t>(w->mainHeader.dwStreams);
  AVISTREAMHEADER& h = w->streamHeaders[n];
  h = *header;
  h.dwLength = 0;
  if (h.fccType == streamtypeAUDIO) {
    WORD align;
    DWORD rate;
    std::memcpy(&align, bytes + 12, 2);
    std::memcpy(&rate, bytes + 4, 4);
    // With the sample size set to the block alignment, WriteChunk counts samples: an alignment of
    // 4 and a chunk of 4096 bytes add 1024 to the length.
    h.dwSampleSize = align;
    h.dwRate = rate;
    h.dwScale = 1;
  } else {
    // A sample size of 0 makes each chunk count as one unit of length; a missing rate or scale
    // defaults to 15 per second.
    h.dwSampleSize = 0;
    if (h.dwRate == 0 || h.dwScale == 0) {
      h.dwRate = 15;
      h.dwScale = 1;
    }
  }
  if (h.fccType == streamtypeVIDEO) {
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, bytes, sizeof(bi));
    // The main header's picture size is the largest over all video streams, and a negative width
    // counts as 0.
    w->mainHeader.dwWidth =
        std::max<DWORD>(w->mainHeader.dwWidth, static_cast<DWORD>(std::max<LONG>(bi.biWidth, 0)));
    w->mainHeader.dwHeight = std::max<DWORD>(w->mainHeader.dwHeight, static_cast<DWORD>(DibHeight(bi)));
  }
  w->formats[n] = std::move(copy);
  w->formatSizes[n] = formatSize;
  w->mainHeader.dwStreams = static_cast<DWORD>(n + 1);
  if (stream != nullptr) *stream = n;
  return kErrOk;
}

bool AviWriter::Fits(const AviWriter* w, int64_t size) {
  if (w == nullptr || size < 0) return false;
  // Before the first chunk: the header room, and a "rec " list's header.
  const int64_t at = w->dataStart == 0 ? HeaderRoom(w) + 12 : mmioSeek64(w->mmio, 0, SEEK_CUR);
  if (at < 0) return false;
  // Two extra entries cover this chunk's entry and a possible "rec " list entry.
  const int64_t entries = static_cast<int64_t>(w->index.size()) + 2;
  // The total adds the chunk head, the data with its pad byte, the idx1 head, the index and the
  // closing room, all of which must fit in kMaxFileSize.
  return at + 8 + size + (size & 1) + 8 + entries * kAviIndexEntrySize + kCloseRoom <= kMaxFileSize;
}

int32_t AviWriter::WriteChunk(AviWriter* w, int32_t stream, const void* data, int32_t size, TWOCC type,
                              DWORD flags) {
  if (w == nullptr || stream < 0 || static_cast<DWORD>(stream) >= w->mainHeader.dwStreams || size < 0 ||
      (size > 0 && data == nullptr))
    return kErrInvalidParameter;
  if (!Fits(w, size)) return kErrWrite;
  if (w->dataStart == 0) {
    if (int32_t r = BeginData(w)) return r;
  }
  AVISTREAMHEADER& h = w->streamHeaders[stream];
  // Chunks flagged AVIIF_NOTIME are written and indexed but do not advance the stream's length.
  if (!(flags & AVIIF_NOTIME))
    h.dwLength += h.dwSampleSize != 0 ? static_cast<DWORD>(size) / h.dwSampleSize : 1;

  MMCKINFO ck{};
  ck.ckid = ChunkId(stream, type);
  ck.cksize = static_cast<DWORD>(size);
  if (mmioCreateChunk(w->mmio, &ck, 0) != 0 || !Write(w->mmio, data, static_cast<std::size_t>(size)) ||
      mmioAscend(w->mmio, &ck, 0) != 0)
    return kErrWrite;
  AVIINDEXENTRY e;
  e.ckid = ck.ckid;
  e.dwFlags = flags;
  // The offset is counted from the movi type code to the chunk head: the first chunk, whose data
  // begin at dataStart + 8, gets 4.
  e.dwChunkOffset = static_cast<DWORD>(int64_t{ck.dwDataOffset} - 4 - w->dataStart);
  e.dwChunkLength = static_cast<DWORD>(size);
  return AddIndexEntry(w, e) ? 0 : kErrNoMemory;
}

int32_t AviWriter::Close(AviWriter* w) {
  if (w == nullptr) return kErrInvalidParameter;
  int32_t result = 0;
  // With no chunk written, BeginData still sets dataStart so that the headers have their room and
  // the movi list has a place.
  if (w->dataStart == 0) result = BeginData(w);  // no chunk yet: the headers still need their room
  if (result == 0) result = WriteHeaders(w);
  // Every failure is reported as kErrWrite, including an out-of-memory result from BeginData.
  if (result != 0) result = kErrWrite;
  if (w->mmio != nullptr && mmioClose(w->mmio, 0) != 0) result = kErrWrite;
  w->mmio = nullptr;
  // The writer is deleted even when writing failed, so the caller must not use it afterwards.
  delete w;
  return result;
}
