#include "media/avi_parts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FOURCC kAvix = mmioFOURCC('A', 'V', 'I', 'X');
constexpr FOURCC kAviForm = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kMovi = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC kJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr FOURCC kIdx1 = mmioFOURCC('i', 'd', 'x', '1');
constexpr FOURCC kRec = mmioFOURCC('r', 'e', 'c', ' ');

// A file of more parts than this (1 GB each as writers make them) is read
// up to there: a hostile file of tiny parts costs no more.
constexpr int kMaxParts = 1 << 16;

// Index types of an OpenDML index.
constexpr BYTE kIndexOfIndexes = 0x00;
constexpr BYTE kIndexOfChunks = 0x01;
// wLongsPerEntry, bIndexSubType, bIndexType, nEntriesInUse, dwChunkId, then
// three reserved longs (an index of indexes) or a 64-bit base and one
// reserved long (an index of chunks).
constexpr std::int64_t kIndexHeaderSize = 24;
constexpr std::int64_t kSuperEntrySize = 16;
// Entries of a chunk index are read this many bytes at a time.
constexpr std::int64_t kEntryBlock = 64 * 1024;
constexpr std::int64_t kSearchBlock = 64 * 1024;

std::uint64_t ReadLE64(const BYTE* p) {
  return ReadLE32(p) | (static_cast<std::uint64_t>(ReadLE32(p + 4)) << 32);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether id may begin a chunk inside "movi": a stream's data ("00dc",
// "01wb") of a stream the file has, a list, padding or an index.
bool PlausibleId(FOURCC id, DWORD streams) {
  if (id == kListId || id == kJunk || id == kIdx1) return true;
  const char a = static_cast<char>(id), b = static_cast<char>(id >> 8), c = static_cast<char>(id >> 16),
             d = static_cast<char>(id >> 24);
  if (a == 'i' && b == 'x' && HexDigit(c) >= 0 && HexDigit(d) >= 0) return true;
  const int high = HexDigit(a), low = HexDigit(b);
  if (high < 0 || low < 0 || static_cast<DWORD>(high * 16 + low) >= streams) return false;
  return c >= 'a' && c <= 'z' && d >= 'a' && d <= 'z';
}

// Whether size bytes of data at position lie past the first part's start
// and inside the file: the index, not the sizes of the parts, locates them.
bool InsideTheParts(const std::vector<AviMoviPart>& parts, std::int64_t fileSize, std::int64_t position,
                    std::int64_t size) {
  return position - 8 >= parts.front().first && position + size <= fileSize;
}

// What the entries read so far leave for the next: a stream's chunks
// follow one another through the parts, each after the one before it, and
// none lies inside the index chunk that names it (indexFirst to indexEnd).
// So an index names no more chunks than the parts can hold.
struct IndexWalk {
  std::int64_t next = 0;
  std::int64_t indexFirst = 0;
  std::int64_t indexEnd = 0;
};

// The entries of an index of chunks whose 24-byte head is head; read(at,
// out, count) gives count bytes of its entries from byte at of them, of
// which there are bytes. *more becomes false once add wants no more.
template <class Read>
bool ReadChunkIndex(const BYTE* head, std::int64_t bytes, Read&& read, const std::vector<AviMoviPart>& parts,
                    std::int64_t fileSize,
                    const std::function<bool(FOURCC)>& ours,
                    const std::function<bool(const AviIndexedChunk&)>& add, IndexWalk* walk, bool* more) {
  const std::int64_t longs = ReadLE16(head);
  const std::int64_t count = ReadLE32(head + 4);
  const FOURCC id = ReadLE32(head + 8);
  const std::uint64_t base = ReadLE64(head + 12);
  if (head[3] != kIndexOfChunks || longs < 2 || !ours(id)) return false;
  const std::int64_t entrySize = longs * 4;
  if (count > bytes / entrySize || base > static_cast<std::uint64_t>(fileSize)) return false;
  const std::int64_t perBlock = std::max<std::int64_t>(kEntryBlock / entrySize, 1);
  std::vector<BYTE> block(static_cast<std::size_t>(std::min(count, perBlock) * entrySize));
  for (std::int64_t i = 0; i < count;) {
    const std::int64_t n = std::min(count - i, perBlock);
    if (!read(i * entrySize, block.data(), n * entrySize)) return false;
    for (std::int64_t k = 0; k < n; ++k) {
      const BYTE* e = &block[static_cast<std::size_t>(k * entrySize)];
      const DWORD size = ReadLE32(e + 4);
      AviIndexedChunk chunk;
      chunk.ckid = id;
      chunk.position = static_cast<std::int64_t>(base) + ReadLE32(e);
      chunk.size = size & 0x7FFFFFFF;
      chunk.key = (size & 0x80000000) == 0;
      // Entries of zero size that all name one place would otherwise make
      // a few bytes of a sparse file cost gigabytes.
      if (!InsideTheParts(parts, fileSize, chunk.position, chunk.size) || chunk.position - 8 < walk->next ||
          (chunk.position + chunk.size > walk->indexFirst && chunk.position - 8 < walk->indexEnd))
        return false;
      walk->next = chunk.position + chunk.size;
      if (!add(chunk)) {
        *more = false;
        return true;
      }
    }
    i += n;
  }
  return true;
}

}  // namespace

