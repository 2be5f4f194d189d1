/*
 * Keeps the time-ordered points of a clip's volume and balance profiles in a growable array, finds
 * and hit-tests them in screen units, and writes status-bar texts about a clip, its marks and its
 * points. Profile owns its array through a smart pointer and grows it in steps of ten. Each Film
 * point method passes one of its two profiles, with the axis that turns a value into a screen
 * height, to a shared helper. FindPoint and NearestPoint pick a point, and HitTest builds on them
 * to choose between a point, a flat segment and a sloped segment. The Describe methods convert
 * times and levels through the current film host and pass each text to ShowStatus, which shortens
 * it.
 */
#include "model/profiles.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "model/film.h"
#include "model/film_host.h"
#include "model/levels.h"
#include "model/text_format.h"
#include "model/time_code.h"
#include "model/ui_strings.h"

// ---- Profile storage ----

Profile::Profile(const Profile& other) {
  *this = other;
}

// Copies only the used points into a new array whose capacity is the count rounded up to a
// multiple of ten: 13 points get room for 20, and 10 points get room for 10. This uses throwing
// new, unlike Insert and Assign, so an allocation failure throws after Clear has already emptied
// this profile.
Profile& Profile::operator=(const Profile& other) {
  // Self-assignment must return early, because Clear would otherwise free the very points that are
  // about to be copied.
  if (&other == this) return *this;
  Clear();
  if (other.count_ < 1) return *this;
  const int32_t capacity = (other.count_ + 9) / 10 * 10;
  points_.reset(new ProfilePoint[capacity]);
  std::copy(other.points_.get(), other.points_.get() + other.count_, points_.get());
  capacity_ = capacity;
  count_ = other.count_;
  return *this;
}

// Frees the array and zeroes both counters, so the next Insert starts a new ten-point array.
void Profile::Clear() {
  points_.reset();
  count_ = 0;
  capacity_ = 0;
}

// Replaces any points with a flat line at value from time 0 to length. Capacity is exactly 2, so
// the first Insert after this grows the array to 10.
void Profile::SetTwoPoints(int32_t length, int32_t value) {
  points_.reset(new ProfilePoint[2]);
  points_[0] = {0, value};
  points_[1] = {length, value};
  count_ = 2;
  capacity_ = 2;
}

// Returns false only when growth fails, and the profile is then left as it was. Growth adds room
// for up to ten more points: a count of 10 becomes capacity 20, and a count of 0 becomes 10.
bool Profile::Insert(int32_t t, int32_t value) {
  if (count_ >= capacity_) {
    const int32_t capacity = (count_ + 10) / 10 * 10;
    std::unique_ptr<ProfilePoint[]> larger(new (std::nothrow) ProfilePoint[capacity]);
    if (!larger) return false;
    if (count_ > 0) std::copy(points_.get(), points_.get() + count_, larger.get());
    points_ = std::move(larger);
    capacity_ = capacity;
  }
  // Finds the slot. The scan starts at 1 and stops before the last point, so the first and last
  // points stay at the ends and the new point goes among the inner ones, after any point with time
  // up to t. With times 0, 500, 1000, both t = 700 and t = 2000 land at index 2, before 1000. With
  // no points the new one goes to index 0, and with one point it goes to index 1.
  int32_t k = 1;
  while (k < count_ - 1 && points_[k].time <= t) ++k;
  // This is needed when count_ is 0, where the scan leaves k at 1.
  k = std::min(k, count_);
  // Shifts the tail one place to the right; the growth step above ensures there is room for count_
  // + 1 points.
  std::copy_backward(points_.get() + k, points_.get() + count_, points_.get() + count_ + 1);
  points_[k] = {t, value};
  ++count_;
  return true;
}

// An index out of range returns false and changes nothing. Capacity never shrinks.
bool Profile::Delete(int32_t i) {
  if (i < 0 || i >= count_) return false;
  std::copy(points_.get() + i + 1, points_.get() + count_, points_.get() + i);
  --count_;
  return true;
}

