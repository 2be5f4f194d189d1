/*
 * Turns raw audio samples into floats on a 16-bit scale, mixes them with gains and envelopes, and
 * writes mixed floats back out as bytes. SelectSampleRoutines fills a SampleRoutines table from a
 * wave format. Its ToFloat converts a block in place and rewrites the block's format as 4-byte
 * samples; the gain and envelope routines, chosen by channel layout, read those floats. The gain
 * routines write mono or interleaved stereo float output, and Write24BitSamples and
 * WriteIeeeFloatSamples turn such output into bytes. The silence byte is the one state shared
 * across calls and threads.
 */
#include "media/sample_routines.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// ---- conversion tables ----

constexpr std::array<float, 256> MakeUnsignedTable() {
  std::array<float, 256> t{};
  // Unsigned 8-bit is centred on 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(-32768 + 256 * i);
  return t;
}
// A raw signed byte keeps its sign: 0x01 is +256, 0xFF is -256.
constexpr std::array<float, 256> MakeSignedTable() {
  std::array<float, 256> t{};
  // The extremes are 0x80, giving -32768, and 0x7F, giving 32512.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<float>((i < 128 ? i : i - 256) * 256);
  return t;
}
constexpr std::array<float, 256> kUnsignedBytes = MakeUnsignedTable();
constexpr std::array<float, 256> kSignedBytes = MakeSignedTable();

// ---- raw sample readers (one sample at p) ----

