// AVIs whose sizes are wrong where ffmpeg still reads them: OpenDML files
// whose damaged size between parts runs past the next part's head, and
// files without an index whose chunk heads give sizes that end inside the
// next chunk. An unattended export of a project of each, made and run by
// the program under a memory cap, gives the frames and the sound that
// ffmpeg decodes.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ffmpeg_decode.h"
#include "program_fixture.h"
#include "support/odml_avi.h"

namespace apptest {
namespace {

using odml::Bytes;
using odml::PutLe32;

// A size far past the end of every file here.
constexpr uint32_t kPastTheFile = 0x7FFFFFF0;

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The position of the chunk header whose id is id, from from on.
std::size_t HeadOf(const Bytes& b, const char* id, std::size_t from) {
  return b.find(Bytes(id, 4), from);
}

struct Row {
  const char* what;
  Bytes file;
  int frames;        // what ffprobe counts
  Bytes whole;       // the file undamaged
  bool ffmpegSound;  // ffmpeg decodes the sound that the file holds
};

class DamagedSizes : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg makes and decodes the films";
  }

  // seconds of ffmpeg's film.
  Bytes Film(int seconds) {
    const std::string path = File("base" + std::to_string(seconds) + ".avi");
    EXPECT_TRUE(MakeFfmpegFilm(path, seconds));
    return ReadFile(path);
  }

  // A project of film made by the program, then its unattended exports
  // (/avi and /wave) under a memory cap, as ffmpeg decodes them.
  void Export(std::string* frames, std::string* sound) {
    const std::string film = File("film.avi"), project = File("p.tml");
    std::filesystem::remove(project);
    Start();
    MakeProject(project, {film});
    Stop();
    const std::string cap = AddressCap();
    for (const bool video : {true, false}) {
      const std::string out = File(video ? "out.avi" : "out.wav");
      std::filesystem::remove(out);
      std::string errors;
      EXPECT_EQ(RunProgram(Quoted(project) + (video ? " /avi " : " /wave ") + Quoted(out), &errors, cap, 120),
                0)
          << errors;
      if (video) {
        *frames = Frames(out);
      } else {
        *sound = Sound(out);
      }
    }
  }

  // Checks first that ffmpeg reads row's file as the row says, then that
  // the program's exports give ffmpeg's frames and the sound.
  void Check(const Row& row) {
    SCOPED_TRACE(row.what);
    const std::string film = File("film.avi"), whole = File("whole.avi");
    WriteBytes(whole, row.whole);
    WriteBytes(film, row.file);
    const std::string frames = Frames(film);
    ASSERT_EQ(ProbedFrames(film), row.frames) << "ffprobe's count";
    ASSERT_EQ(Lines(frames), static_cast<std::size_t>(row.frames)) << "ffmpeg's frames";
    // The sound the file holds: where ffmpeg reads an index's entries as
    // sound (an "idx1" whose size runs past the file), that of the file
    // undamaged, whose intact OpenDML index names it.
    const std::string sound = row.ffmpegSound ? Sound(film) : Sound(whole);
    ASSERT_FALSE(sound.empty());
    if (!row.ffmpegSound) ASSERT_NE(Sound(film), sound) << "ffmpeg reads more than the sound";
    std::string gotFrames, gotSound;
    Export(&gotFrames, &gotSound);
    EXPECT_EQ(Lines(gotFrames), Lines(frames));
    EXPECT_TRUE(gotFrames == frames) << "the frames differ from ffmpeg's";
    // The export holds the clip's length: where ffmpeg loses a sound chunk
    // with the file (as the program does), silence makes up the rest.
    ASSERT_GE(gotSound.size(), sound.size());
    EXPECT_LT(gotSound.size() - sound.size(), 44100u * 4 / 10) << "bytes more than ffmpeg's sound";
    EXPECT_TRUE(gotSound.compare(0, sound.size(), sound) == 0) << "the sound differs";
    EXPECT_EQ(gotSound.find_first_not_of('\0', sound.size()), std::string::npos) << "no silence after it";
  }
};

