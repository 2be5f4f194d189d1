// The sizes of an AVI's parts are what its writer meant to write: a
// three-part OpenDML film with one size damaged, a part's head inside a
// frame's data, and a capture cut off before it closed its file (its sizes
// never written, no "idx1") give, through unattended exports of a project
// of the film (/avi and /wave, made by the program under a memory cap),
// every frame ffprobe counts and the whole sound.
#include <filesystem>
#include <functional>
#include <set>

#include "ffmpeg_decode.h"
#include "program_fixture.h"
#include "support/odml_avi.h"

namespace apptest {
namespace {

using odml::Bytes;
using odml::PutLe32;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A part's head as a writer puts it before a part's movi, here with an
// empty movi.
const Bytes kPartHead = Bytes("RIFF") + Bytes("\x10\0\0\0", 4) + "AVIXLIST" + Bytes("\x04\0\0\0", 4) + "movi";

class PartSizes : public ProgramTest {
 protected:
  // Three seconds of ffmpeg's film (75 frames in three parts in
  // odml_), and a project of film.avi, which each row then rewrites.
  void SetUp() override {
    ProgramTest::SetUp();
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg makes and decodes the films";
    ASSERT_TRUE(MakeFfmpegFilm(File("base.avi")));
    plain_ = ReadFile(File("base.avi"));
    ASSERT_TRUE(odml::MakeParts(plain_, 3, &odml_, &layout_));
    ASSERT_EQ(layout_.parts.size(), 3u);
    frames_ = LinesOf(Frames(File("base.avi")));
    sound_ = Sound(File("base.avi"));
    ASSERT_EQ(frames_.size(), 75u);
    ASSERT_EQ(sound_.size(), 3u * 44100 * 4);
    // Each part's movi head, and where each frame's data lie.
    for (std::size_t part = 0; part < 3; ++part) {
      movi_.push_back(odml_.find("movi", layout_.parts[part]) - 8);
      const std::size_t end = movi_.back() + 8 + odml::Le32(odml_, movi_.back() + 4);
      for (const odml::Chunk& c : odml::ChunksIn(odml_, movi_.back() + 12, end)) {
        if (c.id == layout_.ids[0]) frameData_.push_back({c.data(), c.size});
      }
    }
    ASSERT_EQ(frameData_.size(), 75u);
    film_ = File("film.avi");
    WriteBytes(film_, odml_);
    Start();
    MakeProject(File("p.tml"), {film_});
    Stop();
  }

  // The film's exports, as ffmpeg decodes them: its frames (video) or
  // its sound.
  std::string Export(bool video) {
    const std::string cap = AddressCap();
    const std::string out = File(video ? "out.avi" : "out.wav");
    std::filesystem::remove(out);
    std::string errors;
    EXPECT_EQ(RunProgram(Quoted(File("p.tml")) + (video ? " /avi " : " /wave ") + Quoted(out), &errors, cap, 120),
              0)
        << errors;
    return video ? Frames(out) : Samples(out);
  }

  // The samples of the program's WAVE as ffmpeg decodes them to 16 bits:
  // its data as they are where they are 16-bit PCM, as the film's are.
  static std::string Samples(const std::string& path) {
    const Bytes b = ReadFile(path);
    std::size_t fmt = Bytes::npos, data = Bytes::npos;
    for (std::size_t p = 12; p + 8 <= b.size(); p += 8 + odml::Le32(b, p + 4) + (odml::Le32(b, p + 4) & 1)) {
      if (b.compare(p, 4, "fmt ") == 0) fmt = p + 8;
      if (b.compare(p, 4, "data") == 0) data = p;
    }
    if (b.compare(0, 4, "RIFF") != 0 || fmt == Bytes::npos || data == Bytes::npos || fmt + 16 > b.size() ||
        odml::Le32(b, fmt) != 0x00020001 || (odml::Le32(b, fmt + 12) >> 16) != 16)
      return Sound(path);
    return b.substr(data + 8, odml::Le32(b, data + 4));
  }

  // The video chunks ffprobe counts, decodable or not.
  static int Packets(const std::string& path) {
    std::string out;
    Shell("ffprobe -v quiet -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 " +
              Quoted(path),
          &out);
    return std::atoi(out.c_str());
  }

  // film as the film: ffprobe reads every frame of it, and the program
  // gives them, equal to ffmpeg's decode of the undamaged film except
  // those whose data were touched, and the whole sound. Where every
  // frame's data were touched, none decodes: ffprobe's count is of the
  // frames' chunks.
  void Check(const std::string& what, const Bytes& film, const std::set<std::size_t>& touched = {}) {
    SCOPED_TRACE(what);
    WriteBytes(film_, film);
    if (touched.size() < frames_.size()) {
      ASSERT_EQ(ProbedFrames(film_), 75) << "ffprobe's count";
    } else {
      ASSERT_EQ(Packets(film_), 75) << "ffprobe's count of chunks";
    }
    const std::vector<std::string> got = LinesOf(Export(true));
    if (touched.size() < frames_.size()) {
      EXPECT_EQ(got.size(), frames_.size()) << "frames";
    } else {
      EXPECT_EQ(Packets(File("out.avi")), 75) << "frames";
    }
    for (std::size_t i = 0; i < std::min(got.size(), frames_.size()); ++i) {
      if (touched.count(i) == 0 && got[i] != frames_[i]) {
        ADD_FAILURE() << "frame " << i << " differs from ffmpeg's";
        break;
      }
    }
    const std::string sound = Export(false);
    EXPECT_TRUE(sound == sound_) << "the sound differs: " << sound.size() << " bytes";
  }