// Clear runs first, so a failed allocation leaves the profile empty, not holding its former
// points. A count below 1 empties the profile and still returns true. Capacity is rounded up to a
// multiple of ten, as in copy assignment.
bool Profile::Assign(const ProfilePoint* points, int32_t count) {
  Clear();
  if (count < 1) return true;
  const int32_t capacity = (count + 9) / 10 * 10;
  points_.reset(new (std::nothrow) ProfilePoint[capacity]);
  if (!points_) return false;
  std::copy(points, points + count, points_.get());
  count_ = count;
  capacity_ = capacity;
  return true;
}

// ---- Point search and hit testing ----
//
// Screen units: pixels across (the zoom of the time-line) and fader
// positions or balance steps up. At close zoom a long clip spans more pixels
// than a 32-bit product holds, so distances are squared in 128 bits.

namespace {

using Wide = __int128;
using Axis = int32_t (*)(int32_t);

// Stored points may hold values out of range; the axes take them at the limits.
int32_t VolumeAxis(int32_t value) {
  return GainToFader(value, 0);
}
int32_t BalanceAxis(int32_t value) {
  return BalanceToSteps(std::clamp(value, -256, 256), 0);
}

// x is pixels from the current film host's TimeToPixels, and y is the axis value, held in 64 bits
// so that differences and products start wide.
struct ScreenPoint {
  int64_t x;
  int64_t y;
};

// Uses the host's current zoom, so results can only be compared with others taken under the same
// zoom.
ScreenPoint ToScreen(int32_t time, int32_t value, Axis axis) {
  return {CurrentFilmHost().TimeToPixels(time), axis(value)};
}

int64_t Abs(int64_t v) {
  return v < 0 ? -v : v;
}

// a * b / c rounded half away from zero, without overflow.
int64_t MulDivRoundWide(int64_t a, int64_t b, int64_t c) {
  // Rounds on magnitudes and puts the sign back afterwards: 5 * 3 / 2 is 7.5 and gives 8, and -5 *
  // 3 / 2 gives -8. c must not be zero. The product is formed in 128 bits, so only the quotient
  // has to fit in 64.
  Wide p = static_cast<Wide>(a) * b;
  bool negative = (p < 0) != (c < 0);
  Wide mp = p < 0 ? -p : p;
  Wide mc = c < 0 ? -static_cast<Wide>(c) : c;
  Wide q = (mp + mc / 2) / mc;
  return static_cast<int64_t>(negative ? -q : q);
}

Wide Square(int64_t v) {
  return static_cast<Wide>(v) * v;
}
Wide Length2(int64_t x, int64_t y) {
  return Square(x) + Square(y);
}
// Squared distance of d from the line along e, rounded: cross^2 / |e|^2.
Wide LineDistance2(ScreenPoint d, ScreenPoint e) {
  // Example: d = (3, 4) against e = (10, 0) gives cross = -40, and (1600 + 50) / 100 = 16, the
  // square of the distance 4. e must not be zero, and callers check this first.
  Wide cross = static_cast<Wide>(d.x) * e.y - static_cast<Wide>(d.y) * e.x;
  Wide len2 = Length2(e.x, e.y);
  return (cross * cross + len2 / 2) / len2;
}

// Returns the index of the point nearest the mouse by the larger of its pixel gap and axis gap,
// when that gap is below maxDistance. Points before film.in are skipped, and each one lowers the
// miss value by one, so a miss returns -1 minus their number; callers only test for a negative
// result. The scan ends at the first point past film.out, which relies on the points being in time
// order.
int32_t FindPoint(const Film& film, const Profile& p, int32_t t, int32_t value, int32_t maxDistance,
                  Axis axis) {
  FilmHost& host = CurrentFilmHost();
  const int64_t tx = host.TimeToPixels(t);
  const int64_t vy = axis(value);
  int32_t best = -1;
  int64_t d = maxDistance;
  for (int32_t k = 0; k < p.Count(); ++k) {
    const ProfilePoint& point = p[k];
    if (point.time > film.out) break;
    if (point.time < film.in) {
      --best;
      continue;
    }
    const int64_t distance = std::max(Abs(host.TimeToPixels(point.time) - tx), Abs(axis(point.value) - vy));
    // An equal gap, including one of exactly maxDistance, goes to the later-listed point only if
    // that point lies before t.
    if (distance < d) {
      d = distance;
      best = k;
    } else if (distance == d && point.time < t) {
      best = k;
    }
  }
  return best;
}

// Picks a point by time alone, in milliseconds, and returns -1 only for an empty profile.
int32_t NearestPoint(const Film& film, const Profile& p, int32_t t) {
  const int32_t n = p.Count();
  if (n == 0) return -1;
  // The scan leaves k at the first point from index 1 on that is not before film.in, so k - 1 is
  // the last point before the visible part, or point 0. Example: in = 1000 and times 0, 800, 1200,
  // 2000 give k = 2.
  int32_t k = 1;
  while (k < n && p[k].time < film.in) ++k;
  // Inside the visible part, scans from k - 1 onward. With t = 1100 in the example, 800 is 300
  // away and 1200 only 100, so index 2 wins. A tie goes to the point before t, and the first point
  // past film.out is still weighed before the scan stops.
  if (t >= film.in) {
    int32_t best = k - 1;
    // Only a point nearer than the source length, or tied with it and before t, can replace the
    // starting choice k - 1.
    int64_t bestDistance = film.sourceLength;
    for (int32_t j = k - 1; j < n; ++j) {
      const int64_t distance = Abs(static_cast<int64_t>(p[j].time) - t);
      if (distance < bestDistance || (distance == bestDistance && t > p[j].time)) {
        bestDistance = distance;
        best = j;
      }
      if (p[j].time > film.out) break;
    }
    return best;
  }
  // Before film.in, only the two points on either side of in are compared; if no point lies at or
  // after in, the last point is returned. The later point wins only when it is strictly nearer.
  if (k >= n) return k - 1;
  const int64_t earlier = Abs(static_cast<int64_t>(p[k - 1].time) - t);
  const int64_t later = Abs(static_cast<int64_t>(p[k].time) - t);
  return later < earlier ? k : k - 1;
}

// Classifies the mouse at (t, value) against a profile and sets index to the point, or to the
// first point of the segment that was hit. A point found by FindPoint within H comes first;
// otherwise the point nearest in time is used. Fewer than two points gives kHitNone.
int32_t HitTest(const Film& film, const Profile& p, int32_t value, int32_t t, int32_t& index, Axis axis) {
  constexpr int64_t H = kProfileHitDistance;
  const int32_t n = p.Count();
  int32_t i = FindPoint(film, p, t, value, static_cast<int32_t>(H), axis);
  if (i < 0) i = NearestPoint(film, p, t);
  index = i;
  if (n < 2 || i < 0) return kHitNone;

  const ScreenPoint m = ToScreen(t, value, axis);
  const ScreenPoint pi = ToScreen(p[i].time, p[i].value, axis);
  const ScreenPoint dm{m.x - pi.x, m.y - pi.y};
  // A mouse within H of that point on both axes counts as the point itself. The test is in screen
  // units, so the box stays the same size at every zoom.
  if (Abs(dm.x) <= H && Abs(dm.y) <= H) return kHitPoint;

  // Rates neighbour k as the segment to test, where lower is better. A zero-length segment gets
  // the pixel width of the whole source as a large score. When the mouse is farther from k than
  // the segment is long, and farther from k than from p, it lies behind p, and its distance to p
  // counts instead of its distance to the line, which could be small far off the segment.
  auto score = [&](int32_t k) -> Wide {
    const ScreenPoint pk = ToScreen(p[k].time, p[k].value, axis);
    const ScreenPoint e{pk.x - pi.x, pk.y - pi.y};
    if (e.x == 0 && e.y == 0) return CurrentFilmHost().TimeToPixels(film.sourceLength);
    const Wide toK = Length2(m.x - pk.x, m.y - pk.y);
    const Wide toP = Length2(dm.x, dm.y);
    if (toK > Length2(e.x, e.y) && toK > toP) return toP;  // the mouse lies behind p
    return LineDistance2(dm, e);
  };
  int32_t j;
  // End points have only one neighbour. Inner points take the neighbour with the lower score, and
  // a tie goes to i - 1.
  if (i == 0) {
    j = 1;
  } else if (i == n - 1) {
    j = n - 2;
  } else {
    j = score(i + 1) < score(i - 1) ? i + 1 : i - 1;
  }
  // The reported index is the segment's first point, whichever end the mouse was nearer.
  index = std::min(i, j);

  const ScreenPoint pj = ToScreen(p[j].time, p[j].value, axis);
  const ScreenPoint e{pj.x - pi.x, pj.y - pi.y};
  // A flat segment needs only the vertical gap, and a vertical segment only the horizontal gap.
  // Every segment test here measures against the whole line through both points, not cut off at
  // the points.
  if (e.y == 0) return Abs(dm.y) <= H ? kHitFlatSegment : kHitNone;
  if (e.x == 0) return Abs(dm.x) <= H ? kHitSlopedSegment : kHitNone;
  // Segments up to 1000 pixels wide compare the true perpendicular distance with H squared. Wider
  // ones use the vertical gap between the mouse and the line at the mouse's x, found as e.y * dm.x
  // / e.x rounded. That gap is never smaller than the perpendicular one.
  if (Abs(e.x) <= 1000) return LineDistance2(dm, e) <= H * H ? kHitSlopedSegment : kHitNone;
  const int64_t offset = dm.y - MulDivRoundWide(e.y, dm.x, e.x);
  return Abs(offset) <= H ? kHitSlopedSegment : kHitNone;
}

}  // namespace

