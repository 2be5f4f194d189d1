// Reading an AVI file's structure: the main header, the first video stream's
// header and format, and the frame index, from "idx1" or rebuilt from "movi".
// Every size, count and offset comes from the file and is checked before use.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "media/avi_index_trust.h"
#include "media/video_data.h"
#include "model/error_codes.h"
#include "model/text_format.h"
#include "model/ui_strings.h"
#include "platform/codecs/vfw.h"
#include "platform/core/files.h"

namespace {

// Largest "strf" we take: a header, codec data and colours are far smaller.
constexpr DWORD kMaxFormatSize = 1 << 20;
// An "indx" of 64K parts, far more than any file has.
constexpr DWORD kMaxSuperIndexSize = 24 + (16 << 16);
// The most frames an index takes, so that a hostile file of tiny chunks
// cannot claim gigabytes: six days at 30 frames a second.
constexpr std::size_t kMaxFrames = std::size_t{1} << 24;

constexpr FOURCC kIndxId = mmioFOURCC('i', 'n', 'd', 'x');

char FourccChar(FOURCC f, int i) {
  return static_cast<char>((f >> (8 * i)) & 0xFF);
}

// Reads exactly n bytes at the current place.
bool ReadExact(HMMIO h, void* buffer, LONG n) {
  return n == 0 || mmioRead(h, buffer, n) == n;
}

int64_t FileSizeOf(HMMIO h) {
  const LONGLONG here = mmioSeek64(h, 0, SEEK_CUR);
  const LONGLONG end = mmioSeek64(h, 0, SEEK_END);
  mmioSeek64(h, here, SEEK_SET);
  return end < 0 ? 0 : end;
}

// Finds the file's "RIFF" form; a size past the end of the file (a file cut
// short), one that was never written (below the 4 bytes of the form type)
// or one that falls short of the chunks in it is taken from the file's
// length.
MMRESULT DescendForm(HMMIO h, MMCKINFO* ck, FOURCC type) {
  ck->fccType = type;
  const MMRESULT r = mmioDescend(h, ck, nullptr, MMIO_FINDRIFF);
  if (r != 0 && r != MMIOERR_INVALIDFILE) return r;
  const int64_t size = FileSizeOf(h);
  const int64_t data = ck->dwDataOffset;
  const int64_t stated = data + ck->cksize;
  if (data + 4 > size) return MMIOERR_INVALIDFILE;
  const auto read = [h](int64_t at, unsigned char* out, int64_t count) -> int64_t {
    return std::max<LONG>(mmioReadAt(h, out, static_cast<LONG>(count), at), 0);
  };
  static constexpr FOURCC kNeeded[] = {listtypeAVIHEADER, listtypeAVIMOVIE};
  if (stated > size || FormShortOfChunks(read, data, stated, size, kNeeded))
    ck->cksize = static_cast<DWORD>(std::min<int64_t>(size - data, 0xFFFFFFFFll));
  if (mmioSeek64(h, data + 4, SEEK_SET) < 0) return MMIOERR_INVALIDFILE;
  return 0;
}

// Reads a "strf" video format into a block that also holds the colour table
// the header promises, so that readers of the block stay inside it. 0 or an
// error code.
int32_t ReadVideoFormat(HMMIO h, const MMCKINFO& strf, std::unique_ptr<BYTE[]>* block, uint32_t* blockSize) {
  if (strf.cksize < kBitmapInfoHeaderSize || strf.cksize > kMaxFormatSize) return kErrInvalidFormat;
  std::vector<BYTE> raw(strf.cksize);
  if (!ReadExact(h, raw.data(), static_cast<LONG>(raw.size()))) return kErrInvalidFormat;
  BITMAPINFOHEADER bi;
  ReadBitmapInfoHeader(raw.data(), &bi);
  if (bi.biSize < kBitmapInfoHeaderSize || bi.biSize > strf.cksize) return kErrInvalidFormat;
  std::size_t colors = bi.biBitCount <= 8 ? DibColorCount(bi) : 0;
  std::size_t size = std::max<std::size_t>(raw.size(), bi.biSize + colors * sizeof(RGBQUAD));
  std::unique_ptr<BYTE[]> out(new (std::nothrow) BYTE[size]());
  if (!out) return kErrNoMemory;
  std::memcpy(out.get(), raw.data(), raw.size());
  std::memcpy(out.get(), &bi, sizeof(bi));  // the header in memory, read field by field
  *block = std::move(out);
  *blockSize = static_cast<uint32_t>(size);
  return kErrOk;
}

// Picture sizes the decoders can work with.
bool UsableFormat(const BITMAPINFOHEADER* bi) {
  return bi->biWidth > 0 && bi->biWidth <= kMaxDibSide && bi->biHeight != 0 &&
         DibHeight(*bi) <= kMaxDibSide && int64_t{bi->biWidth} * DibHeight(*bi) <= kMaxDibPixels &&
         bi->biBitCount <= 32;
}

}  // namespace

