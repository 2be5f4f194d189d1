// AVI heads that claim more than the file holds: an unattended export of
// such a file costs what the file holds, in processor time and in memory,
// whatever the head says.
#include <cstdio>
#include <filesystem>

#include "measured_run.h"
#include "program_fixture.h"
#include "support/sparse_files.h"

namespace apptest {
namespace {

using Bytes = std::string;

void PutLe32(Bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

using Cost = RunCost;

class AviClaims : public ProgramTest {
 protected:
  Cost Measured(const std::string& args, std::string* errors) {
    const Cost c = MeasuredRun([&] { return RunProgram(args, nullptr); });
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
  MakeProject(File("one.tml"), {File("one.avi")});
  MakeProject(File("p.tml"), {huge});
  Stop();
  // What the program itself costs (a build under the sanitizers holds far
  // more of its own) is measured on the same film as ffmpeg wrote it.
  std::string errors;
  const Cost plain = Measured(Quoted(File("one.tml")) + " /avi " + Quoted(File("one-out.avi")), &errors);
  ASSERT_EQ(plain.status, 0) << errors;
  const Cost cost = Measured(Quoted(File("p.tml")) + " /avi " + Quoted(File("out.avi")), &errors);
  ASSERT_EQ(cost.status, 0) << errors;
  // The index held 16 bytes for every 8 of movi: 2.2 GB, half a minute.
  EXPECT_LT(cost.peakKb, plain.peakKb + 100 * 1024) << "KB at the most, beside " << plain.peakKb;
  EXPECT_LT(cost.seconds, plain.seconds + 5.0) << "seconds of processor time, beside " << plain.seconds;
  EXPECT_TRUE(std::filesystem::exists(File("out.avi")));
}

// A plain AVI of frames raw 1920 x 1080 pictures that are holes on disk,
// with its "idx1".
bool WriteSparseRawAvi(const std::string& path, uint32_t frames) {
  const uint32_t width = 1920, height = 1080, picture = width * height * 3;
  Bytes strh(56, '\0'), strf(40, '\0'), avih(56, '\0');
  strh.replace(0, 4, "vids");
  PutLe32(strh, 20, 1);    // scale
  PutLe32(strh, 24, 25);   // rate
  PutLe32(strh, 32, frames);
  PutLe32(strh, 36, picture);
  PutLe32(strf, 0, 40);
  PutLe32(strf, 4, width);
  PutLe32(strf, 8, static_cast<uint32_t>(-static_cast<int32_t>(height)));
  strf[12] = 1;
  strf[14] = 24;
  PutLe32(strf, 20, picture);
  PutLe32(avih, 0, 40000);
  PutLe32(avih, 12, 0x10);  // has an index
  PutLe32(avih, 16, frames);
  PutLe32(avih, 24, 1);
  PutLe32(avih, 32, width);
  PutLe32(avih, 36, height);
  auto chunk = [](const char* id, const Bytes& data) {
    Bytes c = std::string(id, 4) + Bytes(4, '\0') + data;
    PutLe32(c, 4, static_cast<uint32_t>(data.size()));
    return c;
  };
  auto list = [&](const char* type, const Bytes& data) { return chunk("LIST", std::string(type, 4) + data); };
  Bytes head = "RIFF" + Bytes(4, '\0') + "AVI " +
               list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
  const uint64_t movi = head.size() + 8;  // its type field
  const uint64_t moviSize = 4 + uint64_t{frames} * (8 + picture);
  head += "LIST" + Bytes(4, '\0') + "movi";
  PutLe32(head, movi - 4, static_cast<uint32_t>(moviSize));
  Bytes idx1;
  Bytes tail;
  for (uint32_t i = 0; i < frames; ++i) {
    Bytes e(16, '\0');
    e.replace(0, 4, "00db");
    PutLe32(e, 4, 0x10);
    PutLe32(e, 8, 4 + i * (8 + picture));
    PutLe32(e, 12, picture);
    idx1 += e;
  }
  tail = chunk("idx1", idx1);
  const uint64_t end = movi + moviSize + tail.size();
  PutLe32(head, 4, static_cast<uint32_t>(end - 8));
  if (!WriteSparseFile(path, std::vector<unsigned char>(head.begin(), head.end()), static_cast<int64_t>(end)))
    return false;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) return false;
  bool ok = true;
  for (uint32_t i = 0; i < frames && ok; ++i) {
    Bytes h = "00db" + Bytes(4, '\0');
    PutLe32(h, 4, picture);
    ok = fseeko(f, static_cast<off_t>(movi + 4 + uint64_t{i} * (8 + picture)), SEEK_SET) == 0 &&
         std::fwrite(h.data(), 1, 8, f) == 8;
  }
  ok = ok && fseeko(f, static_cast<off_t>(movi + moviSize), SEEK_SET) == 0 &&
       std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
  return std::fclose(f) == 0 && ok;
}

TEST_F(AviClaims, AnExportPastWhatAnAviHoldsIsRefusedBeforeItIsWritten) {
  // 400 pictures of 6 MB: 2.5 GB, past the 2 GB a plain AVI keeps within
  // every reader's reach.
  const std::string source = File("raw.avi");
  ASSERT_TRUE(WriteSparseRawAvi(source, 400));
  Start();
  MakeProject(File("p.tml"), {source});
  Stop();
  const std::string out = File("out.avi");
  std::string errors;
  const Cost cost = Measured(Quoted(File("p.tml")) + " /avi " + Quoted(out), &errors);
  EXPECT_NE(cost.status, 0) << errors;
  EXPECT_NE(errors.find("File '" + out + "' would be larger than 2 GB, more than an AVI file can hold."),
            std::string::npos)
      << errors;
  EXPECT_FALSE(std::filesystem::exists(out));
  // Refused at once, not after writing 2 GB.
  EXPECT_LT(cost.seconds, 5.0) << "seconds of processor time";
}

}  // namespace
}  // namespace apptest