// Each Film method passes one of its two profiles, together with the volume or balance axis, to
// the shared helper for the same task.
int32_t Film::FindVolumePoint(int32_t t, int32_t value, int32_t maxDistance) const {
  return FindPoint(*this, volumePoints, t, value, maxDistance, VolumeAxis);
}
int32_t Film::FindBalancePoint(int32_t t, int32_t value, int32_t maxDistance) const {
  return FindPoint(*this, balancePoints, t, value, maxDistance, BalanceAxis);
}
int32_t Film::NearestVolumePoint(int32_t t) const {
  return NearestPoint(*this, volumePoints, t);
}
int32_t Film::NearestBalancePoint(int32_t t) const {
  return NearestPoint(*this, balancePoints, t);
}
// Inserts by Profile::Insert's rules, so a new point never goes before the first point or after
// the last. false means the array could not grow.
bool Film::AddVolumePoint(int32_t t, int32_t value) {
  return volumePoints.Insert(t, value);
}
bool Film::AddBalancePoint(int32_t t, int32_t value) {
  return balancePoints.Insert(t, value);
}
bool Film::DeleteVolumePoint(int32_t i) {
  return volumePoints.Delete(i);
}
bool Film::DeleteBalancePoint(int32_t i) {
  return balancePoints.Delete(i);
}
int32_t Film::HitTestVolumeProfile(int32_t value, int32_t t, int32_t& index) const {
  return HitTest(*this, volumePoints, value, t, index, VolumeAxis);
}
int32_t Film::HitTestBalanceProfile(int32_t value, int32_t t, int32_t& index) const {
  return HitTest(*this, balancePoints, value, t, index, BalanceAxis);
}

