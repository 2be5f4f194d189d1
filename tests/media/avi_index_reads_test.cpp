// What opening a large OpenDML AVI reads: its headers, its chunk indexes and
// a few dozen chunk heads that the indexes are checked against, never its
// frames. The file is laid out as ffmpeg writes 1.5 GB (a "RIFF AVI " part
// of 1 GB with its idx1, then a "RIFF AVIX" part), its headers those of a
// film ffmpeg wrote, its chunk data holes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "audio_fixtures.h"
#include "media/audio_readers.h"
#include "media/video_data.h"
#include "support/odml_avi.h"

namespace {

using odml::PutLe32;
using odml::PutLe64;

// The bytes this process has read so far.
std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

constexpr uint32_t kVideoChunk = 64 * 1024;
constexpr uint32_t kSoundChunk = 7056;  // 40 ms of 44.1 kHz stereo
constexpr std::uint64_t kPartBytes = std::uint64_t{1} << 30;

struct Built {
  std::uint64_t size = 0;
  std::uint64_t streamIndexBytes[2] = {};  // each stream's chunk indexes
  std::uint64_t headerBytes = 0;           // up to the first movi
  uint32_t frames = 0;
};

// head: the header of an OpenDML film ffmpeg wrote (up to its first movi),
// with layout's places. Parts of frames up to total bytes.
bool WriteLarge(const std::string& path, const std::string& head, const odml::Layout& layout, std::uint64_t total,
                Built* built) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  auto put = [&](const std::string& b, std::uint64_t at) {
    ok = ok && pwrite(fd, b.data(), b.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(b.size());
  };
  std::string header = head;
  std::uint64_t at = header.size();
  std::vector<std::uint64_t> ixAt[2];
  std::vector<uint32_t> ixSize[2], ixDuration[2];
  uint32_t firstFrames = 0;
  for (int part = 0; at < total; ++part) {
    const std::uint64_t riff = part == 0 ? 0 : at;
    if (part > 0) {
      put(std::string("RIFF") + std::string(4, '\0') + "AVIX", at);
      at += 12;
    }
    const std::uint64_t list = at;
    at += 12;
    std::vector<std::pair<std::uint64_t, uint32_t>> chunks[2];
    const std::uint64_t end = std::min(total, riff + kPartBytes);
    std::string idx1;
    while (at + 16 + kVideoChunk + kSoundChunk < end) {
      for (int s = 0; s < 2; ++s) {
        const uint32_t size = s == 0 ? kVideoChunk : kSoundChunk;
        std::string h = std::string(4, '\0') + std::string(4, '\0');
        PutLe32(h, 0, layout.ids[s]);
        PutLe32(h, 4, size);
        put(h, at);
        chunks[s].push_back({at + 8, size});
        if (part == 0) {
          std::string e(16, '\0');
          PutLe32(e, 0, layout.ids[s]);
          PutLe32(e, 4, 0x10);
          PutLe32(e, 8, static_cast<uint32_t>(at - (list + 8)));
          PutLe32(e, 12, size);
          idx1 += e;
        }
        at += 8 + size;
      }
      ++built->frames;
      if (part == 0) ++firstFrames;
    }
    for (int s = 0; s < 2; ++s) {
      std::string ix = std::string(s == 0 ? "ix00" : "ix01") + std::string(4 + 24 + 8 * chunks[s].size(), '\0');
      PutLe32(ix, 4, static_cast<uint32_t>(24 + 8 * chunks[s].size()));
      odml::PutLe16(ix, 8, 2);
      ix[11] = 1;
      PutLe32(ix, 12, static_cast<uint32_t>(chunks[s].size()));
      PutLe32(ix, 16, layout.ids[s]);
      PutLe64(ix, 20, list);
      for (std::size_t k = 0; k < chunks[s].size(); ++k) {
        PutLe32(ix, 32 + 8 * k, static_cast<uint32_t>(chunks[s][k].first - list));
        PutLe32(ix, 36 + 8 * k, chunks[s][k].second);
      }
      put(ix, at);
      ixAt[s].push_back(at);
      ixSize[s].push_back(static_cast<uint32_t>(ix.size()));
      ixDuration[s].push_back(static_cast<uint32_t>(s == 0 ? chunks[s].size() : chunks[s].size() * kSoundChunk / 4));
      built->streamIndexBytes[s] += ix.size();
      at += ix.size();
    }
    std::string lists = std::string("LIST") + std::string(4, '\0') + "movi";
    PutLe32(lists, 4, static_cast<uint32_t>(at - list - 8));
    put(lists, list);
    if (part == 0) {
      std::string chunk = std::string("idx1") + std::string(4, '\0') + idx1;
      PutLe32(chunk, 4, static_cast<uint32_t>(idx1.size()));
      put(chunk, at);
      at += chunk.size();
    }
    std::string size(4, '\0');
    PutLe32(size, 0, static_cast<uint32_t>(at - riff - 8));
    if (part == 0) {
      PutLe32(header, 4, static_cast<uint32_t>(at - 8));
    } else {
      put(size, riff + 4);
    }
  }
  for (int s = 0; s < 2; ++s) {
    PutLe32(header, layout.indx[s] + 4, static_cast<uint32_t>(ixAt[s].size()));
    for (std::size_t p = 0; p < ixAt[s].size(); ++p) {
      const std::size_t e = layout.indx[s] + 24 + 16 * p;
      PutLe64(header, e, ixAt[s][p]);
      PutLe32(header, e + 8, ixSize[s][p]);
      PutLe32(header, e + 12, ixDuration[s][p]);
    }
  }
  PutLe32(header, layout.avih + 16, firstFrames);
  PutLe32(header, layout.dmlh, built->frames);
  put(header, 0);
  built->headerBytes = header.size();
  built->size = at;
  ok = ok && ftruncate(fd, static_cast<off_t>(at)) == 0;
  return close(fd) == 0 && ok;
}

TEST(AviIndexReads, OpeningALargeOdmlFilmReadsItsIndexesAndNoFrames) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the film's headers";
  TempFolder folder;
  const std::string base = folder.Path("base.avi"), path = folder.Path("large.avi");
  ASSERT_TRUE(RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100 -t 1 -c:v mjpeg -q:v 5 -c:a pcm_s16le -ac 2 '" +
                         base + "'"));
  const Bytes raw = ReadWholeFile(base);
  std::string parts;
  odml::Layout layout;
  ASSERT_TRUE(odml::MakeParts(std::string(raw.begin(), raw.end()), 2, &parts, &layout));
  const std::string head = parts.substr(0, parts.find("movi") - 8);
  Built built;
  ASSERT_TRUE(WriteLarge(path, head, layout, std::uint64_t{3} << 29, &built));
  ASSERT_GT(built.frames, 20000u);

  // Beside a stream's chunk indexes and the header list, an open reads the
  // blocks its walk over the parts' heads takes, and one head of 8 bytes
  // for each power of two up to the count of entries: 128 bytes here.
  // ffmpeg's "idx1" of the first part is not read, nor any frame.
  const std::uint64_t besides = built.headerBytes + 64 * 1024;
  {
    const std::uint64_t before = BytesRead();
    AVIVideoData video(path.c_str());
    ASSERT_EQ(video.ReadAviFile(path.c_str()), 0);
    const std::uint64_t read = BytesRead() - before;
    EXPECT_EQ(video.frameCount, static_cast<int32_t>(built.frames));
    EXPECT_LT(read, built.streamIndexBytes[0] + besides) << "bytes read to open the film, of " << built.size;
  }
  {
    const std::uint64_t before = BytesRead();
    TReadAVIAudio sound(path.c_str());
    const std::uint64_t read = BytesRead() - before;
    ASSERT_EQ(sound.error, 0);
    EXPECT_EQ(sound.totalBytes, std::int64_t{built.frames} * kSoundChunk);
    EXPECT_LT(read, built.streamIndexBytes[1] + besides) << "bytes read to open the sound, of " << built.size;
  }
  std::filesystem::remove(path);
}

}  // namespace
