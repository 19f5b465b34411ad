/*
 * Writes and reads the trip block that follows a history file's record: tag, version, content
 * length, JSON content and CRC-32. TripJson turns a TTripInfo into a JSON object and leaves out
 * every member that is not known. TripInfoOfJson reads such an object back with strict checks and
 * keeps the members it does not take in as text in TTripInfo::Unknown, so TripJson can put them
 * back when the block is written again. TripBlockBytes frames the JSON, and ReadTripBlock checks
 * the frame before passing the content to TripInfoOfJson and tells how many bytes the block took.
 * CanonicalTripContent is the same JSON without the seal's digest and signature.
 */
#include "uTripBlock.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "uDateTime.h"
#include "uLittleEndian.h"

using nlohmann::json;

namespace {

constexpr char kTag[8] = {'L', 'G', 'R', '4', '7', 'T', 'R', 'P'};
// The tag, the 2-byte version and the 4-byte length: 8 + 2 + 4 = 14, so content always starts at
// offset 14.
constexpr std::size_t kHeaderBytes = sizeof kTag + 2 + 4;
constexpr std::size_t kChecksumBytes = 4;

// Starts from zlib's initial CRC value, so the result is the plain CRC-32 of the bytes.
uint32_t Crc32(const uint8_t* bytes, std::size_t count) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GiB at a time; a block is far smaller.
  crc = crc32(crc, bytes, static_cast<uInt>(count));
  return static_cast<uint32_t>(crc);
}

// ---- JSON members, written only when known

template <class T>
void Put(json& j, const char* key, const std::optional<T>& v) {
  // An empty optional writes no member, and the Get functions turn a missing member back into
  // nullopt, so absent values round-trip.
  if (v) j[key] = *v;
}

void PutText(json& j, const char* key, const std::string& v) {
  // An empty text is written as nothing; GetText gives empty for a missing member, so both read
  // back the same.
  if (!v.empty()) j[key] = v;
}

// A member of the wrong kind makes the content invalid: a reader must not guess.
struct TBadMember : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Missing or null gives nullopt; a number with a fraction part or exponent form that the parser
// stores as a float is refused rather than rounded, and so is a whole number beyond 32 bits, such
// as 3000000000.
std::optional<int32_t> GetInt(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer()) throw TBadMember(std::string(key) + " is not a whole number");
  const auto v = it->get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) throw TBadMember(std::string(key) + " is out of range");
  return static_cast<int32_t>(v);
}

// Integers and floats are both accepted as doubles; a value that is not finite is refused as well.
std::optional<double> GetNumber(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) throw TBadMember(std::string(key) + " is not a number");
  const double v = it->get<double>();
  if (!std::isfinite(v)) throw TBadMember(std::string(key) + " is not finite");
  return v;
}

std::string GetText(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  if (!it->is_string()) throw TBadMember(std::string(key) + " is not a text");
  return it->get<std::string>();
}

// A missing or null object yields a static empty object, so callers can look members up in it
// without a check; the returned reference outlives the call.
const json& GetObject(const json& j, const char* key) {
  static const json empty = json::object();
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return empty;
  if (!it->is_object()) throw TBadMember(std::string(key) + " is not an object");
  return *it;
}

// Local date-times travel as "yyyy-MM-ddTHH:mm:ss", readable by people and other programs.
std::string IsoText(double dt) {
  // The character at index 10 separates the date from the time; a text of ten characters or fewer
  // is returned unchanged.
  std::string s = FormatDateTime(dt);
  if (s.size() > 10) s[10] = 'T';
  return s;
}

std::optional<double> OfIsoText(std::string s) {
  // Undoes IsoText; a text without 'T' at index 10 goes to ParseDateTime as it is, and its nullopt
  // marks an unreadable time.
  if (s.size() > 10 && s[10] == 'T') s[10] = ' ';
  return ParseDateTime(s);
}