// ---- Status texts ----

namespace {

// ShowStatus cuts every status text to this many bytes. DescribeName keeps its own text within
// kNameTextLimit first.
constexpr std::size_t kStatusLimit = 159;
constexpr std::size_t kNameTextLimit = 150;

// A point of a source shown on the time-line: its time there may pass the
// 32-bit limit for a source that long, and is held at it.
const char* Tc(int64_t ms) {
  // Example: a time of 3,000,000,000 ms is shown as INT32_MAX, 2,147,483,647 ms.
  return MsToShortTimeCode(static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX)), true);
}

// Gives a rounded percent of the magnitude with the sign dropped, where 256 is 100 percent: 2
// gives 328 / 256 = 1, and -256 gives 100.
int32_t Percent(int32_t v) {
  const int64_t magnitude = v < 0 ? -static_cast<int64_t>(v) : v;
  return static_cast<int32_t>((magnitude * 100 + 128) / 256);
}
// Zero counts as left; only positive values are right.
const char* Side(int32_t v) {
  return GetString(v >= 1 ? ui_string::kRight : ui_string::kLeft);
}

}  // namespace

// Texts longer than kStatusLimit bytes are cut before they reach the host, and shorter ones pass
// unchanged.
void Film::ShowStatus(const std::string& text) const {
  std::string shown = text.substr(0, kStatusLimit);
  CurrentFilmHost().ShowStatusText(shown.c_str());
}

