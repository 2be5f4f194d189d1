/*
 * Decides whether the entries of an "idx1" index could be real chunks of "movi".
 * AviIndexIdPlausible screens an entry's id, ForEachIdx1Entry streams the entries to a visitor a
 * block at a time, and ChunkHeadMatches compares the 8-byte head before a chunk's data with an
 * expected id and size.
 */
#include "media/avi_index_trust.h"

#include <algorithm>
#include <vector>

namespace {

constexpr FOURCC kJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr FOURCC kRec = mmioFOURCC('r', 'e', 'c', ' ');
// Entries of "idx1" are read this many at a time.
constexpr std::int64_t kEntriesPerBlock = 4096;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool AviIndexIdPlausible(FOURCC id, DWORD streams) {
  if (id == kListId || id == kRec || id == kJunk) return true;
  const char a = static_cast<char>(id), b = static_cast<char>(id >> 8), c = static_cast<char>(id >> 16),
             d = static_cast<char>(id >> 24);
  // OpenDML chunk indexes are named "ix" followed by two hex digits.
  if (a == 'i' && b == 'x' && HexDigit(c) >= 0 && HexDigit(d) >= 0) return true;
  const int high = HexDigit(a), low = HexDigit(b);
  // The first two characters form a hex stream number: "01wb" gives 1, which is accepted only when
  // streams is at least 2.
  if (high < 0 || low < 0 || static_cast<DWORD>(high * 16 + low) >= streams) return false;
  // The type: "dc", "db", "wb", "pc" or two characters of a codec's name.
  return Alphanumeric(c) && Alphanumeric(d);
}

bool ForEachIdx1Entry(AudioChunkWalker& walker, std::int64_t data, std::int64_t count,
                      const std::function<bool(const AVIINDEXENTRY&)>& visit) {
  // Sized for at most 4096 entries, so a short index allocates only what it holds; a count of 0
  // reads nothing.
  std::vector<BYTE> block(static_cast<std::size_t>(std::min(count, kEntriesPerBlock) * kAviIndexEntrySize));
  for (std::int64_t i = 0; i < count;) {
    const std::int64_t n = std::min(count - i, kEntriesPerBlock);
    if (!walker.ReadExact(data + i * kAviIndexEntrySize, block.data(), n * kAviIndexEntrySize)) return false;
    for (std::int64_t k = 0; k < n; ++k) {
      AVIINDEXENTRY e;
      ReadAviIndexEntry(&block[static_cast<std::size_t>(k * kAviIndexEntrySize)], &e);
      // A visitor that declines stops the walk, and the walk still reports success.
      if (!visit(e)) return true;
    }
    i += n;
  }
  return true;
}

bool ChunkHeadMatches(AudioChunkWalker& walker, std::int64_t data, DWORD size,
                      const std::function<bool(FOURCC)>& ours) {
  BYTE head[8];
  // A position below 8 leaves no room for a head; the head holds the id and then the little-endian
  // size.
  if (data < 8 || !walker.ReadExact(data - 8, head, sizeof head)) return false;
  return ours(ReadLE32(head)) && ReadLE32(head + 4) == size;
}