// --- Reading the file ---------------------------------------------------------

void AVIVideoData::FreeStructure() {
  formatBlock.reset();
  formatSize = 0;
  index.clear();
  index.shrink_to_fit();
  largestFrame = 0;
  moviDataPosition = 0;
  moviEnd = 0;
}

int32_t AVIVideoData::ReadAviFile(const char* name) {
  error = 0;
  if (name != fileName) {
    const std::size_t n = std::min<std::size_t>(name != nullptr ? std::strlen(name) : 0, MAX_PATH - 1);
    if (n > 0) std::memmove(fileName, name, n);
    fileName[n] = '\0';
  }
  CloseFileHandle();
  FreeStructure();
  mainHeader = MainAVIHeader{};
  streamHeader = AVISTREAMHEADER{};

  mmio = OpenMmio();
  if (mmio == nullptr) return error = kErrFileMissing;
  int32_t result = 0;
  try {
    riffChunk = MMCKINFO{};
    if (DescendForm(mmio, &riffChunk, formtypeAVI) != 0) {
      result = kErrInvalidFormat;
    } else {
      result = Parse();
    }
  } catch (const std::bad_alloc&) {
    result = kErrNoMemory;
  }
  CloseFileHandle();

  if (result == 0) {
    frameCount =
        static_cast<int32_t>(std::min<DWORD>(mainHeader.dwTotalFrames, static_cast<DWORD>(index.size())));
    if (frameCount == 0) {
      result = kErrFileEmpty;
    } else {
      largestFrame = 0;
      for (int32_t i = 0; i < frameCount; ++i) largestFrame = std::max(largestFrame, index[i].dwChunkLength);
      double fps = static_cast<double>(streamHeader.dwRate) / streamHeader.dwScale;
      double thousandths = std::trunc(fps * 1000.0 + 0.499);
      // A rate that rounds to nothing would divide every conversion by zero.
      if (!(thousandths >= 1.0) || thousandths > 4294967295.0) {
        result = kErrInvalidFormat;
      } else {
        frameRate = static_cast<float>(thousandths / 1000.0);
      }
    }
  }
  if (result != 0) {
    frameCount = 0;
    FreeStructure();
  }
  return error = result;
}

