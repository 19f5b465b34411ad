// lgr47-demo: connects to a logger on a serial device, reads its information, downloads
// its records and prints them. Headless: for machines without a display and for scripts.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>

#include "uComPortBasic.h"
#include "uDateTime.h"
#include "uFdPort.h"

namespace {

constexpr auto kSilence = std::chrono::milliseconds(800);  // the end of every reply

const char* kUsage =
    "Usage: lgr47-demo DEVICE\n"
    "Connects to the logger on DEVICE (for example the path lgr47-emu prints), reads its\n"
    "information, downloads its records and prints them with their count.\n";

// One exchange: send with the builder, wait for the line to fall silent, decode. Like the
// program, a failed exchange is tried once more before it counts as failed.
bool Exchange(TComPortCmd& cmd, TFdPort& port, const std::function<bool()>& send, const std::function<bool()>& decode,
              const std::function<void(std::size_t)>& onProgress = {}) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    send();
    cmd.ReplyText = port.ReadReply(kSilence, onProgress);
    if (onProgress && !cmd.ReplyText.empty()) onProgress(0);  // ends the progress line
    if (decode()) return true;
  }
  return false;
}

std::string OneDecimal(double v) {
  if (!HasValue(v)) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", RoundTo1Decimal(v));
  return std::strcmp(buf, "-0.0") == 0 ? "0.0" : buf;
}

void PrintRecords(const TAnalyRec& rec) {
  const bool humidity = rec.Model >= 1, pressure = rec.Model >= 2;
  std::printf("%-19s  %8s", "Time", "Temp(C)");
  if (humidity) std::printf("  %8s", "Hum(%RH)");
  if (pressure) std::printf("  %9s", "Pres(hPa)");
  if (humidity) std::printf("  %8s", "Dew(C)");
  std::printf("  %8s\n", "Temp(F)");
  for (const TAnalyValueRec& v : rec.Values) {
    std::printf("%-19s  %8s", FormatDateTime(v.DateTime).c_str(), OneDecimal(v.TempC).c_str());
    if (humidity) std::printf("  %8s", OneDecimal(v.Humidity).c_str());
    if (pressure) std::printf("  %9s", OneDecimal(v.Pressure).c_str());
    if (humidity) std::printf("  %8s", OneDecimal(v.DewPoint).c_str());
    std::printf("  %8s\n", OneDecimal(v.TempF).c_str());
  }
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "lgr47-demo: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  TFdPort port;
  if (!port.Open(argv[1])) return Fail(port.Error());
  TComPortCmd cmd;
  cmd.Port = &port;

  if (!Exchange(
          cmd, port, [&] { return cmd.SendConnect(); }, [&] { return cmd.DecodeConnectReply(); }))
    return Fail("the logger does not answer the connect request");
  if (!Exchange(
          cmd, port, [&] { return cmd.SendReadInfo(); }, [&] { return cmd.DecodeInfoReply(); }))
    return Fail("the device information could not be read");
  static const char* const models[] = {"A (temperature)", "B (temperature, humidity)",
                                       "C (temperature, humidity, pressure)"};
  std::printf("Logger \"%s\", model %s, serial %s\n", cmd.UserName.c_str(),
              cmd.Model >= 0 && cmd.Model <= 2 ? models[cmd.Model] : "unknown", cmd.IdSerial.c_str());
  std::printf("Interval %d s, %d of %d records, clock %s\n", cmd.LogInterval, cmd.LogCount, cmd.LogCapacity,
              cmd.DeviceTime.c_str());
  std::fflush(stdout);

  // The running byte count only on a terminal; a count of 0 ends its line.
  std::function<void(std::size_t)> progress;
  if (::isatty(2))
    progress = [](std::size_t n) {
      if (n)
        std::fprintf(stderr, "\rReceived %zu bytes", n);
      else
        std::fputc('\n', stderr);
    };
  if (!Exchange(
          cmd, port, [&] { return cmd.SendDownload(); }, [&] { return cmd.CheckDownloadReply(); }, progress))
    return Fail("the download failed its check");
  if (cmd.RecordCount > 0) {
    TDecodeContext ctx;
    ctx.Model = cmd.Model;
    cmd.DecodeRecords(ctx);
    PrintRecords(cmd.AnalyRec);
  }
  std::printf("%d records\n", cmd.RecordCount);

  cmd.SendDisconnect();
  cmd.ReplyText = port.ReadReply(kSilence);
  if (!cmd.DecodeAck()) std::fprintf(stderr, "lgr47-demo: the logger did not acknowledge the disconnect\n");
  return 0;
}
