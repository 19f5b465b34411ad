/*
 * Turns the emulator's command-line arguments into a TEmuOptions, supplies the help text, and
 * builds the logger's starting TEmuState from those options. ParseEmuOptions checks each option as
 * it reads it and throws std::invalid_argument at the first bad one. BuildEmuState then takes the
 * parsed options and the computer's clock, loads or generates the stored records, and throws
 * std::runtime_error when they cannot be stored. BuildEmuState relies on the ranges
 * ParseEmuOptions enforces, such as an interval of at least 1.
 */
#include "uEmuOptions.h"

#include <stdexcept>
#include <type_traits>

#include "uEmuRecords.h"
#include "uIntText.h"

namespace {

// Digits only, as written on a command line; a minus sign only for a signed type.
template <typename T>
T ParseNumber(const std::string& option, const std::string& text, T minValue, T maxValue) {
  // No blanks and no plus sign are allowed, and a minus sign is allowed only when T is signed, so
  // an unsigned option such as --seed is read with no minus sign permitted.
  const TIntRead r = ReadIntText(
      text, {.Min = minValue, .Max = maxValue, .Blanks = "", .PlusSign = false, .MinusSign = std::is_signed_v<T>});
  if (!r.Ok())
    throw std::invalid_argument(option + " wants a whole number in " + std::to_string(minValue) + ".." +
                                std::to_string(maxValue) + ", not \"" + text + "\"");
  // Once Ok() holds, r.Value lies within minValue..maxValue, so the cast to T keeps its value.
  return static_cast<T>(r.Value);
}

}  // namespace

TEmuOptions ParseEmuOptions(const std::vector<std::string>& args) {
  TEmuOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string opt = args[i], value;
    bool hasValue = false;
    // Only long options take the inline form: "--interval=60" splits into opt "--interval" and
    // value "60", while "-h=1" stays whole and ends as an unknown option.
    if (const std::size_t eq = opt.find('='); opt.starts_with("--") && eq != std::string::npos) {
      value = opt.substr(eq + 1);
      opt.resize(eq);
      hasValue = true;
    }
    // Returns the inline value when there is one; otherwise it consumes the following argument,
    // advancing i so the outer loop does not read that argument again as an option.
    auto next = [&]() -> std::string {
      if (hasValue) return value;
      if (i + 1 >= args.size()) throw std::invalid_argument(opt + " needs a value");
      return args[++i];
    };
    // Refuses an inline value, so "--pace=1" is an error; a flag given twice is simply set again.
    auto flag = [&]() {
      if (hasValue) throw std::invalid_argument(opt + " takes no value");
      return true;
    };
    if (opt == "--help" || opt == "-h") {
      o.Help = flag();
    } else if (opt == "--model") {
      const std::string m = next();
      if (m != "A" && m != "B" && m != "C" && m != "a" && m != "b" && m != "c")
        throw std::invalid_argument("--model wants A, B or C, not \"" + m + "\"");
      // OR-ing with 0x20 lowercases the letter, so A or a gives 0, B or b gives 1 and C or c gives
      // 2, the numbering BuildEmuState tests with Model < 1 and Model < 2.
      o.Model = static_cast<uint8_t>((m[0] | 0x20) - 'a');
    } else if (opt == "--name") {
      o.Name = next();
      // The converted bytes are discarded here and the conversion runs again in BuildEmuState, so
      // a bad name is reported while the arguments are still being read.
      EmuNameBytes(*o.Name);  // refuses names the logger cannot hold
    } else if (opt == "--serial") {
      const std::string s = next();
      if (s.size() != 8) throw std::invalid_argument("--serial wants 8 hex digits, not \"" + s + "\"");
      // Each pair of hex digits becomes one byte in order, so "47000001" gives 0x47, 0x00, 0x00,
      // 0x01, the default; two hex digits never exceed 0xFF.
      for (std::size_t k = 0; k < 4; ++k) {
        const TIntRead r =
            ReadIntText(std::string_view(s).substr(2 * k, 2),
                        {.Blanks = "", .PlusSign = false, .MinusSign = false, .Digits = TIntDigits::Hex});
        if (!r.Ok()) throw std::invalid_argument("--serial wants 8 hex digits, not \"" + s + "\"");
        o.Serial[k] = static_cast<uint8_t>(r.Value);
      }
    } else if (opt == "--interval") {
      // The lower bound of 1 keeps BuildEmuState's start % Interval from dividing by zero.
      o.Interval = ParseNumber<uint32_t>(opt, next(), 1, 86400);
    } else if (opt == "--records") {
      // Zero generated records is allowed; BuildEmuState then gives the empty memory the default
      // capacity.
      o.Records = ParseNumber<int>(opt, next(), 0, kEmuMaxCapacity);
    } else if (opt == "--capacity") {
      o.Capacity = ParseNumber<int>(opt, next(), 1, kEmuMaxCapacity);
    } else if (opt == "--csv") {
      o.CsvFile = next();
      if (o.CsvFile.empty()) throw std::invalid_argument("--csv needs a file name");
    } else if (opt == "--start") {
      const std::string s = next();
      const auto dt = ParseDateTime(s);
      // When ParseDateTime fails, t stays default and the !dt test below rejects the text before
      // its year is looked at.
      const TCivilTime t = dt ? DecodeDateTime(*dt) : TCivilTime{};
      if (!dt || t.Year < kEmuMinYear || t.Year > kEmuMaxYear)
        throw std::invalid_argument("--start wants \"yyyy-MM-dd HH:mm:ss\" in the years 2000..2255, not \"" + s + "\"");
      o.Start = CivilToSeconds(t);
    } else if (opt == "--seed") {
      o.Seed = ParseNumber<uint32_t>(opt, next(), 0, 0xFFFFFFFFu);
    } else if (opt == "--pace") {
      o.Pace = flag();
    } else if (opt == "--live") {
      o.Live = flag();
    } else if (opt == "--quiet" || opt == "-q") {
      o.Quiet = flag();
    } else if (opt == "--fault") {
      // Rules are kept in command-line order, and the logger applies the first added rule that
      // matches, so an earlier --fault takes precedence over a later one.
      o.Faults.push_back(ParseEmuFault(next()));
    } else if (opt == "--link") {
      o.Link = next();
      if (o.Link.empty()) throw std::invalid_argument("--link needs a path");
    } else {
      // args[i] is quoted rather than opt, so any "=value" part appears as it was typed.
      throw std::invalid_argument("unknown option \"" + args[i] + "\"");
    }
  }
  return o;
}