int32_t AVIVideoData::Parse() {
  const int64_t fileSize = FileSizeOf(mmio);
  MMCKINFO hdrl{};
  hdrl.fccType = listtypeAVIHEADER;
  if (mmioDescend(mmio, &hdrl, &riffChunk, MMIO_FINDLIST) != 0) return kErrInvalidFormat;
  MMCKINFO avih{};
  avih.ckid = ckidAVIMAINHDR;
  if (mmioDescend(mmio, &avih, &hdrl, MMIO_FINDCHUNK) != 0) return kErrInvalidFormat;
  BYTE buffer[kAviStreamHeaderSize];
  if (avih.cksize < kAviMainHeaderSize || !ReadExact(mmio, buffer, kAviMainHeaderSize))
    return kErrInvalidFormat;
  ReadMainAviHeader(buffer, &mainHeader);
  if (mmioAscend(mmio, &avih, 0) != 0) return kErrInvalidFormat;
  // Without a frame duration the file cannot be timed.
  if (mainHeader.dwMicroSecPerFrame == 0) return kErrInvalidFormat;

  bool found = false;
  unsigned stream = 0;
  std::vector<BYTE> superIndex;
  for (DWORD i = 0; i < mainHeader.dwStreams && !found; ++i) {
    MMCKINFO strl{};
    strl.fccType = listtypeSTREAMHEADER;
    if (mmioDescend(mmio, &strl, &hdrl, MMIO_FINDLIST) != 0) break;
    MMCKINFO strh{};
    strh.ckid = ckidSTREAMHEADER;
    if (mmioDescend(mmio, &strh, &strl, MMIO_FINDCHUNK) != 0) return kErrInvalidFormat;
    if (strh.cksize < kAviStreamHeaderMinSize) return kErrInvalidFormat;
    DWORD n = std::min<DWORD>(strh.cksize, kAviStreamHeaderSize);
    if (!ReadExact(mmio, buffer, static_cast<LONG>(n))) return kErrInvalidFormat;
    AVISTREAMHEADER header;
    ReadAviStreamHeader(buffer, n, &header);
    if (mmioAscend(mmio, &strh, 0) != 0) return kErrInvalidFormat;
    if (header.fccType == streamtypeVIDEO) {
      streamHeader = header;
      MMCKINFO strf{};
      strf.ckid = ckidSTREAMFORMAT;
      if (mmioDescend(mmio, &strf, &strl, MMIO_FINDCHUNK) != 0) return kErrInvalidFormat;
      if (int32_t r = ReadVideoFormat(mmio, strf, &formatBlock, &formatSize)) return r;
      if (mmioAscend(mmio, &strf, 0) != 0) return kErrInvalidFormat;
      found = true;
      stream = i;
      // A file over 1 GB indexes each stream in its header list.
      MMCKINFO indx{};
      indx.ckid = kIndxId;
      if (mmioDescend(mmio, &indx, &strl, MMIO_FINDCHUNK) == 0 && indx.cksize <= kMaxSuperIndexSize) {
        superIndex.resize(indx.cksize);
        if (!ReadExact(mmio, superIndex.data(), static_cast<LONG>(indx.cksize))) superIndex.clear();
      }
    }
    if (mmioAscend(mmio, &strl, 0) != 0) return kErrInvalidFormat;
  }
  if (!found) return kErrInvalidFormat;
  if (mmioAscend(mmio, &hdrl, 0) != 0) return kErrInvalidFormat;
  if (streamHeader.dwScale == 0 || streamHeader.dwRate == 0 || !UsableFormat(Format()))
    return kErrInvalidFormat;

  chunkIds[0] = MAKEAVICKID(cktypeDIBcompressed, stream);
  chunkIds[1] = MAKEAVICKID(cktypeDIBbits, stream);
  chunkIds[2] = MAKEAVICKID(static_cast<TWOCC>(streamHeader.fccHandler & 0xFFFF), stream);
  chunkIds[3] = MAKEAVICKID(static_cast<TWOCC>(streamHeader.fccHandler >> 16), stream);

  if (int32_t r = ReadIndex(superIndex)) return r;
  // Frames whose data would lie outside movi or the file are not kept.
  int64_t limit = std::min(moviEnd, fileSize);
  std::size_t good = 0;
  while (good < index.size() && moviDataPosition + index[good].offset + index[good].dwChunkLength <= limit)
    ++good;
  if (good < index.size()) {
    index.resize(good);
    mainHeader.dwTotalFrames = static_cast<DWORD>(good);
  }
  if (!index.empty()) index[0].dwFlags |= AVIIF_KEYFRAME;
  return kErrOk;
}

