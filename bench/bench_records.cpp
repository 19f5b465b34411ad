// The record-set commands of lgr47 on a history file of 1,000,000 measurements, as whole programs,
// each figure beside a plain reference measured in the same run, and their ratio:
// - `lgr47 export big.log -o out.csv` against writing and syncing the same bytes;
// - `lgr47 stats --json big.log` against a plain program reading the file and passing once over
//   its values;
// - the peak memory of both against the raw values plus the empty program (`lgr47 --version`);
// - `lgr47 verify sealed.log` against `sha256sum sealed.log` (a plain SHA-256 of the same bytes);
// - `lgr47 report trip.log -o trip.pdf` of a 65,535-record set with a trail of --trail-mb MB (1,000
//   by default) of other loggers' lines against the same report with an empty trail.
//
// Usage: bench_records [--count N] [--runs R] [--trail-mb M] [--dir FOLDER] [--keep] [LGR47 ...]
// --keep leaves big.log and out.csv in the folder, for a profiler.
// Several programs (an older build first, say) are measured in turn, each against references
// measured run for run beside it.
// A child started as `bench_records --plain-pass FILE` is the plain single pass; each program
// runs under a child `bench_records --measure ...` (see Measure).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "uAuditLog.h"
#include "uFileAccess.h"
#include "uHistoryFile.h"
#include "uSeal.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Offset of the measurements in a history file: header, statistics and times, the count.
constexpr std::size_t kValuesOffset = 4 + 136 + 4;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double Megabytes(double bytes) {
  return bytes / 1e6;
}

// A month of minutes over and over: temperatures, humidity (0 now and then: no dew point),
// pressure and their derived values, as a logger records them.
void MakeHistoryFile(const std::string& path, std::size_t count, const TSealKey* key = nullptr) {
  TAnalyRec rec;
  rec.Values.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = 20.0 + static_cast<double>(i % 300) / 10.0 - 10.0;
    const double h = i % 997 == 0 ? 0.0 : 30.0 + static_cast<double>(i % 500) / 10.0;
    rec.Values[i] = {45356.0 + static_cast<double>(i) / 1440.0,
                     t,
                     h,
                     1013.2 - static_cast<double>(i % 77) / 10.0,
                     h == 0 ? std::nan("") : t - (100.0 - h) / 5.0,
                     t * 9.0 / 5.0 + 32.0};
  }
  rec.Model = 2;
  rec.Count = static_cast<int32_t>(count);
  rec.DeviceName = "BENCH";
  rec.FileName = "big.log";
  if (key != nullptr) {
    rec.Trip = TTripInfo{};
    rec.Trip->Serial = "47000001";
    rec.Trip->Model = 2;
    rec.Trip->Source = "logger";
  }
  fs::remove(path);
  SaveHistoryFile(path, rec, 1033, key);
}

// An audit trail of about megabytes MB: lines of other loggers, as a busy installation's trail
// holds them, and now and then one of the report's logger (47000001).
void MakeTrail(const std::string& path, std::size_t megabytes) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::string line;
  for (std::size_t written = 0, n = 0; written < megabytes * 1000000; ++n) {
    const bool ours = n % 100000 == 0;
    char buf[512];
    const int len = std::snprintf(
        buf, sizeof buf,
        "{\"action\":\"download\",\"detail\":\"65535 records\",\"hash\":\"%064zx\",\"model\":2,\"prev\":\"%064zx\","
        "\"program\":\"lgr47 bench\",\"result\":\"ok\",\"serial\":\"%s\",\"time\":\"2026-01-01T00:00:00Z\","
        "\"user\":\"bench\",\"utcOffset\":\"+00:00\"}\n",
        n + 1, n, ours ? "47000001" : "47009999");
    std::fwrite(buf, 1, static_cast<std::size_t>(len), f);
    written += static_cast<std::size_t>(len);
  }
  std::fclose(f);
}

struct TRun {
  double Seconds = 0;    // the best wall time of the runs
  double PeakBytes = 0;  // the highest peak resident memory of the runs
  bool Failed = false;
};

std::string gSelf;  // this program, which measures each run from a process of its own

// Started as `bench_records --measure OUT PROGRAM ARGS...`: runs the program (standard output to
// /dev/null) and writes its wall time, peak resident memory in KB and exit status to OUT. The
// program is started from this small process because a child inherits the peak memory of the
// process it was forked from: started from the benchmark itself, with a history set and a CSV in
// memory, it would report theirs.
int Measure(int argc, char** argv) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execv(argv[3], argv + 3);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const double s = Seconds(start, Clock::now());
  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "%.6f %ld %d\n", s, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128);
  std::fclose(out);
  return argc > 3 ? 0 : 1;
}

