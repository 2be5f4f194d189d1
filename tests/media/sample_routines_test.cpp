/*
 * Tests the routines SelectSampleRoutines picks for a WAVEFORMATEX and a sample type. ToFloat
 * converts a block's raw samples in place to floats on the 16-bit scale and rewrites the block's
 * format. The gain routines mix a float block into mono or stereo output with fixed or ramped
 * gains, and the envelope routines scale whole frames. Raw bytes are laid into float memory, so
 * each routine works in the buffer it is given; a sentinel float or an exact-size allocation
 * exposes any write past the samples. Further tests cover how formats are classified and the
 * writers for 24-bit, float and silent output.
 */
#include "media/sample_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// nAvgBytesPerSec is derived as rate × blockAlign; every other field not set here stays zero.
WAVEFORMATEX Format(WORD tag, WORD channels, WORD bits, WORD blockAlign, DWORD rate = 44100) {
  WAVEFORMATEX f{};
  f.wFormatTag = tag;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = blockAlign;
  f.nAvgBytesPerSec = rate * blockAlign;
  return f;
}

// A block over raw bytes with room for the float result.
struct RawBlock {
  std::vector<float> memory;
  SampleBlock block;
  RawBlock(const WAVEFORMATEX& f, const std::vector<BYTE>& raw) {
    const LONG frames = static_cast<LONG>(raw.size() / f.nBlockAlign);
    // The float memory holds the larger of the converted sample count and the raw bytes, plus one
    // sentinel. Example: 5 signed 8-bit bytes give max(5, 2) + 1 = 6 floats. raw.size() / 4 + 1
    // keeps the copied bytes off the last float, so only a conversion that runs too far can change
    // the -1.
    memory.assign(std::max(static_cast<size_t>(frames) * f.nChannels, raw.size() / 4 + 1) + 1, -1.0f);
    std::memcpy(memory.data(), raw.data(), raw.size());
    block.data = memory.data();
    block.requested = frames;
    block.held = frames;
    block.capacity = frames;
    block.format = BlockFormatOf(f);
  }
  // Only the first held × channels floats are the result; the sentinel is left out.
  std::vector<float> Floats() const {
    return std::vector<float>(memory.begin(), memory.begin() + block.held * block.format.nChannels);
  }
};

std::vector<float> Convert(const WAVEFORMATEX& f, LONG type, const std::vector<BYTE>& raw) {
  RawBlock b(f, raw);
  SelectSampleRoutines(f, type).ToFloat(&b.block);
  // The sentinel sits just past the room the samples need, so any change to it means ToFloat wrote
  // too far.
  EXPECT_EQ(b.memory.back(), -1.0f) << "wrote past the converted samples";
  return b.Floats();
}

struct ToFloatCase {
  const char* name;
  WAVEFORMATEX format;
  LONG type;
  std::vector<BYTE> raw;
  std::vector<float> expected;
};

TEST(ToFloat, ConvertsEverySampleTypeToTheSixteenBitScale) {
  // The largest 24-bit value, 0x7FFFFF, divided by 256 is 32767.99609375; 24-bit samples are
  // divided by 256 rather than clipped to 32767.
  const float kMax24 = 8388607.0f * 256.0f / 65536.0f;  // 32767.99609375
  // Unsigned 8-bit is recentred on 128 and multiplied by 256: 255 gives 127 × 256 = 32512. Signed
  // 8-bit skips the recentring, so 0x80 gives -128 × 256 = -32768.
  const std::vector<ToFloatCase> cases = {
      {"unsigned 8", Format(1, 1, 8, 1), kSampleLittleEndian, {128, 0, 255, 129}, {0, -32768, 32512, 256}},
      {"signed 8 keeps its sign", Format(1, 1, 8, 1), kSampleSigned8, {0, 1, 0xFF, 0x80, 0x7F},
       {0, 256, -256, -32768, 32512}},
      {"16-bit stereo", Format(1, 2, 16, 4), kSampleLittleEndian, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F},
       {1, -1, -32768, 32767}},
      {"big-endian 16", Format(1, 1, 16, 2), kSampleBigEndian16, {0x00, 0x01, 0xFF, 0xFF, 0x80, 0x00},
       {1, -1, -32768}},
      {"packed 24 mono", Format(1, 1, 24, 3), kSampleLittleEndian, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x00, 0x01, 0x00},
       {kMax24, -32768, 1}},
      {"packed 24 stereo", Format(1, 2, 24, 6), kSamplePacked24, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80},
       {kMax24, -32768}},
      {"packed 20 stereo", Format(1, 2, 20, 6), kSamplePacked24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0},
       {16384, -16384}},
      {"big-endian 24", Format(1, 1, 24, 3), kSampleBigEndian24, {0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x01, 0x00},
       {kMax24, -32768, 1}},
      {"32-bit PCM", Format(1, 1, 32, 4), kSampleLittleEndian, {0, 0, 0, 0x80, 0, 0, 1, 0}, {-32768, 1}},
      {"24 bits in 4 bytes", Format(1, 2, 24, 8), kSampleLittleEndian, {0, 0, 0, 0x40, 0, 0, 0, 0xC0},
       {16384, -16384}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert(c.format, c.type, c.raw), c.expected);
  }
}