namespace {

// The search for the head of the next part ("RIFF", a size, "AVIX") inside
// what a damaged size covers. The parts are settled in file order, so it
// only goes forward: over all of them each byte is searched at most once.
class PartHeadSearch {
 public:
  // The first position from from on where a part's 12-byte head lies
  // whole before limit; -1 when there is none.
  std::int64_t Find(AudioFileHandle& file, std::int64_t from, std::int64_t limit) {
    std::int64_t at = std::max(from, searched_);
    if (at + kHead > limit) return -1;
    if (block_.empty()) block_.resize(static_cast<std::size_t>(kSearchBlock + kHead));
    while (at + kHead <= limit) {
      const std::int64_t n = std::min(kSearchBlock + kHead - 1, limit - at);
      const std::int64_t got = file.ReadAt(at, block_.data(), n);
      if (got < kHead) break;
      const BYTE* begin = block_.data();
      const BYTE* end = begin + got;
      for (const BYTE* p = begin; end - p >= kHead;) {
        const void* r = memmem(p, static_cast<std::size_t>(end - p), "RIFF", 4);
        if (r == nullptr) break;
        p = static_cast<const BYTE*>(r);
        if (end - p >= kHead && std::memcmp(p + 8, "AVIX", 4) == 0) return searched_ = at + (p - begin);
        ++p;
      }
      // A head across the block's end is whole in the next block.
      at += got - (kHead - 1);
    }
    searched_ = std::max(searched_, at);
    return -1;
  }

 private:
  static constexpr std::int64_t kHead = 12;
  std::vector<BYTE> block_;
  // No head starts before this past where the searches began.
  std::int64_t searched_ = 0;
};

// Finds the parts of a file, trusting their sizes only where the file
// agrees with them.
class PartFinder {
 public:
  PartFinder(AudioChunkWalker& walker, DWORD streams) : walker_(walker), streams_(streams), size_(walker.FileSize()) {}

  // The "movi" list whose head lies at at, whatever its size says (0 or 4
  // where it was never written).
  bool MoviAt(std::int64_t at, AudioChunk* movi) {
    BYTE type[4];
    if (!walker_.ChunkAt(at, size_, movi) || movi->ckid != kListId || !walker_.Peek(at + 8, type, 4) ||
        ReadLE32(type) != kMovi)
      return false;
    movi->fccType = kMovi;
    return true;
  }

