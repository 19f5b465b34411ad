// The chart window at scale, each figure beside a plain reference measured in the same run:
// - a history file of 1,000,000 measurements opened to a drawn chart, a filled grid model and the
//   statistics (reference: reading the file with LoadHistoryFile alone);
// - one replot of the five series at that size, for a new view (reference: reading the five
//   quantities of every shown record once);
// - a full logger memory of 65,535 records downloaded, from the end of the line's silence to the
//   chart drawn (reference: decoding the same reply alone);
// - the memory the window holds with the 1M set shown, and its peak while opening, against the
//   set's 48 MB of values.
// It also writes build/screenshots/bench_chart_1m.png, the 1M chart.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileDialog>
#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "uAutoSave.h"
#include "uChartPlot.h"
#include "uCodePage.h"
#include "uDataChart.h"
#include "uEmuBridges.h"
#include "uEmuDevice.h"
#include "uGuiRig.h"
#include "uHistoryFile.h"
#include "uPubShareInfo.h"

namespace {

constexpr std::size_t kBig = 1000000;
constexpr const char* kDownloadBridge = "emu:C,records=65535,capacity=65535,interval=60";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Two years of one-minute records: seasons, days and noise; humidity 0 (no dew point) over a dry
// spell of 2,000 records and at a record here and there.
TAnalyRec BigSet() {
  TAnalyRec r;
  r.Values.resize(kBig);
  constexpr double kTurn = 6.283185307179586;
  for (std::size_t i = 0; i < kBig; ++i) {
    const double day = static_cast<double>(i) / 1440.0;
    const double c = 15.0 + 10.0 * std::sin(day / 365.0 * kTurn) + 3.0 * std::sin(day * kTurn) +
                     0.3 * std::sin(static_cast<double>(i) * 0.7);
    const bool dry = (i >= 400000 && i < 402000) || i % 20011 == 0;
    const double h = dry ? 0.0 : 55.0 + 15.0 * std::cos(day / 365.0 * kTurn) + 8.0 * std::sin(day * kTurn);
    r.Values[i] = {
        45292.0 + day, c, h, 1013.0 + 8.0 * std::sin(day / 7.0 * kTurn), h == 0 ? std::nan("") : c - (100.0 - h) / 5.0,
        c * 1.8 + 32.0};
  }
  r.Model = 2;
  r.Count = static_cast<int32_t>(kBig);
  r.DeviceName = "BENCH";
  r.FileName = "bench_1m.log";
  return r;
}

std::string BigFile() {
  static const std::string path = [] {
    const std::string p = QDir::temp().filePath(QStringLiteral("lgr47_bench_1m.log")).toStdString();
    std::remove(p.c_str());
    SaveHistoryFile(p, BigSet(), 1033);
    return p;
  }();
  return path;
}

// kB of a /proc/self/status line ("VmRSS", "VmHWM").
long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

// Resets the peak RSS to the current RSS; false where the kernel does not allow it.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// The main window of the 1M benchmarks: chart window closed before each open.
TGuiRig* gRig = nullptr;

void CloseChart(TGuiRig& rig) {
  if (rig.Main->ChartFrm() == nullptr) return;
  rig.Answer = 1;
  rig.Main->CloseChartWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void OpenBig(TGuiRig& rig) {
  rig.OtherDialog = [](QDialog& d) -> std::optional<int> {
    auto* f = qobject_cast<QFileDialog*>(&d);
    if (f == nullptr) return QDialog::Rejected;
    f->selectFile(QString::fromStdString(BigFile()));
    return QDialog::Accepted;
  };
  rig.Main->actOpen->trigger();
}

// ------------------------------------------------------------------------------------------------
// 1M measurements

void BM_LoadHistoryFile1M(benchmark::State& state) {
  for (auto _ : state) {
    TAnalyRec r;
    if (!LoadHistoryFile(BigFile(), r, 1033) || r.Values.size() != kBig) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r.Values.data());
  }
}

// Whether the chart window shows the whole 1M set: its rows, grid and statistics.
bool ShowsBigSet(TGuiRig& rig, benchmark::State& state) {
  TDataChartFrm* c = rig.Main->ChartFrm();
  if (c != nullptr && c->Shown().Count() == kBig && c->GridTexts().RowCount() == kBig + 2 &&
      c->CurrentRecordSet() != nullptr && c->CurrentRecordSet()->Count == static_cast<int32_t>(kBig))
    return true;
  const std::string why = "the set was not shown: " + rig.Messages.join(QStringLiteral(" | ")).toStdString() +
                          (c == nullptr ? std::string(" no chart")
                                        : " shown " + std::to_string(c->Shown().Count()) + " rows " +
                                              std::to_string(c->GridTexts().RowCount()));
  state.SkipWithError(why.c_str());
  return false;
}

// The chart window open and empty, as after the first file or the start page.
void EmptyChartWindow(TGuiRig& rig) {
  if (TDataChartFrm* c = rig.Main->ChartFrm()) c->SettleTrip();
  rig.Main->Store().Clear();
  rig.Main->ShowChartWindow(0);
  QCoreApplication::processEvents();
}

// From the file chosen (as a recent file, a dropped file or the command line open it) to the
// chart drawn and painted with its grid and statistics; the trip summary of a set this large
// follows from a worker thread (BM_OpenToTripSummary1M).
void BM_OpenToChart1M(benchmark::State& state) {
  TGuiRig& rig = *gRig;
  const QString path = QString::fromStdString(BigFile());
  for (auto _ : state) {
    state.PauseTiming();
    EmptyChartWindow(rig);
    state.ResumeTiming();
    rig.Main->OpenHistoryFiles({path});
    // Whatever is still queued for the window (a replot, a repaint) belongs to the drawn chart.
    QCoreApplication::processEvents();
    if (!ShowsBigSet(rig, state)) break;
  }
}

// As above, until the trip summary is shown too.
void BM_OpenToTripSummary1M(benchmark::State& state) {
  TGuiRig& rig = *gRig;
  const QString path = QString::fromStdString(BigFile());
  for (auto _ : state) {
    state.PauseTiming();
    EmptyChartWindow(rig);
    QSignalSpy shown(rig.Main->ChartFrm(), &TDataChartFrm::TripShown);
    state.ResumeTiming();
    rig.Main->OpenHistoryFiles({path});
    if (shown.isEmpty() && !shown.wait(10000)) {
      state.SkipWithError("no trip summary");
      break;
    }
    QCoreApplication::processEvents();
    if (!ShowsBigSet(rig, state) || !rig.Main->ChartFrm()->TripAnalysis()) break;
  }
}

// The Open command from a closed chart window: the window made, the file dialog answered, then
// as above.
void BM_OpenCommandToChart1M(benchmark::State& state) {
  TGuiRig& rig = *gRig;
  for (auto _ : state) {
    state.PauseTiming();
    CloseChart(rig);
    state.ResumeTiming();
    OpenBig(rig);
    QCoreApplication::processEvents();
    if (!ShowsBigSet(rig, state)) break;
  }
}

void BM_ReadFiveQuantities1M(benchmark::State& state) {
  TDataChartFrm& c = *gRig->Main->ChartFrm();
  const std::vector<TAnalyValueRec>& values = c.CurrentRecordSet()->Values;
  for (auto _ : state) {
    double sum = 0;
    for (uint32_t p : c.Shown().Positions) {
      const TAnalyValueRec& r = values[p];
      sum += r.TempC + r.Humidity + r.Pressure + r.TempF + (r.DewPoint == r.DewPoint ? r.DewPoint : 0);
    }
    benchmark::DoNotOptimize(sum);
  }
}

void BM_Replot1M(benchmark::State& state) {
  TDataChartFrm& c = *gRig->Main->ChartFrm();
  TChartPlot* plot = c.Chart();
  const QCPRange full = plot->xAxis->range();
  bool shifted = false;
  for (auto _ : state) {
    // A new view each time (as after a zoom or a resize): the series sample the records again.
    shifted = !shifted;
    plot->xAxis->setRange(full.lower, full.upper - (shifted ? 1 : 0));
    plot->replot(QCustomPlot::rpImmediateRefresh);
  }
  plot->xAxis->setRange(full);
}

// ------------------------------------------------------------------------------------------------
// A full logger memory downloaded

// The time of the last received bytes (the session's download progress).
Clock::time_point gLastChunk;

// Made after the 1M benchmarks: a rig answers the dialogs of the whole program while it exists.
std::unique_ptr<TGuiRig> gDownloadRig;

TGuiRig* DownloadRig() {
  if (!gDownloadRig) {
    TGuiSetup s;
    s.Bridge = QLatin1String(kDownloadBridge);
    gDownloadRig = std::make_unique<TGuiRig>(s);
    QObject::connect(&gDownloadRig->Main->Session(), &TComSession::DownloadProgressed,
                     [](const TDownloadProgress& progress) {
                       if (progress.Stage == TDownloadProgress::TStage::Receiving) gLastChunk = Clock::now();
                     });
    gDownloadRig->Main->resize(1100, 700);
    gDownloadRig->Main->show();
    if (!gDownloadRig->Connect()) gDownloadRig.reset();
  }
  return gDownloadRig.get();
}

void BM_DownloadToChart65535(benchmark::State& state) {
  if (DownloadRig() == nullptr) {
    state.SkipWithError("the emulated logger did not answer");
    return;
  }
  TGuiRig& rig = *DownloadRig();
  // Argument 1: every download is auto-saved (sealed, the logger's last file read to count the
  // new records) before it is shown, as the program does by default; 0: auto-save switched off.
  TAutoSaveSettings autoSave;
  autoSave.Enabled = state.range(0) != 0;
  autoSave.Folder = (rig.SettingsDir() + QStringLiteral("/../auto")).toStdString();
  if (!SaveAutoSaveSettings(rig.SettingsDir().toStdString(), autoSave)) {
    state.SkipWithError("the auto-save setting could not be written");
    return;
  }
  Clock::time_point finished;
  const auto connection = QObject::connect(&rig.Main->Session(), &TComSession::RequestFinished,
                                           [&finished](TRequestKind kind, bool, const TSessionMessage&) {
                                             if (kind == TRequestKind::Download) finished = Clock::now();
                                           });
  for (auto _ : state) {
    rig.Finished->clear();
    rig.Main->actDownLoad->trigger();
    if (!rig.WaitFinished(TRequestKind::Download, 30000) || rig.Main->ChartFrm() == nullptr ||
        rig.Main->ChartFrm()->Shown().Count() != 65535) {
      state.SkipWithError("download failed");
      break;
    }
    // From the end of the silence that ends the reply to the chart drawn.
    const Clock::time_point silenceEnd = gLastChunk + std::chrono::milliseconds(kGuiSilenceMs);
    state.SetIterationTime(Seconds(silenceEnd, finished));
  }
  QObject::disconnect(connection);
}

// Ten sets of 65,535 records compared on one chart: a replot at a new view (as after a zoom),
// beside the replot of one set of the same size in the same run.
void BM_ReplotCompared(benchmark::State& state) {
  const int sets = static_cast<int>(state.range(0));
  TGuiRig rig{TGuiSetup{}};
  rig.Main->resize(1100, 700);
  rig.Main->show();
  rig.Main->ShowChartWindow(0);
  TDataChartFrm& c = *rig.Main->ChartFrm();
  QStringList names;
  for (int k = 0; k < sets; ++k) {
    TAnalyRec r;
    r.Model = 2;
    r.DeviceName = "CMP" + std::to_string(k);
    r.Values.resize(65535);
    for (std::size_t i = 0; i < r.Values.size(); ++i)
      r.Values[i] = {
          46000.0 + k * 0.5 + static_cast<double>(i) / 1440.0, 20.0 + std::sin(i * 0.001 + k) * 5, 50, 1013, 9, 68};
    r.Count = 65535;
    names << rig.Main->Store().Add(std::move(r), QStringLiteral("cmp%1.log").arg(k));
  }
  if (sets > 1) c.CompareSets(names);
  TChartPlot* plot = c.Chart();
  const QCPRange full = plot->xAxis->range();
  bool shifted = false;
  for (auto _ : state) {
    shifted = !shifted;
    plot->xAxis->setRange(full.lower, full.upper - (shifted ? full.size() / 1000 : 0));
    plot->replot(QCustomPlot::rpImmediateRefresh);
  }
  if (sets > 1 && c.ComparedSets().size() != sets) state.SkipWithError("the sets were not compared");
}

void BM_DecodeReply65535(benchmark::State& state) {
  TEmuLine* line = DownloadRig() != nullptr ? EmulatedLine(QLatin1String(kDownloadBridge)) : nullptr;
  // The reply the rig's logger sends for a download (a copy of it answers), checked as the
  // session checks it.
  TComPortCmd cmd;
  if (line != nullptr) {
    TEmuLogger logger(line->Logger.State());
    for (const TEmuChunk& chunk : logger.Feed(BuildFrame(ccDownload, {})))
      cmd.ReplyText.insert(cmd.ReplyText.end(), chunk.Bytes.begin(), chunk.Bytes.end());
  }
  if (cmd.ReplyText.empty() || !cmd.CheckDownloadReply()) {
    state.SkipWithError("no download to decode");
    return;
  }
  TMainFrm& m = *DownloadRig()->Main;
  // As the session decodes: the logger's model, its name cut in the language's code page.
  TDecodeContext ctx;
  ctx.Model = m.Session().Snapshot().Info.Model;
  const int lang = m.Share().LangCode;
  ctx.ShortText = [lang](const std::string& text, std::size_t maxBytes) { return ShortTextOf(text, maxBytes, lang); };
  for (auto _ : state) {
    cmd.DecodeRecords(ctx);
    if (cmd.AnalyRec.Values.size() != 65535) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(cmd.AnalyRec.Values.data());
  }
}

BENCHMARK(BM_LoadHistoryFile1M)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_OpenToChart1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_OpenToTripSummary1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_OpenCommandToChart1M)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_ReadFiveQuantities1M)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Replot1M)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
BENCHMARK(BM_DownloadToChart65535)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7);
BENCHMARK(BM_ReplotCompared)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_DecodeReply65535)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The memory the window holds with the 1M set shown (RSS after the open, its trip analysis done,
// above the empty program) and the peak while it opened, both against its 48 MB of values; then
// the picture of its chart.
void MeasureMemoryAndShoot(TGuiRig& rig) {
  QCoreApplication::processEvents();
  const long baseline = StatusKb("VmRSS");
  const bool reset = ResetPeak();
  rig.Main->OpenHistoryFiles({QString::fromStdString(BigFile())});
  if (TDataChartFrm* c = rig.Main->ChartFrm()) c->SettleTrip();
  QCoreApplication::processEvents();
  const long held = StatusKb("VmRSS");
  const long peak = StatusKb("VmHWM");
  const double heldMb = static_cast<double>(held - baseline) / 1024.0;
  const double peakMb = static_cast<double>(peak - baseline) / 1024.0;
  std::printf(
      "Memory: empty program %.1f MB RSS; with the 1M set shown %.1f MB more (%.2f x the 48.0 MB of values;"
      " target at most 1.5 x); peak while opening %.1f MB more (%.2f x)%s\n",
      static_cast<double>(baseline) / 1024.0, heldMb, heldMb / 48.0, peakMb, peakMb / 48.0,
      reset ? "" : " [peak not reset: includes the file's making]");
  SaveShot(rig.Main.get(), QStringLiteral("bench_chart_1m"));
  std::fflush(stdout);
}

// The open of the 1M file to its drawn chart against the plain load of the file, in pairs taken one
// right after the other: on a shared machine the speed drifts over seconds, and the two benchmarks
// above run some seconds apart. The figure is the median of the pairs' ratios. Freeing the loaded
// set is not timed, as the open's predecessor is freed before its timing starts.
void MeasureOpenAgainstLoad(TGuiRig& rig) {
  constexpr int kPairs = 15;
  const QString path = QString::fromStdString(BigFile());
  std::vector<double> loads, opens, ratios;
  for (int i = 0; i < kPairs; ++i) {
    EmptyChartWindow(rig);
    double load = 0;
    {
      TAnalyRec r;
      const Clock::time_point start = Clock::now();
      const bool read = LoadHistoryFile(BigFile(), r, 1033);
      load = 1000.0 * Seconds(start, Clock::now());
      if (!read || r.Values.size() != kBig) {
        std::fprintf(stderr, "bench_chart: the 1M file was not read\n");
        return;
      }
    }
    const Clock::time_point start = Clock::now();
    rig.Main->OpenHistoryFiles({path});
    QCoreApplication::processEvents();
    const double open = 1000.0 * Seconds(start, Clock::now());
    const TDataChartFrm* c = rig.Main->ChartFrm();
    if (c == nullptr || c->Shown().Count() != kBig) {
      std::fprintf(stderr, "bench_chart: the 1M set was not shown\n");
      return;
    }
    loads.push_back(load);
    opens.push_back(open);
    ratios.push_back(open / load);
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  std::printf(
      "Open to drawn chart against the plain load, %d pairs: open %.1f ms, load %.1f ms (medians); "
      "median of the pairs' ratios %.2f x (target at most 3 x)\n",
      kPairs, median(opens), median(loads), median(ratios));
  std::fflush(stdout);
}

}  // namespace

// The offscreen platform's notes on what it cannot do (raise a window, ...) would drown the figures.
QtMessageHandler gStandardHandler = nullptr;

void QuietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("This plugin does not support"))) return;
  if (gStandardHandler != nullptr)
    gStandardHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  gStandardHandler = qInstallMessageHandler(QuietPlatform);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  BigFile();  // made before anything is measured
  {
    TGuiRig rig;
    rig.Main->resize(1100, 700);
    rig.Main->show();
    if (!QTest::qWaitForWindowExposed(rig.Main.get())) std::fprintf(stderr, "bench_chart: the window was not shown\n");
    rig.Main->ShowChartWindow(0);
    MeasureMemoryAndShoot(rig);
    MeasureOpenAgainstLoad(rig);
    gRig = &rig;
    benchmark::RunSpecifiedBenchmarks();
    gDownloadRig.reset();
    gRig = nullptr;
  }
  benchmark::Shutdown();
  std::remove(BigFile().c_str());
  return 0;
}