TEST(ToFloat, IeeeFloatScalesToFullRange) {
  const float in[] = {0.5f, -1.0f, 1.0f, 0.0f};
  std::vector<BYTE> raw(sizeof in);
  std::memcpy(raw.data(), in, sizeof in);
  // IEEE floats are multiplied by 32768 with no clipping: 1.0 gives 32768, one above the 16-bit
  // maximum.
  EXPECT_EQ(Convert(Format(3, 2, 32, 8), kSampleFloat32, raw), (std::vector<float>{16384, -32768, 32768, 0}));
}

TEST(ToFloat, RewritesTheBlockFormatAsFloat) {
  const WAVEFORMATEX f = Format(1, 2, 16, 4, 48000);
  RawBlock b(f, std::vector<BYTE>(12, 0));
  // The expectations show the format rewritten as 4 bytes a channel: 2 channels give nBlockAlign 8
  // and 8 × 48000 bytes a second. The tag stays 1.
  SelectSampleRoutines(f, kSampleLittleEndian).ToFloat(&b.block);
  EXPECT_EQ(b.block.format.wFormatTag, 1);
  EXPECT_EQ(b.block.format.wBitsPerSample, 32);
  EXPECT_EQ(b.block.format.nBlockAlign, 8);
  EXPECT_EQ(b.block.format.nAvgBytesPerSec, 8u * 48000);
  EXPECT_EQ(b.block.format.nChannels, 2);
}

TEST(ToFloat, LongBlocksConvertAcrossChunkBoundaries) {
  // Several internal chunks: every sample must land at its own index.
  const WAVEFORMATEX f = Format(1, 1, 16, 2);
  std::vector<BYTE> raw;
  std::vector<float> expected;
  // Values run from -10000 up to 10993 in steps of 7, all within int16 and each different, so a
  // misplaced sample is caught.
  for (int i = 0; i < 3000; ++i) {
    const std::int16_t v = static_cast<std::int16_t>(i * 7 - 10000);
    raw.push_back(static_cast<BYTE>(v));
    raw.push_back(static_cast<BYTE>(static_cast<std::uint16_t>(v) >> 8));
    expected.push_back(v);
  }
  EXPECT_EQ(Convert(f, kSampleLittleEndian, raw), expected);
}

TEST(ToFloat, UnusableDataIsLeftAsItIs) {
  // Tag 2 with 4 bits and a 256-byte block classifies as kSampleUnusable, as the SampleTypes test
  // below shows.
  const WAVEFORMATEX f = Format(2, 1, 4, 256);
  RawBlock b(f, std::vector<BYTE>(256, 7));
  const SampleBlockFormat before = b.block.format;
  SelectSampleRoutines(f, kSampleUnusable).ToFloat(&b.block);
  EXPECT_EQ(std::memcmp(&before, &b.block.format, sizeof before), 0);
  // Byte 100 of the raw data still holding 7 shows nothing was converted.
  EXPECT_EQ(reinterpret_cast<BYTE*>(b.memory.data())[100], 7);
}

// Only data, channel count and held are set, which the gain and envelope routines below read.
SampleBlock FloatBlock(std::vector<float>& samples, WORD channels) {
  SampleBlock b;
  b.data = samples.data();
  b.format.nChannels = channels;
  b.held = static_cast<LONG>(samples.size() / channels);
  return b;
}

