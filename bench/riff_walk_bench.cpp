// The chunk walk over a file of many small chunks, as an AVI's movi without
// an index or a WAVE padded with JUNK is walked, against reading the same
// file from end to end: bytes of file per second. A walk that reads every
// header on its own is some hundred times slower than the read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/audio_chunks.h"
#include "platform/riff/riff.h"

namespace {

constexpr std::uint32_t kChunks = 1 << 20;  // 8 MB of headers, in the page cache after one pass

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutId(std::vector<std::uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// "RIFF" "WAVE" holding kChunks chunks of data bytes each (every fourth one
// a little larger, so the walk is not all of one step), then an empty
// "data" chunk.
struct File {
  std::string path;
  std::int64_t size = 0;
  ~File() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

void MakeFile(std::uint32_t data, File& f) {
  const char* dir = std::getenv("TMPDIR");
  f.path = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/kobrix-bench-" + std::to_string(getpid()) +
           "-chunks-" + std::to_string(data) + ".wav";
  std::vector<std::uint8_t> b;
  PutId(b, "RIFF");
  Put32(b, 0);
  PutId(b, "WAVE");
  for (std::uint32_t i = 0; i < kChunks; ++i) {
    const std::uint32_t n = data + (i % 4 == 3 ? 4 : 0);
    PutId(b, "JUNK");
    Put32(b, n);
    b.insert(b.end(), n, 0x55);
  }
  PutId(b, "data");
  Put32(b, 0);
  const std::uint32_t riffSize = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
  FILE* out = std::fopen(f.path.c_str(), "wb");
  if (out == nullptr || std::fwrite(b.data(), 1, b.size(), out) != b.size()) std::abort();
  std::fclose(out);
  f.size = static_cast<std::int64_t>(b.size());
}

const File& FileOf(std::uint32_t data) {
  static File empty, small;
  File& f = data == 0 ? empty : small;
  if (f.path.empty()) MakeFile(data, f);
  return f;
}

// Steps over every chunk in the form, one descend and one ascend each, as
// the AVI reader's index rebuild walks movi.
void BM_DescendAscendWalk(benchmark::State& state) {
  const File& file = FileOf(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    HMMIO h = mmioOpen(file.path.c_str(), nullptr, MMIO_READ);
    MMCKINFO riff{};
    if (h == nullptr || mmioDescend(h, &riff, nullptr, 0) != 0) {
      state.SkipWithError("no form");
      break;
    }
    std::uint32_t found = 0;
    MMCKINFO ck{};
    while (mmioDescend(h, &ck, &riff, 0) == 0 && mmioAscend(h, &ck, 0) == 0) ++found;
    if (found != kChunks + 1) state.SkipWithError("chunks missed");
    mmioClose(h, 0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.size);
}
BENCHMARK(BM_DescendAscendWalk)->Arg(0)->Arg(24)->Unit(benchmark::kMillisecond);

// A search for the chunk after all of them, as a WAVE reader looks for "data".
void BM_FindChunkSearch(benchmark::State& state) {
  const File& file = FileOf(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    HMMIO h = mmioOpen(file.path.c_str(), nullptr, MMIO_READ);
    MMCKINFO riff{}, data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (h == nullptr || mmioDescend(h, &riff, nullptr, 0) != 0 ||
        mmioDescend(h, &data, &riff, MMIO_FINDCHUNK) != 0) {
      state.SkipWithError("no data chunk");
      break;
    }
    mmioClose(h, 0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.size);
}
BENCHMARK(BM_FindChunkSearch)->Arg(0)->Arg(24)->Unit(benchmark::kMillisecond);

// The same search by the audio readers' walk.
void BM_AudioChunkWalk(benchmark::State& state) {
  const File& file = FileOf(static_cast<std::uint32_t>(state.range(0)));
  for (auto _ : state) {
    AudioFileHandle handle;
    if (!handle.Open(file.path.c_str())) {
      state.SkipWithError("no file");
      break;
    }
    AudioChunkWalker walker(handle, handle.Size());
    AudioChunk riff, data;
    if (!walker.Find(0, walker.FileSize(), kRiffId, 0, &riff) ||
        !walker.FindIn(riff, mmioFOURCC('d', 'a', 't', 'a'), 0, &data)) {
      state.SkipWithError("no data chunk");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.size);
}
BENCHMARK(BM_AudioChunkWalk)->Arg(0)->Arg(24)->Unit(benchmark::kMillisecond);

// What the walks are measured against: the file read from end to end in
// 64 KB blocks.
void BM_ReadWholeFile(benchmark::State& state) {
  const File& file = FileOf(static_cast<std::uint32_t>(state.range(0)));
  std::vector<char> block(64 * 1024);
  for (auto _ : state) {
    HMMIO h = mmioOpen(file.path.c_str(), nullptr, MMIO_READ);
    std::int64_t total = 0;
    for (LONG n; (n = mmioRead(h, block.data(), static_cast<LONG>(block.size()))) > 0;) total += n;
    if (total != file.size) state.SkipWithError("read short");
    mmioClose(h, 0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.size);
}
BENCHMARK(BM_ReadWholeFile)->Arg(0)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