// Thresholds are written only when set; delay, kind, activation energy, window and list are always
// written, the enums as words.
json SettingsJson(const TReportSettings& s) {
  json j = json::object();
  Put(j, "tHigh", s.THigh);
  Put(j, "tLow", s.TLow);
  Put(j, "hHigh", s.HHigh);
  Put(j, "hLow", s.HLow);
  Put(j, "pHigh", s.PHigh);
  Put(j, "pLow", s.PLow);
  j["alarmDelayMinutes"] = s.AlarmDelayMinutes;
  j["alarmKind"] = s.AlarmKind == TAlarmKind::Cumulative ? "cumulative" : "single";
  j["activationEnergyKJ"] = s.ActivationEnergyKJ;
  j["rollingWindowHours"] = s.RollingWindowHours;
  j["recordList"] = s.RecordList == TRecordList::All ? "all" : s.RecordList == TRecordList::Beyond ? "beyond" : "none";
  return j;
}

// Missing members take defaults: delay 0, kind single, activation energy
// kDefaultActivationEnergyKJ, window 24 hours; values outside the checked ranges throw TBadMember.
TReportSettings SettingsOf(const json& j) {
  TReportSettings s;
  s.THigh = GetNumber(j, "tHigh");
  s.TLow = GetNumber(j, "tLow");
  s.HHigh = GetNumber(j, "hHigh");
  s.HLow = GetNumber(j, "hLow");
  s.PHigh = GetNumber(j, "pHigh");
  s.PLow = GetNumber(j, "pLow");
  s.AlarmDelayMinutes = GetNumber(j, "alarmDelayMinutes").value_or(0);
  if (s.AlarmDelayMinutes < 0) throw TBadMember("alarmDelayMinutes is negative");
  const std::string kind = GetText(j, "alarmKind");
  // An empty kind, which is also what a missing member gives, counts as single.
  if (kind == "cumulative")
    s.AlarmKind = TAlarmKind::Cumulative;
  else if (kind.empty() || kind == "single")
    s.AlarmKind = TAlarmKind::Single;
  else
    throw TBadMember("alarmKind is neither single nor cumulative");
  s.ActivationEnergyKJ = GetNumber(j, "activationEnergyKJ").value_or(kDefaultActivationEnergyKJ);
  // The range is inclusive: 60 and 100 are accepted, 59.9 is refused.
  if (s.ActivationEnergyKJ < 60 || s.ActivationEnergyKJ > 100) throw TBadMember("activationEnergyKJ is not 60..100");
  s.RollingWindowHours = GetNumber(j, "rollingWindowHours").value_or(24);
  if (s.RollingWindowHours <= 0) throw TBadMember("rollingWindowHours is not positive");
  const std::string list = GetText(j, "recordList");
  // "none" or a missing member leave RecordList at the value a new TReportSettings has.
  if (list == "all")
    s.RecordList = TRecordList::All;
  else if (list == "beyond")
    s.RecordList = TRecordList::Beyond;
  else if (!list.empty() && list != "none")
    throw TBadMember("recordList is neither none, beyond nor all");
  return s;
}

// The members of read that known does not have, at any depth: what this program did not take in.
json UnknownMembers(const json& read, const json& known) {
  json out = json::object();
  for (auto it = read.begin(); it != read.end(); ++it) {
    const auto k = known.find(it.key());
    if (k == known.end()) {
      out[it.key()] = it.value();
    } else if (it->is_object() && k->is_object()) {
      json inner = UnknownMembers(*it, *k);
      if (!inner.empty()) out[it.key()] = std::move(inner);
    }
  }
  return out;
}

// Puts the unknown members back beside the known ones; a known member always wins.
void AddUnknown(json& into, const json& unknown) {
  // A member already in into is kept; only when both sides are objects are the unknown inner
  // members merged, recursively.
  for (auto it = unknown.begin(); it != unknown.end(); ++it) {
    const auto k = into.find(it.key());
    if (k == into.end())
      into[it.key()] = it.value();
    else if (it->is_object() && k->is_object())
      AddUnknown(*k, *it);
  }
}

// Declared ahead because the public functions below use it before its definition.
json TripJson(const TTripInfo& t);

}  // namespace

// One-blank indent; non-ASCII text stays UTF-8 rather than being escaped.
std::string TripInfoJson(const TTripInfo& t) {
  // Invalid UTF-8 in a name is replaced, never refused: the block is always written.
  return TripJson(t).dump(1, ' ', false, json::error_handler_t::replace);
}

