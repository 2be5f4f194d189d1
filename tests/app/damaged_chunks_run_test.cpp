// An AVI without an index whose movi holds chunks that claim more bytes than
// the file holds: an unattended export steps over each of them as ffmpeg
// does, gives every frame and the sound that follow them, and costs about
// what the same bytes cost as whole chunks.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "measured_run.h"
#include "program_fixture.h"
#include "support/le_bytes.h"

namespace apptest {
namespace {

using Bytes = std::string;

using lebytes::PutLe32;

// A size far past the end of every file here.
constexpr uint32_t kPastTheFile = 0x7FFFFFF0;

// count chunk heads of id at the start of movi, each followed by gap bytes:
// head i claims size(i) bytes. The gaps hold bytes that begin no chunk
// (random, each past ASCII, as compressed data may), or are left holes of
// zeros on disk.
struct Heads {
  const char* id;
  std::size_t count;
  uint32_t gap;
  std::function<uint32_t(std::size_t)> size;
  bool holes = false;
};

// avi as ffmpeg writes it, without its indexes and their flag (so that
// readers walk its movi), with heads put in before its first chunk; written
// to path, sparse where the heads leave holes.
bool WriteWithHeads(const std::string& path, const Bytes& avi, const Heads& heads) {
  Bytes b = avi.substr(0, avi.rfind("idx1"));
  for (const char* id : {"indx", "odml"}) {
    const std::size_t at = b.find(id);
    if (at != Bytes::npos) b.replace(at, 4, "JUNK");
  }
  PutLe32(b, b.find("avih") + 8 + 12, 0);  // flags: no index
  const std::size_t movi = b.find("movi");
  const uint64_t added = uint64_t{heads.count} * (8 + heads.gap);
  PutLe32(b, movi - 4, static_cast<uint32_t>(b.size() - movi + added));
  PutLe32(b, 4, static_cast<uint32_t>(b.size() - 8 + added));
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  auto put = [&](const Bytes& bytes, uint64_t at) {
    return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(bytes.size());
  };
  bool ok = put(b.substr(0, movi + 4), 0) && ftruncate(fd, static_cast<off_t>(b.size() + added)) == 0;
  std::mt19937 random(11);
  Bytes run;  // heads and written gaps, put out a few MB at a time
  uint64_t runAt = movi + 4;
  for (std::size_t i = 0; i < heads.count && ok; ++i) {
    Bytes head(8, '\0');
    head.replace(0, 4, heads.id);
    PutLe32(head, 4, heads.size(i));
    run += head;
    if (!heads.holes) {
      for (uint32_t k = 0; k < heads.gap; ++k) run += static_cast<char>(0x80 | (random() & 0x7F));
    }
    if (heads.holes || run.size() > (4u << 20) || i + 1 == heads.count) {
      ok = put(run, runAt);
      runAt += run.size() + (heads.holes ? heads.gap : 0);
      run.clear();
    }
  }
  ok = ok && put(b.substr(movi + 4), movi + 4 + added);
  return close(fd) == 0 && ok;
}

std::string Decoded(const std::string& path, const char* what) {
  std::string out;
  Shell("ffmpeg -v quiet -i " + Quoted(path) + " " + what + " -", &out);
  return out;
}

// One checksum per frame of the first picture stream.
std::string Frames(const std::string& path) {
  std::string sums;
  std::istringstream in(Decoded(path, "-map 0:v:0 -f framemd5"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') sums += line.substr(line.rfind(',') + 1) + "\n";
  }
  return sums;
}

std::string Sound(const std::string& path) { return Decoded(path, "-map 0:a:0 -f s16le"); }

class DamagedChunks : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes and decodes the films";
    // Three seconds: 75 frames and their sound.
    ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi "
                      "-i sine=frequency=440:sample_rate=44100 -t 3 -c:v mjpeg -q:v 5 -c:a pcm_s16le -ac 2 " +
                      Quoted(File("base.avi"))));
    base_ = ReadFile(File("base.avi"));
  }

  // Runs the export of a project of path as a clip into out (/avi or /wave);
  // the processor time it took.
  double Export(const std::string& path, const std::string& kind, const std::string& out) {
    const std::string project = path + ".tml";
    if (!std::filesystem::exists(project)) {
      Start();
      MakeProject(project, {path});
      Stop();
    }
    std::string errors;
    const double before = ChildrenSeconds();
    EXPECT_EQ(RunProgram(Quoted(project) + " " + kind + " " + Quoted(out), &errors, "", 120), 0) << errors;
    return ChildrenSeconds() - before;
  }

  Bytes base_;
};