TEST(GainRoutines, MonoAndStereoSources) {
  std::vector<float> stereo = {100, 300, -50, 50, 10, 20};
  SampleBlock sb = FloatBlock(stereo, 2);
  SampleRoutines st = SelectSampleRoutines(Format(1, 2, 16, 4), 0);
  std::vector<float> out(4, 99);
  // From a stereo source each output is gain × the mean of left and right: (100 + 300) / 2 = 200.
  // Writing starts at out[1] and leaves the 99s around it.
  st.GainToMono(out.data(), 1, &sb, 0, 2, 1.0f);
  EXPECT_EQ(out, (std::vector<float>{99, 200, 0, 99}));

  std::vector<float> mono = {1, 2, 3, 4};
  SampleBlock mb = FloatBlock(mono, 1);
  SampleRoutines mr = SelectSampleRoutines(Format(1, 1, 16, 2), 0);
  // The gain starts at 0 and rises 0.25 a sample: 4 × 0.75 = 3. The values replace what was in out
  // rather than add to it.
  mr.GainToMonoRamp(out.data(), 0, &mb, 0, 4, 0.0f, 0.25f);
  EXPECT_EQ(out, (std::vector<float>{0, 0.5f, 1.5f, 3}));

  std::vector<float> so(6, 99);
  // The output index counts stereo frames, so index 1 writes so[2..5]. Mono samples 3 and 4 from
  // frame 2 become 6, -3, 8, -4.
  mr.GainToStereo(so.data(), 1, &mb, 2, 2, 2.0f, -1.0f);
  EXPECT_EQ(so, (std::vector<float>{99, 99, 6, -3, 8, -4}));
  // The stereo source from frame 1 gives (-50, 50) and (10, 20). Right gain 2 makes 100 and 40,
  // and so[4..5] keep their earlier values.
  st.GainToStereo(so.data(), 0, &sb, 1, 2, 1.0f, 2.0f);
  EXPECT_EQ(so, (std::vector<float>{-50, 100, 10, 40, 8, -4}));
}

TEST(GainRoutines, RampsStepOnlyTheirSide) {
  std::vector<float> mono = {1, 1, 1};
  SampleBlock mb = FloatBlock(mono, 1);
  SampleRoutines r = SelectSampleRoutines(Format(1, 1, 16, 2), 0);
  std::vector<float> out(6);
  // The left gain runs 0, 1, 2 and the right gain 1, 0.5, 0, each with its own start and step.
  r.GainToStereoRamps(out.data(), 0, &mb, 0, 3, 0.0f, 1.0f, 1.0f, -0.5f);
  EXPECT_EQ(out, (std::vector<float>{0, 1, 1, 0.5f, 2, 0}));
  // Only the right gain ramps (start 1, step 1); the left holds at 3.
  r.GainToStereoRampRight(out.data(), 0, &mb, 0, 3, 3.0f, 1.0f, 1.0f);
  EXPECT_EQ(out, (std::vector<float>{3, 1, 3, 2, 3, 3}));
  // Only the left gain ramps (start 1, step 1); the right holds at 5.
  r.GainToStereoRampLeft(out.data(), 0, &mb, 0, 3, 1.0f, 1.0f, 5.0f);
  EXPECT_EQ(out, (std::vector<float>{1, 5, 2, 5, 3, 5}));
}

TEST(Envelopes, MultiplyFromTheirIndexAndIgnoreEmptyCounts) {
  std::vector<float> stereo = {1, 2, 3, 4, 5, 6};
  SampleBlock sb = FloatBlock(stereo, 2);
  SampleRoutines r = SelectSampleRoutines(Format(1, 2, 16, 4), 0);
  const float env[] = {9, 10, 0.5f, 2};
  // Frames 0 and 1 are scaled by env[2] = 0.5 and env[3] = 2; both channels of a frame get the
  // same factor.
  r.ApplyEnvelope(env, &sb, 2, 2);
  EXPECT_EQ(stereo, (std::vector<float>{0.5f, 1, 6, 8, 5, 6}));
  // Only frame 2 changes, by env[1] = 10, giving 50 and 60.
  r.ApplyEnvelopeAt(env, &sb, 2, 1, 1);
  EXPECT_EQ(stereo, (std::vector<float>{0.5f, 1, 6, 8, 50, 60}));
  // Calls that name no frames leave the block as it was.
  r.ApplyEnvelope(env, &sb, 0, 0);
  r.ApplyEnvelopeAt(env, &sb, 0, 0, -3);
  EXPECT_EQ(stereo, (std::vector<float>{0.5f, 1, 6, 8, 50, 60}));
}