std::string EmuHelpText() {
  return R"(Usage: lgr47-emu [options]

Emulates an LGR47 data logger on a pseudo-terminal. Prints the path of the terminal's
device side on the first line of its output; open that path as the logger's serial port
(115200 8N1). Runs until interrupted (Ctrl+C).

Logger:
  --model A|B|C       A: temperature; B: + humidity; C: + pressure (default C)
  --name TEXT         user name, at most 10 characters (default LGR47-A/B/C)
  --serial HEX8       identification number, 8 hex digits (default 47000001)
  --interval SEC      logging interval, 1..86400 seconds (default 300)
  --records N         stored records, 0..65535, on a daily temperature/humidity/pressure
                      curve at the logging interval, the newest at the start time (default 288)
  --csv FILE          stored records from FILE instead: lines "yyyy-MM-dd HH:mm:ss,temp[,hum[,press]]"
                      in degrees Celsius, %RH and hPa; '#' lines and a header line are skipped;
                      a bad line stops the emulator with its line number
  --capacity N        records the memory holds, 1..65535 (default 16000, or the record count
                      when that is larger)
  --start TIME        the logger's clock at start, "yyyy-MM-dd HH:mm:ss" (default: the computer's)
  --seed N            varies the noise of the generated curve (default 1)
  --live              keep logging a record at each interval while running

Line:
  --link PATH         also make PATH a symbolic link to the device side (removed at exit)
  --pace              send replies at 11,520 bytes/s like the real 115200-baud line
  --quiet             do not log requests on standard error