bool AVIVideoData::IsVideoChunk(FOURCC ckid) const {
  return ckid == chunkIds[0] || ckid == chunkIds[1] || ckid == chunkIds[2] || ckid == chunkIds[3];
}

bool AVIVideoData::IndexFits() const {
  for (const AviFrameEntry& e : index) {
    if (e.offset < 0 || moviDataPosition + e.offset + e.dwChunkLength > moviEnd) return false;
  }
  return true;
}

int32_t AVIVideoData::ReadIndex(const std::vector<BYTE>& superIndex) {
  const int64_t fileSize = FileSizeOf(mmio);
  AudioFileHandle file;
  HANDLE reading = OpenReadHandle(FILE_ATTRIBUTE_NORMAL);
  if (reading == INVALID_HANDLE_VALUE) return kErrInvalidFormat;
  file.Take(reading);
  AudioChunkWalker walker(file, fileSize);
  AudioChunk riff, movi;
  riff.ckid = FOURCC_RIFF;
  riff.cksize = riffChunk.cksize;
  riff.fccType = formtypeAVI;
  riff.dwDataOffset = riffChunk.dwDataOffset;
  riff.available = std::clamp<int64_t>(fileSize - riff.dwDataOffset, 0, riffChunk.cksize);
  if (!FindFirstMovi(walker, riff, &movi)) return kErrInvalidFormat;
  moviDataPosition = movi.dwDataOffset + 8;
  // A file over 1 GB goes on in further parts; its main header counts the
  // first part's frames only. The total of "dmlh" is no bound either: a
  // wrong one would hide frames that the index or the walk finds.
  const std::vector<AviMoviPart> parts = FindAviParts(walker, movi, mainHeader.dwStreams);
  moviEnd = parts[0].end;
  const bool odml = parts.size() > 1 || !superIndex.empty();
  // A capture cut off before it closed its file never wrote its sizes nor
  // its count of frames: its chunks count.
  const bool unwritten = movi.cksize < 4 || movi.dwDataOffset + movi.cksize > fileSize;
  const bool counted = !odml && !(unwritten && mainHeader.dwTotalFrames == 0);
  const std::size_t limit = std::min<std::size_t>(counted ? mainHeader.dwTotalFrames : kMaxFrames, kMaxFrames);
  if (odml) moviEnd = parts.back().end;
  // "idx1" is looked for from the movi on.
  if (mmioSeek64(mmio, movi.dwDataOffset - 8, SEEK_SET) < 0) return kErrInvalidFormat;

  if (superIndex.empty() || !ReadOdml(walker, superIndex, parts, limit)) {
    if (parts.size() == 1 && (mainHeader.dwFlags & AVIF_HASINDEX)) {
      if (int32_t r = ReadIdx1(walker, parts, limit)) return r;
    } else {
      RebuildIndex(walker, parts, limit);
    }
  } else {
    // The index, not the sizes of the parts, says where the last frame ends.
    const AviFrameEntry& last = index.back();
    moviEnd = std::max(moviEnd, std::min(fileSize, moviDataPosition + last.offset + last.dwChunkLength));
  }
  if (!counted || index.size() < mainHeader.dwTotalFrames) mainHeader.dwTotalFrames = static_cast<DWORD>(index.size());
  return kErrOk;
}

bool AVIVideoData::ReadOdml(AudioChunkWalker& walker, const std::vector<BYTE>& superIndex,
                            const std::vector<AviMoviPart>& parts, std::size_t limit) {
  index.clear();
  bool damaged = false;
  auto ours = [this](FOURCC id) { return IsVideoChunk(id); };
  auto add = [&](const AviIndexedChunk& c) {
    if (index.size() >= limit) return false;
    // An entry whose chunk head is not the stream's makes the index
    // damaged: the parts are walked instead.
    if (SampledIndexEntry(index.size()) && !ChunkHeadMatches(walker, c.position, c.size, ours)) {
      damaged = true;
      return false;
    }
    AviFrameEntry e;
    e.ckid = c.ckid;
    e.dwFlags = c.key ? AVIIF_KEYFRAME : 0;
    e.offset = c.position - moviDataPosition;
    e.dwChunkLength = c.size;
    index.push_back(e);
    return true;
  };
  if (ReadOdmlIndex(walker, superIndex, parts, ours, add) && !damaged && !index.empty()) return true;
  index.clear();
  index.shrink_to_fit();
  return false;
}

