/*
 * Reads the header of an AIFF or AIFC file for TReadWave and turns it into a WAVE-style format and
 * data chunk. aiFile keeps a read position and a stack of open chunks, each linked to its parent.
 * The bottom of the stack is a chunk covering the whole file. FindChunk pushes the chunk it finds,
 * LeaveChunk pops it and moves past it, and every failure is thrown as an aiExept carrying an
 * error code. LoadAiff finds FORM, then COMM for the layout and rate, then SSND for where the
 * samples lie. Any throw leaves the reader with no format and the error set.
 */
#include "media/aiff_reader.h"

#include <algorithm>
#include <new>

#include "media/audio_chunks.h"
#include "media/audio_readers.h"
#include "model/error_codes.h"

// The bottom chunk has no parent and id 0, and spans the whole file. A negative size from the file
// is clamped to 0, so every later end computed from it stays at or above zero.
aiFile::aiFile(const char* name) {
  if (!file_.Open(name)) throw aiExept{kErrFileMissing};
  size_ = std::max<std::int64_t>(file_.Size(), 0);
  top_ = new (std::nothrow) aiChunk{nullptr, 0, size_, 0};
  if (top_ == nullptr) throw aiExept{kErrNoMemory};
}

// Pops the whole stack, including any chunks found but never left, down to and including the
// whole-file chunk.
aiFile::~aiFile() {
  while (top_ != nullptr) {
    aiChunk* parent = top_->parent;
    delete top_;
    top_ = parent;
  }
}

// A negative count or a short read throws. The position moves only after a full read, so a failed
// Read leaves it where it was.
void aiFile::Read(void* buffer, std::int64_t count) {
  if (count < 0 || file_.ReadAt(position_, buffer, count) != count) throw aiExept{kErrRead};
  position_ += count;
}

// The origin works like the C seek origins: 0 is the start, 1 the current position, 2 the file's
// end. The result is clamped at 0. A position past the end is allowed, and the next Read there
// fails.
std::int64_t aiFile::Seek(std::int64_t offset, int origin) {
  const std::int64_t base = origin == 1 ? position_ : origin == 2 ? size_ : 0;
  position_ = std::max<std::int64_t>(base + offset, 0);
  return position_;
}

// A chunk's declared end is limited to the file's real length, so a size written too large cannot
// send the next step past the end of the file.
std::int64_t aiFile::End(const aiChunk& c) const {
  return std::min(c.start + c.size, size_);
}

// Searches the chunks from the current position to the end of the top chunk. A match is pushed
// with its start just after its 8-byte header, which leaves the position at its data. A miss skips
// the size plus the pad byte that an odd size needs. When nothing matches, the position goes back
// to the start of the top chunk before the throw.
void aiFile::FindChunk(FOURCC id) {
  const std::int64_t end = top_->start + top_->size;
  // Each step moves on by at least the 8-byte header, so the search ends;
  // bytes that cannot be a chunk id end it at once.
  while (position_ < end) {
    BYTE header[8];
    if (!headers_.Read(file_, position_, header, 8)) throw aiExept{kErrRead};
    position_ += 8;
    const std::int64_t size = ReadBE32(header + 4);
    if (!IsChunkId(ReadLE32(header))) break;
    if (ReadLE32(header) == id) {
      aiChunk* c = new (std::nothrow) aiChunk{top_, id, size, position_};
      if (c == nullptr) throw aiExept{kErrNoMemory};
      top_ = c;
      return;
    }
    position_ = headers_.NextChunk(file_, position_ + size, (size & 1) != 0, End(*top_), true);
  }
  Seek(top_->start, 0);
  throw aiExept{kErrInvalidFormat};
}

// Returns false at the whole-file chunk, which is never popped. Otherwise the position moves to
// just past the chunk and its pad byte, bounded by the parent's end, so the parent's next
// FindChunk continues from there.
bool aiFile::LeaveChunk() {
  if (top_->parent == nullptr) return false;
  position_ = headers_.NextChunk(file_, top_->start + top_->size, (top_->size & 1) != 0, End(*top_->parent), true);
  aiChunk* parent = top_->parent;
  delete top_;
  top_ = parent;
  return true;
}