// OpenDML files as ffmpeg writes them past 1 GB, laid out small, with one
// size between parts damaged: every part is found, and its intact index
// names every frame.
TEST_F(DamagedSizes, BetweenPartsHideNoPart) {
  odml::Layout four, three;
  Bytes fourParts, threeParts;
  ASSERT_TRUE(odml::MakeParts(Film(4), 4, &fourParts, &four));
  ASSERT_TRUE(odml::MakeParts(Film(3), 3, &threeParts, &three));
  ASSERT_EQ(four.parts.size(), 4u);
  ASSERT_EQ(three.parts.size(), 3u);
  auto damaged = [](Bytes b, std::size_t at, uint32_t size) {
    PutLe32(b, at, size);
    return b;
  };
  const std::size_t idx1 = HeadOf(fourParts, "idx1", 0);
  const std::size_t fourMovi2 = HeadOf(fourParts, "LIST", four.parts[1]);
  const std::size_t threeMovi2 = HeadOf(threeParts, "LIST", three.parts[1]);
  const std::size_t threeMovi1 = HeadOf(threeParts, "movi", 0) - 8;
  const Row rows[] = {
      {"the first part's idx1 running past the file", damaged(fourParts, idx1 + 4, kPastTheFile), 100,
       fourParts, false},
      {"the second part's movi running past the file", damaged(fourParts, fourMovi2 + 4, kPastTheFile), 100,
       fourParts, true},
      {"the second part's movi covering the third part",
       damaged(threeParts, threeMovi2 + 4, static_cast<uint32_t>(threeParts.size() - threeMovi2 - 8)), 75,
       threeParts, true},
      {"the second part's movi of 4 bytes, its type only", damaged(threeParts, threeMovi2 + 4, 4), 75,
       threeParts, true},
      // Walked: its OpenDML index names no part.
      {"the first part's movi running past the file, and no OpenDML index",
       damaged(damaged(damaged(threeParts, threeMovi1 + 4, kPastTheFile), three.indx[0] + 4, 0),
               three.indx[1] + 4, 0),
       75, threeParts, true},
  };
  for (const Row& row : rows) {
    Check(row);
  }
}

// avi as ffmpeg writes it without its index and the index's flag, so that
// readers walk its movi; bytes put in at at (inside movi) with the sizes of
// movi and RIFF kept right.
Bytes Unindexed(const Bytes& avi) {
  Bytes b = avi.substr(0, avi.rfind("idx1"));
  for (const char* id : {"indx", "odml"}) {
    const std::size_t at = b.find(id);
    if (at != Bytes::npos) b.replace(at, 4, "JUNK");
  }
  PutLe32(b, b.find("avih") + 8 + 12, 0);
  const std::size_t movi = b.find("movi");
  PutLe32(b, movi - 4, static_cast<uint32_t>(b.size() - movi));
  PutLe32(b, 4, static_cast<uint32_t>(b.size() - 8));
  return b;
}
Bytes Inserted(Bytes b, std::size_t at, const Bytes& bytes) {
  b.insert(at, bytes);
  const std::size_t movi = b.find("movi");
  PutLe32(b, movi - 4, static_cast<uint32_t>(b.size() - movi));
  PutLe32(b, 4, static_cast<uint32_t>(b.size() - 8));
  return b;
}
Bytes Head(const char* id, uint32_t size) {
  Bytes h(id, 4);
  h += Bytes(4, '\0');
  PutLe32(h, 4, size);
  return h;
}

// A walk over movi that lands where no chunk head lies goes on at the next
// head, as ffmpeg's does, instead of ending there.
TEST_F(DamagedSizes, AHeadWithTheWrongSizeEndsNoWalk) {
  const Bytes plain = Unindexed(Film(3));
  const std::size_t first = plain.find("movi") + 4;
  // The eleventh frame, and the sound chunk after it.
  std::size_t eleventh = first;
  for (int frame = 0;;
       eleventh += 8 + odml::Le32(plain, eleventh + 4) + (odml::Le32(plain, eleventh + 4) & 1)) {
    if (plain.compare(eleventh, 4, "00dc") == 0 && frame++ == 10) break;
  }
  const uint32_t size = odml::Le32(plain, eleventh + 4);
  const std::size_t after = eleventh + 8 + size + (size & 1);
  ASSERT_EQ(plain.compare(after, 4, "01wb"), 0);
  Bytes intoTheSound = plain;
  PutLe32(intoTheSound, eleventh + 4, static_cast<uint32_t>(after + 8 + 100 - eleventh - 8));
  const Row rows[] = {
      // ffmpeg reads the 100 bytes as a frame it cannot decode, then the
      // frames after the first.
      {"a frame head of 100 bytes before the first frame", Inserted(plain, first, Head("00dc", 100)), 74,
       plain, true},
      {"a head past the file, then that one",
       Inserted(plain, first, Head("00dc", kPastTheFile) + Head("00dc", 100)), 74, plain, true},
      // The sound chunk after it is lost, to ffmpeg too.
      {"a frame whose size ends inside the sound chunk after it", intoTheSound, 75, plain, true},
  };
  for (const Row& row : rows) {
    Check(row);
    // The export is a file ffmpeg reads through.
    EXPECT_TRUE(Shell("ffmpeg -v quiet -i " + Quoted(File("out.avi")) + " -f null -")) << row.what;
  }
}

}  // namespace
}  // namespace apptest