// A source of more than two channels: ToFloat converts every channel; the
// stereo routines take channels 1 and 2 of each frame as left and right and
// step by the whole frame; envelopes reach every channel. The block's memory
// ends with its last frame (7 channels of 24 bits packed in 3 bytes), so that
// a routine reading or writing past it is caught under ASan.
TEST(WideSources, SevenChannelsOf24BitsUpToTheEndOfTheirMemory) {
  // 300 frames × 7 channels = 2100 samples.
  constexpr LONG kFrames = 300;  // 2100 samples: several chunks of the conversion
  constexpr int kChannels = 7;
  const WAVEFORMATEX f = Format(1, kChannels, 24, kChannels * 3);
  ASSERT_TRUE(IsSupportedSampleLayout(f));
  const LONG type = SampleTypeFromFormat(f);
  const SampleRoutines r = SelectSampleRoutines(f, type);
  // Sample c of frame i is 16 i + c on the 16-bit scale.
  auto value = [](LONG i, int c) { return static_cast<float>(16 * i + c); };
  // Exactly kFrames × kChannels floats: the packed input fills the first three quarters, and the
  // in-place float result needs all of it.
  std::unique_ptr<float[]> memory(new float[kFrames * kChannels]);
  BYTE* raw = reinterpret_cast<BYTE*>(memory.get());
  for (LONG i = 0; i < kFrames; ++i)
    for (int c = 0; c < kChannels; ++c) {
      // Shifting by 8 makes the 24-bit value 256 times the expected float. Example: frame 2,
      // channel 3 gives 35 << 8 = 8960, which converts to 35.
      const std::uint32_t v = static_cast<std::uint32_t>(16 * i + c) << 8;  // 24-bit value
      BYTE* p = raw + (i * kChannels + c) * 3;
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
    }
  SampleBlock b;
  b.data = memory.get();
  b.requested = b.held = b.capacity = kFrames;
  b.bytes = kFrames * kChannels * 4;
  b.format = BlockFormatOf(f);
  r.ToFloat(&b);
  // The block format now reads 7 × 4 = 28 bytes a frame.
  EXPECT_EQ(b.format.nBlockAlign, kChannels * 4);
  for (LONG i = 0; i < kFrames; ++i)
    for (int c = 0; c < kChannels; ++c) ASSERT_EQ(memory[i * kChannels + c], value(i, c)) << i << " " << c;

  // The last two frames, from block frame kFrames - 2 on.
  const LONG at = kFrames - 2;
  std::vector<float> out(6, 99);
  // Channels 0 and 1 of each 7-channel frame are taken as left and right, and the source steps a
  // whole frame at a time.
  r.GainToStereo(out.data(), 1, &b, at, 2, 1.0f, 2.0f);
  EXPECT_EQ(out, (std::vector<float>{99, 99, value(at, 0), 2 * value(at, 1), value(at + 1, 0),
                                     2 * value(at + 1, 1)}));
  // Left gains are 1 then 2 and right gains 0 then 0.5; out[4..5] remain from the call before.
  r.GainToStereoRamps(out.data(), 0, &b, at, 2, 1.0f, 1.0f, 0.0f, 0.5f);
  EXPECT_EQ(out, (std::vector<float>{value(at, 0), 0, 2 * value(at + 1, 0), 0.5f * value(at + 1, 1),
                                     value(at + 1, 0), 2 * value(at + 1, 1)}));
  r.GainToStereoRampLeft(out.data(), 0, &b, at, 2, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(out[2], value(at + 1, 0));
  EXPECT_EQ(out[3], value(at + 1, 1));
  r.GainToStereoRampRight(out.data(), 0, &b, at, 2, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(out[0], value(at, 0));
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[3], value(at + 1, 1));
  // With gain 2 the mono mean becomes the plain sum of the two channels.
  r.GainToMono(out.data(), 0, &b, at, 2, 2.0f);
  EXPECT_EQ(out[0], value(at, 0) + value(at, 1));
  EXPECT_EQ(out[1], value(at + 1, 0) + value(at + 1, 1));
  // The ramp gains are 0 then 2, so the first output is 0 and the second is the sum of the two
  // channels.
  r.GainToMonoRamp(out.data(), 0, &b, at, 2, 0.0f, 2.0f);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], value(at + 1, 0) + value(at + 1, 1));

  // Envelopes: every channel of the frame, up to the last one in memory.
  const float env[] = {0.5f, 2.0f};
  // All 7 channels of the last frame in memory are scaled by env[1] = 2.
  r.ApplyEnvelopeAt(env, &b, kFrames - 1, 1, 1);
  for (int c = 0; c < kChannels; ++c)
    EXPECT_EQ(memory[(kFrames - 1) * kChannels + c], 2 * value(kFrames - 1, c));
  // One frame from env[0]: frame 0 is halved and frame 1 is not touched.
  r.ApplyEnvelope(env, &b, 0, 1);
  for (int c = 0; c < kChannels; ++c) EXPECT_EQ(memory[c], 0.5f * value(0, c));
  EXPECT_EQ(memory[kChannels], value(1, 0));
}

