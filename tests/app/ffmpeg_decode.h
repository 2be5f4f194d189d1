// The film ffmpeg makes for the AVI tests, what ffmpeg decodes of a file
// (to check an export against), and a hand-made file written whole.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "program_fixture.h"

namespace apptest {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One checksum a frame of the first video stream.
inline std::string Frames(const std::string& path) {
  std::string lines, sums;
  Shell("ffmpeg -v quiet -i " + Quoted(path) + " -map 0:v:0 -f framemd5 -", &lines);
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') sums += line.substr(line.rfind(',') + 1) + "\n";
  }
  return sums;
}

// The frames ffprobe counts.
inline int ProbedFrames(const std::string& path) {
  std::string out;
  Shell(
      "ffprobe -v quiet -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 " +
          Quoted(path),
      &out);
  return std::atoi(out.c_str());
}

// The first sound stream as 16-bit samples.
inline std::string Sound(const std::string& path) {
  std::string samples;
  Shell("ffmpeg -v quiet -i " + Quoted(path) + " -map 0:a:0 -f s16le -", &samples);
  return samples;
}

// seconds of small MJPEG pictures (25 a second) and a 44.1 kHz stereo tone
// in PCM, as ffmpeg writes an AVI: the film the AVI tests damage.
inline bool MakeFfmpegFilm(const std::string& path, int seconds = 3) {
  return Shell("ffmpeg -y -v error -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i "
               "sine=frequency=440:sample_rate=44100 -t " +
               std::to_string(seconds) + " -c:v mjpeg -q:v 5 -c:a pcm_s16le -ac 2 " + Quoted(path));
}

}  // namespace apptest
