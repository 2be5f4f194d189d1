/*
 * Builds, fits and links single time-line clips. Three constructors make a Film from a collection
 * clip, from a rendered transition file or as a copy of another film, and each takes shared
 * references (AddRef) on the media it keeps; the destructor releases them. Times are held as a
 * time-line span [start, end) and a source span [in, out). Where a source's length cuts out, end
 * is pulled back by the same amount. LinkAtKeyFrame and FitToSources renew the start-frame record
 * and the origin whenever they move in.
 */
#include "model/film.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "model/film_host.h"
#include "model/film_list.h"
#include "model/message_box.h"
#include "model/time_code.h"
#include "model/ui_strings.h"

// Counts the links made by LinkAtKeyFrame; each linked film's stamp takes the next value, so a
// larger stamp means a later link.
int32_t LinkCounter = 0;

namespace {

// The project's frame rate, by which in and out are turned into frames for key-frame work; source
// lengths are counted in the video's own rate instead.
float ProjectRate() {
  return ProjectFrameRate();
}

// A time made of a time-line position and a stretch of a source, which may
// be up to the 32-bit limit long: held at that limit rather than wrapped.
int32_t TimeSum(int64_t t) {
  // Example: start 2,000,000,000 plus a stretch of 500,000,000 is 2,500,000,000 in 64 bits and is
  // held at INT32_MAX.
  return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

}  // namespace

// Copies at most sizeof(name) - 1 bytes and always ends the name with a NUL; a null text gives an
// empty name.
void Film::SetName(const char* text) {
  std::size_t n = text ? strnlen(text, sizeof(name) - 1) : 0;
  if (n) std::memcpy(name, text, n);
  name[n] = '\0';
}

// Converts start - in to pixels and back, so the result depends on the zoom at the time of the
// call.
void Film::ComputeOrigin() {
  FilmHost& host = CurrentFilmHost();
  origin = host.PixelsToTime(host.TimeToPixels(start - in));
}

// Example: a clip of length 10000 with in 2000 and out 12000, placed at 5000 with sourceLength
// staying 10000: end is first 15000, then out is cut to 10000 and end becomes 5000 + 10000 - 2000
// = 13000.
Film::Film(const ClipItem& clip, int32_t start_, int32_t parts, int32_t audioLine_, int32_t videoRow_) {
  videoRow = videoRow_;
  audioLine = audioLine_;
  SetName(clip.GetName());
  start = start_;
  end = TimeSum(int64_t{start} + clip.GetLength());
  sourceLength = clip.GetLength();

  // Audio and MIDI exclude each other here: a clip holding both gives audio when the mask asks for
  // it, and MIDI only otherwise.
  if ((parts & kKindAudio) && clip.GetAudio()) {
    audio = clip.GetAudio()->AddRef();
    sourceLength = audio->GetLength();
  } else if ((parts & kKindMidi) && clip.GetMidi()) {
    midi = clip.GetMidi();
    midi->AddRef();
    // tempo still has its default of 1000 here, so this scaling leaves the MIDI length as it is.
    sourceLength = MulDivRound(midi->GetLength(), tempo, 1000);
  }
  if ((parts & kKindVideo) && clip.GetVideo()) {
    video = clip.GetVideo();
    video->AddRef();
    sourceLength = FramesToMs(video->GetFrameCount(), video->GetFrameRate());
  }
  // The envelopes span the whole source, so they are made once its length is
  // final (a video's length wins over its sound's).
  if (audio) {
    // The levels 512 and 0 match the film's default volume and balance.
    volumePoints.SetTwoPoints(sourceLength, 512);
    balancePoints.SetTwoPoints(sourceLength, 0);
  }

  in = clip.GetIn();
  out = clip.GetOut();
  if (out > sourceLength) {
    out = sourceLength;
    end = TimeSum(int64_t{start} + out - in);
  }
  // A clip whose in point lies beyond its source would give a film that ends
  // before it starts.
  if (in > out) {
    in = out;
    end = start;
  }

  // The start-frame record is taken at the in point's frame, before start is moved below.
  if (video) inKeyFrame = CurrentMediaServices().CreateStartFrame(video, MsToFrames(in, ProjectRate()));
  // -1 marks no line or row for a kind the film lacks; the copy constructor and ReadRecord do the
  // same.
  if (!audio) audioLine = -1;
  if (!video) {
    videoRow = -1;
  } else {
    // A video film's start and end go through MsAddFrames with no frames added, like the times
    // that LinkAtKeyFrame and EndAtDay set.
    start = MsAddFrames(start, 0);
    end = MsAddFrames(end, 0);
  }
  ComputeOrigin();
}

// Example: in 0, start 1000, end 3000 gives out 2000; with a video only 1500 ms long, out becomes
// 1500 and end 2500. No start-frame record is made here.
Film::Film(VideoSource* video_, int32_t in_, int32_t start_, int32_t end_) {
  videoRow = 0;
  audioLine = -1;
  video = video_;
  if (video) {
    video->AddRef();
    sourceLength = FramesToMs(video->GetFrameCount(), video->GetFrameRate());
  }
  in = in_;
  start = start_;
  end = end_;
  out = TimeSum(int64_t{end} + in - start);
  if (out > sourceLength) {
    out = sourceLength;
    end = TimeSum(int64_t{start} + sourceLength - in);
  }
  start = MsAddFrames(start, 0);
  end = MsAddFrames(end, 0);
  in = MsAddFrames(in, 0);
  out = MsAddFrames(out, 0);
  ComputeOrigin();
}

// next and prev are not copied and stay null, so the copy starts outside every list; videoState,
// midiState, audioState and indexedStart_ keep their defaults.
Film::Film(const Film& other, int32_t parts)
    : marks(other.marks),
      start(other.start),
      end(other.end),
      origin(other.origin),
      in(other.in),
      out(other.out),
      sourceLength(other.sourceLength),
      group(other.group),
      stamp(other.stamp),
      videoRow(other.videoRow),
      tempo(other.tempo),
      audioLine(other.audioLine),
      volume(other.volume),
      volumePoints(other.volumePoints),
      balance(other.balance),
      balancePoints(other.balancePoints),
      declickIn(other.declickIn),
      declickOut(other.declickOut) {
  std::memcpy(name, other.name, sizeof(name));
  name[sizeof(name) - 1] = '\0';
  if ((parts & kKindVideo) && other.video) {
    video = other.video;
    video->AddRef();
  }
  if ((parts & kKindAudio) && other.audio) audio = other.audio->AddRef();
  if ((parts & kKindMidi) && other.midi) {
    midi = other.midi;
    midi->AddRef();
  }
  // The pictures go with the copy whatever its parts: they describe the clip.
  if (other.inKeyFrame) {
    inKeyFrame = other.inKeyFrame;
    inKeyFrame->AddRef();
  }
  if (other.inPicture) {
    inPicture = other.inPicture;
    inPicture->AddRef();
  }
  if (other.outPicture) {
    outPicture = other.outPicture;
    outPicture->AddRef();
  }
  // Effects go only with a copy that keeps audio.
  if (audio) {
    if (other.effects) {
      effects = other.effects;
      effects->AddRef();
    }
  } else {
    audioLine = -1;
  }
  if (!video) videoRow = -1;
}

Film::~Film() {
  Drop(outPicture);
  Drop(inPicture);
  Drop(inKeyFrame);
  Drop(audio);
  Drop(video);
  Drop(midi);
  Drop(effects);
}

bool Film::Matches(int32_t mask, int32_t line) const {
  return ((mask & kKindVideo) && video && videoRow == line) || ((mask & kKindMidi) && midi) ||
         ((mask & kKindAudio) && audio && audioLine == line);
}

bool Film::IsSelected() const {
  return group == SelectionGroup;
}

// A null argument matches nothing, so Uses(nullptr, a, nullptr) asks about the audio source alone.
bool Film::Uses(VideoSource* v, AudioSource* a, MidiSource* m) const {
  return (v && video == v) || (a && audio == a) || (m && midi == m);
}

void Film::RenewStartFrame() {
  Drop(inKeyFrame);
  if (video) inKeyFrame = CurrentMediaServices().CreateStartFrame(video, MsToFrames(in, ProjectRate()));
}

// Example: with f0 = 25, last = 50 and the first key frame after f0 at 30, in moves to frame 30
// and start moves five frames later while end stays, so the film loses its first five frames. With
// no key frame in 26..49 the film is refused and not linked.
bool Film::LinkAtKeyFrame(HWND owner, FilmListHead& list, bool inOrder) {
  if (video) {
    const float rate = ProjectRate();
    const int32_t f0 = MsToFrames(in, rate);
    if (!video->IsKeyFrame(f0)) {
      const int32_t last = MsToFrames(out, rate);
      int32_t f = f0 + 1;
      while (f < last && !video->IsKeyFrame(f)) ++f;
      if (f >= last) {
        ShowMessage(owner, GetString(ui_string::kAlignToKeyFrame), MB_ICONEXCLAMATION,
                    GetString(ui_string::kNoNextKeyFrame), name, MsToShortTimeCode(start, true),
                    MsToShortTimeCode(end, true));
        return false;
      }
      ShowMessage(owner, GetString(ui_string::kAlignToKeyFrame), MB_ICONINFORMATION,
                  GetString(ui_string::kStartShiftedToKeyFrame), name, MsToShortTimeCode(start, true),
                  MsToShortTimeCode(end, true));
      in = FramesToMs(f, rate);
      if (effects) effects->DeleteTempFile();
      start = MsAddFrames(start, f - f0);
      RenewStartFrame();
      ComputeOrigin();
    }
  }
  if (inOrder) {
    Append(this, list);
  } else {
    Link(this, list);
  }
  stamp = ++LinkCounter;
  return true;
}

// Frames are dropped one at a time until FramesToMs no longer passes kDayMs; the loop stops at
// frame 0.
int32_t Film::DayEnd(bool withVideo) {
  if (!withVideo) return kDayMs;
  // The frame boundary nearest the day's end may lie after it.
  const float rate = ProjectRate();
  int32_t frames = MsToFrames(kDayMs, rate);
  while (frames > 0 && FramesToMs(frames, rate) > kDayMs) --frames;
  return FramesToMs(frames, rate);
}

// Example without video: last - start = 3000, in 500, out 10000: out becomes 3500 and end becomes
// last. With video the span is counted in frames, and the out thumbnail is dropped because its
// frame may be gone.
bool Film::EndAtDay() {
  if (end <= kDayMs) return false;
  const int32_t last = DayEnd(video != nullptr);
  if (start >= last) {
    // Nothing of it lies on the day.
    end = start;
    out = in;
    return true;
  }
  // The out point follows the span kept, not the end: an end held at the
  // 32-bit limit no longer tells how much of the source it showed.
  if (video) {
    out = std::min(out, MsAddFrames(in, MsToFrames(last - start, ProjectRate())));
    Drop(outPicture);
  } else {
    out = static_cast<int32_t>(std::min<int64_t>(out, int64_t{in} + (last - start)));
  }
  // The min can only land before in when out already lay before it; raising it to in keeps out >=
  // in.
  if (out < in) out = in;
  end = last;
  return true;
}

void Film::TellEndedAtDay(HWND owner, const char* caption, int32_t wantedEnd) const {
  ShowMessage(owner, caption, MB_OK | MB_ICONEXCLAMATION,
              "Clip '%s' would end at %s, after the end of the time-line: it ends there, at %s.", name,
              MsToShortTimeCode(wantedEnd, TRUE), MsToShortTimeCode(end, TRUE));
}

// Order of preference: video, then MIDI scaled by tempo/1000, then audio; 0 when there is no
// source.
int32_t Film::SourceLengthOfSources() const {
  if (video) return FramesToMs(video->GetFrameCount(), video->GetFrameRate());
  if (midi) return MulDivRound(midi->GetLength(), tempo, 1000);
  if (audio) return audio->GetLength();
  return 0;
}

// The thumbnails are dropped first, so they are gone even when false is returned. Example: a
// source that shrinks from 10000 to 6000 ms cuts out 9000 to 6000, and moves a point at 8000 and
// the last point at 10000 to 6000.
bool Film::FitToSources(bool check) {
  Drop(inPicture);
  Drop(outPicture);
  if (!video && !audio && !midi) return false;
  if (check) {
    if (video && (!video->IsDirectPlayable() || video->GetError() != 0)) return false;
    if (audio && (!audio->IsDirectFormat() || audio->GetError() != 0)) return false;
    if (midi && midi->GetError() != 0) return false;
  }
  sourceLength = SourceLengthOfSources();
  out = std::min(out, sourceLength);
  const int32_t oldIn = in;
  // An in point at or past the new end moves one frame (1 ms without video) before it, never below
  // 0; e.g. sourceLength 4000 and in 5000 give in 3999 without video.
  if (sourceLength <= in) {
    in = video ? MsSubFrames(sourceLength, 1) : sourceLength - 1;
    if (in < 0) in = 0;
  }
  if (video) {
    const float r = video->GetFrameRate();
    // With video, end is start plus the out - in span, all counted in whole frames of the video's
    // own rate.
    end = FramesToMs(MsToFrames(out, r) - MsToFrames(in, r) + MsToFrames(start, r), r);
  } else {
    end = TimeSum(int64_t{start} + out - in);
  }
  // start is unchanged, so the origin and the start frame need renewing only when in moved.
  if (in != oldIn) {
    RenewStartFrame();
    ComputeOrigin();
  }
  for (Profile* profile : {&volumePoints, &balancePoints}) {
    const int32_t n = profile->Count();
    if (n == 0) continue;
    for (int32_t k = 0; k < n - 1; ++k) {
      if ((*profile)[k].time > sourceLength) (*profile)[k].time = sourceLength;
    }
    profile->Last().time = sourceLength;
  }
  return true;
}

// The new thumbnail is taken before the old one is released, so inPicture never names a released
// thumbnail.
void Film::UpdateInFrame(void* dc, int32_t scale) {
  if (!video) return;
  Thumbnail* fresh = CurrentMediaServices().GetThumbnailFromSource(dc, scale, video, in, in);
  Thumbnail* old = inPicture;
  inPicture = fresh;
  if (old) old->Release();
}

void Film::UpdateOutFrame(void* dc, int32_t scale) {
  if (!video) return;
  // out is exclusive, so the last shown frame lies one frame before it.
  const int32_t last = MsSubFrames(out, 1);
  Thumbnail* fresh = CurrentMediaServices().GetThumbnailFromSource(dc, scale, video, last, last);
  Thumbnail* old = outPicture;
  outPicture = fresh;
  if (old) old->Release();
}

// f, lo and hi count from the in point's frame (base). A side with no key frame in range keeps a
// day's frames as its distance, and a tie goes to the lower frame. Example: with f 10 and key
// frames 7 and 13 the result is 7; with 4 and 12 it is 12. A winner outside [lo, hi] gives 0.
int32_t Film::NearestKeyFrame(int32_t f, int32_t lo, int32_t hi) const {
  if (!video) return f;
  if (lo >= hi) return 0;
  const float rate = ProjectRate();
  const int32_t base = MsToFrames(in, rate);
  if (video->IsKeyFrame(base + f)) return f;
  const int32_t reach = MsToFrames(kDayMs, rate);
  int32_t below = f - reach;
  for (int32_t k = f - 1; k >= lo; --k) {
    if (video->IsKeyFrame(base + k)) {
      below = k;
      break;
    }
  }
  int32_t above = f + reach;
  for (int32_t k = f + 1; k <= hi; ++k) {
    if (video->IsKeyFrame(base + k)) {
      above = k;
      break;
    }
  }
  const int64_t downDistance = static_cast<int64_t>(f) - below;
  const int64_t upDistance = static_cast<int64_t>(above) - f;
  const int32_t winner = upDistance < downDistance ? above : below;
  return (winner < lo || winner > hi) ? 0 : winner;
}