// 1204 damaged frame chunks, each followed by 69 KB, before the 75 good
// frames: 84 MB, every search of which has to be passed.
TEST_F(DamagedChunks, AreSteppedOverAsFfmpegStepsOverThem) {
  const std::string path = File("damaged.avi");
  ASSERT_TRUE(WriteWithHeads(path, base_, {"00dc", 1204, 69 * 1024, [](std::size_t) { return kPastTheFile; }}));
  const std::string frames = Frames(path), sound = Sound(path);
  ASSERT_EQ(std::count(frames.begin(), frames.end(), '\n'), 75) << "ffmpeg's frames of " << path;
  ASSERT_EQ(frames, Frames(File("base.avi")));
  ASSERT_FALSE(sound.empty());

  Export(path, "/avi", File("out.avi"));
  EXPECT_EQ(Frames(File("out.avi")), frames);
  Export(path, "/wave", File("out.wav"));
  const std::string got = Sound(File("out.wav"));
  EXPECT_EQ(got.size(), sound.size());
  EXPECT_TRUE(got == sound) << "the sound differs from ffmpeg's";
}

// The same bytes as whole chunks and as chunks whose heads claim more than
// the file holds: the searches over the damaged ones cost about a read of
// what they pass, and lose nothing after them.
TEST_F(DamagedChunks, CostAboutWhatTheSameBytesCostAsWholeChunks) {
  const std::string expected = Frames(File("base.avi"));
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 75);
  constexpr std::size_t kHeads = 1'000'000;
  constexpr uint32_t kMegabyte = 1 << 20;
  const struct {
    const char* what;
    std::size_t count;
    uint32_t gap;
    std::function<uint32_t(std::size_t)> damaged;  // the size head i claims
    bool holes;
  } cases[] = {
      // 16 MB: each search finds a whole chunk eight bytes on.
      {"a million damaged heads, each before an empty chunk", 2 * kHeads, 0,
       [](std::size_t i) { return i % 2 == 0 ? kPastTheFile : 0u; }, false},
      // 1 GB of zeros on disk (holes): one search passes all of it.
      {"a thousand damaged chunks of 1 MB", 1024, kMegabyte - 8, [](std::size_t) { return kPastTheFile; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double cpu[2] = {};
    for (const bool damaged : {false, true}) {
      const std::string path = File(damaged ? "damaged.avi" : "whole.avi"), out = File("out.avi");
      std::filesystem::remove(path + ".tml");
      std::filesystem::remove(out);
      const uint32_t gap = c.gap;
      const auto whole = [gap](std::size_t) { return gap; };
      ASSERT_TRUE(WriteWithHeads(path, base_, {"JUNK", c.count, c.gap, damaged ? c.damaged : whole, c.holes}));
      cpu[damaged] = Export(path, "/avi", out);
      EXPECT_EQ(Frames(out), expected) << (damaged ? "damaged" : "whole");
    }
    EXPECT_LT(cpu[1], 2 * cpu[0] + 1.0) << "seconds of processor time with damaged chunks, against " << cpu[0]
                                        << " with the same bytes as whole chunks";
  }
}

}  // namespace
}  // namespace apptest
