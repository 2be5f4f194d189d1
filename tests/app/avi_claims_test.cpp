// AVI heads that claim more than the file holds: an unattended export of
// such a file costs what the file holds, in processor time and in memory,
// whatever the head says.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "program_fixture.h"
#include "support/sparse_files.h"

namespace apptest {
namespace {

using Bytes = std::string;

void PutLe32(Bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

struct Cost {
  int status = -1;
  double seconds = 0;  // processor time
  long peakKb = 0;     // the largest resident size
};

class AviClaims : public ProgramTest {
 protected:
  // RunProgram from a process of its own, so that what its children cost
  // is the program's alone, not that of the tools the test ran before.
  Cost Measured(const std::string& args, std::string* errors) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeEnds[0]);
      Cost c;
      c.status = RunProgram(args, nullptr);
      rusage usage;
      getrusage(RUSAGE_CHILDREN, &usage);
      c.seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      c.peakKb = usage.ru_maxrss;
      const bool sent = write(pipeEnds[1], &c, sizeof c) == static_cast<ssize_t>(sizeof c);
      _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    Cost c;
    if (pid < 0 || read(pipeEnds[0], &c, sizeof c) != static_cast<ssize_t>(sizeof c)) c = Cost{};
    close(pipeEnds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    *errors = ReadFile(File("stderr.txt"));
    return c;
  }
};

TEST_F(AviClaims, AHeadOfCountlessFramesOverAHugeMoviCostsWhatTheFileHolds) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the source";
  // One raw frame; its head is made to claim 0xFFFFFFFF frames and no
  // index, and its movi to run on for 1.1 GB of zeros (a hole on disk).
  ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=25 -frames:v 1 -c:v rawvideo "
                    "-pix_fmt bgr24 " +
                    Quoted(File("one.avi"))));
  Bytes b = ReadFile(File("one.avi"));
  const std::size_t avih = b.find("avih"), movi = b.find("movi"), idx1 = b.find("idx1");
  ASSERT_NE(avih, Bytes::npos);
  ASSERT_NE(movi, Bytes::npos);
  ASSERT_NE(idx1, Bytes::npos);
  b.resize(idx1);
  // ffmpeg's own index of its frames goes too: only the walk finds them.
  for (const char* id : {"indx", "odml"}) {
    const std::size_t at = b.find(id);
    if (at != Bytes::npos) b.replace(at, 4, "JUNK");
  }
  const int64_t size = int64_t{1100} << 20;
  PutLe32(b, 4, static_cast<uint32_t>(size - 8));
  PutLe32(b, movi - 4, static_cast<uint32_t>(size - movi));
  PutLe32(b, avih + 8 + 12, 0);            // flags: no index
  PutLe32(b, avih + 8 + 16, 0xFFFFFFFF);   // total frames
  const std::string huge = File("huge.avi");
  ASSERT_TRUE(WriteSparseFile(huge, std::vector<unsigned char>(b.begin(), b.end()), size));

  Start();
  MakeProject(File("p.tml"), {huge});
  Stop();
  std::string errors;
  const Cost cost = Measured(Quoted(File("p.tml")) + " /avi " + Quoted(File("out.avi")), &errors);
  ASSERT_EQ(cost.status, 0) << errors;
  // The index held 16 bytes for every 8 of movi: 2.2 GB, half a minute.
  EXPECT_LT(cost.peakKb, 100 * 1024) << "KB at the most";
  EXPECT_LT(cost.seconds, 5.0) << "seconds of processor time";
  EXPECT_TRUE(std::filesystem::exists(File("out.avi")));
}

}  // namespace
}  // namespace apptest
