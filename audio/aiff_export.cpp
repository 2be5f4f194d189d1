/*
 * Writes a mixdown of a project range to an AIFF file. The audio engine streams mixed blocks, and
 * each block is turned into big-endian signed samples and appended after a fixed 54-byte header.
 * That header is built before any audio is pulled, so its sizes come from the range's frame count
 * rather than from the bytes actually written. Once BeginMixStream succeeds, EndMixStream is
 * called on every path, and a file that was opened but not fully written and closed is deleted.
 */
#include "audio/aiff_export.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "audio/audio_player.h"
#include "audio/export_io.h"
#include "media/progress_hooks.h"
#include "model/message_box.h"
#include "model/ui_strings.h"
#include "platform/core/errors.h"

namespace {

// FORM, COMM and SSND chunk headers together: 12 + 26 + 16 bytes.
constexpr LONG kHeaderBytes = 54;
constexpr char kTooLargeFormat[] = "File '%s' would be larger than 4 GB, more than an AIFF file can hold.";

void PutBe16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}

void PutBe32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (24 - 8 * i));
}

void PutId(BYTE* p, const char* id) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(id[i]);
}

// The engine's little-endian samples as AIFF's big-endian signed ones.
void ToAiffSamples(BYTE* data, LONG bytes, int code) {
  switch (code) {
    case 1:
      for (LONG i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>(data[i] + 128);
      break;
    case 2:
      for (LONG i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
      break;
    default:
      for (LONG i = 0; i + 2 < bytes; i += 3) std::swap(data[i], data[i + 2]);
      break;
  }
}

}  // namespace

// Writes rate as the COMM chunk's 80-bit extended float: a biased 15-bit exponent, then a 64-bit
// mantissa with an explicit integer bit. For 44100 the top set bit is 15, so the exponent is 16398
// (bytes 0x40 0x0E) and the mantissa starts 0xAC 0x44. A zero rate leaves all ten bytes zero.
void RateToExtended(DWORD rate, BYTE out[10]) {
  std::fill(out, out + 10, 0);
  if (rate == 0) return;
  int top = 31;
  while ((rate & (1u << top)) == 0) --top;
  const int exponent = 16383 + top;
  // Moving the top set bit to bit 63 normalises the mantissa.
  const ULONGLONG mantissa = static_cast<ULONGLONG>(rate) << (63 - top);
  out[0] = static_cast<BYTE>(exponent >> 8);
  out[1] = static_cast<BYTE>(exponent);
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<BYTE>(mantissa >> (56 - 8 * i));
}

bool BuildAiffHeader(BYTE header[54], WORD channels, WORD bits, DWORD rate, ULONGLONG dataBytes,
                     WORD blockAlign) {
  // The FORM size field must hold dataBytes + 46 in 32 bits, and blockAlign is used as a divisor
  // below.
  if (blockAlign == 0 || dataBytes > 0xFFFFFFFFull - 46) return false;
  const auto d = static_cast<DWORD>(dataBytes);
  PutId(header, "FORM");
  // FORM size counts everything after its own 8 bytes: 54 - 8 + data.
  PutBe32(header + 4, d + 46);
  PutId(header + 8, "AIFF");
  PutId(header + 12, "COMM");
  PutBe32(header + 16, 18);
  PutBe16(header + 20, channels);
  // Sample frame count: with stereo 16-bit, blockAlign is 4, so 4000 bytes give 1000 frames.
  PutBe32(header + 22, d / blockAlign);
  PutBe16(header + 26, bits);
  RateToExtended(rate, header + 28);
  PutId(header + 38, "SSND");
  // The SSND size adds its offset and block-size fields to the data.
  PutBe32(header + 42, d + 8);
  PutBe32(header + 46, 0);
  PutBe32(header + 50, 0);
  return true;
}

bool ExportMixdown(HWND owner, Film* films, const MixSetup& setup, LONG start, LONG end, const char* fileName,
                   int code) {
  AudioPlayer* engine = TheAudioPlayer;
  if (engine == nullptr || fileName == nullptr || fileName[0] == '\0') return false;
  // A code of 0 means the project's own code; only 1 to 4 are accepted.
  if (code == 0) code = engine->GetProjectCode();
  if (code <= 0 || code > 4 || start >= end) return false;
  if (!engine->BeginMixStream(films, setup, start, end, code, true)) return false;

  const char* title = GetString(ui_string::kExportAiff);
  const WAVEFORMATEX format = OutputFormat;
  const DWORD rate = format.nSamplesPerSec;
  // Each end is converted to frames separately, and the difference, clamped at zero, times the
  // frame size is the data size written into the header.
  const ULONGLONG dataBytes =
      static_cast<ULONGLONG>(std::max<LONGLONG>(FramesAt(rate, end) - FramesAt(rate, start), 0)) *
      format.nBlockAlign;
  BYTE header[kHeaderBytes];
  if (!BuildAiffHeader(header, format.nChannels, format.wBitsPerSample, rate, dataBytes,
                       format.nBlockAlign)) {
    ShowMessage(owner, title, MB_ICONSTOP, kTooLargeFormat, fileName);
    engine->EndMixStream();
    return false;
  }
  ExportIo& io = CurrentExportIo();
  ULONGLONG free = 0;
  // The space check converts the length instead and adds 4096 bytes of slack.
  const ULONGLONG needed =
      static_cast<ULONGLONG>(std::max<LONGLONG>(FramesAt(rate, LONGLONG{end} - start), 0)) *
          format.nBlockAlign +
      4096;
  // When free space cannot be queried, the export goes ahead unchecked.
  if (io.FreeSpace(fileName, &free) && free < needed) {
    ErrorBox(owner, kErrNoSpace, title, fileName);
    engine->EndMixStream();
    return false;
  }

  std::optional<ProgressMeter> progress;
  // The meter's total is the expected number of engine blocks; the max keeps a zero block size
  // from dividing by zero.
  progress.emplace(title, fileName,
                   static_cast<LONGLONG>(dataBytes / std::max<DWORD>(engine->GetBlockBytes(), 1)), owner);
  HMMIO file = nullptr;
  // file is captured by reference so the cleanup below can tell whether it was ever opened,
  // whichever step failed.
  auto write = [&]() -> int {
    file = io.Open(fileName, MMIO_CREATE | MMIO_WRITE);
    if (file == nullptr) return kErrOpen;
    if (io.Write(file, header, kHeaderBytes) != kHeaderBytes) return kErrWrite;
    LONGLONG done = 0;
    for (;;) {
      BYTE* block = nullptr;
      const LONG bytes = engine->GetMixBlock(&block, nullptr);
      // A zero or negative count from the engine ends the stream.
      if (bytes <= 0) break;
      ToAiffSamples(block, bytes, code);
      if (io.Write(file, block, bytes) != bytes) return kErrWrite;
      // Report returning false cancels the export, which then deletes the partial file.
      if (!progress->Report(++done)) return kErrCancelled;
    }
    return kErrOk;
  };

  // A write that met a full disk says so, naming the file.
  auto named = [](int code) { return code == kErrWrite && GetLastError() == ERROR_DISK_FULL ? kErrNoSpace : code; };
  const int error = named(write());
  if (error != 0) ErrorBox(owner, error, title, fileName);
  // The stream is ended before the file is closed, whether or not writing succeeded.
  engine->EndMixStream();
  bool closed = true;
  if (file != nullptr) closed = io.Close(file) == 0;
  // A close failure counts as a write error, or as no space when the last error says the disk is
  // full.
  const int closeError = closed ? 0 : named(kErrWrite);
  progress.reset();
  if (error == 0 && closed) return true;
  // A close failure is reported only when writing succeeded, so at most one error box appears.
  if (error == 0) ErrorBox(owner, closeError, title, fileName);
  // A half-written file is of no use to anyone: it goes (a file that could
  // not be opened is left as it was).
  if (file != nullptr) io.Delete(fileName);
  return false;
}