namespace {

// Scales a stored gain first by the clip's volume and then by the product of the line and master
// gains, rounding each step. With value, volume, line gain and master gain all 512, clip is 512,
// lines is 262144, and the result is 512 * 262144 / 262144 = 512. Only the top is capped, at
// INT32_MAX.
int32_t EffectiveGain(const Film& film, int32_t value) {
  FilmHost& host = CurrentFilmHost();
  const int64_t lines = static_cast<int64_t>(host.LineGain(film.audioLine)) * host.MasterGain();
  const int64_t clip = MulDivRoundWide(value, film.volume, 512);
  return static_cast<int32_t>(std::min<int64_t>(MulDivRoundWide(clip, lines, 262144), INT32_MAX));
}

// Adds the point's value, the clip's balance, the master pan and the line pan, then clamps the
// sum: 200 + 100 + 0 + 0 gives 256.
int32_t EffectiveBalance(const Film& film, int32_t value) {
  FilmHost& host = CurrentFilmHost();
  const int64_t sum =
      static_cast<int64_t>(value) + film.balance + host.MasterPan() + host.LinePan(film.audioLine);
  return static_cast<int32_t>(std::clamp<int64_t>(sum, -256, 256));
}

}  // namespace

void Film::DescribeClip() const {
  // A clip with both video and audio counts as both. Otherwise MIDI is tested before video alone,
  // and a clip with none of the three is reported as audio.
  const int kind = video && audio ? ui_string::kKindVideoAndAudio
                   : midi         ? ui_string::kKindMidi
                   : video        ? ui_string::kKindVideo
                                  : ui_string::kKindAudio;
  ShowStatus(FormatText(GetString(ui_string::kClipStatus), GetString(kind), name, Tc(start), Tc(end)));
}

void Film::DescribeStart() const {
  // For video, the in point becomes a frame at the project rate, is tested as a key frame, and is
  // shown converted at the source's own frame rate. Other clips show in as it is stored.
  if (video) {
    const int32_t frame = MsToFrames(in, ProjectFrameRate());
    // A key frame puts a blank into the key slot of the text.
    const char* key = video->IsKeyFrame(frame) ? " " : GetString(ui_string::kNotKey);
    ShowStatus(FormatText(GetString(ui_string::kClipStartKeyStatus), name, Tc(start),
                          Tc(FramesToMs(frame, video->GetFrameRate())), key));
  } else {
    ShowStatus(FormatText(GetString(ui_string::kClipStartStatus), name, Tc(start), Tc(in)));
  }
}

void Film::DescribeStop() const {
  // For video, the out point is snapped through a project-rate frame to the source's frame rate,
  // the same way DescribeStart does. Other clips show out as it is stored.
  const int32_t offset = video ? FramesToMs(MsToFrames(out, ProjectFrameRate()), video->GetFrameRate()) : out;
  ShowStatus(FormatText(GetString(ui_string::kClipStopStatus), name, Tc(end), Tc(offset)));
}

void Film::DescribeMark(int32_t i) const {
  // An index outside the marks is ignored, and nothing is shown.
  if (i < 0 || i >= marks.Count()) return;
  const Mark& mark = marks[i];
  // The time-line position is the mark's source time shifted by start - in, computed in 64 bits so
  // that Tc can clamp it.
  ShowStatus(FormatText(GetString(ui_string::kMarkStatus), mark.name, Tc(int64_t{mark.time} + start - in),
                        Tc(mark.time)));
}

void Film::DescribeVolumePoint(int32_t i) const {
  // Shows the effective and the stored gain in dB, then the point's time-line position and its
  // time inside the clip.
  if (i < 0 || i >= volumePoints.Count()) return;
  const ProfilePoint& p = volumePoints[i];
  ShowStatus(FormatText(GetString(ui_string::kVolumePointStatus), GainToDb(EffectiveGain(*this, p.value)),
                        GainToDb(p.value), Tc(int64_t{p.time} - in + start), Tc(p.time - in)));
}