int32_t AVIVideoData::ReadIdx1(AudioChunkWalker& walker, const std::vector<AviMoviPart>& parts, std::size_t limit) {
  const int64_t fileSize = walker.FileSize();
  auto rebuild = [&](const std::vector<AviMoviPart>& from) {
    index.clear();
    RebuildIndex(walker, from, limit);
    return kErrOk;
  };
  MMCKINFO idx1{};
  idx1.ckid = ckidAVINEWINDEX;
  const MMRESULT found = mmioDescend(mmio, &idx1, &riffChunk, MMIO_FINDCHUNK);
  // An idx1 longer than what holds it is broken, not the frames in movi; a
  // file cut short before its index keeps the frames that are there.
  if (found != 0) return rebuild(parts);
  if (int64_t{idx1.dwDataOffset} + idx1.cksize > fileSize) return rebuild(parts);

  // The entries are read a block at a time and trusted up to the first
  // that names no chunk the file can have (zeros from a hole): memory
  // follows the entries that can be chunks, not the size idx1 claims.
  uint64_t largestEnd = 0;
  uint64_t smallest = UINT64_MAX;
  uint64_t furthest = 0;  // the end of the last chunk the trusted entries name
  bool damaged = false;
  const bool read = ForEachIdx1Entry(walker, idx1.dwDataOffset, idx1.cksize / kAviIndexEntrySize,
                                     [&](const AVIINDEXENTRY& e) {
    if (!AviIndexIdPlausible(e.ckid, mainHeader.dwStreams)) {
      damaged = true;
      return false;
    }
    if (index.size() < limit && IsVideoChunk(e.ckid))
      index.push_back(AviFrameEntry{e.ckid, e.dwFlags, int64_t{e.dwChunkOffset}, e.dwChunkLength});
    largestEnd = std::max(largestEnd, uint64_t{e.dwChunkOffset} + e.dwChunkLength);
    furthest = std::max(furthest, uint64_t{e.dwChunkOffset} + e.dwChunkLength + (e.dwChunkLength & 1));
    smallest = std::min<uint64_t>(smallest, e.dwChunkOffset);
    return true;
  });
  if (!read) return kErrInvalidFormat;
  // Damaged before its first frame: the chunks themselves count.
  if (index.empty()) return damaged ? rebuild(parts) : kErrInvalidFormat;

  int64_t correction = moviDataPosition;  // where an offset of 0 puts the data
  if (smallest > static_cast<uint64_t>(moviDataPosition - 8)) {
    // The offsets may be file positions rather than offsets into movi.
    if (static_cast<uint64_t>(moviDataPosition) + largestEnd <= static_cast<uint64_t>(moviEnd))
      return rebuild(parts);
    if (largestEnd > static_cast<uint64_t>(moviEnd)) return rebuild(parts);
    for (AviFrameEntry& e : index) e.offset += 8 - moviDataPosition;
    correction = 8;
  }
  // An index pointing outside movi, or at chunk heads that are not the
  // stream's, is broken: the chunks themselves count.
  if (!IndexFits()) return rebuild(parts);
  auto ours = [this](FOURCC id) { return IsVideoChunk(id); };
  for (std::size_t k = 0; k < index.size(); k = k == 0 ? 1 : 2 * k) {
    if (!ChunkHeadMatches(walker, index[k].offset + moviDataPosition, index[k].dwChunkLength, ours))
      return rebuild(parts);
  }
  if (damaged && index.size() < limit) {
    // The frames after the damage are walked.
    const int64_t from = static_cast<int64_t>(std::min<uint64_t>(furthest + correction, static_cast<uint64_t>(moviEnd)));
    RebuildIndex(walker, {AviMoviPart{std::max(from, parts[0].first), parts[0].end}}, limit);
  }
  return kErrOk;
}

