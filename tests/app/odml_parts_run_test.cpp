// OpenDML AVIs of three parts, as ffmpeg writes files past 1 GB, damaged
// where ffmpeg still reads every frame: an unattended export gives the
// frames and the sound ffmpeg decodes, and an index that names the same
// spot again and again costs what the file holds, not what it claims.
#include <filesystem>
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


class OdmlParts : public ProgramTest {
 protected:
  // Three seconds of MJPEG pictures and stereo sound laid out in three
  // parts (film.avi), and a project of it (p.tml) whose clips later runs
  // read from whatever film.avi then holds.
  void SetUp() override {
    ProgramTest::SetUp();
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes and decodes the films";
    ASSERT_TRUE(MakeFfmpegFilm(File("base.avi")));
    ASSERT_TRUE(odml::MakeParts(ReadFile(File("base.avi")), 3, &film_, &layout_));
    ASSERT_EQ(layout_.parts.size(), 3u);
    ASSERT_EQ(layout_.ids.size(), 2u);
    film = File("film.avi");
    WriteBytes(film, film_);
    frames_ = Frames(film);
    sound_ = Sound(film);
    // The parts hold what ffmpeg wrote.
    ASSERT_EQ(std::count(frames_.begin(), frames_.end(), '\n'), 75);
    ASSERT_EQ(frames_, Frames(File("base.avi")));
    ASSERT_EQ(sound_.size(), 3u * 44100 * 4);
    ASSERT_EQ(sound_, Sound(File("base.avi")));
    Start();
    MakeProject(File("p.tml"), {film});
    ASSERT_EQ(FilmList.Count(), 1);
    ASSERT_TRUE(FilmList.First()->video != nullptr && FilmList.First()->audio != nullptr) << "a clip of both";
    Stop();
  }

  // The program's export of the project's film (/avi) or sound (/wave),
  // decoded by ffmpeg, and what the run cost. environment: words before
  // the program on its command line.
  std::string Export(bool video, RunCost* cost, const std::string& environment = "") {
    const std::string out = File(video ? "out.avi" : "out.wav");
    std::filesystem::remove(out);
    const std::string args = Quoted(File("p.tml")) + (video ? " /avi " : " /wave ") + Quoted(out);
    *cost = MeasuredRun([&] { return RunProgram(args, nullptr, environment, 120); });
    EXPECT_EQ(cost->status, 0) << ReadFile(File("stderr.txt"));
    return video ? Frames(out) : Sound(out);
  }

  std::string film;
  Bytes film_;
  odml::Layout layout_;
  std::string frames_, sound_;
};

TEST_F(OdmlParts, DamagedHeadsAndPartChainsGiveEveryFrameAndTheWholeSound) {
  const std::size_t second = layout_.parts[1], third = layout_.parts[2];
  const struct {
    const char* what;
    std::size_t at;
    uint32_t value;
  } damages[] = {
      {"a dmlh total of 10 frames", layout_.dmlh, 10},
      {"a second part's RIFF size of 0", second + 4, 0},
      {"a second part's RIFF size of 4, its type only", second + 4, 4},
      {"a second part's RIFF size covering the third part", second + 4,
       static_cast<uint32_t>(film_.size() - second - 8)},
      {"a second part's RIFF size ending inside the third part", second + 4,
       static_cast<uint32_t>(third + 100 - second - 8)},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes b = film_;
    odml::PutLe32(b, d.at, d.value);
    WriteBytes(film, b);
    ASSERT_EQ(Frames(film), frames_) << "ffmpeg reads it whole";
    ASSERT_EQ(Sound(film), sound_) << "ffmpeg reads it whole";
    RunCost cost;
    const std::string frames = Export(true, &cost), sound = Export(false, &cost);
    EXPECT_TRUE(frames == frames_) << std::count(frames.begin(), frames.end(), '\n') << " frames";
    EXPECT_TRUE(sound == sound_) << sound.size() << " bytes of sound";
  }
}

TEST_F(OdmlParts, AnIndexNamingOneSpotOverAndOverCostsWhatTheFileHolds) {
  // What the program itself costs (a build under the sanitizers holds far
  // more of its own) is measured on the undamaged film.
  RunCost plain[2];
  ASSERT_EQ(Export(true, &plain[1]), frames_);
  ASSERT_TRUE(Export(false, &plain[0]) == sound_);
  const std::string cap = AddressCap();
  // One chunk index after the last part, sparse: its entries all name the
  // first chunk of the stream (offset 0, size 0), 16 million of them in
  // 128 MB, 500 million in 4 GB. The stream's own indexes are left in the
  // parts, named by nothing: only the walk finds its chunks.
  for (const int64_t size : {int64_t{128} << 20, int64_t{512} << 20, int64_t{4} << 30}) {
    for (int stream = 0; stream < 2; ++stream) {
      SCOPED_TRACE(std::to_string(size >> 20) + " MB, an index of the " + (stream == 0 ? "video" : "sound"));
      Bytes b = film_;
      const std::size_t at = b.size();
      const uint64_t bytes = static_cast<uint64_t>(size) - at - 8;
      Bytes ix = Bytes("ix0") + static_cast<char>('0' + stream) + Bytes(4 + 24, '\0');
      odml::PutLe32(ix, 4, static_cast<uint32_t>(bytes));
      odml::PutLe16(ix, 8, 2);
      ix[11] = 1;  // an index of chunks
      odml::PutLe32(ix, 12, static_cast<uint32_t>((bytes - 24) / 8));
      odml::PutLe32(ix, 16, layout_.ids[stream]);
      odml::PutLe64(ix, 20, layout_.firstData[stream]);
      b += ix;
      const std::size_t indx = layout_.indx[stream];
      odml::PutLe32(b, indx + 4, 1);
      odml::PutLe64(b, indx + 24, at);
      odml::PutLe32(b, indx + 32, static_cast<uint32_t>(bytes + 8));
      ASSERT_TRUE(WriteSparseFile(film, std::vector<unsigned char>(b.begin(), b.end()), size))
          << "the file system holds no file of " << size << " bytes";
      for (const bool video : {true, false}) {
        SCOPED_TRACE(video ? "the film" : "the sound");
        RunCost cost;
        const std::string got = Export(video, &cost, cap);
        EXPECT_TRUE(got == (video ? frames_ : sound_)) << got.size() << " bytes decoded";
        const RunCost& base = plain[video];
        // An index taken at its word held 784 MB for 128 MB, 24 GB for 4 GB.
        EXPECT_LT(cost.peakKb, base.peakKb + 64 * 1024) << "KB at the most, beside " << base.peakKb;
        EXPECT_LT(cost.seconds, base.seconds + 2.0) << "seconds of processor time, beside " << base.seconds;
      }
    }
  }
  std::filesystem::remove(film);
}

}  // namespace
}  // namespace apptest
