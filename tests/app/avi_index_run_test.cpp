// AVI indexes that claim far more than the file holds, or name chunks that
// are not there: an unattended export of the film (/avi) and of its sound
// (/wave) gives the frames and the sound ffmpeg decodes, for about what the
// undamaged film costs. The index is read as it goes and trusted only while
// its entries can be chunks of the stream; after that the chunks are walked.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "measured_run.h"
#include "model/film.h"
#include "ffmpeg_decode.h"
#include "program_fixture.h"
#include "support/odml_avi.h"
#include "support/sparse_files.h"

namespace apptest {
namespace {

using odml::Bytes;


// head at 0, then the pieces at their places, and holes up to size bytes.
struct Piece {
  std::uint64_t at;
  Bytes bytes;
};
bool WriteSparse(const std::string& path, const Bytes& head, const std::vector<Piece>& pieces, std::uint64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
  auto put = [&](const Bytes& b, std::uint64_t at) {
    for (std::size_t done = 0; ok && done < b.size();) {
      const ssize_t n = pwrite(fd, b.data() + done, b.size() - done, static_cast<off_t>(at + done));
      ok = n > 0;
      done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  };
  put(head, 0);
  for (const Piece& p : pieces) put(p.bytes, p.at);
  return close(fd) == 0 && ok;
}

// The entries of an OpenDML chunk index of stream id whose chunks lie one
// after another from data on: size(k) is entry k's size. base: the
// position its offsets count from.
Bytes ChunkIndex(const char* name, uint32_t id, std::uint64_t base, std::uint64_t data, std::size_t count,
                 const std::function<uint32_t(std::size_t)>& size) {
  Bytes ix = Bytes(name, 4) + Bytes(4 + 24 + 8 * count, '\0');
  odml::PutLe32(ix, 4, static_cast<uint32_t>(24 + 8 * count));
  odml::PutLe16(ix, 8, 2);
  ix[11] = 1;  // an index of chunks
  odml::PutLe32(ix, 12, static_cast<uint32_t>(count));
  odml::PutLe32(ix, 16, id);
  odml::PutLe64(ix, 20, base);
  for (std::size_t k = 0; k < count; ++k) {
    const uint32_t s = size(k);
    odml::PutLe32(ix, 32 + 8 * k, static_cast<uint32_t>(data - base));
    odml::PutLe32(ix, 36 + 8 * k, s);
    data += 8 + s;
  }
  return ix;
}

class AviIndex : public ProgramTest {
 protected:
  // Three seconds of MJPEG pictures and stereo sound as ffmpeg writes them
  // (plain_, with its idx1) and laid out in three OpenDML parts (odml_);
  // a project of film.avi, whose clips later runs read from whatever
  // film.avi then holds.
  void SetUp() override {
    ProgramTest::SetUp();
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes and decodes the films";
    ASSERT_TRUE(MakeFfmpegFilm(File("base.avi")));
    plain_ = ReadFile(File("base.avi"));
    ASSERT_TRUE(odml::MakeParts(plain_, 3, &odml_, &layout_));
    ASSERT_EQ(layout_.ids.size(), 2u);
    frames_ = Frames(File("base.avi"));
    sound_ = Sound(File("base.avi"));
    ASSERT_EQ(std::count(frames_.begin(), frames_.end(), '\n'), 75);
    ASSERT_EQ(sound_.size(), 3u * 44100 * 4);
    film = File("film.avi");
    Write(plain_);
    Start();
    MakeProject(File("p.tml"), {film});
    ASSERT_EQ(FilmList.Count(), 1);
    ASSERT_TRUE(FilmList.First()->video != nullptr && FilmList.First()->audio != nullptr) << "a clip of both";
    Stop();
  }
  void TearDown() override {
    std::filesystem::remove(film);
    ProgramTest::TearDown();
  }

  void Write(const Bytes& b) { std::ofstream(film, std::ios::binary | std::ios::trunc) << b; }

  // The program's export of the project's film (/avi) or sound (/wave),
  // decoded by ffmpeg, and what the run cost, under a cap of its address
  // space.
  std::string Export(bool video, RunCost* cost) {
    const std::string cap = AddressCap();
    const std::string out = File(video ? "out.avi" : "out.wav");
    std::filesystem::remove(out);
    const std::string args = Quoted(File("p.tml")) + (video ? " /avi " : " /wave ") + Quoted(out);
    *cost = MeasuredRun([&] { return RunProgram(args, nullptr, cap, 120); });
    EXPECT_EQ(cost->status, 0) << ReadFile(File("stderr.txt"));
    const std::string got = video ? Frames(out) : Sound(out);
    std::filesystem::remove(out);
    return got;
  }

  // What the film as written (b) costs to export: the cost of the
  // program itself (a build under the sanitizers holds far more of its
  // own) is measured on it.
  void MeasureBase(const Bytes& b) {
    Write(b);
    ASSERT_EQ(Export(true, &base_[1]), frames_);
    ASSERT_TRUE(Export(false, &base_[0]) == sound_);
  }

  // The film as it is now gives the frames and the whole sound for about
  // what the undamaged film costs.
  void ExpectWholeAndCheap() {
    for (const bool video : {true, false}) {
      SCOPED_TRACE(video ? "the film" : "the sound");
      RunCost cost;
      const std::string got = Export(video, &cost);
      EXPECT_TRUE(got == (video ? frames_ : sound_))
          << (video ? std::count(got.begin(), got.end(), '\n') : static_cast<long>(got.size()))
          << (video ? " frames" : " bytes of sound");
      const RunCost& base = base_[video];
      std::printf("%s: %.2f s of processor time, %ld KB at the most; undamaged %.2f s, %ld KB\n",
                  video ? "/avi" : "/wave", cost.seconds, cost.peakKb, base.seconds, base.peakKb);
      EXPECT_LT(cost.peakKb, base.peakKb + 64 * 1024) << "KB at the most, beside " << base.peakKb;
      EXPECT_LT(cost.seconds, base.seconds + 2.0) << "seconds of processor time, beside " << base.seconds;
    }
  }

  // odml_ with a fourth part after the third, sparse: its movi holds a
  // hole of hole bytes and then the chunk indexes; stream's "indx" names
  // the indexes after the parts' own (keep) or in their place.
  bool WriteWithPart(int stream, std::uint64_t hole, const std::vector<Bytes>& indexes, bool keep) {
    Bytes b = odml_;
    const std::uint64_t riff = b.size();
    b += Bytes("RIFF") + Bytes(4, '\0') + "AVIX" + "LIST" + Bytes(4, '\0') + "movi";
    std::vector<Piece> pieces;
    std::uint64_t at = b.size() + hole;
    const std::size_t indx = layout_.indx[stream];
    const uint32_t first = keep ? odml::Le32(b, indx + 4) : 0;
    odml::PutLe32(b, indx + 4, first + static_cast<uint32_t>(indexes.size()));
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      odml::PutLe64(b, indx + 24 + 16 * (first + i), at);
      odml::PutLe32(b, indx + 32 + 16 * (first + i), static_cast<uint32_t>(indexes[i].size()));
      odml::PutLe32(b, indx + 36 + 16 * (first + i), 0);
      pieces.push_back({at, indexes[i]});
      at += indexes[i].size();
    }
    odml::PutLe32(b, riff + 4, static_cast<uint32_t>(std::min<std::uint64_t>(at - riff - 8, 0xFFFFFFFF)));
    odml::PutLe32(b, riff + 16, static_cast<uint32_t>(std::min<std::uint64_t>(at - riff - 20, 0xFFFFFFFF)));
    return WriteSparse(film, b, pieces, at);
  }

  // Where the fourth part's "LIST movi" lies; its first chunk 12 bytes on.
  std::uint64_t FourthMovi() const { return odml_.size() + 12; }

  std::string film;
  Bytes plain_, odml_;
  odml::Layout layout_;
  std::string frames_, sound_;
  RunCost base_[2];
};

// ffmpeg reads every frame of each (its idx1 entries of zeros name no
// stream); the whole idx1 held 1 GB for 1 GB, from 2 GB on the film was
// refused, and an index cut by zeros lost the frames after them.
TEST_F(AviIndex, AnIdx1GrownToGigabytesIsReadAsItGoes) {
  MeasureBase(plain_);
  const std::size_t idx1 = plain_.rfind("idx1");
  ASSERT_NE(idx1, Bytes::npos);
  const uint32_t entries = odml::Le32(plain_, idx1 + 4);
  const uint32_t whole = entries / 16;
  const struct {
    const char* what;
    std::uint64_t size;  // of idx1
    uint32_t kept;       // of ffmpeg's entries; zeros after them
  } cases[] = {
      {"an idx1 of 1600 bytes of zeros", 1600, 0},
      {"an idx1 whose second half is zeros", entries, whole / 2},
      {"an idx1 grown to 1 GB", std::uint64_t{1} << 30, whole},
      {"an idx1 grown to 2 GB", std::uint64_t{2} << 30, whole},
      {"an idx1 grown to 3.9 GB", 3'900'000'000, whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = plain_.substr(0, idx1 + 8 + 16 * c.kept);
    const std::uint64_t end = idx1 + 8 + c.size;
    b.resize(std::min<std::uint64_t>(end, idx1 + 8 + entries), '\0');
    odml::PutLe32(b, idx1 + 4, static_cast<uint32_t>(c.size));
    odml::PutLe32(b, 4, static_cast<uint32_t>(std::min<std::uint64_t>(end - 8, 0xFFFFFFFF)));
    ASSERT_TRUE(WriteSparse(film, b, {}, end)) << "the file system holds no file of " << end << " bytes";
    ExpectWholeAndCheap();
  }
}

// A fourth part whose one chunk index names count chunks 8 and 9 bytes
// apart in a hole, each after the one before (ffmpeg decodes the film and
// the sound of the parts before it). Taken at its word, an index of 2^25
// sound chunks held 1.7 GB; frames stopped at 2^24, all empty.
TEST_F(AviIndex, CountlessSmallEntriesCostWhatTheFileHolds) {
  MeasureBase(odml_);
  std::vector<std::size_t> counts = {std::size_t{1} << 22};
  // The counts a file of gigabytes holds, for a run by hand.
  if (std::getenv("KOBRIX_TEST_HUGE_INDEXES") != nullptr) counts = {1u << 25, 1u << 26, 1u << 27};
  for (const std::size_t count : counts) {
    for (int stream = 0; stream < 2; ++stream) {
      SCOPED_TRACE(std::to_string(count) + " entries of the " + (stream == 0 ? "video" : "sound"));
      {
        // Not held while the program runs: its children would count it.
        const std::uint64_t hole = count * 9 + 16, movi = FourthMovi();
        const Bytes ix = ChunkIndex(stream == 0 ? "ix00" : "ix01", layout_.ids[stream], movi, movi + 12 + 8, count,
                                    [](std::size_t k) { return static_cast<uint32_t>(k & 1); });
        ASSERT_TRUE(WriteWithPart(stream, hole, {ix}, true));
      }
      ExpectWholeAndCheap();
    }
  }
}

// 250 chunk indexes of 4096 entries of size 0 in the stream's "indx", in
// place of the parts' own: the chunk heads where they point are not the
// stream's, so the chunks themselves count, as ffmpeg finds them. Taken at their word, the film
// gave 75 empty frames and the sound was refused.
TEST_F(AviIndex, EntriesThatAreNotTheirChunksGiveWayToTheChunks) {
  MeasureBase(odml_);
  for (int stream = 0; stream < 2; ++stream) {
    SCOPED_TRACE(stream == 0 ? "indexes of the video" : "indexes of the sound");
    {
      const std::uint64_t movi = FourthMovi();
      std::vector<Bytes> indexes;
      std::uint64_t data = movi + 12 + 8;
      for (int i = 0; i < 250; ++i) {
        indexes.push_back(ChunkIndex(stream == 0 ? "ix00" : "ix01", layout_.ids[stream], movi, data, 4096,
                                     [](std::size_t) { return 0u; }));
        data += 4096 * 8;
      }
      ASSERT_TRUE(WriteWithPart(stream, data - (movi + 12), indexes, false));
    }
    ExpectWholeAndCheap();
  }
}

}  // namespace
}  // namespace apptest