// Runs a program runs times (see Measure); before each run `before` is called.
template <class TBefore>
TRun RunProgram(const std::vector<std::string>& argv, int runs, TBefore before) {
  TRun result;
  result.Seconds = 1e9;
  const std::string report = (fs::temp_directory_path() / ("lgr47_bench_run_" + std::to_string(::getpid()))).string();
  for (int i = 0; i < runs; ++i) {
    before();
    std::vector<std::string> all = {gSelf, "--measure", report};
    all.insert(all.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& a : all) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid) {
      result.Failed = true;
      continue;
    }
    double s = 0;
    long peakKb = 0;
    int exitCode = 1;
    FILE* in = std::fopen(report.c_str(), "r");
    if (in == nullptr || std::fscanf(in, "%lf %ld %d", &s, &peakKb, &exitCode) != 3) exitCode = 1;
    if (in != nullptr) std::fclose(in);
    if (exitCode != 0) result.Failed = true;
    result.Seconds = std::min(result.Seconds, s);
    result.PeakBytes = std::max(result.PeakBytes, static_cast<double>(peakKb) * 1024.0);
  }
  fs::remove(report);
  return result;
}

// The best time and the highest peak of two sets of runs.
void Keep(TRun& best, const TRun& run) {
  best.Seconds = std::min(best.Seconds, run.Seconds);
  best.PeakBytes = std::max(best.PeakBytes, run.PeakBytes);
  best.Failed = best.Failed || run.Failed;
}

TRun RunProgram(const std::vector<std::string>& argv, int runs) {
  return RunProgram(argv, runs, [] {});
}

// The plain single pass: the file read into fresh memory, then the maximum, minimum and sum of
// each of the five quantities over every measurement.
int PlainPass(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 1;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  char* const bytes = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
  std::size_t done = 0;
  while (done < static_cast<std::size_t>(size)) {
    const ssize_t n = ::read(fd, bytes + done, static_cast<std::size_t>(size) - done);
    if (n <= 0) return 1;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const std::size_t count = (done - kValuesOffset) / sizeof(TAnalyValueRec);
  double mx[5], mn[5], sum[5];
  std::fill(mx, mx + 5, -1e300);
  std::fill(mn, mn + 5, 1e300);
  std::fill(sum, sum + 5, 0.0);
  for (std::size_t i = 0; i < count; ++i) {
    double v[6];
    std::memcpy(v, bytes + kValuesOffset + i * sizeof v, sizeof v);
    for (int q = 0; q < 5; ++q) {
      mx[q] = std::max(mx[q], v[q + 1]);
      mn[q] = std::min(mn[q], v[q + 1]);
      sum[q] += v[q + 1];
    }
  }
  for (int q = 0; q < 5; ++q) std::printf("%g %g %g\n", mx[q], mn[q], sum[q] / static_cast<double>(count));
  std::free(bytes);
  return 0;
}

// Writing bytes to a new file and flushing it to disk, best of runs.
double PlainWriteAndSync(const std::string& path, const std::vector<uint8_t>& bytes, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    fs::remove(path);
    const Clock::time_point start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    best = std::min(best, Seconds(start, Clock::now()));
  }
  fs::remove(path);
  return best;
}

void PrintRow(const char* work, const std::string& figure, const std::string& reference, double ratio, double target) {
  std::printf("  %-24s %-14s %-36s %6.2f x   %s (<= %.1f x)\n", work, figure.c_str(), reference.c_str(), ratio,
              ratio <= target ? "met" : "NOT MET", target);
}