  // Whether the part whose "RIFF" head lies at at is one: a "RIFF AVIX"
  // whose movi begins with a chunk of the file's streams. Bytes that only
  // look like a part's head (inside a frame's data) are followed by none.
  // A head the search found (searched) has its movi right after it: the
  // chunks after each of countless such heads are not walked.
  bool PartAt(std::int64_t at, AudioChunk* riff, AudioChunk* movi, bool searched = false) {
    if (!walker_.ChunkAt(at, size_, riff) || riff->ckid != kRiffId || riff->fccType != kAvix) return false;
    if (!MoviAt(at + 12, movi)) {
      if (searched) return false;
      AudioChunk rest = *riff;  // a size too short for the movi it holds
      rest.available = size_ - riff->dwDataOffset;
      AudioChunk found;
      if (!walker_.FindIn(rest, kListId, kMovi, &found) || !MoviAt(found.dwDataOffset - 8, movi)) return false;
    }
    AudioChunk c;
    return walker_.ChunkAt(movi->dwDataOffset + 4, size_, &c) && InMovi(c);
  }

  // Where the chunks of the movi whose head is movi end, in a part that
  // ends at riffEnd by its size: the movi's size where the file and the
  // part agree with it (an index, the next part or the end of the file
  // lies there), else where its chunks stop. *clean: what follows them is
  // no damage (a chunk that follows a movi, or the end of the file).
  std::int64_t Settle(const AudioChunk& movi, std::int64_t riffEnd, bool* clean) {
    const std::int64_t first = movi.dwDataOffset + 4;
    const std::int64_t claimed = movi.dwDataOffset + movi.cksize;
    *clean = true;
    if (movi.cksize >= 4 && claimed <= size_ && claimed <= riffEnd && EndsThere(claimed + (movi.cksize & 1)))
      return claimed;
    // Walked chunk by chunk: each step moves on by a header at least.
    std::int64_t position = first;
    AudioChunk c;
    while (walker_.ChunkAt(position, size_, &c) && InMovi(c)) position = walker_.Next(c, size_);
    *clean = position + 8 > size_ ? position >= size_ : (walker_.ChunkAt(position, size_, &c) && After(c));
    return std::min(position, size_);
  }

  // The next part's head from from on, the end of the last part's chunks:
  // where its RIFF's size says (hint) when a part lies there, else after
  // the chunks that follow the movi, else the first head the search finds
  // that is a part. -1 when there is none.
  std::int64_t Next(std::int64_t from, std::int64_t hint, AudioChunk* riff, AudioChunk* movi) {
    if (hint >= from && PartAt(hint, riff, movi)) return hint;
    std::int64_t position = from;
    AudioChunk c;
    // Chunks between parts (an index, padding) are stepped over, where
    // their sizes fit the file.
    while (walker_.ChunkAt(position, size_, &c) && c.ckid != kRiffId && After(c) &&
           c.dwDataOffset + c.cksize <= size_)
      position = walker_.Next(c, size_);
    if (walker_.ChunkAt(position, size_, &c) && c.ckid == kRiffId) {
      if (c.fccType != kAvix && c.cksize >= 4) return -1;  // another file's form
      if (PartAt(position, riff, movi)) return position;
    }
    for (;;) {
      const std::int64_t head = heads_.Find(walker_.File(), position, size_);
      if (head < 0) return -1;
      if (PartAt(head, riff, movi, true)) return head;
      position = head + 1;
    }
  }

 private:
  // A chunk a movi holds: a stream's data, a record, padding or a chunk
  // index, whole inside the file.
  bool InMovi(const AudioChunk& c) const {
    if (c.dwDataOffset + c.cksize > size_) return false;
    if (c.ckid == kListId) return c.fccType == kRec;
    return c.ckid != kIdx1 && PlausibleId(c.ckid, streams_);
  }
  // A chunk that follows a movi: an index, padding, another list or part.
  static bool After(const AudioChunk& c) {
    return c.ckid == kRiffId || c.ckid == kIdx1 || c.ckid == kJunk || (c.ckid == kListId && c.fccType != kRec);
  }
  bool EndsThere(std::int64_t at) {
    AudioChunk c;
    return at == size_ || (walker_.ChunkAt(at, size_, &c) && After(c));
  }

  AudioChunkWalker& walker_;
  DWORD streams_;
  std::int64_t size_;
  PartHeadSearch heads_;
};

}  // namespace