Faults (--fault SPEC, repeatable; the first rule that matches a request applies):
  SPEC is KIND[,cmd=CODE][,first=K][,bytes=N][,pause=MS]
    cmd=CODE    only requests with this command byte (hex, e.g. 0x19); default every request
    first=K     only the first K requests the rule matches; default all of them
  KIND:
    no-reply    carry out the request, send nothing
    bad-crc     damage the reply's last byte (the CRC, or the download checksum)
    status1     refuse: acknowledge with status 1 and change nothing
    split       send bytes=N bytes (default half), pause MS ms (default 1000), then the rest
    truncate    send only bytes=N bytes of the reply (default half); without cmd it hits 0x19
    garbage     send bytes=N stray bytes (default 16) before the reply
    hangup      drop the line after bytes=N bytes of the reply (default 0); the device side then
                goes away and a new one is opened a second later (path printed again, link moved)
  A broken or foreign device (KIND):
    bad-length  a frame reply whose length byte says bytes=N (default one more than the bytes
                that follow it); its CRC fits
    short-frame a frame reply cut to bytes=N payload bytes (default half) with a fitting length
                byte and CRC: too short for its decoder
    overclaim   the download announces bytes=N more bytes than it sends (default 1200); its
                checksum fits; without cmd it hits 0x19
    oversend    the download sends bytes=N record bytes more than it announces (default 1200);
                its checksum fits; without cmd it hits 0x19
    trickle     instead of the reply, one stray byte every MS ms (pause, default 500), bytes=N
                of them (default 600, five minutes): a line that never falls silent
    flood       instead of the reply, bytes=N random bytes (default 1048576) at once
  Example: --fault split,cmd=0x19,first=1 --fault no-reply,cmd=0x11,first=2

What the logger accepts (anything else is acknowledged with status 1 and changes nothing):
  parameters (0x10): interval 1..86400 s, record and start mode 0 or 1, delay 0..604800 s,
    temperature alarm high <= 80 and low >= -40 with low < high, humidity alarm high <= 100
    and low < high
  clock (0x12): a real date and time
  offsets (0x16 user, 0x22 manufacturer): -60..60 tenths per channel; the wire value 100
    (10.0, what the program sends for an empty field) keeps that channel's offset unchanged
  password (0x14): the current six bytes must match (six 00 bytes until one is set)
  0x18 empties the memory; 0x20 restores name, interval, modes, delay, alarms and user
    offsets to their factory values (records, clock and manufacturer offsets stay)
)";
}

TEmuState BuildEmuState(const TEmuOptions& o, int64_t hostNow) {
  TEmuState s;
  s.Model = o.Model;
  // The model's factory name is used when --name was not given.
  s.Name = EmuNameBytes(o.Name ? *o.Name : EmuDefaultName(o.Model));
  s.Serial = o.Serial;
  s.LogInterval = o.Interval;
  s.Seed = o.Seed;
  const int64_t start = o.Start ? *o.Start : hostNow;
  // DeviceNow adds this offset to the host clock. Without --start it is 0; a start one hour behind
  // hostNow gives -3600, and the logger's clock keeps that lag.
  s.ClockOffset = start - hostNow;
  if (!o.CsvFile.empty()) {
    s.Records = LoadEmuRecordsCsvFile(o.CsvFile);
    // A model keeps only the channels it measures.
    for (auto& r : s.Records) {
      // Model 0 clears humidity and pressure, and model 1 clears only pressure.
      if (o.Model < 1) r.Humidity = 0;
      if (o.Model < 2) r.Pressure = 0;
    }
  } else {
    // The newest record falls on the last interval boundary at or before start: with start 1000
    // and interval 300 it falls on 900.
    s.Records = GenerateEmuRecords(o.Records, o.Interval, start - start % o.Interval, o.Model, o.Seed);
    // The first record is the oldest, so only that one needs the year check; CSV records are not
    // checked here.
    if (!s.Records.empty() && SecondsToCivil(s.Records.front().Time).Year < kEmuMinYear)
      throw std::runtime_error(std::to_string(o.Records) + " records at " + std::to_string(o.Interval) +
                               " s would begin before the year 2000, which the logger cannot store");
  }
  const int count = static_cast<int>(s.Records.size());
  // An explicit capacity smaller than the record count is refused rather than dropping records.
  if (o.Capacity && *o.Capacity < count)
    throw std::runtime_error(std::to_string(count) + " records do not fit the capacity " + std::to_string(*o.Capacity));
  // Without --capacity the memory holds max(16000, count): 288 records give 16000, and 20000
  // records give 20000.
  s.Capacity = static_cast<uint16_t>(o.Capacity ? *o.Capacity : std::max(16000, count));
  return s;
}