inline float FromUnsigned8(const BYTE* p) { return kUnsignedBytes[p[0]]; }
inline float FromSigned8(const BYTE* p) { return kSignedBytes[p[0]]; }
inline float FromLittle16(const BYTE* p) {
  // Two's-complement 16 bits is already on the 16-bit scale: bytes FF 7F give 32767.
  return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8))));
}
inline float FromBig16(const BYTE* p) {
  // The same with the high byte first.
  return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[1] | (p[0] << 8))));
}
// The three bytes go to the top of a signed 32-bit value; x 1/65536 puts the
// 24-bit range on the 16-bit scale.
inline float FromPacked24(const BYTE* p) {
  const std::uint32_t u = (static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                          (static_cast<std::uint32_t>(p[2]) << 24);
  // Bytes 00 00 80 give 0x80000000, which scales to -32768.
  return static_cast<float>(static_cast<std::int32_t>(u)) * (1.0f / 65536.0f);
}
inline float FromBig24(const BYTE* p) {
  // The same with the most significant byte first.
  const std::uint32_t u = (static_cast<std::uint32_t>(p[2]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                          (static_cast<std::uint32_t>(p[0]) << 24);
  return static_cast<float>(static_cast<std::int32_t>(u)) * (1.0f / 65536.0f);
}
// 32-bit PCM and 24 bits left-justified in 4 bytes.
inline float FromLittle32(const BYTE* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  // Full scale reaches about ±32768; with 24 bits in the top three bytes, the low byte adds only a
  // fraction.
  return static_cast<float>(static_cast<std::int32_t>(u)) * (1.0f / 65536.0f);
}
inline float FromIeeeFloat(const BYTE* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  // Floats of ±1.0 map to ±32768.
  return v * 32768.0f;
}

void RewriteAsFloat(SampleBlock* block) {
  SampleBlockFormat& f = block->format;
  // From here on the block holds 4-byte samples: stereo at 44100 gives nBlockAlign 8 and 352800
  // bytes a second.
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.wBitsPerSample = 32;
  f.nBlockAlign = static_cast<WORD>(f.nChannels * 4);
  f.nAvgBytesPerSec = static_cast<DWORD>(f.nBlockAlign) * f.nSamplesPerSec;
}

// In place from the last sample to the first: a float (4 bytes) never lands
// on a raw sample (at most 4 bytes) that is still to be read. Chunks of raw
// samples are copied out first so that each chunk converts in a straight loop.
template <int kRawSize, float (*Convert)(const BYTE*)>
void ConvertInPlace(SampleBlock* block) {
  // Counts samples, not frames. The block's memory must hold 4 bytes for each sample, which for
  // 8-bit data is four times the raw size.
  const std::int64_t samples = static_cast<std::int64_t>(block->held) * block->format.nChannels;
  BYTE* data = static_cast<BYTE*>(block->data);
  if (samples > 0 && data != nullptr) {
    constexpr std::int64_t kChunk = 512;
    BYTE raw[kChunk * kRawSize];
    float out[kChunk];
    std::int64_t end = samples;
    while (end > 0) {
      // With 1000 samples of 16 bits, the first chunk starts at 488: raw bytes 976 to 2000 become
      // floats at 1952 to 4000. The next chunk starts at 0 and holds 488 samples.
      const std::int64_t start = std::max<std::int64_t>(0, end - kChunk);
      const std::int64_t n = end - start;
      // Raw data still to be read lie below start * kRawSize, which is never above start * 4,
      // where the floats go.
      std::memcpy(raw, data + start * kRawSize, static_cast<std::size_t>(n * kRawSize));
      for (std::int64_t i = 0; i < n; ++i) out[i] = Convert(raw + i * kRawSize);
      std::memcpy(data + start * 4, out, static_cast<std::size_t>(n * 4));
      end = start;
    }
  }
  // The format is rewritten even when no sample was converted.
  RewriteAsFloat(block);
}

// For unrecognised layouts the data and the format stay as they are.
void ToFloatNone(SampleBlock*) {}

// ---- gain routines ----

inline const float* Samples(const SampleBlock* block) { return static_cast<const float*>(block->data); }
inline float* Samples(SampleBlock* block) { return static_cast<float*>(block->data); }

// Where the routines find a frame's channels: a mono block has one float a
// frame, a stereo block two; a wider block steps by its whole frame, of which
// the first channel is left and the second right.
enum class Layout { kMono, kStereo, kWide };

template <Layout L>
inline std::int64_t Stride(const SampleBlock* b) {
  if constexpr (L == Layout::kMono) {
    return 1;
  } else if constexpr (L == Layout::kStereo) {
    return 2;
  } else {
    return std::max<std::int64_t>(b->format.nChannels, 2);
  }
}

template <Layout L>
void ToMono(float* out, LONG of, const SampleBlock* b, LONG bf, LONG count, float g) {
  const std::int64_t c = Stride<L>(b);
  const float* s = Samples(b) + c * bf;
  out += of;
  for (LONG i = 0; i < count; ++i) {
    if constexpr (L == Layout::kMono) {
      out[i] = s[i] * g;
    } else {
      out[i] = (s[c * i] + s[c * i + 1]) * 0.5f * g;
    }
  }
}
template <Layout L>
void ToMonoRamp(float* out, LONG of, const SampleBlock* b, LONG bf, LONG count, float g, float dg) {
  const std::int64_t c = Stride<L>(b);
  const float* s = Samples(b) + c * bf;
  out += of;
  for (LONG i = 0; i < count; ++i) {
    if constexpr (L == Layout::kMono) {
      out[i] = s[i] * g;
    } else {
      out[i] = (s[c * i] + s[c * i + 1]) * 0.5f * g;
    }
    // The gain steps after each frame, so frame i gets g + i x dg.
    g += dg;
  }
}

// One loop for the four stereo gain routines: each side's gain steps by its
// delta only where that side ramps. A mono source gives both sides.
template <Layout L, bool kRampLeft, bool kRampRight>
void StereoGains(float* out, LONG of, const SampleBlock* b, LONG bf, LONG count, float gL, float dgL,
                 float gR, float dgR) {
  const std::int64_t c = Stride<L>(b);
  // A mono source reads the same float for both sides.
  constexpr std::int64_t kRight = L == Layout::kMono ? 0 : 1;
  const float* s = Samples(b) + c * bf;
  // The output is interleaved left and right, so frame of starts at float 2 x of.
  out += 2 * static_cast<std::int64_t>(of);
  for (LONG i = 0; i < count; ++i) {
    out[2 * i] = s[c * i] * gL;
    out[2 * i + 1] = s[c * i + kRight] * gR;
    if constexpr (kRampLeft) gL += dgL;
    if constexpr (kRampRight) gR += dgR;
  }
}
template <Layout L>
void ToStereo(float* out, LONG of, const SampleBlock* b, LONG bf, LONG count, float gL, float gR) {
  StereoGains<L, false, false>(out, of, b, bf, count, gL, 0.0f, gR, 0.0f);
}
template <Layout L>
void ToStereoRamps(float* out, LONG of, const SampleBlock* b, LONG bf, LONG count, float gL, float dgL,
                   float gR, float dgR) {
  StereoGains<L, true, true>(out, of, b, bf, count, gL, dgL, gR, dgR);
}
template <Layout L>
void ToStereoRampRight(float* out, LONG of, const SampleBlock* b, LONG bf, LONG count, float gL, float gR,
                       float dgR) {
  StereoGains<L, false, true>(out, of, b, bf, count, gL, 0.0f, gR, dgR);
}
template <Layout L>
void ToStereoRampLeft(float* out, LONG of, const SampleBlock* b, LONG bf, LONG count, float gL, float dgL,
                      float gR) {
  StereoGains<L, true, false>(out, of, b, bf, count, gL, dgL, gR, 0.0f);
}

// ---- envelopes ----

// Every channel of each frame takes the frame's envelope value.
template <Layout L>
void EnvelopeFrom(const float* e, SampleBlock* b, LONG blockFrame, LONG count) {
  // Multiplies in place: each float of a frame is scaled by that frame's envelope value, so a wide
  // block's extra channels are scaled too.
  if (count <= 0) return;
  const std::int64_t c = Stride<L>(b);
  float* s = Samples(b) + c * blockFrame;
  for (LONG i = 0; i < count; ++i)
    for (std::int64_t k = 0; k < c; ++k) s[c * i + k] *= e[i];
}
template <Layout L>
void ApplyEnvelopeN(const float* envelope, SampleBlock* b, LONG envelopeIndex, LONG count) {
  if (count <= 0) return;
  // Starts at block frame 0 and envelope entry envelopeIndex.
  EnvelopeFrom<L>(envelope + envelopeIndex, b, 0, count);
}
template <Layout L>
void ApplyEnvelopeAtN(const float* envelope, SampleBlock* b, LONG blockFrame, LONG envelopeIndex,
                      LONG count) {
  if (count <= 0) return;
  EnvelopeFrom<L>(envelope + envelopeIndex, b, blockFrame, count);
}

template <Layout L>
void SetMixRoutines(SampleRoutines& r) {
  // Fills the eight mixing slots of the table for one layout; ToFloat is chosen separately.
  r.GainToMono = ToMono<L>;
  r.GainToMonoRamp = ToMonoRamp<L>;
  r.GainToStereo = ToStereo<L>;
  r.GainToStereoRamps = ToStereoRamps<L>;
  r.GainToStereoRampRight = ToStereoRampRight<L>;
  r.GainToStereoRampLeft = ToStereoRampLeft<L>;
  r.ApplyEnvelope = ApplyEnvelopeN<L>;
  r.ApplyEnvelopeAt = ApplyEnvelopeAtN<L>;
}

// Read and written with relaxed order; no other data is ordered by it.
std::atomic<BYTE> g_silence{0};

// 32-bit words, then the remaining bytes.
void FillBytes(void* buffer, BYTE value, DWORD size) {
  BYTE* p = static_cast<BYTE*>(buffer);
  // The byte is repeated in all four bytes, so 0x80 gives 0x80808080; size 10 writes two words and
  // then bytes 8 and 9.
  const std::uint32_t word = value * 0x01010101u;
  DWORD words = size / 4;
  for (DWORD i = 0; i < words; ++i) std::memcpy(p + 4 * i, &word, 4);
  for (DWORD i = words * 4; i < size; ++i) p[i] = value;
}

}  // namespace

LONG SampleTypeFromFormat(const WAVEFORMATEX& f) {
  if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return kSampleFloat32;
  if (f.wFormatTag != WAVE_FORMAT_PCM) return kSampleUnusable;
  // PCM with 6-byte frames of 20 or 24 bits, such as stereo 3-byte samples, counts as packed. Mono
  // 3-byte PCM stays little-endian, which SelectSampleRoutines also reads with FromPacked24.
  if (f.nBlockAlign == 6 && (f.wBitsPerSample == 20 || f.wBitsPerSample == 24)) return kSamplePacked24;
  return kSampleLittleEndian;
}

bool IsSupportedSampleLayout(const WAVEFORMATEX& f) {
  if (f.nChannels < 1 || f.nChannels > kMaxSourceChannels) return false;
  // Bytes per sample. A block size not divisible by the channel count gives 0, which no case
  // accepts; stereo 24-bit with nBlockAlign 8 gives 4.
  const unsigned container = f.nBlockAlign % f.nChannels == 0 ? f.nBlockAlign / f.nChannels : 0;
  if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return f.wBitsPerSample == 32 && container == 4;
  switch (f.wBitsPerSample) {
    case 8: return container == 1;
    case 16: return container == 2;
    case 20: return container == 3;
    case 24: return container == 3 || container == 4;
    case 32: return container == 4;
    default: return false;
  }
}

SampleRoutines SelectSampleRoutines(const WAVEFORMATEX& f, LONG sampleType) {
  SampleRoutines r;
  // Zero channels also take the mono routines.
  if (f.nChannels <= 1) {
    SetMixRoutines<Layout::kMono>(r);
  } else if (f.nChannels == 2) {
    SetMixRoutines<Layout::kStereo>(r);
  } else {
    SetMixRoutines<Layout::kWide>(r);
  }
  // Plain division here: 7 bytes over 2 channels count as 3.
  const unsigned container = f.nChannels != 0 ? f.nBlockAlign / f.nChannels : 0;
  // The default when no case matches leaves the data raw.
  r.ToFloat = ToFloatNone;
  switch (sampleType) {
    case kSampleLittleEndian:
      // Little-endian PCM picks its reader from bit depth and container; 24 bits in 4 bytes use
      // the 32-bit reader.
      if (f.wBitsPerSample == 8 && container == 1)
        r.ToFloat = ConvertInPlace<1, FromUnsigned8>;
      else if (f.wBitsPerSample == 16 && container == 2)
        r.ToFloat = ConvertInPlace<2, FromLittle16>;
      else if ((f.wBitsPerSample == 20 || f.wBitsPerSample == 24) && container == 3)
        r.ToFloat = ConvertInPlace<3, FromPacked24>;
      else if ((f.wBitsPerSample == 24 || f.wBitsPerSample == 32) && container == 4)
        r.ToFloat = ConvertInPlace<4, FromLittle32>;
      break;
    case kSampleSigned8:
      // These types choose their reader without checking the format's bit fields.
      r.ToFloat = ConvertInPlace<1, FromSigned8>;
      break;
    case kSampleBigEndian16:
      r.ToFloat = ConvertInPlace<2, FromBig16>;
      break;
    case kSampleBigEndian24:
      r.ToFloat = ConvertInPlace<3, FromBig24>;
      break;
    case kSampleFloat32:
      if (f.wBitsPerSample == 32 && container == 4) r.ToFloat = ConvertInPlace<4, FromIeeeFloat>;
      break;
    case kSamplePacked24:
      if ((f.wBitsPerSample == 20 || f.wBitsPerSample == 24) && container == 3)
        r.ToFloat = ConvertInPlace<3, FromPacked24>;
      break;
    default:
      break;
  }
  return r;
}

int SampleTypeOfFormat(const WAVEFORMATEX& f) {
  // One code per sample width and container, and 0 for any other; 24 bits split by a 3- or 4-byte
  // container, and 32 bits by the PCM or float tag.
  switch (f.wBitsPerSample) {
    case 8: return 1;
    case 16: return 2;
    case 20: return 3;
    case 24:
      if (f.nBlockAlign == f.nChannels * 3) return 4;
      if (f.nBlockAlign == f.nChannels * 4) return 5;
      return 0;
    case 32:
      if (f.wFormatTag == WAVE_FORMAT_PCM) return 6;
      if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return 7;
      return 0;
    default: return 0;
  }
}

namespace {
// Float to integer with the range held: a mix that ran past full scale
// clips instead of wrapping round (and never converts an out-of-range float).
inline std::int32_t ClampToInt(float v, std::int32_t lo, std::int32_t hi) {
  // NaN fails every comparison and gives 0 rather than lo; values below lo give lo.
  if (!(v >= static_cast<float>(lo))) return std::isnan(v) ? 0 : lo;
  // The 24-bit limits used here are exact in float, so values at or above hi clip to it.
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<std::int32_t>(v);  // truncates toward zero
}
}  // namespace

void Write24BitSamples(void* destination, const float* source, DWORD size) {
  BYTE* d = static_cast<BYTE*>(destination);
  // size counts bytes, so one or two trailing bytes are left untouched.
  const DWORD n = size / 3;
  for (DWORD i = 0; i < n; ++i) {
    // Multiplying by 256 returns the 16-bit scale to 24 bits: 32767.0 gives 8388352, and -32768.0
    // gives -8388608.
    const std::int32_t v = ClampToInt(source[i] * 256.0f, -8388608, 8388607);
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    // Little-endian two's complement: -256 becomes the bytes 00 FF FF.
    d[3 * i] = static_cast<BYTE>(u);
    d[3 * i + 1] = static_cast<BYTE>(u >> 8);
    d[3 * i + 2] = static_cast<BYTE>(u >> 16);
  }
}

void WriteIeeeFloatSamples(void* destination, const float* source, DWORD size) {
  BYTE* d = static_cast<BYTE*>(destination);
  const DWORD n = size / 4;
  for (DWORD i = 0; i < n; ++i) {
    // Back to ±1.0 full scale: 32768 gives 1.0, and nothing is clipped.
    const float v = source[i] * (1.0f / 32768.0f);
    std::memcpy(d + 4 * i, &v, 4);
  }
}

// FillSilence uses the byte last set, which is 0 until something sets it; 128 is the value the
// unsigned 8-bit table reads as 0.
void SetOutputSilenceByte(BYTE value) { g_silence.store(value, std::memory_order_relaxed); }
BYTE OutputSilenceByte() { return g_silence.load(std::memory_order_relaxed); }
void FillSilence(void* buffer, DWORD size) { FillBytes(buffer, OutputSilenceByte(), size); }