// When FormShortOfChunks finds COMM or SSND missing inside the declared FORM size, the form is
// stretched to the end of the file. For example, a form starting at 8 in a 10000-byte file becomes
// 9992 bytes.
void aiFile::ReachFileEndWhenShort() {
  aiChunk& form = *top_;
  const auto read = [&](std::int64_t at, unsigned char* out, std::int64_t count) -> std::int64_t {
    return headers_.Read(file_, at, out, count) ? count : 0;
  };
  static constexpr FOURCC kNeeded[] = {mmioFOURCC('C', 'O', 'M', 'M'), mmioFOURCC('S', 'S', 'N', 'D')};
  if (FormShortOfChunks(read, form.start, form.start + form.size, size_, kNeeded, true))
    form.size = std::max<std::int64_t>(size_ - form.start, 0);
}

// Decodes the big-endian 80-bit extended float that holds the AIFF rate: a sign bit, a 15-bit
// exponent and a 64-bit mantissa with an explicit integer bit. Negative values and the all-ones
// exponent give 0. For example, 44100 Hz is stored as exponent 16398 and mantissa 0xAC44 followed
// by six zero bytes. That gives a shift of 16398 - 16446 = -48, and the mantissa shifted right 48
// bits is 44100. Fractions are cut off, and values below 1 or at or above 2^63 give 0.
DWORD ExtendedToRate(const BYTE* p) {
  const int exponent = ((p[0] & 0x7F) << 8) | p[1];
  if ((p[0] & 0x80) != 0 || exponent == 0x7FFF) return 0;
  std::uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | p[2 + i];
  // value = mantissa x 2^(exponent - 16383 - 63)
  const int shift = exponent - 16383 - 63;
  if (mantissa == 0 || shift <= -64 || shift >= 0) return 0;
  const std::uint64_t value = mantissa >> -shift;
  return value > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(value);
}

namespace {
constexpr FOURCC kForm = mmioFOURCC('F', 'O', 'R', 'M');
constexpr FOURCC kAiff = mmioFOURCC('A', 'I', 'F', 'F');
constexpr FOURCC kAifc = mmioFOURCC('A', 'I', 'F', 'C');
constexpr FOURCC kComm = mmioFOURCC('C', 'O', 'M', 'M');
constexpr FOURCC kSsnd = mmioFOURCC('S', 'S', 'N', 'D');
constexpr FOURCC kNone = mmioFOURCC('N', 'O', 'N', 'E');
}  // namespace