// Parsing does not throw; text that is not a JSON object, including unparsable text, gives an
// empty result, and so does an object that held only "seal".
std::string UnknownWithoutSeal(const std::string& unknown) {
  if (unknown.empty()) return unknown;
  json j = json::parse(unknown, nullptr, false);
  if (!j.is_object()) return {};
  j.erase("seal");
  return j.empty() ? std::string() : j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string CanonicalTripContent(const TTripInfo& t) {
  json j = TripJson(t);
  // With digest and signature removed the text is the same before and after they are filled in;
  // unknown members, merged by TripJson, stay in.
  if (const auto seal = j.find("seal"); seal != j.end() && seal->is_object()) {
    seal->erase("digest");
    seal->erase("signature");
  }
  // Objects keep their members sorted by name, so this text is the same for the same content.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

// Sub-objects configuration and download appear only when they hold a member; report, derivedFrom,
// seal and auditTrail only when set.
json TripJson(const TTripInfo& t) {
  json j = json::object();
  Put(j, "model", t.Model);
  PutText(j, "serial", t.Serial);
  PutText(j, "userName", t.UserName);
  json c = json::object();
  Put(c, "logInterval", t.LogInterval);
  Put(c, "startMode", t.StartMode);
  Put(c, "delayTime", t.DelayTime);
  Put(c, "recordMode", t.RecordMode);
  Put(c, "ch1High", t.Ch1High);
  Put(c, "ch1Low", t.Ch1Low);
  Put(c, "ch2High", t.Ch2High);
  Put(c, "ch2Low", t.Ch2Low);
  Put(c, "userTOffset", t.UserTOffset);
  Put(c, "userHOffset", t.UserHOffset);
  Put(c, "userPOffset", t.UserPOffset);
  if (!c.empty()) j["configuration"] = c;
  json d = json::object();
  if (t.DownloadedAt) d["localTime"] = IsoText(*t.DownloadedAt);
  Put(d, "utcOffsetSeconds", t.UtcOffsetSeconds);
  PutText(d, "timeZone", t.TimeZone);
  Put(d, "clockDifferenceSeconds", t.ClockDifferenceSeconds);
  PutText(d, "source", t.Source);
  if (!d.empty()) j["download"] = d;
  if (t.Settings) j["report"] = SettingsJson(*t.Settings);
  // Both members are always written, even when a text is empty.
  if (t.DerivedFrom) j["derivedFrom"] = {{"digest", t.DerivedFrom->Digest}, {"verdict", t.DerivedFrom->Verdict}};
  if (t.Seal) {
    json seal = {{"scheme", t.Seal->Scheme},
                 {"digest", t.Seal->Digest},
                 {"runs", t.Seal->Runs},
                 {"publicKey", t.Seal->PublicKey},
                 {"signature", t.Seal->Signature}};
    // The other seal members are always written; source only when not empty.
    if (!t.Seal->Source.empty()) seal["source"] = t.Seal->Source;
    j["seal"] = seal;
  }
  if (t.TrailHead) j["auditTrail"] = {{"lines", t.TrailHead->Lines}, {"lastHash", t.TrailHead->LastHash}};
  // Unknown members are merged last, so a known member of the same name always wins; an Unknown
  // text that is not a JSON object is ignored.
  if (!t.Unknown.empty()) {
    const json unknown = json::parse(t.Unknown, nullptr, false);
    if (unknown.is_object()) AddUnknown(j, unknown);
  }
  return j;
}

}  // namespace

std::optional<TTripInfo> TripInfoOfJson(const std::string& text, std::string* problem) {
  // A member named twice in one object is refused: a reader that keeps the first would see other
  // content than the seal covers, which keeps the last.
  std::vector<std::set<std::string>> names;
  bool twice = false;
  // Keeps one set of names per open object, so nested objects have their own names: {"a":{"a":1}}
  // passes, {"a":1,"a":2} is refused. Returning true keeps every parsed value.
  const json::parser_callback_t noTwice = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) names.emplace_back();
    if (event == json::parse_event_t::object_end && !names.empty()) names.pop_back();
    if (event == json::parse_event_t::key && !names.empty() && !names.back().insert(parsed.get<std::string>()).second)
      twice = true;
    return true;
  };
  const json j = json::parse(text, noTwice, false);
  // Checked before the syntax check, so a duplicate is reported even if the text also breaks off
  // later.
  if (twice) {
    if (problem) *problem = "a member of the content is named twice";
    return std::nullopt;
  }
  // A syntax error gives a discarded value; a top-level array or number is refused too.
  if (j.is_discarded() || !j.is_object()) {
    if (problem) *problem = "the content is not a JSON object";
    return std::nullopt;
  }
  // Every TBadMember from the getters, and any other std::exception, ends in the catch below,
  // which turns its message into problem.
  try {
    TTripInfo t;
    t.Model = GetInt(j, "model");
    t.Serial = GetText(j, "serial");
    t.UserName = GetText(j, "userName");
    const json& c = GetObject(j, "configuration");
    t.LogInterval = GetInt(c, "logInterval");
    t.StartMode = GetInt(c, "startMode");
    t.DelayTime = GetInt(c, "delayTime");
    t.RecordMode = GetInt(c, "recordMode");
    t.Ch1High = GetInt(c, "ch1High");
    t.Ch1Low = GetInt(c, "ch1Low");
    t.Ch2High = GetInt(c, "ch2High");
    t.Ch2Low = GetInt(c, "ch2Low");
    t.UserTOffset = GetNumber(c, "userTOffset");
    t.UserHOffset = GetNumber(c, "userHOffset");
    t.UserPOffset = GetNumber(c, "userPOffset");
    const json& d = GetObject(j, "download");
    // An empty localTime counts as absent; a non-empty one must parse.
    if (const std::string local = GetText(d, "localTime"); !local.empty()) {
      t.DownloadedAt = OfIsoText(local);
      if (!t.DownloadedAt) throw TBadMember("download.localTime is not a date and time");
    }
    t.UtcOffsetSeconds = GetInt(d, "utcOffsetSeconds");
    t.TimeZone = GetText(d, "timeZone");
    t.ClockDifferenceSeconds = GetNumber(d, "clockDifferenceSeconds");
    t.Source = GetText(d, "source");
    // A null member is treated like a missing one; contains is checked before operator[] on the
    // const object.
    if (j.contains("report") && !j["report"].is_null()) t.Settings = SettingsOf(GetObject(j, "report"));
    if (j.contains("derivedFrom") && !j["derivedFrom"].is_null()) {
      const json& p = GetObject(j, "derivedFrom");
      t.DerivedFrom = TProvenance{GetText(p, "digest"), GetText(p, "verdict")};
      // digest may be empty, verdict may not.
      if (t.DerivedFrom->Verdict.empty()) throw TBadMember("derivedFrom.verdict is missing");
    }
    if (j.contains("seal") && !j["seal"].is_null()) {
      const json& s = GetObject(j, "seal");
      TSealInfo seal;
      seal.Scheme = GetText(s, "scheme");
      seal.Digest = GetText(s, "digest");
      seal.PublicKey = GetText(s, "publicKey");
      seal.Signature = GetText(s, "signature");
      seal.Source = GetText(s, "source");
      // When present, runs must be a list holding only texts.
      const auto runs = s.find("runs");
      if (runs != s.end() && !runs->is_null()) {
        if (!runs->is_array()) throw TBadMember("seal.runs is not a list");
        for (const json& r : *runs) {
          if (!r.is_string()) throw TBadMember("seal.runs holds something else than texts");
          seal.Runs.push_back(r.get<std::string>());
        }
      }
      t.Seal = std::move(seal);
    }
    if (j.contains("auditTrail") && !j["auditTrail"].is_null()) {
      const json& a = GetObject(j, "auditTrail");
      const auto lines = a.find("lines");
      // The parser stores non-negative integers as unsigned, so 0 passes while -1 or 2.5 are
      // refused.
      if (lines == a.end() || !lines->is_number_unsigned()) throw TBadMember("auditTrail.lines is not a count");
      t.TrailHead = TTrailHead{lines->get<uint64_t>(), GetText(a, "lastHash")};
    }
    // The members TripJson would not write are what this program did not take in; for example
    // "serial":"" is dropped by PutText, lands in Unknown, and is restored on the next write.
    const json unknown = UnknownMembers(j, TripJson(t));
    if (!unknown.empty()) t.Unknown = unknown.dump(-1, ' ', false, json::error_handler_t::replace);
    return t;
  } catch (const std::exception& e) {
    if (problem) *problem = e.what();
    return std::nullopt;
  }
}