std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--plain-pass") == 0) return PlainPass(argv[2]);
  if (argc > 3 && std::strcmp(argv[1], "--measure") == 0) return Measure(argc, argv);
  std::size_t count = 1000000;
  int runs = 3;
  fs::path dir = fs::temp_directory_path() / ("lgr47_bench_records_" + std::to_string(::getpid()));
  std::vector<std::string> programs;
  bool keep = false;
  std::size_t trailMb = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--count" && i + 1 < argc)
      count = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--trail-mb" && i + 1 < argc)
      trailMb = std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else if (a == "--keep")
      keep = true;
    else
      programs.push_back(a);
  }
  if (programs.empty()) programs.push_back(std::string(LGR47_BIN_DIR) + "/lgr47");
  gSelf = fs::canonical("/proc/self/exe").string();
  fs::create_directories(dir);
  const std::string history = (dir / "big.log").string();
  const std::string csv = (dir / "out.csv").string();
  MakeHistoryFile(history, count);
  // The programs keep their trail, key and ledger in a settings folder of the benchmark's own.
  const std::string settings = (dir / "settings").string();
  const std::string busySettings = (dir / "busy").string();
  fs::create_directories(settings);
  fs::create_directories(busySettings);
  const std::optional<TSealKey> key = LoadOrCreateSealKey(settings);
  if (!key) return 1;
  const std::string sealed = (dir / "sealed.log").string(), trip = (dir / "trip.log").string(),
                    pdf = (dir / "trip.pdf").string();
  MakeHistoryFile(sealed, count, &*key);
  MakeHistoryFile(trip, 65535, &*key);
  MakeTrail(TAuditLog::FileIn(busySettings), trailMb);
  {
    // The installation's next line takes the trail into its index by logger once, as the first
    // append of a program that keeps the index does on a trail written without it.
    TAuditEntry e;
    e.Action = "bench";
    const Clock::time_point start = Clock::now();
    if (!TAuditLog(TAuditLog::FileIn(busySettings), "bench").Append(e)) return 1;
    std::printf("the trail's index made in %.3f s\n", Seconds(start, Clock::now()));
  }
  const double raw = static_cast<double>(count * sizeof(TAnalyValueRec));
  std::printf("history file: %zu measurements, %.1f MB of values; trail %zu MB; best of %d runs\n", count,
              Megabytes(raw), trailMb, runs);

  // Each run of a program is followed by a run of its reference, so that both meet the same
  // load of the machine; the best of each is kept.
  for (const std::string& program : programs) {
    const TRun empty = RunProgram({program, "--version"}, runs);
    TRun exported, stats, plainPass, verified, sha, report, busyReport;
    exported.Seconds = stats.Seconds = plainPass.Seconds = verified.Seconds = sha.Seconds = report.Seconds =
        busyReport.Seconds = 1e9;
    double plainWrite = 1e9;
    std::size_t csvSize = 0;
    std::vector<uint8_t> csvBytes;
    for (int i = 0; i < runs; ++i) {
      Keep(exported, RunProgram({program, "--settings-dir", settings, "export", history, "-o", csv}, 1,
                                [&] { fs::remove(csv); }));
      if (exported.Failed) break;
      if (csvBytes.empty()) csvBytes = ReadFileBytes(csv);
      csvSize = csvBytes.size();
      plainWrite = std::min(plainWrite, PlainWriteAndSync((dir / "plain.csv").string(), csvBytes, 1));
      Keep(stats, RunProgram({program, "stats", "--json", history}, 1));
      Keep(plainPass, RunProgram({gSelf, "--plain-pass", history}, 1));
      Keep(verified, RunProgram({program, "--settings-dir", settings, "verify", sealed}, 1));
      Keep(sha, RunProgram({"/usr/bin/sha256sum", sealed}, 1));
      Keep(report,
           RunProgram({program, "--settings-dir", settings, "report", trip, "-o", pdf}, 1, [&] { fs::remove(pdf); }));
      Keep(busyReport, RunProgram({program, "--settings-dir", busySettings, "report", trip, "-o", pdf}, 1,
                                  [&] { fs::remove(pdf); }));
    }
    if (empty.Failed || exported.Failed || stats.Failed || plainPass.Failed || verified.Failed || sha.Failed ||
        report.Failed || busyReport.Failed) {
      std::printf("%s: a run failed\n", program.c_str());
      return 1;
    }
    const double base = raw + empty.PeakBytes;
    std::printf("\n%s (CSV %.1f MB)\n", program.c_str(), Megabytes(static_cast<double>(csvSize)));
    std::printf("  %-24s %-14s %-36s %8s\n", "work", "figure", "plain reference in this run", "ratio");
    PrintRow("export", Format("%.3f s", exported.Seconds), Format("write + fsync of the bytes %.3f s", plainWrite),
             exported.Seconds / plainWrite, 1.5);
    PrintRow("verify (sealed)", Format("%.3f s", verified.Seconds), Format("sha256sum of the file %.3f s", sha.Seconds),
             verified.Seconds / sha.Seconds, 1.5);
    PrintRow("report, 65,535, trail", Format("%.3f s", busyReport.Seconds),
             Format("the same, empty trail %.3f s", report.Seconds), busyReport.Seconds / report.Seconds, 1.2);
    PrintRow("peak memory, report", Format("%.1f MB", Megabytes(busyReport.PeakBytes)),
             Format("empty trail %.1f MB", Megabytes(report.PeakBytes)), busyReport.PeakBytes / report.PeakBytes, 1.2);
    PrintRow("stats --json", Format("%.3f s", stats.Seconds), Format("read + one pass %.3f s", plainPass.Seconds),
             stats.Seconds / plainPass.Seconds, 1.5);
    const std::string memory =
        Format("raw %.1f + empty %.1f = %.1f MB", Megabytes(raw), Megabytes(empty.PeakBytes), Megabytes(base));
    PrintRow("peak memory, export", Format("%.1f MB", Megabytes(exported.PeakBytes)), memory, exported.PeakBytes / base,
             1.3);
    PrintRow("peak memory, stats", Format("%.1f MB", Megabytes(stats.PeakBytes)), memory, stats.PeakBytes / base, 1.3);
    std::printf("  (export %.0f MB/s; the plain pass takes %.1f MB at its peak)\n",
                Megabytes(static_cast<double>(csvSize)) / exported.Seconds, Megabytes(plainPass.PeakBytes));
  }
  if (!keep) fs::remove_all(dir);
  return 0;
}