bool FindFirstMovi(AudioChunkWalker& walker, const AudioChunk& riff, AudioChunk* movi) {
  PartFinder finder(walker, 0);
  std::int64_t position = riff.dwDataOffset + 4;
  AudioChunk c;
  while (walker.ChunkAt(position, riff.DataEnd(), &c)) {
    if (c.ckid == kListId && finder.MoviAt(position, movi)) return true;
    position = walker.Next(c, riff.DataEnd());
  }
  return false;
}

std::vector<AviMoviPart> FindAviParts(AudioChunkWalker& walker, const AudioChunk& firstMovi, DWORD streams) {
  std::vector<AviMoviPart> parts;
  const std::int64_t size = walker.FileSize();
  PartFinder finder(walker, streams);
  // A part's sizes are what its writer meant to write, and may be wrong or
  // never written: the file decides where its movi ends and where the next
  // part begins. Each part is looked for after the chunks of the one
  // before, not inside them, so a part's head inside a frame's data ends
  // no part.
  AudioChunk riff, movi = firstMovi;
  std::int64_t hint = -1;
  if (walker.Find(0, size, kRiffId, kAviForm, &riff)) hint = riff.dwDataOffset + riff.cksize + (riff.cksize & 1);
  for (int i = 0; i < kMaxParts; ++i) {
    bool clean = true;
    const std::int64_t first = movi.dwDataOffset + 4;
    const std::int64_t chunksEnd = std::max(finder.Settle(movi, hint, &clean), first);
    const std::int64_t next = finder.Next(chunksEnd, hint, &riff, &movi);
    // Damage after the chunks walked: the movi goes on to the next part,
    // where the walk of its chunks searches past it.
    const std::int64_t end = clean ? chunksEnd : (next >= 0 ? std::max(next, chunksEnd) : size);
    parts.push_back({first, end});
    if (next < 0 || movi.dwDataOffset + 4 <= first) break;
    hint = riff.dwDataOffset + riff.cksize + (riff.cksize & 1);
  }
  return parts;
}

bool ReadOdmlIndex(AudioChunkWalker& walker, const std::vector<BYTE>& indx, const std::vector<AviMoviPart>& parts,
                   const std::function<bool(FOURCC)>& ours, const std::function<bool(const AviIndexedChunk&)>& add) {
  if (static_cast<std::int64_t>(indx.size()) < kIndexHeaderSize || parts.empty()) return false;
  const BYTE* head = indx.data();
  const std::int64_t entries = static_cast<std::int64_t>(indx.size()) - kIndexHeaderSize;
  bool more = true;
  if (head[3] == kIndexOfChunks) {
    // The chunks' index stands in the stream's header list itself.
    auto fromIndx = [&](std::int64_t at, BYTE* out, std::int64_t count) {
      std::copy_n(&indx[static_cast<std::size_t>(kIndexHeaderSize + at)], count, out);
      return true;
    };
    IndexWalk walk;
    return ReadChunkIndex(head, entries, fromIndx, parts, walker.FileSize(), ours, add, &walk, &more);
  }
  if (head[3] != kIndexOfIndexes || ReadLE16(head) != kSuperEntrySize / 4) return false;
  const std::int64_t count = ReadLE32(head + 4);
  if (count == 0 || count > entries / kSuperEntrySize) return false;
  // Each chunk index lies after the one before, so the file is read once
  // at most, however many entries name it.
  std::int64_t before = 0;
  IndexWalk walk;
  for (std::int64_t i = 0; i < count && more; ++i) {
    const std::uint64_t at = ReadLE64(&indx[static_cast<std::size_t>(kIndexHeaderSize + i * kSuperEntrySize)]);
    AudioChunk ix;
    if (at < static_cast<std::uint64_t>(before) || at > static_cast<std::uint64_t>(walker.FileSize()) ||
        !walker.ChunkAt(static_cast<std::int64_t>(at), walker.FileSize(), &ix) || ix.available < ix.cksize ||
        ix.cksize < kIndexHeaderSize)
      return false;
    BYTE ixHead[kIndexHeaderSize];
    if (!walker.ReadExact(ix.dwDataOffset, ixHead, kIndexHeaderSize)) return false;
    const std::int64_t from = ix.dwDataOffset + kIndexHeaderSize;
    auto fromFile = [&](std::int64_t offset, BYTE* out, std::int64_t n) {
      return walker.ReadExact(from + offset, out, n);
    };
    walk.indexFirst = static_cast<std::int64_t>(at);
    walk.indexEnd = ix.dwDataOffset + ix.cksize;
    if (!ReadChunkIndex(ixHead, ix.cksize - kIndexHeaderSize, fromFile, parts, walker.FileSize(), ours, add, &walk,
                        &more))
      return false;
    before = ix.dwDataOffset + ix.cksize;
  }
  return true;
}