// The numeric codes tell 20-bit from 24-bit in 3 bytes, and 24 bits in 3 bytes from 24 in 4. A
// 7-byte stereo block, a float tag other than 3, and 12 bits all give 0.
TEST(SampleTypeOfFormat, Codes) {
  EXPECT_EQ(SampleTypeOfFormat(Format(1, 1, 8, 1)), 1);
  EXPECT_EQ(SampleTypeOfFormat(Format(1, 2, 16, 4)), 2);
  EXPECT_EQ(SampleTypeOfFormat(Format(1, 2, 20, 6)), 3);
  EXPECT_EQ(SampleTypeOfFormat(Format(1, 2, 24, 6)), 4);
  EXPECT_EQ(SampleTypeOfFormat(Format(1, 2, 24, 8)), 5);
  EXPECT_EQ(SampleTypeOfFormat(Format(1, 2, 24, 7)), 0);
  EXPECT_EQ(SampleTypeOfFormat(Format(1, 1, 32, 4)), 6);
  EXPECT_EQ(SampleTypeOfFormat(Format(3, 1, 32, 4)), 7);
  EXPECT_EQ(SampleTypeOfFormat(Format(2, 1, 32, 4)), 0);
  EXPECT_EQ(SampleTypeOfFormat(Format(1, 1, 12, 2)), 0);
}

TEST(SampleTypes, FromFormatAndSupportedLayouts) {
  EXPECT_EQ(SampleTypeFromFormat(Format(3, 2, 32, 8)), kSampleFloat32);
  // Stereo 24-bit in 3 bytes is kSamplePacked24, while mono of the same width is
  // kSampleLittleEndian, matching the types the ToFloat cases use.
  EXPECT_EQ(SampleTypeFromFormat(Format(1, 2, 24, 6)), kSamplePacked24);
  EXPECT_EQ(SampleTypeFromFormat(Format(1, 1, 24, 3)), kSampleLittleEndian);
  EXPECT_EQ(SampleTypeFromFormat(Format(2, 1, 4, 256)), kSampleUnusable);
  // The supported cases need 1 to 8 channels and a block align of channels × 2, 3 or 4 bytes (4
  // for float).
  EXPECT_TRUE(IsSupportedSampleLayout(Format(1, 2, 24, 8)));
  EXPECT_TRUE(IsSupportedSampleLayout(Format(1, 3, 16, 6)));
  EXPECT_TRUE(IsSupportedSampleLayout(Format(1, 7, 24, 21)));
  EXPECT_TRUE(IsSupportedSampleLayout(Format(3, 8, 32, 32)));
  EXPECT_FALSE(IsSupportedSampleLayout(Format(1, 9, 16, 18)));  // past the most channels
  EXPECT_FALSE(IsSupportedSampleLayout(Format(1, 7, 24, 24)));  // neither 3 nor 4 bytes a sample
  EXPECT_FALSE(IsSupportedSampleLayout(Format(1, 0, 16, 2)));   // none
  EXPECT_FALSE(IsSupportedSampleLayout(Format(1, 2, 16, 2)));   // block align too small
  EXPECT_FALSE(IsSupportedSampleLayout(Format(1, 1, 16, 8)));   // block align too large
  EXPECT_FALSE(IsSupportedSampleLayout(Format(3, 1, 64, 8)));   // double
  EXPECT_FALSE(IsSupportedSampleLayout(Format(1, 1, 12, 2)));
}

TEST(OutputWriters, TwentyFourBitFloatAndSilence) {
  const float in[] = {1.0f, -1.5f, 32767.99609375f, 1e9f, -1e9f};
  BYTE out[15];
  // The third argument is a byte count: 15 bytes are 5 samples. Each float is multiplied by 256
  // and clipped: 1.0 gives 0x000100, and ±1e9 give 0x7FFFFF and 0x800000.
  Write24BitSamples(out, in, sizeof out);
  const BYTE expected[15] = {0x00, 0x01, 0x00, 0x80, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F,
                             0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};  // -384 truncates toward zero; clipped ends
  EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);

  float f[2];
  // 8 bytes are two floats, each divided by 32768.
  WriteIeeeFloatSamples(f, in, 8);
  EXPECT_EQ(f[1], -1.5f / 32768.0f);

  BYTE buf[7];
  // The silence byte is state shared by later FillSilence calls; it is set back to 0 before the
  // test ends.
  SetOutputSilenceByte(128);
  FillSilence(buf, 7);
  for (BYTE b : buf) EXPECT_EQ(b, 128);
  SetOutputSilenceByte(0);
  FillSilence(buf, 5);
  EXPECT_EQ(buf[4], 0);
  // Only the 5 bytes asked for are filled, so buf[5] keeps the 128 of the first fill.
  EXPECT_EQ(buf[5], 128);
}

}  // namespace
