#include "board_fixture.h"

#include <algorithm>
#include <cstring>

#include "media/avi_writer.h"
#include "platform/board/board_monitor.h"
#include "platform/codecs/avi.h"
#include "platform/gui/gui.h"

namespace boardtest {

// --- The loaded library -------------------------------------------------------------

BoardLibrary::BoardLibrary(const char* path) : env_("XDG_RUNTIME_DIR", runtime_.path()) {
  // Both settings are made before the static setup, which reads them: the library name points the
  // load at path, and clearing versionAccepted keeps one test's acceptance out of the next.
  // loaded_ records whether the load worked, and the other controls rely on it, since Entry finds
  // nothing without a module.
  SetVelmoraLibraryName(path);
  VelmoraDevice::versionAccepted = false;
  VelmoraDevice::StaticSetUp();
  loaded_ = InitVelmoraAPIClass::IsLoaded();
}

BoardLibrary::~BoardLibrary() {
  // The monitor shows this board, so it goes with it: left up, it would lie
  // below the next test's windows and never be raised, since it is shown.
  if (const HWND monitor = vlmsim::BoardMonitorWindow()) DestroyWindow(monitor);
  // Teardown runs in the reverse order of setup. The device is closed while the library is still
  // loaded, then the library is unloaded, and the default name and both flags are put back for
  // code that runs without this fixture.
  TheVelmoraDevice.Close();
  InitVelmoraAPIClass::Unload();
  SetVelmoraLibraryName("VLMINTER.DLL");
  VelmoraBoardAvailable = false;
  VelmoraDevice::versionAccepted = false;
}

// Looks up a control entry by name in the loaded module. A missing module or name records a test
// failure that names the entry and returns null.
template <typename F>
F BoardLibrary::Entry(const char* name) {
  FARPROC entry = VelmoraLibraryModule != nullptr ? GetProcAddress(VelmoraLibraryModule, name) : nullptr;
  EXPECT_NE(entry, nullptr) << name;
  return reinterpret_cast<F>(entry);
}

// Casts the found address to the type of the declared prototype, so every call through it is
// checked against that declaration. The entry is looked up by the stringized name.
#define BOARD_CONTROL(name) Entry<decltype(&name)>(#name)

void BoardLibrary::SetOutputSize(int width, int height) { BOARD_CONTROL(vlmsim_SetOutputSize)(width, height); }
void BoardLibrary::SetFifoLimit(int bytes) { BOARD_CONTROL(vlmsim_SetFifoLimit)(bytes); }
void BoardLibrary::SetVersion(int version) { BOARD_CONTROL(vlmsim_SetVersion)(version); }
void BoardLibrary::SetForeignResources(int mask) { BOARD_CONTROL(vlmsim_SetForeignResources)(mask); }
void BoardLibrary::DriveClock(bool driven) { BOARD_CONTROL(vlmsim_SetClockDriven)(driven ? 1 : 0); }
void BoardLibrary::Advance(int milliseconds) { BOARD_CONTROL(vlmsim_AdvanceClock)(milliseconds); }
void BoardLibrary::Drain(bool drain) { BOARD_CONTROL(vlmsim_SetDrain)(drain ? 1 : 0); }
void BoardLibrary::RaiseGPI(int line) { BOARD_CONTROL(vlmsim_RaiseGPI)(line); }
bool BoardLibrary::GPIWaiting(int line) { return BOARD_CONTROL(vlmsim_GPIWaiting)(line) != 0; }
void BoardLibrary::ClearLog() { BOARD_CONTROL(vlmsim_ClearAddDataLog)(); }

// Uses two calls. The first, with no buffer, returns the count. The second fills up to that many
// and returns how many it wrote, and the vector is cut down to that number in case the log shrank
// between the calls.
std::vector<VlmSimAnnouncement> BoardLibrary::Log() {
  auto get = BOARD_CONTROL(vlmsim_GetAddDataLog);
  std::vector<VlmSimAnnouncement> log(static_cast<std::size_t>(get(nullptr, 0)));
  log.resize(static_cast<std::size_t>(get(log.data(), static_cast<int>(log.size()))));
  return log;
}

// Uses the same two-call pattern as Log, and skips the fill when the count is zero or less. Width
// and height are reported even when no pixels come back, and either out pointer may be null.
std::vector<uint32_t> BoardLibrary::Picture(int* width, int* height) {
  auto get = BOARD_CONTROL(vlmsim_GetLastPicture);
  int w = 0, h = 0;
  const int n = get(nullptr, 0, &w, &h);
  std::vector<uint32_t> pixels(static_cast<std::size_t>(n));
  if (n > 0) get(pixels.data(), n, &w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return pixels;
}

#undef BOARD_CONTROL

// --- The peer instance ----------------------------------------------------------------

uint32_t FakePeer::Broadcast(int32_t code, int32_t argument) {
  // Every message is recorded in order. Only code 1, sent while idle and with a board attached,
  // clears the foreign resources mask and answers 999; every other call answers 0.
  sent.push_back({code, argument});
  if (code == 1 && idle && board_ != nullptr) {
    board_->SetForeignResources(0);
    return 999;
  }
  return 0;
}

// --- The fake ring --------------------------------------------------------------------

namespace {

// The fakes are plain function pointers that capture nothing, so they share this one static state.
// One FakeRing should be live at a time. written counts every byte added since the last reset, and
// the write offset is written modulo the ring size.
struct RingState {
  std::vector<BYTE>* ring = nullptr;
  int64_t written = 0;
  std::vector<VlmSimAnnouncement> log;
};

RingState& Ring() {
  static RingState state;
  return state;
}

// Returns -1 for a negative count or one larger than the ring. Otherwise it returns the current
// write offset and ignores its second argument. For example, with a ring of 1000 and written at
// 2500 it returns 500.
int FakeCheckFreeSize(int count, int) {
  const int64_t size = static_cast<int64_t>(Ring().ring->size());
  if (count < 0 || count > size) return -1;
  return static_cast<int>(Ring().written % size);
}

// Logs the offset before advancing, so each entry shows where its data starts. For example, with a
// ring of 1000, written at 900 and count 200, it logs offset 900 and the next call logs 100. It
// always reports success.
int FakeAddData(int id, int field, int kind, int count) {
  const int64_t size = static_cast<int64_t>(Ring().ring->size());
  Ring().log.push_back({id, field, kind, count, static_cast<int32_t>(Ring().written % size)});
  Ring().written += count;
  return 1;
}

}  // namespace

// The previous functions are saved in the initializer list, before the body swaps them, so the
// destructor can put them back. fieldAlphaSize drops an odd last line: 720 by 576 gives 720 × 288
// = 207360.
FakeRing::FakeRing(int32_t size, uint32_t clients, int32_t width, int32_t height)
    : ring_(static_cast<std::size_t>(size), 0),
      checkBefore_(VelmoraApi.vdc_CheckFreeSize.function),
      addBefore_(VelmoraApi.vdc_AddData.function) {
  Ring().ring = &ring_;
  Ring().written = 0;
  Ring().log.clear();
  VelmoraApi.vdc_CheckFreeSize.function = &FakeCheckFreeSize;
  VelmoraApi.vdc_AddData.function = &FakeAddData;
  VelmoraDevice& d = TheVelmoraDevice;
  d.fifo = ring_.data();
  d.fifoSize = size;
  d.clients = clients;
  d.width = width;
  d.height = height;
  d.fieldAlphaSize = width * (height / 2);
  d.lastFrameId = 0;
}

// Width, height, fieldAlphaSize and lastFrameId keep the values the constructor gave them. Only
// the swapped functions, the buffer link and the client count are undone.
FakeRing::~FakeRing() {
  VelmoraApi.vdc_CheckFreeSize.function = checkBefore_;
  VelmoraApi.vdc_AddData.function = addBefore_;
  VelmoraDevice& d = TheVelmoraDevice;
  d.fifo = nullptr;
  d.fifoSize = 0;
  d.clients = 0;
  Ring().ring = nullptr;
}

// Copies the bytes with wraparound. For example, offset 98 in a ring of 100 with four bytes fills
// 98, 99, 0 and 1. The write position then moves to offset, so the next FakeAddData logs where
// these bytes start.
void FakeRing::Place(int32_t offset, const std::vector<BYTE>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) ring_[(offset + i) % ring_.size()] = bytes[i];
  SetWritePosition(offset);
}

// Sets the total byte count itself, so the count restarts from offset and is no longer the sum of
// what was added.
void FakeRing::SetWritePosition(int32_t offset) {
  Ring().written = offset;
}

std::vector<VlmSimAnnouncement>& FakeRing::log() {
  return Ring().log;
}

// Reads with the same wraparound as Place.
std::vector<BYTE> FakeRing::At(int32_t offset, int32_t count) {
  std::vector<BYTE> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(ring_[static_cast<std::size_t>(offset + i) % ring_.size()]);
  return out;
}

// Each entry is written as {id,field,kind,count}, with spaces between entries. The offset is left
// out, and an empty log gives an empty string.
std::string Describe(const std::vector<VlmSimAnnouncement>& log) {
  std::string out;
  for (const VlmSimAnnouncement& a : log) {
    if (!out.empty()) out += " ";
    out += "{" + std::to_string(a.id) + "," + std::to_string(a.field) + "," + std::to_string(a.kind) + "," +
           std::to_string(a.count) + "}";
  }
  return out;
}

// --- Frames and files -----------------------------------------------------------------

namespace {

// Writes little-endian, so 0x11223344 becomes 44 33 22 11. Bytes at at through at+3 must already
// exist.
void Put32(std::vector<BYTE>& bytes, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// Repeats y, u, y, v. A count that is not a multiple of 4 stops partway through that pattern.
void FillYuyv(BYTE* p, std::size_t count, BYTE y, BYTE u, BYTE v) {
  const BYTE pattern[4] = {y, u, y, v};
  for (std::size_t i = 0; i < count; ++i) p[i] = pattern[i % 4];
}

}  // namespace

// Builds a 28-byte header that is all zero except the tag at byte 0 and the two sizes at bytes 16
// and 20. Both fields follow it, back to back. Sizes of 8 and 8 give 44 bytes.
std::vector<BYTE> VlmdFrame(uint32_t size0, uint32_t size1, BYTE y, BYTE u, BYTE v) {
  std::vector<BYTE> f(28 + static_cast<std::size_t>(size0) + size1, 0);
  std::memcpy(f.data(), "VLMD", 4);
  Put32(f, 16, size0);
  Put32(f, 20, size1);
  FillYuyv(f.data() + 28, size0, y, u, v);
  FillYuyv(f.data() + 28 + size0, size1, y, u, v);
  return f;
}

std::vector<BYTE> VlmdPicture(int width, int height, BYTE y, BYTE u, BYTE v) {
  // Uses two bytes per pixel over half the lines per field. For example, 720 by 576 gives 720 × 2
  // × 288 = 414720 bytes per field.
  const uint32_t field = static_cast<uint32_t>(width) * 2 * static_cast<uint32_t>(height / 2);
  return VlmdFrame(field, field, y, u, v);
}

// After the tag, each chunk has an 8-byte header followed by its payload. The first word holds the
// field in bit 31 and the kind below it, and the second word holds the payload length.
std::vector<BYTE> Vlm1Frame(const std::vector<Vlm1Chunk>& chunks) {
  std::vector<BYTE> f = {'V', 'L', 'M', '1'};
  for (const Vlm1Chunk& c : chunks) {
    const std::size_t at = f.size();
    f.resize(at + 8);
    Put32(f, at, (c.field << 31) | c.kind);
    Put32(f, at + 4, static_cast<uint32_t>(c.payload.size()));
    f.insert(f.end(), c.payload.begin(), c.payload.end());
  }
  return f;
}

// Builds 16-bit stereo samples, little-endian. Left is k × 1000 plus the sample index and right is
// its negative, so k = 2 at byte 8 gives 2002 and -2002. A tail shorter than four bytes stays
// zero.
std::vector<BYTE> AudioChunkBytes(int k, int32_t size) {
  std::vector<BYTE> bytes(static_cast<std::size_t>(size));
  for (int32_t i = 0; i + 3 < size; i += 4) {
    const int16_t left = static_cast<int16_t>(k * 1000 + i / 4);
    const int16_t right = static_cast<int16_t>(-left);
    bytes[i] = static_cast<BYTE>(left);
    bytes[i + 1] = static_cast<BYTE>(static_cast<uint16_t>(left) >> 8);
    bytes[i + 2] = static_cast<BYTE>(right);
    bytes[i + 3] = static_cast<BYTE>(static_cast<uint16_t>(right) >> 8);
  }
  return bytes;
}

video_test::Format BoardFormat(int width, int height, int bits) {
  video_test::Format f = video_test::MakeFormat(width, height, static_cast<WORD>(bits), mmioFOURCC('V', 'L', 'M', 'D'));
  return f;
}

void WriteBoardAvi(const std::string& path, const BoardAvi& spec) {
  MainAVIHeader main;
  // Marks the file interleaved only when each frame gets an audio chunk.
  main.dwFlags = spec.audioChunk > 0 ? AVIF_ISINTERLEAVED : 0;
  AviWriter* w = nullptr;
  ASSERT_EQ(AviWriter::Open(&w, path.c_str(), &main), 0);
  AVISTREAMHEADER video;
  video.fccType = streamtypeVIDEO;
  video.fccHandler = mmioFOURCC('V', 'L', 'M', 'D');
  // A rate of 25000 over a scale of 1000 gives 25 frames per second.
  video.dwScale = 1000;
  video.dwRate = 25000;
  video.dwQuality = 10000;
  const video_test::Format format = BoardFormat(spec.width, spec.height, spec.bits);
  int32_t videoStream = 0, audioStream = -1;
  ASSERT_EQ(AviWriter::AddStream(w, &videoStream, &video, format.block.data(), format.Size()), 0);
  if (spec.audioChunk > 0) {
    BYTE wave[18] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0, 4, 0, 16, 0, 0, 0};
    AVISTREAMHEADER audio;
    audio.fccType = streamtypeAUDIO;
    ASSERT_EQ(AviWriter::AddStream(w, &audioStream, &audio, wave, sizeof wave), 0);
  }
  // Each frame is written as a key frame, followed by its audio chunk.
  for (std::size_t i = 0; i < spec.frames.size(); ++i) {
    const std::vector<BYTE>& f = spec.frames[i];
    ASSERT_EQ(AviWriter::WriteChunk(w, videoStream, f.data(), static_cast<int32_t>(f.size()), aviTWOCC('d', 'c'),
                                    AVIIF_KEYFRAME),
              0);
    if (spec.audioChunk > 0) {
      // Numbering the audio chunk by frame index makes each chunk's samples distinct, so a test
      // can tell which frame's sound it got.
      const std::vector<BYTE> sound = AudioChunkBytes(static_cast<int>(i), spec.audioChunk);
      ASSERT_EQ(AviWriter::WriteChunk(w, audioStream, sound.data(), spec.audioChunk, aviTWOCC('w', 'b'),
                                      AVIIF_KEYFRAME),
                0);
    }
  }
  ASSERT_EQ(AviWriter::Close(w), 0);
}

}  // namespace boardtest