// A 100-byte content gives 14 + 100 + 4 = 118 bytes.
std::string TripBlockBytes(const TTripInfo& info) {
  const std::string content = TripInfoJson(info);
  std::vector<uint8_t> out(kTag, kTag + sizeof kTag);
  AppendLE(out, kTripBlockVersion, 2);
  AppendLE(out, static_cast<uint32_t>(content.size()), 4);
  out.insert(out.end(), content.begin(), content.end());
  // The CRC covers tag, version, length and content, everything before it.
  AppendLE(out, Crc32(out.data(), out.size()), 4);
  return std::string(out.begin(), out.end());
}

// Without the tag the status stays None with Used 0; once the tag is seen the block counts as
// Damaged and takes all the bytes until its checksum proves its size.
TTripBlockRead ReadTripBlock(std::span<const uint8_t> bytes) {
  TTripBlockRead r;
  if (bytes.size() < sizeof kTag || std::memcmp(bytes.data(), kTag, sizeof kTag) != 0) return r;
  r.Status = TTripBlockStatus::Damaged;
  r.Used = bytes.size();  // a damaged block takes everything after it: nothing there can be trusted
  if (bytes.size() < kHeaderBytes) {
    r.Problem = "the block is cut short";
    return r;
  }
  const uint16_t version = ReadU16LE(bytes, sizeof kTag);
  const uint32_t length = ReadU32LE(bytes, sizeof kTag + 2);
  // Checked before the size comparison so a huge claimed length is refused without reading
  // further; the limit, 4u << 20, is shown as 4 MiB.
  if (length > kMaxTripBlockContent) {
    r.Problem = "the block claims " + std::to_string(length) + " bytes of content, more than the " +
                std::to_string(kMaxTripBlockContent >> 20) + " MiB a block may hold";
    return r;
  }
  // size is at least 14 here, so the subtraction cannot wrap, and the 64-bit sum cannot overflow:
  // a length of 100 needs at least 104 bytes after the header.
  if (bytes.size() - kHeaderBytes < uint64_t{length} + kChecksumBytes) {
    r.Problem = "the block is cut short";
    return r;
  }
  const std::size_t total = kHeaderBytes + length + kChecksumBytes;
  // The stored checksum sits right after the content, at offset 14 + length.
  if (Crc32(bytes.data(), kHeaderBytes + length) != ReadU32LE(bytes, kHeaderBytes + length)) {
    r.Problem = "the block's checksum does not match";
    return r;
  }
  // From here the block's size is known, so an unknown version or bad content takes exactly its
  // own bytes and what follows is left to the caller.
  r.Used = total;
  // A block of another version is not parsed; its content is skipped whole.
  if (version != kTripBlockVersion) {
    r.Status = TTripBlockStatus::Unknown;
    r.Problem = "version " + std::to_string(version) + " of the block is unknown";
    return r;
  }
  const std::string content(reinterpret_cast<const char*>(bytes.data() + kHeaderBytes), length);
  r.Info = TripInfoOfJson(content, &r.Problem);
  // Content that fails TripInfoOfJson leaves the block Damaged with the reason in Problem, still
  // using exactly total bytes.
  r.Status = r.Info ? TTripBlockStatus::Read : TTripBlockStatus::Damaged;
  return r;
}

std::string TripBlockNotice(const std::string& name, const TTripBlockRead& read, int langCode) {
  // 1028 and 2052 are the Windows language codes for Traditional and Simplified Chinese; any other
  // code gets English. Problem is always inserted as English.
  switch (langCode) {
    case 1028:
      return name + ": 行程資訊區塊無法讀取(" + read.Problem + "),已略過;記錄照常打開。";
    case 2052:
      return name + ": 行程信息块无法读取(" + read.Problem + "),已略过;记录照常打开。";
    default:
      return name + ": the trip block could not be read (" + read.Problem +
             ") and was left out; the records open as they are.";
  }
}
