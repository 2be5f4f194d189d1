#include "media/avi_parts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FOURCC kAvix = mmioFOURCC('A', 'V', 'I', 'X');
constexpr FOURCC kAviForm = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kMovi = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC kJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr FOURCC kIdx1 = mmioFOURCC('i', 'd', 'x', '1');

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

// Whether size bytes of data at position lie inside one part.
bool InsideAPart(const std::vector<AviMoviPart>& parts, std::int64_t position, std::int64_t size) {
  // The last part that starts at or before the data's header.
  auto after = std::upper_bound(parts.begin(), parts.end(), position - 8,
                                [](std::int64_t p, const AviMoviPart& part) { return p < part.first; });
  if (after == parts.begin()) return false;
  const AviMoviPart& part = *(after - 1);
  return position - 8 >= part.first && position + size <= part.end;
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
                    const std::function<bool(FOURCC)>& ours,
                    const std::function<bool(const AviIndexedChunk&)>& add, IndexWalk* walk, bool* more) {
  const std::int64_t longs = ReadLE16(head);
  const std::int64_t count = ReadLE32(head + 4);
  const FOURCC id = ReadLE32(head + 8);
  const std::uint64_t base = ReadLE64(head + 12);
  if (head[3] != kIndexOfChunks || longs < 2 || !ours(id)) return false;
  const std::int64_t entrySize = longs * 4;
  if (count > bytes / entrySize || base > static_cast<std::uint64_t>(parts.back().end)) return false;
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
      if (!InsideAPart(parts, chunk.position, chunk.size) || chunk.position - 8 < walk->next ||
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

// Whether id names a stream's data ("00dc", "01wb"), which lie inside a
// movi, never after it.
bool StreamData(FOURCC id) {
  return HexDigit(static_cast<char>(id)) >= 0 && HexDigit(static_cast<char>(id >> 8)) >= 0;
}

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

// Where the movi of a part (riff) really ends (*end) and where the next
// part is looked for (*next, first after the movi), against what their
// sizes say. A movi that runs past the file or its part may cover the
// next part's head (its own size is wrong) or not (its part's is); one
// that ends before its part does while a stream's chunk, or no chunk,
// follows it is too short. Only there is the file searched.
void SettlePart(AudioChunkWalker& walker, const AudioChunk& riff, const AudioChunk& movi, PartHeadSearch& heads,
                std::int64_t* end, std::int64_t* next) {
  const std::int64_t size = walker.FileSize();
  const std::int64_t claimed = movi.dwDataOffset + movi.cksize;
  const std::int64_t riffEnd = riff.dwDataOffset + riff.cksize;
  if (claimed > size || claimed > riffEnd) {
    const std::int64_t head = heads.Find(walker.File(), movi.dwDataOffset + 4, std::min(claimed, size));
    if (head >= 0) *end = *next = head;
    return;
  }
  const std::int64_t limit = std::min(riffEnd, size);
  AudioChunk after;
  if (*next + 8 > limit || (walker.ChunkAt(*next, limit, &after) && !StreamData(after.ckid))) return;
  const std::int64_t head = heads.Find(walker.File(), *next, limit);
  *end = head >= 0 ? head : limit;
  *next = head >= 0 ? head : walker.Next(riff, size);
}

}  // namespace

std::vector<AviMoviPart> FindAviParts(AudioChunkWalker& walker, const AviMoviPart& first) {
  std::vector<AviMoviPart> parts{first};
  const std::int64_t size = walker.FileSize();
  PartHeadSearch heads;
  // Each part is looked for after the "movi" of the one before, not where
  // that part's RIFF says it ends: a RIFF size never written, too short for
  // its movi, or covering the parts after it hides none of them, as ffmpeg
  // finds them through the index. A size that runs past the next part's
  // head hides none either: the head is searched for.
  std::int64_t position = first.end + ((first.end - first.first) & 1);
  // The first part's heads are read again only where its movi reaches the
  // end of the file or falls short of its chunks.
  AudioChunk riff, movi, after;
  const bool suspect = position + 8 > size || !walker.ChunkAt(position, size, &after) || StreamData(after.ckid);
  if (suspect && walker.Find(0, size, kRiffId, kAviForm, &riff) && walker.ChunkAt(first.first - 12, size, &movi) &&
      movi.ckid == kListId && movi.fccType == kMovi) {
    std::int64_t end = first.end;
    SettlePart(walker, riff, movi, heads, &end, &position);
    parts[0].end = std::max(end, first.first);
  }
  AudioChunk part;
  for (int i = 0; i < kMaxParts && walker.ChunkAt(position, size, &part); ++i) {
    if (part.ckid == kRiffId && part.fccType != kAvix) break;  // another file's form
    if (part.ckid != kRiffId && part.dwDataOffset + part.cksize > size) {
      // A chunk between parts whose size runs past the file.
      const std::int64_t head = heads.Find(walker.File(), part.dwDataOffset, size);
      if (head < 0) break;
      position = head;
      continue;
    }
    position = walker.Next(part, size);
    if (part.ckid != kRiffId) continue;
    bool found = walker.FindIn(part, kListId, kMovi, &movi);
    if (!found && part.available < size - part.dwDataOffset) {
      AudioChunk rest = part;  // a size too short for the movi it holds
      rest.available = size - part.dwDataOffset;
      found = walker.FindIn(rest, kListId, kMovi, &movi);
    }
    if (found && movi.available >= 4 && movi.dwDataOffset > parts.back().first) {
      std::int64_t end = movi.DataEnd();
      position = walker.Next(movi, size);
      SettlePart(walker, part, movi, heads, &end, &position);
      parts.push_back({movi.dwDataOffset + 4, std::max(end, movi.dwDataOffset + 4)});
    }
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
    return ReadChunkIndex(head, entries, fromIndx, parts, ours, add, &walk, &more);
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
    if (!ReadChunkIndex(ixHead, ix.cksize - kIndexHeaderSize, fromFile, parts, ours, add, &walk, &more))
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