  // The size at at set to size, or moved by size (relative).
  static Bytes Sized(Bytes b, std::size_t at, std::int64_t size, bool relative) {
    PutLe32(b, at, static_cast<uint32_t>(relative ? odml::Le32(b, at) + size : size));
    return b;
  }
  // Without the OpenDML index: each stream's "indx" names no index.
  Bytes WithoutIndx(Bytes b) const {
    for (const std::size_t indx : layout_.indx) PutLe32(b, indx + 4, 0);
    return b;
  }

  std::string film_;
  Bytes plain_, odml_;
  odml::Layout layout_;
  std::vector<std::string> frames_;
  std::string sound_;
  std::vector<std::size_t> movi_;  // each part's movi head
  struct Data {
    std::size_t at;
    uint32_t size;
  };
  std::vector<Data> frameData_;
};

// Each size of each part (its RIFF and its movi) damaged, with and without
// the OpenDML index: an intact index locates the chunks whatever the sizes
// say, and without one the chunks and the parts' heads are walked.
TEST_F(PartSizes, ADamagedSizeOfAnyPartHidesNoFrame) {
  struct Size {
    const char* what;
    std::int64_t value;
    bool relative;
  };
  const Size sizes[] = {
      {"0", 0, false},
      {"4", 4, false},
      {"one more", 1, true},
      {"one less", -1, true},
      {"100,000 less", -100000, true},
      {"0x7FFFFFF0", 0x7FFFFFF0, false},
      {"0xFFFFFFFF", 0xFFFFFFFF, false},
  };
  for (const bool indexed : {true, false}) {
    const Bytes film = indexed ? odml_ : WithoutIndx(odml_);
    for (std::size_t part = 0; part < 3; ++part) {
      for (const bool movi : {false, true}) {
        const std::size_t at = (movi ? movi_[part] : layout_.parts[part]) + 4;
        for (const Size& size : sizes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
          // A sanitizer's build, whose runs are slow, takes the sizes of
          // the movi lists, with the OpenDML index, up to one more.
          if (!indexed || !movi || &size - sizes > 2) continue;
#endif
          Check(std::string(indexed ? "" : "no OpenDML index, ") + "part " + std::to_string(part + 1) +
                    (movi ? " movi " : " RIFF ") + size.what,
                Sized(film, at, size.value, size.relative));
        }
      }
    }
  }
}

// Bytes that read as a part's head inside a frame's data are no part, with
// a movi size damaged, so that the parts are looked for.
TEST_F(PartSizes, APartHeadInsideAFrameEndsNoPart) {
  // film with a part's head in the middle of each frame of frames, count
  // of them a frame where it holds them.
  auto withHeads = [&](Bytes b, const std::vector<std::size_t>& frames, std::size_t count) {
    for (const std::size_t f : frames) {
      const Data& d = frameData_[f];
      const std::size_t n = std::min<std::size_t>(count, d.size / kPartHead.size() - 2);
      for (std::size_t k = 0; k < n; ++k) b.replace(d.at + 32 + k * kPartHead.size(), kPartHead.size(), kPartHead);
    }
    return b;
  };
  std::vector<std::size_t> all(75);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::size_t heads = 0;
  for (const Data& d : frameData_) heads += std::min<std::size_t>(32, d.size / kPartHead.size() - 2);
  ASSERT_GE(heads, 2400u);
  const std::set<std::size_t> everyFrame(all.begin(), all.end());
  const std::size_t movi1 = movi_[0] + 4, movi2 = movi_[1] + 4;
  for (const bool indexed : {true, false}) {
    const Bytes film = indexed ? odml_ : WithoutIndx(odml_);
    const std::string index = indexed ? "" : "no OpenDML index, ";
    Check(index + "a head in frame 10, the first movi past the file",
          Sized(withHeads(film, {10}, 1), movi1, 0x7FFFFFF0, false), {10});
    Check(index + "a head in frame 40, the second movi past the file",
          Sized(withHeads(film, {40}, 1), movi2, 0x7FFFFFF0, false), {40});
    Check(index + "a head in frame 40, the second movi of 0", Sized(withHeads(film, {40}, 1), movi2, 0, false),
          {40});
    Check(index + "32 heads in every frame, the first movi past the file",
          Sized(withHeads(film, all, 32), movi1, 0x7FFFFFF0, false), everyFrame);
    Check(index + "32 heads in every frame, the first movi of 0", Sized(withHeads(film, all, 32), movi1, 0, false),
          everyFrame);
  }
}

// ffmpeg's own film cut off before its writer closed it: no "idx1", and
// the sizes of RIFF and movi as a capture leaves them.
TEST_F(PartSizes, ACaptureCutOffBeforeItClosedItsFileOpens) {
  const std::size_t movi = plain_.find("movi") - 8;
  const Bytes cut = plain_.substr(0, plain_.rfind("idx1"));
  auto capture = [&](uint32_t riffSize, uint32_t moviSize) {
    Bytes b = cut;
    PutLe32(b, 4, riffSize);
    PutLe32(b, movi + 4, moviSize);
    return b;
  };
  // As ffmpeg leaves a capture it was killed in: sizes of 0xFFFFFFFF, and
  // no frames counted in its header.
  Bytes killed = capture(0xFFFFFFFF, 0xFFFFFFFF);
  PutLe32(killed, layout_.avih + 16, 0);
  Check("sizes 0", capture(0, 0));
  Check("sizes of empty lists", capture(4, 4));
  Check("RIFF 0, movi of an empty list", capture(0, 4));
  Check("sizes 0xFFFFFFFF and no frames counted", killed);
}

}  // namespace
}  // namespace apptest