void Film::DescribeVolumeRange(int32_t i) const {
  // Ranges need point i + 1, so the last index is ignored too; the slope methods below check the
  // same way.
  if (i < 0 || i + 1 >= volumePoints.Count()) return;
  const ProfilePoint& a = volumePoints[i];
  const ProfilePoint& b = volumePoints[i + 1];
  ShowStatus(FormatText(GetString(ui_string::kVolumeRangeStatus), GainToDb(EffectiveGain(*this, a.value)),
                        GainToDb(a.value), Tc(int64_t{a.time} - in + start), Tc(int64_t{b.time} - in + start),
                        Tc(a.time - in), Tc(b.time - in)));
}

void Film::DescribeVolumeSlope(int32_t i) const {
  if (i < 0 || i + 1 >= volumePoints.Count()) return;
  const ProfilePoint& a = volumePoints[i];
  const ProfilePoint& b = volumePoints[i + 1];
  ShowStatus(FormatText(GetString(ui_string::kVolumeSlopeStatus), GainToDb(EffectiveGain(*this, a.value)),
                        GainToDb(a.value), Tc(int64_t{a.time} - in + start), Tc(a.time - in),
                        GainToDb(EffectiveGain(*this, b.value)), GainToDb(b.value),
                        Tc(int64_t{b.time} - in + start), Tc(b.time - in)));
}

// Each balance figure is shown as a percent with its side, the effective one first.
void Film::DescribeBalancePoint(int32_t i) const {
  if (i < 0 || i >= balancePoints.Count()) return;
  const ProfilePoint& p = balancePoints[i];
  const int32_t eff = EffectiveBalance(*this, p.value);
  ShowStatus(FormatText(GetString(ui_string::kBalancePointStatus), Percent(eff), Side(eff), Percent(p.value),
                        Side(p.value), Tc(int64_t{p.time} - in + start), Tc(p.time - in)));
}

void Film::DescribeBalanceRange(int32_t i) const {
  if (i < 0 || i + 1 >= balancePoints.Count()) return;
  const ProfilePoint& a = balancePoints[i];
  const ProfilePoint& b = balancePoints[i + 1];
  const int32_t eff = EffectiveBalance(*this, a.value);
  ShowStatus(FormatText(GetString(ui_string::kBalanceRangeStatus), Percent(eff), Side(eff), Percent(a.value),
                        Side(a.value), Tc(int64_t{a.time} - in + start), Tc(int64_t{b.time} - in + start),
                        Tc(a.time - in), Tc(b.time - in)));
}

void Film::DescribeBalanceSlope(int32_t i) const {
  if (i < 0 || i + 1 >= balancePoints.Count()) return;
  const ProfilePoint& a = balancePoints[i];
  const ProfilePoint& b = balancePoints[i + 1];
  const int32_t effA = EffectiveBalance(*this, a.value);
  const int32_t effB = EffectiveBalance(*this, b.value);
  ShowStatus(FormatText(GetString(ui_string::kBalanceSlopeStatus), Percent(effA), Side(effA),
                        Percent(a.value), Side(a.value), Tc(int64_t{a.time} - in + start), Tc(a.time - in),
                        Percent(effB), Side(effB), Percent(b.value), Side(b.value),
                        Tc(int64_t{b.time} - in + start), Tc(b.time - in)));
}

// Builds the clip-name text followed by the effects description, kept within kNameTextLimit bytes
// before ShowStatus applies its own limit.
void Film::DescribeName() const {
  std::string text = FormatText(GetString(ui_string::kClipNamed), name);
  if (text.size() > kNameTextLimit) text.resize(kNameTextLimit);
  char effectsText[kNameTextLimit + 1] = {};
  // room is the number of bytes left after the name text, plus one. With 100 bytes of text, room
  // is 51; with text already at 150, room is 1. The final resize keeps the total at 150 whatever
  // the effects text holds.
  const int32_t room = static_cast<int32_t>(kNameTextLimit - text.size()) + 1;
  CurrentMediaServices().DescribeEffects(effects, effectsText, room);
  // Forces a terminator at the end of the buffer, whatever DescribeEffects wrote.
  effectsText[kNameTextLimit] = '\0';
  text += effectsText;
  if (text.size() > kNameTextLimit) text.resize(kNameTextLimit);
  ShowStatus(text);
}
