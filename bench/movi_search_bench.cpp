// The search for the next chunk head after a chunk whose size runs past the
// end of the file, as an AVI's movi without an index is walked: bytes of
// file per second, against reading the same file from end to end. The
// search should cost about what the read costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "media/audio_chunks.h"
#include "media/avi_parts.h"

namespace {

constexpr DWORD kStreams = 2;
constexpr std::int64_t kSearched = std::int64_t{48} << 20;  // in the page cache after one pass

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutHead(std::vector<std::uint8_t>& b, const char* id, std::uint32_t size) {
  b.insert(b.end(), id, id + 4);
  Put32(b, size);
}

struct File {
  std::string path;
  std::int64_t size = 0;
  std::int64_t found = 0;  // where the walk's last chunk lies
  ~File() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

void Write(File& f, const char* name, const std::vector<std::uint8_t>& b) {
  const char* dir = std::getenv("TMPDIR");
  f.path = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/kobrix-bench-" + std::to_string(getpid()) + "-" +
           name + ".bin";
  FILE* out = std::fopen(f.path.c_str(), "wb");
  if (out == nullptr || std::fwrite(b.data(), 1, b.size(), out) != b.size()) std::abort();
  std::fclose(out);
  f.size = static_cast<std::int64_t>(b.size());
}

// A frame chunk whose size runs past the end of the file, then kSearched
// bytes of compressed-looking data (random, with no chunk head a reader
// would take), then one whole frame chunk.
const File& OneLongSearch() {
  static File f;
  if (!f.path.empty()) return f;
  std::vector<std::uint8_t> b;
  PutHead(b, "00dc", 0xFFFFFFF0u);
  std::mt19937 random(7);
  while (static_cast<std::int64_t>(b.size()) < 8 + kSearched) b.push_back(static_cast<std::uint8_t>(random()));
  f.found = static_cast<std::int64_t>(b.size());
  PutHead(b, "00dc", 16);
  b.resize(b.size() + 16, 0x55);
  Write(f, "long-search", b);
  return f;
}

// Damaged chunk heads each followed by one whole 48-byte chunk: every
// search finds its chunk at once, and the walk reads on from there.
const File& ManyShortSearches() {
  static File f;
  if (!f.path.empty()) return f;
  std::vector<std::uint8_t> b;
  while (static_cast<std::int64_t>(b.size()) < (std::int64_t{8} << 20)) {
    PutHead(b, "01wb", 0xFFFFFFF0u);
    PutHead(b, "00dc", 40);
    b.resize(b.size() + 40, 0x55);
  }
  f.found = static_cast<std::int64_t>(b.size()) - 48;
  Write(f, "short-searches", b);
  return f;
}

// The walk over the file as the readers' index rebuild goes: from each
// chunk to the next, over every damaged head.
void Walk(benchmark::State& state, const File& file) {
  for (auto _ : state) {
    AudioFileHandle handle;
    if (!handle.Open(file.path.c_str())) {
      state.SkipWithError("no file");
      break;
    }
    AudioChunkWalker walker(handle, handle.Size());
    MoviChunkSearch search(kStreams);
    std::int64_t position = 0, last = -1;
    AudioChunk c;
    while (NextMoviChunk(walker, &position, file.size, &search, &c)) {
      last = position;
      position = walker.Next(c, file.size);
    }
    if (last != file.found) state.SkipWithError("the walk missed the last chunk");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.size);
}

void BM_OneLongSearch(benchmark::State& state) { Walk(state, OneLongSearch()); }
BENCHMARK(BM_OneLongSearch)->Unit(benchmark::kMillisecond);

void BM_ManyShortSearches(benchmark::State& state) { Walk(state, ManyShortSearches()); }
BENCHMARK(BM_ManyShortSearches)->Unit(benchmark::kMillisecond);

// What the search is measured against: the file of the long search read
// from end to end in 64 KB blocks.
void BM_ReadWholeFile(benchmark::State& state) {
  const File& file = OneLongSearch();
  std::vector<char> block(64 * 1024);
  for (auto _ : state) {
    AudioFileHandle handle;
    if (!handle.Open(file.path.c_str())) {
      state.SkipWithError("no file");
      break;
    }
    std::int64_t total = 0;
    for (std::int64_t n; (n = handle.ReadAt(total, block.data(), static_cast<std::int64_t>(block.size()))) > 0;)
      total += n;
    if (total != file.size) state.SkipWithError("read short");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.size);
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);

}  // namespace