// Clears the error, the refusal, the open handle, the sample type, the format and the data chunk
// first, so nothing from an earlier load survives a failure.
void TReadWave::LoadAiff() {
  error = 0;
  refusal.clear();
  handle_.Close();
  sampleType = kSampleLittleEndian;
  FreeFormat();
  dataChunk = AudioChunk();
  try {
    aiFile file(fileName);
    const std::int64_t fileSize = file.FileSize();

    file.FindChunk(kForm);
    // A FORM size never written (0) or short of its chunks: the file's length.
    file.ReachFileEndWhenShort();
    // The FORM data begins with the 4-byte form type, so formStart + 4 is the first chunk inside
    // the form; the SSND search restarts from there.
    const std::int64_t formStart = file.Current().start;
    BYTE type[4];
    file.Read(type, 4);
    const FOURCC formType = ReadLE32(type);
    if (formType != kAiff && formType != kAifc) throw aiExept{kErrInvalidFormat};

    // "COMM" and "SSND" may come in either order: each search starts at the
    // first chunk of the form.
    file.FindChunk(kComm);
    // COMM needs at least 18 bytes. The compression id in bytes 18 to 21 is read only from a chunk
    // of 22 bytes or more; otherwise it stays zero and counts as PCM.
    if (file.Current().size < 18) throw aiExept{kErrInvalidFormat};
    BYTE comm[22] = {};
    file.Read(comm, file.Current().size < 22 ? 18 : 22);
    const WORD channels = ReadBE16(comm);
    const DWORD frames = ReadBE32(comm + 2);
    const WORD bits = ReadBE16(comm + 6);
    const DWORD rate = ExtendedToRate(comm + 8);
    const FOURCC compression = ReadLE32(comm + 18);
    // Leaving COMM and seeking back to the form's first chunk lets SSND be found whether it comes
    // before or after COMM.
    file.LeaveChunk();

    file.Seek(formStart + 4, 0);
    file.FindChunk(kSsnd);
    BYTE offsetField[4];
    file.Read(offsetField, 4);
    const std::int64_t offset = ReadBE32(offsetField);
    const aiChunk& ssnd = file.Current();
    // The samples follow the SSND offset and block-size fields (8 bytes) plus the offset. For
    // example, a chunk starting at 100 with offset 0 gives data at 108.
    const std::int64_t dataOffset = ssnd.start + offset + 8;
    // A size too small for the SSND fields was never written (a writer
    // that did not come back to it): the samples reach the end of the
    // form, as far as COMM counts them.
    if (ssnd.size >= 8 && ssnd.size < 8 + offset) throw aiExept{kErrInvalidFormat};
    // For example, an SSND size of 1008 with offset 0 gives 1000 bytes. The result is then clamped
    // between zero and what the file really holds after dataOffset.
    std::int64_t dataSize =
        ssnd.size >= 8 ? ssnd.size - 8 - offset : ssnd.parent->start + ssnd.parent->size - dataOffset;
    dataSize = std::max<std::int64_t>(0, std::min(dataSize, fileSize - dataOffset));

    // Only 8, 16 and 24 bits are accepted. 8-bit AIFF samples are signed, and the wider ones are
    // big-endian.
    switch (bits) {
      case 8: sampleType = kSampleSigned8; break;
      case 16: sampleType = kSampleBigEndian16; break;
      case 24: sampleType = kSampleBigEndian24; break;
      default: throw aiExept{kErrInvalidFormat};
    }
    // For example, 2 channels of 16 bits give a block of 4 bytes. The check on the rate keeps rate
    // times block inside the 32-bit nAvgBytesPerSec.
    const DWORD blockAlign = static_cast<DWORD>(channels) * (bits / 8);
    if (channels > kMaxSourceChannels) {
      refusal = TooManyChannels(channels);
      throw aiExept{kErrInvalidFormat};
    }
    if (channels < 1 || rate == 0 || static_cast<std::uint64_t>(rate) * blockAlign > 0xFFFFFFFFull)
      throw aiExept{kErrInvalidFormat};
    if (!AllocateFormat(kWaveFormatFileSize)) throw aiExept{kErrNoMemory};
    // A NONE compression id, or none at all, is treated as PCM; any other id gets the tag 0xFFFF.
    format->wFormatTag = (compression == kNone || compression == 0) ? WAVE_FORMAT_PCM : 0xFFFF;
    format->nChannels = channels;
    format->wBitsPerSample = bits;
    format->nSamplesPerSec = rate;
    format->nBlockAlign = static_cast<WORD>(blockAlign);
    format->nAvgBytesPerSec = rate * blockAlign;
    format->cbSize = 0;

    // COMM's frame count caps the data. For example, 1000 frames at 4 bytes each gives at most
    // 4000 bytes, even when SSND holds more.
    dataSize = std::min<std::int64_t>(dataSize, static_cast<std::int64_t>(blockAlign) * frames);
    dataChunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    dataChunk.dwDataOffset = dataOffset;
    dataChunk.available = dataSize;
    // available keeps the full 64-bit size, while cksize is capped at the 32-bit maximum.
    dataChunk.cksize = static_cast<DWORD>(std::min<std::int64_t>(dataSize, 0xFFFFFFFFll));
    length = AudioLengthMs(dataSize, format->nAvgBytesPerSec);
  } catch (const aiExept& e) {
    error = e.code;
    sampleType = kSampleLittleEndian;
    FreeFormat();
    dataChunk = AudioChunk();
    return;
  }
  // Runs only after a load that succeeded; the catch returns before reaching it.
  SetFormat();
  ReopenForReaders();
}
