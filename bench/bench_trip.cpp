// The trip report at scale, each figure beside a plain reference in the same run:
// - the whole trip analysis (four limits, excursions, mean kinetic temperature with its rolling
//   maximum, time-weighted averages) of 1,000,000 records against one plain pass over the same
//   shown records (a sum of their temperatures), and against the chart's statistics pass and its
//   block summary (the chart's sampler);
// - the PDF of a 65,535-record set with its chart against a PDF page of the chart alone.
// Target: the analysis within 2 × the plain pass; the PDF under 2 s.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <numeric>

#include "uRecordSetAnalysis.h"
#include "uReportPainter.h"
#include "uSeriesSampling.h"
#include "uShownRecords.h"
#include "uTripReport.h"

namespace {

// A month of minutes over and over, warm and cold hours, as a logger of model B records them.
TAnalyRec Set(std::size_t count) {
  TAnalyRec rec;
  rec.Model = 1;
  rec.DeviceName = "BENCH";
  rec.Values.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double t = std::round((5.0 + 4.0 * std::sin(static_cast<double>(i) / 180.0)) * 10.0) / 10.0;
    rec.Values[i] = {
        45356.0 + static_cast<double>(i) / 1440.0, t, 50.0 + static_cast<double>(i % 200) / 10.0, 0, 1.0, t * 1.8 + 32};
  }
  rec.Count = static_cast<int32_t>(count);
  return rec;
}

TReportSettings Limits() {
  TReportSettings s;
  s.THigh = 8;
  s.TLow = 2;
  s.HHigh = 65;
  s.HLow = 40;
  s.AlarmDelayMinutes = 30;
  return s;
}

const TAnalyRec& Million() {
  static const TAnalyRec rec = Set(1'000'000);
  return rec;
}

const TShownRecords& MillionShown() {
  static const TShownRecords shown = [] {
    TShownRecords s;
    s.Fill(Million().Values, TTimeFilter{});
    return s;
  }();
  return shown;
}

void BM_PlainPass1M(benchmark::State& state) {
  const auto& v = Million().Values;
  const auto& p = MillionShown().Positions;
  for (auto _ : state) {
    double sum = 0;
    for (const uint32_t i : p) sum += v[i].TempC;
    benchmark::DoNotOptimize(sum);
  }
}

void BM_ChartStatistics1M(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(StatsOfShown(Million().Values, MillionShown()));
}

void BM_ChartSummary1M(benchmark::State& state) {
  TSeriesSampler sampler;
  for (auto _ : state) {
    sampler.Reset(Million().Values, MillionShown().Positions);
    benchmark::ClobberMemory();
  }
}

void BM_TripAnalysis1M(benchmark::State& state) {
  const TReportSettings s = Limits();
  for (auto _ : state) {
    const TTripAnalysis a = AnalyzeTrip(Million().Values, MillionShown().Positions, s, ChannelsOf(1), 60.0);
    benchmark::DoNotOptimize(a.Mkt.MktC);
  }
}

const TAnalyRec& Download() {
  static const TAnalyRec rec = Set(65535);
  return rec;
}

void BM_ChartOnly65535(benchmark::State& state) {
  const TTripReport r = BuildTripReport(Download(), "bench.log", {}, Limits(), 46000.0);
  // One PDF page holding the chart alone: what the report adds to it is the rest of the pages.
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(300);
    QPainter p(&pdf);
    p.scale(300.0 / 72, 300.0 / 72);
    PaintTripChart(p, QRectF(36, 36, 523, 250), r, Download(), ReportTextsOf(1033));
    p.end();
    benchmark::DoNotOptimize(bytes.size());
  }
}

void BM_ReportPdf65535(benchmark::State& state) {
  TReportPrintOptions o;
  o.ProgramVersion = "bench";
  for (auto _ : state) {
    const TTripReport r = BuildTripReport(Download(), "bench.log", {}, Limits(), 46000.0);
    const QByteArray pdf = TripReportPdf(r, Download(), o, QPageSize(QPageSize::A4));
    if (pdf.size() < 1000) state.SkipWithError("no PDF");
    state.counters["kB"] = static_cast<double>(pdf.size()) / 1000.0;
  }
}

}  // namespace

BENCHMARK(BM_PlainPass1M)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ChartStatistics1M)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ChartSummary1M)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_TripAnalysis1M)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ChartOnly65535)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ReportPdf65535)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
  // The PDF is drawn with Qt's fonts, which need a GUI application; no display is used.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
