// An AVI without an index whose movi holds millions of empty chunks among
// its frames: an unattended export walks them for about what reading the
// file costs, and gives the frames the same file gives without them.
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "measured_run.h"
#include "program_fixture.h"

namespace apptest {
namespace {

using Bytes = std::string;

uint32_t Le32(const Bytes& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
void PutLe32(Bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// avi without its idx1 (and the header's flag that promises one), with
// junk empty "JUNK" chunks put in at the start of movi.
Bytes WithoutIndex(Bytes avi, std::size_t junk) {
  const std::size_t idx1 = avi.rfind("idx1");
  EXPECT_NE(idx1, Bytes::npos) << "ffmpeg wrote no index";
  if (idx1 == Bytes::npos) return avi;
  avi.resize(idx1);
  const std::size_t avih = avi.find("avih");
  PutLe32(avi, avih + 8 + 12, Le32(avi, avih + 8 + 12) & ~0x10u);  // AVIF_HASINDEX
  const std::size_t movi = avi.find("movi");
  Bytes chunks(8 * junk, '\0');
  for (std::size_t i = 0; i < junk; ++i) chunks.replace(8 * i, 4, "JUNK");
  avi.insert(movi + 4, chunks);
  PutLe32(avi, movi - 4, Le32(avi, movi - 4) + static_cast<uint32_t>(chunks.size()));
  PutLe32(avi, 4, static_cast<uint32_t>(avi.size() - 8));
  return avi;
}

std::string Frames(const std::string& path) {
  std::string lines;
  Shell("ffmpeg -v quiet -i " + Quoted(path) + " -map 0:v:0 -f framemd5 -", &lines);
  std::string sums;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') sums += line.substr(line.rfind(',') + 1) + "\n";
  }
  return sums;
}

class ManyChunks : public ProgramTest {};

TEST_F(ManyChunks, CostAboutWhatReadingTheFileCosts) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes and decodes the films";
  ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25 -t 3 -c:v mjpeg -q:v 5 " +
                    Quoted(File("base.avi"))));
  const Bytes base = ReadFile(File("base.avi"));
  // 16 MB of chunk heads and nothing else: a walk that reads each head on
  // its own takes seconds over them, the whole export otherwise well under
  // one.
  constexpr std::size_t kChunks = 2'000'000;
  const struct {
    const char* name;
    std::size_t junk;
  } files[] = {{"plain.avi", 0}, {"junk.avi", kChunks}};
  double cpu[2] = {};
  std::string frames[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(files[i].name);
    const std::string path = File(files[i].name), project = path + ".tml", out = path + ".out.avi";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << WithoutIndex(base, files[i].junk);
    Start();
    MakeProject(project, {path});
    Stop();
    std::string errors;
    const double before = ChildrenSeconds();
    ASSERT_EQ(RunProgram(Quoted(project) + " /avi " + Quoted(out), &errors, "", 120), 0) << errors;
    cpu[i] = ChildrenSeconds() - before;
    frames[i] = Frames(out);
  }
  EXPECT_EQ(std::count(frames[0].begin(), frames[0].end(), '\n'), 75);
  EXPECT_EQ(frames[1], frames[0]);
  EXPECT_LT(cpu[1], 2 * cpu[0]) << "seconds of processor time with " << kChunks << " empty chunks, against "
                                << cpu[0] << " without them";
}

}  // namespace
}  // namespace apptest