namespace {

// Sixteen bytes of the file at once: the search tests them together and
// looks at single positions only where a head may start.
using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr std::int64_t kLanes = sizeof(Lanes);
// The first test is made on this many bytes before any is looked at closer.
constexpr std::int64_t kStride = 4 * kLanes;

Lanes Load(const BYTE* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
Lanes Splat(unsigned char c) {
  Lanes v = {};
  return v + c;
}
Lanes Is(Lanes v, unsigned char c) { return reinterpret_cast<Lanes>(v == Splat(c)); }
Lanes InRange(Lanes v, unsigned char low, unsigned char high) {
  return reinterpret_cast<Lanes>((v - Splat(low)) <= Splat(static_cast<unsigned char>(high - low)));
}
// A digit or a letter from a to f in either case.
Lanes Hex(Lanes v) {
  const Lanes lower = v | Splat(0x20);
  return InRange(lower, '0', '9') | InRange(lower, 'a', 'f');
}
bool Any(Lanes v) {
  std::uint64_t half[2];
  std::memcpy(half, &v, sizeof half);
  return (half[0] | half[1]) != 0;
}

}  // namespace

MoviChunkSearch::MoviChunkSearch(DWORD streams) : streams_(streams) {}

std::int64_t MoviChunkSearch::Find(AudioFileHandle& file, std::int64_t from, std::int64_t limit) {
  // What an earlier search passed up to an end no nearer is not searched again.
  std::int64_t start = from;
  if (from >= clearFrom_ && from <= clearTo_ && limit <= clearLimit_) {
    start = clearFrom_;
    from = clearTo_;
  }
  std::int64_t at = from, found = -1;
  while (at + 8 <= limit && Hold(file, at, limit)) {
    const std::int64_t count = std::min(blockEnd_, limit) - 7 - at;
    found = Scan(at, count, limit);
    if (found >= 0) break;
    at += count;
  }
  clearFrom_ = start;
  clearTo_ = found >= 0 ? found : at;
  clearLimit_ = limit;
  return found;
}

bool MoviChunkSearch::Hold(AudioFileHandle& file, std::int64_t at, std::int64_t limit) {
  if (at >= blockStart_ && at + 8 <= blockEnd_) return true;
  if (block_.empty()) block_.resize(kSearchBlock + 8);
  // The bytes of the block from at on are kept, not read again.
  std::int64_t keep = 0;
  if (at >= blockStart_ && at < blockEnd_) {
    keep = blockEnd_ - at;
    std::memmove(block_.data(), &block_[static_cast<std::size_t>(at - blockStart_)], static_cast<std::size_t>(keep));
  }
  blockStart_ = at;
  blockEnd_ = at + keep;
  const std::int64_t n = std::min(kSearchBlock, limit - blockEnd_);
  const std::int64_t got = n > 0 ? file.ReadAt(blockEnd_, &block_[static_cast<std::size_t>(keep)], n) : 0;
  if (got > 0) blockEnd_ += got;
  return at + 8 <= blockEnd_;
}

std::int64_t MoviChunkSearch::Scan(std::int64_t at, std::int64_t count, std::int64_t limit) const {
  const BYTE* d = block_.data();
  const std::int64_t length = blockEnd_ - blockStart_;
  auto plausible = [&](std::int64_t k) {
    return PlausibleId(ReadLE32(d + k), streams_) && blockStart_ + k + 8 + ReadLE32(d + k + 4) <= limit;
  };
  // The first byte of a head: "L", "J", "i" or the high digit of a stream
  // number, which is 0 in a file of up to 16 streams.
  const bool fewStreams = streams_ <= 16;
  auto lead = [&](Lanes b0) {
    return (fewStreams ? Is(b0, '0') : Hex(b0)) | Is(b0, 'L') | Is(b0, 'J') | Is(b0, 'i');
  };
  // The first two bytes of a head, in the sixteen positions from k on.
  auto pair = [&](std::int64_t k) {
    const Lanes b1 = Load(d + k + 1);
    return lead(Load(d + k)) & (Hex(b1) | Is(b1, 'I') | Is(b1, 'U') | Is(b1, 'x'));
  };
  // The first three bytes of a head, in the sixteen positions from k on.
  auto heads = [&](std::int64_t k) {
    const Lanes b0 = Load(d + k), b1 = Load(d + k + 1), b2 = Load(d + k + 2);
    return (lead(b0) & Hex(b1) & InRange(b2, 'a', 'z')) | (Is(b0, 'L') & Is(b1, 'I')) | (Is(b0, 'J') & Is(b1, 'U')) |
           (Is(b0, 'i') & (Is(b1, 'd') | Is(b1, 'x')));
  };
  auto first = [&](std::int64_t k) -> std::int64_t {
    const Lanes maybe = heads(k);
    if (!Any(maybe)) return -1;
    for (std::int64_t j = 0; j < kLanes; ++j) {
      if (maybe[j] != 0 && plausible(k + j)) return blockStart_ + k + j;
    }
    return -1;
  };
  std::int64_t k = at - blockStart_;
  const std::int64_t stop = k + count;
  for (; k + kStride <= stop && k + kStride + 2 <= length; k += kStride) {
    // Zeros (a hole in a sparse file) begin no head: they cost a glance.
    if (!Any(Load(d + k) | Load(d + k + kLanes) | Load(d + k + 2 * kLanes) | Load(d + k + 3 * kLanes))) continue;
    if (!Any(pair(k) | pair(k + kLanes) | pair(k + 2 * kLanes) | pair(k + 3 * kLanes))) continue;
    for (std::int64_t g = 0; g < kStride; g += kLanes) {
      const std::int64_t found = first(k + g);
      if (found >= 0) return found;
    }
  }
  for (; k + kLanes <= stop && k + kLanes + 2 <= length; k += kLanes) {
    const std::int64_t found = first(k);
    if (found >= 0) return found;
  }
  for (; k < stop; ++k) {
    if (plausible(k)) return blockStart_ + k;
  }
  return -1;
}

bool NextMoviChunk(AudioChunkWalker& walker, std::int64_t* position, std::int64_t end, MoviChunkSearch* search,
                   AudioChunk* chunk) {
  if (!walker.ChunkAt(*position, end, chunk)) {
    // No head where the chunk before said the next begins: its size ended
    // inside another chunk, and the walk goes on at the next plausible head
    // as ffmpeg's does. Zeros (space never filled) still end it.
    const std::int64_t limit = std::min(end, walker.FileSize());
    BYTE id[4];
    if (*position < 0 || *position + 8 > limit || !walker.ReadExact(*position, id, 4) ||
        (id[0] | id[1] | id[2] | id[3]) == 0)
      return false;
    const std::int64_t found = search->Find(walker.File(), *position, limit);
    if (found < 0) return false;
    *position = found;
    return walker.ChunkAt(*position, end, chunk);
  }
  if (chunk->dwDataOffset + chunk->cksize <= walker.FileSize()) return true;
  // A size that runs past the file: the chunk heads after its header tell
  // whether it is damage in the middle or a file cut short.
  const std::int64_t found = search->Find(walker.File(), chunk->dwDataOffset, std::min(end, walker.FileSize()));
  if (found < 0) return true;
  *position = found;
  return walker.ChunkAt(*position, end, chunk);
}