void AVIVideoData::RebuildIndex(AudioChunkWalker& walker, const std::vector<AviMoviPart>& parts,
                                std::size_t limit) {
  // The index grows with the frames found: what a head claims costs nothing.
  auto entryOf = [&](const AudioChunk& c) {
    AviFrameEntry e;
    e.ckid = c.ckid;
    e.offset = c.dwDataOffset - moviDataPosition;
    e.dwChunkLength = static_cast<DWORD>(c.available);
    return e;
  };
  // A chunk that the end of the file cuts short (a file cut before its
  // end) keeps the bytes that are there, as ffmpeg reads them, and is the
  // walk's last; one that only runs past its list is damage and ends the
  // walk. NextMoviChunk steps over one whose size is damaged.
  auto cut = [&](const AudioChunk& c) { return c.available < c.cksize; };
  auto usable = [&](const AudioChunk& c) {
    if (!cut(c)) return true;
    const bool pastFile = c.dwDataOffset + c.cksize > walker.FileSize();
    return pastFile && c.available >= (c.ckid == ckidLIST ? 4 : 1);
  };
  MoviChunkSearch search(mainHeader.dwStreams);
  for (const AviMoviPart& part : parts) {
    int64_t position = part.first;
    bool ended = false;
    while (!ended && index.size() < limit) {
      AudioChunk c;
      if (!NextMoviChunk(walker, &position, part.end, &search, &c) || !usable(c)) break;
      const bool interleaved = (mainHeader.dwFlags & AVIF_ISINTERLEAVED) != 0;
      if (!interleaved && c.ckid == ckidLIST) {
        position = c.dwDataOffset + 4;  // a list is entered: its chunks come next
        continue;
      }
      ended = cut(c);
      if (!interleaved) {
        if (IsVideoChunk(c.ckid)) index.push_back(entryOf(c));
      } else if (c.ckid != ckidLIST) {
        // A chunk outside any record: a frame of its own, or padding.
        if (IsVideoChunk(c.ckid)) index.push_back(entryOf(c));
      } else {
        // A record: its first video chunk is the frame; without one the
        // frame is empty.
        AviFrameEntry frame{};
        int64_t inside = c.dwDataOffset + 4;
        for (;;) {
          AudioChunk ck;
          if (!NextMoviChunk(walker, &inside, c.DataEnd(), &search, &ck) || !usable(ck)) break;
          if (IsVideoChunk(ck.ckid)) {
            frame = entryOf(ck);
            break;
          }
          if (ck.ckid == ckidLIST || cut(ck)) break;
          inside = walker.Next(ck, c.DataEnd());
        }
        index.push_back(frame);
      }
      if (!ended) position = walker.Next(c, part.end);
    }
  }
}

// --- Frame access ------------------------------------------------------------------

int32_t AVIVideoData::PrevNonEmpty(int32_t frame) const {
  const int32_t count = std::min<int32_t>(frameCount, static_cast<int32_t>(index.size()));
  if (count <= 0) return 0;
  int32_t i = std::max(0, std::min(frame, count - 1));
  while (i > 0 && index[i].dwChunkLength == 0 && !(index[i].dwFlags & AVIIF_KEYFRAME)) --i;
  return i;
}

int32_t AVIVideoData::FindKeyFrame(int32_t frame, AviFrameEntry* entry) const {
  if (index.empty()) {
    if (entry != nullptr) *entry = AviFrameEntry{};
    return 0;
  }
  int32_t i = PrevNonEmpty(frame);
  while (i > 0 && !(index[i].dwFlags & AVIIF_KEYFRAME)) --i;
  if (entry != nullptr) *entry = index[i];
  return i;
}

