/*
 * Produces the emulated logger's stored records, either computed from a smooth synthetic curve or
 * read from CSV text. EmuCurveAt evaluates the curve at one moment from sine cycles plus hash
 * noise that keeps no state, and GenerateEmuRecords samples it backwards from a last time at a
 * fixed interval. LoadEmuRecordsCsv splits each data line into fields and parses the time and
 * values into tenths. It stops at the first bad line with a "source:line" error.
 * LoadEmuRecordsCsvFile reads a bounded file first and hands its text to the same parser.
 */
#include "uEmuRecords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "uFileAccess.h"

namespace {

// A well-mixed 64-bit hash (splitmix64), so that noise needs no generator state.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Noise in [-amplitude, amplitude] for one channel at one moment.
double Noise(int64_t time, uint32_t seed, int channel, double amplitude) {
  // The time, the seed moved into the upper half and the channel in the top bits are XORed into
  // one key. Each channel at each moment thus gets its own hash, and the same three inputs always
  // give the same noise.
  const uint64_t h =
      Mix(static_cast<uint64_t>(time) ^ (static_cast<uint64_t>(seed) << 32) ^ (static_cast<uint64_t>(channel) << 60));
  // The 53 bits left after the shift, divided by 2 to the 53rd, give a fraction in [0, 1).
  // Doubling it and subtracting 1 maps it to [-1, 1) before it is scaled by amplitude.
  return (static_cast<double>(h >> 11) / 9007199254740992.0 * 2.0 - 1.0) * amplitude;
}

long Tenths(double v) {
  // lround rounds halves away from zero: 2.25 becomes 22.5 and then 23, and -0.25 becomes -2.5 and
  // then -3.
  return std::lround(v * 10.0);
}

std::string Trim(std::string_view s) {
  // Only spaces and tabs are stripped, from both ends; an all-blank input gives an empty string.
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// A measured value in units, rounded to tenths and checked against the range the wire holds.
long ParseValue(const std::string& field, const char* what, long minTenths, long maxTenths) {
  double v = 0;
  const char* end = field.data() + field.size();
  // from_chars accepts no leading whitespace and always uses '.' as the decimal point, whatever
  // the locale. Requiring ptr == end rejects trailing text such as "21.5C".
  const auto [ptr, ec] = std::from_chars(field.data(), end, v);
  if (field.empty() || ec != std::errc() || ptr != end || !std::isfinite(v))
    throw std::invalid_argument(std::string(what) + " \"" + field + "\" is not a number");
  const long t = Tenths(v);
  // The check works in tenths, so humidity "6553.6" gives 65536 and is rejected. The message
  // divides the bounds by 10 in integer arithmetic, so the temperature range reads -3276..3276.
  if (t < minTenths || t > maxTenths)
    throw std::invalid_argument(std::string(what) + " " + field + " is outside " + std::to_string(minTenths / 10) +
                                ".." + std::to_string(maxTenths / 10));
  return t;
}

TEmuRecord ParseLine(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // On the last field find returns npos, and npos - start as a length takes the rest of the line.
  // For "a,,b" this gives three fields with an empty middle one, which then fails as not a number.
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(Trim(std::string_view(line).substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (fields.size() < 2) throw std::invalid_argument("expected a time and at least a temperature");
  if (fields.size() > 4) throw std::invalid_argument("more than four fields (time, temperature, humidity, pressure)");
  const auto dt = ParseDateTime(fields[0]);
  if (!dt) throw std::invalid_argument("\"" + fields[0] + "\" is not a time of the form yyyy-MM-dd HH:mm:ss");
  const TCivilTime ct = DecodeDateTime(*dt);
  // The year is checked on the decoded civil time, before any conversion to seconds.
  if (ct.Year < kEmuMinYear || ct.Year > kEmuMaxYear)
    throw std::invalid_argument("year " + std::to_string(ct.Year) + " is outside " + std::to_string(kEmuMinYear) +
                                ".." + std::to_string(kEmuMaxYear));
  TEmuRecord r;
  r.Time = CivilToSeconds(ct);
  // The casts cannot wrap because ParseValue has already bounded each value to its type's range.
  // Humidity and pressure stay 0 when their fields are absent.
  r.Temp = static_cast<int16_t>(ParseValue(fields[1], "temperature", -32768, 32767));
  if (fields.size() > 2) r.Humidity = static_cast<uint16_t>(ParseValue(fields[2], "humidity", 0, 65535));
  if (fields.size() > 3) r.Pressure = static_cast<uint16_t>(ParseValue(fields[3], "pressure", 0, 65535));
  return r;
}

}  // namespace

TEmuRecord EmuCurveAt(int64_t time, uint8_t model, uint32_t seed) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const double day = static_cast<double>(time) / 86400.0;
  // dayPhase is the fraction of the current day. At 15:00 it is 0.625, the sine below gets 2π·0.25
  // and gives 1, so the temperature centres on 25.5 before the weekly swing and the noise are
  // added.
  const double dayPhase = day - std::floor(day);
  // Coolest around 03:00, warmest around 15:00; humidity runs the other way.
  const double cycle = std::sin(kTwoPi * (dayPhase - 0.375));
  TEmuRecord r;
  r.Time = time;
  r.Temp = static_cast<int16_t>(
      Tenths(21.0 + 4.5 * cycle + 1.5 * std::sin(kTwoPi * day / 7.0) + Noise(time, seed, 0, 0.15)));
  // Model 0 gets temperature only, model 1 adds humidity and model 2 adds pressure as well.
  if (model >= 1) {
    const double h = 55.0 - 12.0 * cycle + 4.0 * std::sin(kTwoPi * day / 5.0) + Noise(time, seed, 1, 0.5);
    // The clamp comes before rounding, so humidity always lies within 50..980 tenths.
    r.Humidity = static_cast<uint16_t>(Tenths(std::clamp(h, 5.0, 98.0)));
  }
  if (model >= 2) {
    const double p =
        1013.0 + 6.0 * std::sin(kTwoPi * day / 4.3) + 0.8 * std::sin(2 * kTwoPi * dayPhase) + Noise(time, seed, 2, 0.1);
    // Pressure stays within about 1013 ± 6.9 hPa, roughly 10061..10199 tenths, well inside
    // uint16_t.
    r.Pressure = static_cast<uint16_t>(Tenths(p));
  }
  return r;
}

std::vector<TEmuRecord> GenerateEmuRecords(int count, uint32_t interval, int64_t lastTime, uint8_t model,
                                           uint32_t seed) {
  std::vector<TEmuRecord> out;
  // A zero or negative count gives an empty vector.
  if (count <= 0) return out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    out.push_back(EmuCurveAt(lastTime - static_cast<int64_t>(count - 1 - i) * interval, model, seed));
  return out;
}

std::vector<TEmuRecord> LoadEmuRecordsCsv(std::istream& in, const std::string& source) {
  std::vector<TEmuRecord> out;
  std::string line;
  int lineNo = 0;
  bool first = true;
  while (std::getline(in, line)) {
    ++lineNo;
    // A UTF-8 byte order mark is dropped, and only from the first line.
    if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    // A trailing carriage return from CRLF line ends is removed before trimming.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    // Only the first line that is neither blank nor a comment can be a header. A later line
    // starting with a letter is parsed and then fails as a bad time.
    const bool header = first && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'));
    first = false;
    if (header) continue;
    // The cap is checked before parsing, so the 65,536th data line throws even if it is well
    // formed.
    if (out.size() >= static_cast<std::size_t>(kEmuMaxCapacity))
      throw std::runtime_error(source + ":" + std::to_string(lineNo) + ": more than " +
                               std::to_string(kEmuMaxCapacity) + " records");
    try {
      out.push_back(ParseLine(t));
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error(source + ":" + std::to_string(lineNo) + ": " + e.what());
    }
  }
  return out;
}

std::vector<TEmuRecord> LoadEmuRecordsCsvFile(const std::string& path) {
  // A named pipe or a device would be read without end and a folder would read as empty: only a
  // regular file of bounded size is read (EFileError is a std::runtime_error naming the file).
  const std::vector<uint8_t> bytes = ReadFileBytes(path, kEmuMaxCsvBytes);
  // The bytes become an input stream so that file and stream input share one parser.
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  return LoadEmuRecordsCsv(in, path);
}
