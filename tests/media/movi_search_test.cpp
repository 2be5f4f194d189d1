// The search past a chunk whose size runs past the end of the file finds the
// next chunk head wherever the blocks it reads end, and a search that found
// nothing up to one end looks again when asked up to a later one.
#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "media/audio_chunks.h"
#include "media/avi_parts.h"

namespace {

constexpr std::uint32_t kPastTheFile = 0xFFFFFFF0u;
constexpr DWORD kStreams = 2;

// A frame chunk that claims more than the file holds, gap bytes that begin
// no chunk, then a whole sound chunk of 4 bytes.
Bytes DamagedThenWhole(std::size_t gap) {
  ByteWriter w;
  w.Id("00dc").Le32(kPastTheFile);
  for (std::size_t i = 0; i < gap; ++i) w.bytes.push_back(static_cast<std::uint8_t>(0x80 | (i * 37 % 128)));
  w.Id("01wb").Le32(4).Le32(0x01020304);
  return w.bytes;
}

TEST(MoviSearch, FindsTheNextHeadWhereverTheBlocksItReadsEnd) {
  TempFolder folder;
  // The search reads 64 KB at a time from the first byte after the damaged
  // chunk's header, and looks at 64 bytes at once: heads on either side of
  // those ends, and across them.
  for (const std::size_t gap : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{63},
                                std::size_t{64}, std::size_t{65}, std::size_t{65536 - 66}, std::size_t{65536 - 8},
                                std::size_t{65536 - 7}, std::size_t{65536 - 4}, std::size_t{65536 - 1},
                                std::size_t{65536}, std::size_t{65536 + 3}, std::size_t{2 * 65536 - 9}}) {
    SCOPED_TRACE("a head " + std::to_string(gap) + " bytes after the damaged chunk's header");
    const Bytes file = DamagedThenWhole(gap);
    AudioFileHandle handle;
    ASSERT_TRUE(handle.Open(folder.Write("damaged.avi", file).c_str()));
    AudioChunkWalker walker(handle, handle.Size());
    MoviChunkSearch search(kStreams);
    std::int64_t position = 0;
    AudioChunk c;
    ASSERT_TRUE(NextMoviChunk(walker, &position, walker.FileSize(), &search, &c));
    EXPECT_EQ(position, static_cast<std::int64_t>(8 + gap));
    EXPECT_EQ(c.ckid, mmioFOURCC('0', '1', 'w', 'b'));
    EXPECT_EQ(c.cksize, 4u);
  }
}

TEST(MoviSearch, LooksAgainPastWhereAnEarlierEndStoppedIt) {
  TempFolder folder;
  const Bytes file = DamagedThenWhole(100);
  AudioFileHandle handle;
  ASSERT_TRUE(handle.Open(folder.Write("damaged.avi", file).c_str()));
  MoviChunkSearch search(kStreams);
  const std::int64_t size = static_cast<std::int64_t>(file.size());
  // A list that ends before the sound chunk does holds no head of it.
  EXPECT_EQ(search.Find(handle, 8, size - 1), -1);
  EXPECT_EQ(search.Find(handle, 8, size - 1), -1);
  // The part that holds all of it does.
  EXPECT_EQ(search.Find(handle, 8, size), 108);
  EXPECT_EQ(search.Find(handle, 20, size), 108);
  EXPECT_EQ(search.Find(handle, 109, size), -1);
}

// A chunk whose size ends inside the next one leaves the walk where no head
// lies: it goes on at the next head, unless zeros lie there.
TEST(MoviSearch, GoesOnPastAHeadWhoseSizeEndsInsideTheNextChunk) {
  TempFolder folder;
  const struct {
    const char* what;
    std::uint8_t landing;  // the bytes where the walk lands
    bool resynced;
  } cases[] = {
      {"data that begin no chunk", 0x01, true},
      {"zeros", 0x00, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // "00dc" of 4 bytes, where the walk goes on: more bytes that begin no
    // chunk than a writer pads with, then a whole sound chunk.
    ByteWriter w;
    w.Id("00dc").Le32(4).Le32(0x05060708);
    w.bytes.insert(w.bytes.end(), 5000, c.landing);
    w.Id("01wb").Le32(4).Le32(0x01020304);
    AudioFileHandle handle;
    ASSERT_TRUE(handle.Open(folder.Write("damaged.avi", w.bytes).c_str()));
    AudioChunkWalker walker(handle, handle.Size());
    MoviChunkSearch search(kStreams);
    std::int64_t position = 0;
    AudioChunk chunk;
    ASSERT_TRUE(NextMoviChunk(walker, &position, walker.FileSize(), &search, &chunk));
    EXPECT_EQ(chunk.ckid, mmioFOURCC('0', '0', 'd', 'c'));
    position = walker.Next(chunk, walker.FileSize());
    ASSERT_EQ(position, 12);
    EXPECT_EQ(NextMoviChunk(walker, &position, walker.FileSize(), &search, &chunk), c.resynced);
    if (c.resynced) {
      EXPECT_EQ(position, 12 + 5000);
      EXPECT_EQ(chunk.ckid, mmioFOURCC('0', '1', 'w', 'b'));
    }
  }
}

}  // namespace