int64_t AVIVideoData::NextFrameOffset(int32_t frame) const {
  const int32_t count = std::min<int32_t>(frameCount, static_cast<int32_t>(index.size()));
  for (int32_t i = std::max(frame + 1, 0); i < count; ++i) {
    if (index[i].dwChunkLength != 0) return index[i].offset + moviDataPosition;
  }
  return moviEnd;
}

int32_t AVIVideoData::ReadRawFrame(int32_t frame, int32_t, void* buffer, int32_t* size, bool* isKey,
                                   bool requireKey) {
  if (index.empty()) return kErrFileEmpty;
  const int32_t f = PrevNonEmpty(frame);
  const bool key = IsKeyFrame(f);
  if (isKey != nullptr) *isKey = key;
  if (requireKey && !key) return kErrNotKeyFrame;
  const AviFrameEntry& e = index[f];
  if (size != nullptr) *size = static_cast<int32_t>(e.dwChunkLength);
  if (mmio == nullptr) return kErrFileMissing;
  if (mmioSeek64(mmio, e.offset + moviDataPosition, SEEK_SET) < 0) return kErrRead;
  if (!ReadExact(mmio, buffer, static_cast<LONG>(e.dwChunkLength))) return kErrRead;
  return kErrOk;
}

int32_t AVIVideoData::ReadEntryData(int32_t entry, void* buffer, uint32_t capacity) const {
  const int32_t count = std::min<int32_t>(frameCount, static_cast<int32_t>(index.size()));
  if (entry < 0 || entry >= count || mmio == nullptr) return kErrRead;
  const AviFrameEntry& e = index[static_cast<std::size_t>(entry)];
  if (e.dwChunkLength > capacity || e.dwChunkLength > static_cast<DWORD>(INT32_MAX)) return kErrRead;
  const LONG length = static_cast<LONG>(e.dwChunkLength);
  if (mmioReadAt(mmio, buffer, length, e.offset + moviDataPosition) != length) return kErrRead;
  return 0;
}

// --- DescribeAviFile ---------------------------------------------------------------

namespace {

// The codec text of a video format: "Uncompressed", the installed codec's
// short name, or the code's four characters.
void NameCodec(BITMAPINFOHEADER* format, char* text, std::size_t size) {
  if (format->biCompression == BI_RGB) {
    FormatTextTo(text, size, "%s", GetString(ui_string::kUncompressed));
    return;
  }
  HIC hic = ICLocate(ICTYPE_VIDEO, format->biCompression, format, nullptr, ICMODE_DRAW);
  if (hic == nullptr) hic = ICLocate(ICTYPE_VIDEO, format->biCompression, format, nullptr, ICMODE_DECOMPRESS);
  if (hic != nullptr) {
    ICINFO info;
    ICGetInfo(hic, &info, sizeof(info));
    ICClose(hic);
    char name[17] = {};
    for (int i = 0; i < 16 && info.szName[i] != 0; ++i)
      name[i] = (info.szName[i] >= 32 && info.szName[i] < 127) ? static_cast<char>(info.szName[i]) : '?';
    FormatTextTo(text, size, "%s", name);
    return;
  }
  char code[5];
  for (int i = 0; i < 4; ++i) {
    char c = FourccChar(format->biCompression, i);
    code[i] = (c >= 32 && c <= 126) ? c : ' ';
  }
  code[4] = '\0';
  FormatTextTo(text, size, GetString(ui_string::kUnknownCodec), code);
}

}  // namespace

int32_t DescribeAviFile(const char* path, AviFileInfo* info) {
  HMMIO h = mmioOpen(const_cast<char*>(path), nullptr, MMIO_READ | MMIO_DENYNONE);
  if (h == nullptr) return 0;
  int32_t result = 0;
  bool broken = false;
  MainAVIHeader main;
  std::unique_ptr<BYTE[]> format;
  uint32_t formatSize = 0;
  MMCKINFO riff{}, hdrl{}, avih{};
  hdrl.fccType = listtypeAVIHEADER;
  avih.ckid = ckidAVIMAINHDR;
  BYTE buffer[kAviStreamHeaderSize];
  if (DescendForm(h, &riff, formtypeAVI) != 0 || mmioDescend(h, &hdrl, &riff, MMIO_FINDLIST) != 0) {
    mmioClose(h, 0);
    return 0;
  }
  if (mmioDescend(h, &avih, &hdrl, MMIO_FINDCHUNK) != 0 || avih.cksize < kAviMainHeaderSize ||
      !ReadExact(h, buffer, kAviMainHeaderSize) || mmioAscend(h, &avih, 0) != 0) {
    broken = true;
  } else {
    ReadMainAviHeader(buffer, &main);
  }
  bool video = false, audio = false;
  while (!broken && !(video && audio)) {
    MMCKINFO strl{};
    strl.fccType = listtypeSTREAMHEADER;
    if (mmioDescend(h, &strl, &hdrl, MMIO_FINDLIST) != 0) break;
    MMCKINFO strh{};
    strh.ckid = ckidSTREAMHEADER;
    if (mmioDescend(h, &strh, &strl, MMIO_FINDCHUNK) != 0 || strh.cksize < kAviStreamHeaderMinSize) {
      broken = true;
      break;
    }
    DWORD n = std::min<DWORD>(strh.cksize, kAviStreamHeaderSize);
    AVISTREAMHEADER header;
    if (!ReadExact(h, buffer, static_cast<LONG>(n)) || mmioAscend(h, &strh, 0) != 0) {
      broken = true;
      break;
    }
    ReadAviStreamHeader(buffer, n, &header);
    MMCKINFO strf{};
    strf.ckid = ckidSTREAMFORMAT;
    if (header.fccType == streamtypeVIDEO && !video) {
      if (mmioDescend(h, &strf, &strl, MMIO_FINDCHUNK) != 0 ||
          ReadVideoFormat(h, strf, &format, &formatSize) != 0) {
        broken = true;
        break;
      }
      video = true;
      result |= 1;
      NameCodec(reinterpret_cast<BITMAPINFOHEADER*>(format.get()), info->codecName, sizeof(info->codecName));
    } else if (header.fccType == streamtypeAUDIO && !audio) {
      if (mmioDescend(h, &strf, &strl, MMIO_FINDCHUNK) != 0) {
        broken = true;
        break;
      }
      // Formats shorter than 18 bytes leave the rest zero.
      BYTE wave[18] = {};
      LONG want = static_cast<LONG>(std::min<DWORD>(strf.cksize, sizeof(wave)));
      if (!ReadExact(h, wave, want)) {
        broken = true;
        break;
      }
      std::memcpy(info->waveFormat, wave, sizeof(wave));
      audio = true;
      result |= 2;
    }
    if (mmioAscend(h, &strl, 0) != 0) {
      broken = true;
      break;
    }
  }
  mmioClose(h, 0);
  info->microSecPerFrame = main.dwMicroSecPerFrame;
  info->totalFrames = main.dwTotalFrames;
  // The main header of a file over 1 GB counts its first part's frames
  // only: the length told is that of the frames the video source finds, as
  // the collection and the time-line show it.
  if (video && !broken) {
    if (const AVIVideoData* open = AVIVideoData::FindByName(path); open != nullptr && open->frameCount > 0) {
      info->totalFrames = static_cast<uint32_t>(open->frameCount);
    } else {
      AVIVideoData source(path);
      if (source.ReadAviFile(path) == 0) info->totalFrames = static_cast<uint32_t>(source.frameCount);
    }
  }
  if (format) {
    const auto* bi = reinterpret_cast<const BITMAPINFOHEADER*>(format.get());
    info->width = static_cast<uint32_t>(bi->biWidth);
    info->height = static_cast<uint32_t>(DibHeight(*bi));  // top-down files store it negative
  }
  return broken ? 0 : result;
}
