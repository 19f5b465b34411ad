#include "uCliDeviceCmds.h"

#include <termios.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "uCP210xFunc.h"
#include "uCliDownloadFile.h"
#include "uCodePage.h"
#include "uComSession.h"
#include "uEmuBridges.h"
#include "uLangIniObj.h"
#include "uMfrPassword.h"
#include "uTerminalView.h"

namespace {

constexpr int kExitOk = ceOk;
constexpr int kExitDevice = 1;  // the logger did not answer, refused, vanished, or no bridge
constexpr int kExitUsage = ceUsage;
constexpr int kExitFile = ceFile;

void PrintErr(const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void PrintOut(const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), stdout);
  std::fflush(stdout);
}

// ------------------------------------------------------------------------------------------------
// Arguments

/// The options of one command: which exist and whether they take a value.
struct TOptionSpec {
  QString Name;
  bool TakesValue = false;
};

/// Options as given: name -> value ("" for a flag); the last of a repeated option wins.
using TOptions = QMap<QString, QString>;

/// Reads "--opt value", "--opt=value" and flags; nullopt (after a message) on anything unknown.
std::optional<TOptions> ParseOptions(const QString& command, const QStringList& args,
                                     const std::vector<TOptionSpec>& specs) {
  TOptions opts;
  for (int i = 0; i < args.size(); ++i) {
    QString name = args[i], value;
    bool inlineValue = false;
    if (name.startsWith(QLatin1String("--")) && name.contains('=')) {
      value = name.mid(name.indexOf('=') + 1);
      name = name.left(name.indexOf('='));
      inlineValue = true;
    }
    const auto spec = std::find_if(specs.begin(), specs.end(), [&](const TOptionSpec& s) { return s.Name == name; });
    if (spec == specs.end()) {
      PrintErr(QStringLiteral("lgr47 %1: unknown argument \"%2\"").arg(command, args[i]));
      return std::nullopt;
    }
    if (spec->TakesValue && !inlineValue) {
      // The value is the next argument whatever it looks like ("--t-low -10").
      if (i + 1 >= args.size()) {
        PrintErr(QStringLiteral("lgr47 %1: %2 needs a value").arg(command, name));
        return std::nullopt;
      }
      value = args[++i];
    } else if (!spec->TakesValue && inlineValue) {
      PrintErr(QStringLiteral("lgr47 %1: %2 takes no value").arg(command, name));
      return std::nullopt;
    }
    opts[name] = value;
  }
  return opts;
}

/// Options every command that talks to the logger accepts.
std::vector<TOptionSpec> WithCommon(std::vector<TOptionSpec> specs) {
  specs.push_back({QStringLiteral("--port"), true});
  specs.push_back({QStringLiteral("--yes"), false});
  specs.push_back({QStringLiteral("--verbose"), false});
  return specs;
}

bool Matches(const QString& text, const char* pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern))).match(text).hasMatch();
}

/// Reads a line from stdin without echo when it is a terminal (passwords); nullopt at end of input.
std::optional<std::string> ReadSecretLine(const QString& prompt) {
  const bool tty = isatty(STDIN_FILENO) == 1;
  termios saved{};
  if (tty) {
    PrintErr(prompt);
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  bool got = false;
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    got = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputc('\n', stderr);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!got) return std::nullopt;
  return line;
}

/// Text of the language table's "message" section.
QString MessageText(const TCliEnv& env, const QString& key) {
  return env.Lang != nullptr ? QString::fromStdString(env.Lang->Text("message", key.toStdString())) : key;
}

QString Tenths(double v) {
  return QString::number(RoundTo1Decimal(v), 'f', 1);
}

// ------------------------------------------------------------------------------------------------
// A session with the logger on the terminal

/// The device path of a --port value: "ttyUSB0" means /dev/ttyUSB0 unless such a file is here; a
/// relative path is made absolute (the serial port would look for it in /dev otherwise).
QString PortPath(const QString& given) {
  if (given.isEmpty() || IsEmulatedPortName(given)) return given;
  const QFileInfo info(given);
  if (!given.contains('/') && !info.exists() && QFileInfo::exists(QStringLiteral("/dev/") + given))
    return QStringLiteral("/dev/") + given;
  return info.absoluteFilePath();
}

/// Runs one conversation: connect and read the information, let the command work, then
/// disconnect; the exit code says how it went.
class TDeviceRun : public QObject {
 public:
  TDeviceRun(const TCliEnv& env, const TOptions& opts)
      : FEnv(env),
        FView(ViewOptions(env, opts)),
        FSession(FCmd, FView),
        FPort(PortPath(opts.value(QStringLiteral("--port")))) {
    FView.SetSession(&FSession);
    // The tool stands in for the open setup dialog, so the replies that only the dialog takes
    // (clock, parameters) are handled.
    FView.SetSetupOpen(true);
    TSessionPlatform platform = TSessionPlatform::System();
    if (!FPort.isEmpty()) {
      const QString port = FPort;
      platform.ListBridges = [port] { return std::vector<TBridgeInfo>{TBridgeInfo{port, 0, 0, QString()}}; };
    }
    FPresent = platform.PortPresent;
    FSession.SetPlatform(std::move(platform));
    connect(&FSession, &TComSession::RequestFinished, this, &TDeviceRun::OnRequestFinished);
    connect(&FSession, &TComSession::PortLost, this, &TDeviceRun::OnPortLost);
  }

  TComSession& Session() { return FSession; }
  TComPortCmd& Cmd() { return FCmd; }
  TTerminalView& View() { return FView; }
  const TCliEnv& Env() const { return FEnv; }

  /// Replies handled after the logger's information was read (retries are not reported).
  std::function<void(int cmdType, bool ok)> OnFinished;

  /// Connects, calls ready once the information is read, and runs until Finish; returns the exit code.
  int Exec(const std::function<void()>& ready) {
    FReady = ready;
    if (!FPort.isEmpty() && !FPresent(FPort)) {
      QString why = QStringLiteral("no such serial port");
      if (IsEmulatedPortName(FPort)) EmulatedLine(FPort, &why);
      PrintErr(QStringLiteral("lgr47: %1: %2").arg(FPort, why));
      return kExitDevice;
    }
    FSession.ConnExecute();
    // No bridge, several bridges, or a port that could not be opened: the session said why.
    if (!FSession.IsPortOpen()) return kExitDevice;
    FView.Trace(QStringLiteral("connect request sent on %1").arg(FSession.PortName()));
    FLoop.exec();
    FSession.ClosePort();
    return FExit;
  }

  /// Ends the run with code, saying goodbye to the logger first when it is still listening.
  void Finish(int code) {
    if (FPhase == TPhase::Leaving) return;
    FPhase = TPhase::Leaving;
    FExit = code;
    if (FSession.Connected() && FSession.IsPortOpen() && FSession.CmdIdle() && FSession.IsPortPresent()) {
      // A logger that misses the goodbye has still done its work: no failure message for it.
      FView.SetMuted(true);
      FSession.DisConnExecute();
      if (FCmd.CmdType == ctDisconnect && FSession.IsPortOpen()) {
        QTimer::singleShot(4000, &FLoop, &QEventLoop::quit);
        return;
      }
    }
    QMetaObject::invokeMethod(&FLoop, &QEventLoop::quit, Qt::QueuedConnection);
  }

  /// Calls a sending operation and ends the run when it did not send the expected request.
  bool Send(int cmdType, const std::function<void()>& operation) {
    operation();
    if (FCmd.CmdType == cmdType) return true;
    if (!FView.QuestionDeclined()) PrintErr(QStringLiteral("lgr47: the request could not be sent"));
    Finish(kExitDevice);
    return false;
  }

 private:
  enum class TPhase { Connecting, Working, Leaving };

  static TTerminalView::TOptions ViewOptions(const TCliEnv& env, const TOptions& opts) {
    TTerminalView::TOptions o;
    o.LangCode = env.LangCode;
    o.Text = [&env](const QString& key) { return MessageText(env, key); };
    o.AssumeYes = opts.contains(QStringLiteral("--yes"));
    o.Verbose = opts.contains(QStringLiteral("--verbose"));
    const int lang = env.LangCode;
    o.ShortText = [lang](const std::string& text, std::size_t maxBytes) { return ShortTextOf(text, maxBytes, lang); };
    return o;
  }

  void OnRequestFinished(int cmdType, bool ok) {
    switch (FPhase) {
      case TPhase::Leaving:
        if (cmdType == ctDisconnect) FLoop.quit();
        return;
      case TPhase::Connecting:
        if (!ok) {
          Finish(kExitDevice);
        } else if (cmdType == ctReadInfo) {
          FPhase = TPhase::Working;
          FView.Trace(QStringLiteral("connected to \"%1\"").arg(QString::fromStdString(FCmd.UserName)));
          if (FReady) FReady();
        }
        return;
      case TPhase::Working:
        if (OnFinished) OnFinished(cmdType, ok);
        return;
    }
  }

  void OnPortLost() {
    FView.Note(QStringLiteral("lgr47: the connection to %1 was lost").arg(FSession.PortName()));
    if (FPhase != TPhase::Leaving) FExit = kExitDevice;
    FPhase = TPhase::Leaving;
    FLoop.quit();
  }

  const TCliEnv& FEnv;
  TComPortCmd FCmd;
  TTerminalView FView;
  TComSession FSession;
  QString FPort;
  std::function<bool(const QString&)> FPresent;
  QEventLoop FLoop;
  TPhase FPhase = TPhase::Connecting;
  int FExit = kExitDevice;
  std::function<void()> FReady;
};

// ------------------------------------------------------------------------------------------------
// Commands

int RunPorts(const QStringList& args, const TCliEnv& env) {
  if (!ParseOptions(QStringLiteral("ports"), args, {})) return kExitUsage;
  const std::vector<TBridgeInfo> bridges = ListBridges();
  if (bridges.empty()) PrintErr(MessageText(env, QStringLiteral("devNotExist")));
  for (const TBridgeInfo& b : bridges)
    PrintOut(QStringLiteral("%1\t%2:%3\t%4\n")
                 .arg(b.PortPath)
                 .arg(b.Vid, 4, 16, QChar('0'))
                 .arg(b.Pid, 4, 16, QChar('0'))
                 .arg(b.Serial));
  return kExitOk;
}

QJsonObject InfoJson(const TComPortCmd& c) {
  QJsonObject o;
  o["UserName"] = QString::fromStdString(c.UserName);
  o["Model"] = c.Model;
  o["IdSerial"] = QString::fromStdString(c.IdSerial);
  o["LogInterval"] = c.LogInterval;
  o["LogCount"] = c.LogCount;
  o["LogCapacity"] = c.LogCapacity;
  o["FlashTime"] = c.FlashTime;
  o["RecordMode"] = c.RecordMode;
  o["StartMode"] = c.StartMode;
  o["DelayTime"] = c.DelayTime;
  o["Ch1High"] = c.Ch1High;
  o["Ch1Low"] = c.Ch1Low;
  o["Ch2High"] = c.Ch2High;
  o["Ch2Low"] = c.Ch2Low;
  o["DeviceTime"] = QString::fromStdString(c.DeviceTime);
  return o;
}

QJsonObject OffsetsJson(const TComPortCmd& c) {
  // Values travel in tenths; rounding keeps 23.4 from printing as 23.400000000000002.
  auto v = [](double x) { return RoundTo1Decimal(x); };
  QJsonObject o;
  o["CurTemp"] = v(c.CurTemp);
  o["CurHumidity"] = v(c.CurHumidity);
  o["CurPressure"] = v(c.CurPressure);
  o["UserTOffset"] = v(c.UserTOffset);
  o["UserHOffset"] = v(c.UserHOffset);
  o["UserPOffset"] = v(c.UserPOffset);
  o["MfrTOffset"] = v(c.MfrTOffset);
  o["MfrHOffset"] = v(c.MfrHOffset);
  o["MfrPOffset"] = v(c.MfrPOffset);
  return o;
}

void PrintTable(const QList<QPair<QString, QString>>& rows) {
  QString text;
  for (const auto& [key, value] : rows) text += QStringLiteral("%1 %2\n").arg(key, -12).arg(value);
  PrintOut(text);
}

void PrintInfo(const TComPortCmd& c) {
  PrintTable({{"UserName", QString::fromStdString(c.UserName)},
              {"Model", c.Model >= 0 && c.Model <= 2 ? QStringLiteral("%1 (%2)").arg(c.Model).arg(QChar('A' + c.Model))
                                                     : QString::number(c.Model)},
              {"IdSerial", QString::fromStdString(c.IdSerial)},
              {"LogInterval", QString::number(c.LogInterval)},
              {"LogCount", QString::number(c.LogCount)},
              {"LogCapacity", QString::number(c.LogCapacity)},
              {"FlashTime", QString::number(c.FlashTime)},
              {"RecordMode", QString::number(c.RecordMode)},
              {"StartMode", QString::number(c.StartMode)},
              {"DelayTime", QString::number(c.DelayTime)},
              {"Ch1High", QString::number(c.Ch1High)},
              {"Ch1Low", QString::number(c.Ch1Low)},
              {"Ch2High", QString::number(c.Ch2High)},
              {"Ch2Low", QString::number(c.Ch2Low)},
              {"DeviceTime", QString::fromStdString(c.DeviceTime)}});
}

void PrintOffsets(const TComPortCmd& c) {
  PrintTable({{"CurTemp", Tenths(c.CurTemp)},
              {"CurHumidity", Tenths(c.CurHumidity)},
              {"CurPressure", Tenths(c.CurPressure)},
              {"UserTOffset", Tenths(c.UserTOffset)},
              {"UserHOffset", Tenths(c.UserHOffset)},
              {"UserPOffset", Tenths(c.UserPOffset)},
              {"MfrTOffset", Tenths(c.MfrTOffset)},
              {"MfrHOffset", Tenths(c.MfrHOffset)},
              {"MfrPOffset", Tenths(c.MfrPOffset)}});
}

int RunInfo(const QStringList& args, const TCliEnv& env) {
  const auto opts = ParseOptions(QStringLiteral("info"), args, WithCommon({{QStringLiteral("--json"), false}}));
  if (!opts) return kExitUsage;
  TDeviceRun run(env, *opts);
  const bool json = opts->contains(QStringLiteral("--json"));
  return run.Exec([&] {
    if (json)
      PrintOut(QString::fromUtf8(QJsonDocument(InfoJson(run.Cmd())).toJson(QJsonDocument::Indented)));
    else
      PrintInfo(run.Cmd());
    run.Finish(kExitOk);
  });
}

int RunDownload(const QStringList& args, const TCliEnv& env) {
  const auto opts = ParseOptions(QStringLiteral("download"), args,
                                 WithCommon({{QStringLiteral("-o"), true}, {QStringLiteral("--output"), true}}));
  if (!opts) return kExitUsage;
  const QString out = opts->value(QStringLiteral("-o"), opts->value(QStringLiteral("--output")));
  if (out.isEmpty()) {
    PrintErr(QStringLiteral("lgr47 download: give the output file with -o FILE (.log, .csv or .txt)"));
    return kExitUsage;
  }
  const std::optional<TDownloadFileKind> kind = DownloadFileKindOf(out.toStdString());
  if (!kind) {
    PrintErr(QStringLiteral("lgr47 download: %1: the name must end in .log, .csv or .txt").arg(out));
    return kExitUsage;
  }
  // Refused before talking to the logger, so nobody waits for a download that cannot be kept.
  if (const int code = CheckOutputFile(out.toStdString(), env.LangCode); code != kExitOk) return code;

  TDeviceRun run(env, *opts);
  int saved = kExitDevice;
  bool gotSet = false;
  run.View().OnRecordSet = [&](TAnalyRec& rec) {
    gotSet = true;
    const qint64 lastByte = run.View().LastChunkMs();
    const std::size_t count = rec.Values.size();
    run.View().Trace(QStringLiteral("%1 records decoded").arg(count));
    // The set is the command object's own, which nothing reads after this hand-over, so the file's
    // entry takes its measurements over instead of copying them.
    saved = SaveDownloadedSet(std::move(rec), out.toStdString(), *kind, env);
    run.View().Trace(
        QStringLiteral("last byte received at %1 s").arg(static_cast<double>(lastByte) / 1000.0, 0, 'f', 3));
    if (saved != kExitOk) return;
    run.View().Trace(QStringLiteral("%1 on disk").arg(out));
    run.View().Note(QStringLiteral("%1: %2 records").arg(out).arg(count));
  };
  run.OnFinished = [&](int cmdType, bool ok) {
    if (cmdType != ctDownload) return;
    if (!ok) return run.Finish(kExitDevice);
    if (!gotSet) {
      PrintErr(QStringLiteral("lgr47 download: the logger holds no records; nothing written"));
      return run.Finish(kExitOk);
    }
    run.Finish(saved);
  };
  return run.Exec([&] {
    run.View().Trace(QStringLiteral("download request sent"));
    run.Send(ctDownload, [&] { run.Session().DownLoadExecute(); });
  });
}

int RunSetClock(const QStringList& args, const TCliEnv& env) {
  const auto opts = ParseOptions(QStringLiteral("set-clock"), args, WithCommon({}));
  if (!opts) return kExitUsage;
  TDeviceRun run(env, *opts);
  run.OnFinished = [&](int cmdType, bool ok) {
    if (cmdType == ctSyncTime) run.Finish(ok ? kExitOk : kExitDevice);
  };
  return run.Exec([&] { run.Send(ctSyncTime, [&] { run.Session().DoSyncTime(); }); });
}

/// The configure options with the keystrokes the setup dialog accepts in each field.
struct TConfigureField {
  const char* Option;
  const char* Pattern;
  std::string TSetupFields::*Field;
};

const TConfigureField kConfigureFields[] = {
    {"--name", "[0-9A-Za-z]{0,10}", &TSetupFields::UserName}, {"--interval", "[0-9]{1,8}", &TSetupFields::LogInterval},
    {"--delay", "[0-9]{1,9}", &TSetupFields::DelayTimer},     {"--t-high", "-?[0-9]{1,6}", &TSetupFields::Ch1High},
    {"--t-low", "-?[0-9]{1,6}", &TSetupFields::Ch1Low},       {"--h-high", "[0-9]{1,6}", &TSetupFields::Ch2High},
    {"--h-low", "[0-9]{1,6}", &TSetupFields::Ch2Low},
};

int RunConfigure(const QStringList& args, const TCliEnv& env) {
  std::vector<TOptionSpec> specs;
  for (const auto& f : kConfigureFields) specs.push_back({QLatin1String(f.Option), true});
  specs.push_back({QStringLiteral("--record-mode"), true});
  specs.push_back({QStringLiteral("--start-mode"), true});
  const auto opts = ParseOptions(QStringLiteral("configure"), args, WithCommon(specs));
  if (!opts) return kExitUsage;
  bool any = false;
  for (const auto& f : kConfigureFields) {
    if (!opts->contains(QLatin1String(f.Option))) continue;
    any = true;
    if (!Matches(opts->value(QLatin1String(f.Option)).trimmed(), f.Pattern)) {
      PrintErr(QStringLiteral("lgr47 configure: %1: \"%2\" is not allowed here")
                   .arg(QLatin1String(f.Option), opts->value(QLatin1String(f.Option))));
      return kExitUsage;
    }
  }
  for (const char* flag : {"--record-mode", "--start-mode"}) {
    if (!opts->contains(QLatin1String(flag))) continue;
    any = true;
    if (!Matches(opts->value(QLatin1String(flag)), "[01]")) {
      PrintErr(QStringLiteral("lgr47 configure: %1 wants 0 or 1").arg(QLatin1String(flag)));
      return kExitUsage;
    }
  }
  if (!any) {
    PrintErr(QStringLiteral("lgr47 configure: give at least one parameter to change"));
    return kExitUsage;
  }

  TDeviceRun run(env, *opts);
  run.OnFinished = [&](int cmdType, bool ok) {
    if (cmdType == ctWriteInfo) run.Finish(ok ? kExitOk : kExitDevice);
  };
  return run.Exec([&] {
    // The fields hold what the logger just reported; the options replace some of them.
    TSetupFields& f = run.View().SetupFields();
    for (const auto& field : kConfigureFields)
      if (opts->contains(QLatin1String(field.Option)))
        f.*field.Field = opts->value(QLatin1String(field.Option)).trimmed().toStdString();
    if (opts->contains(QStringLiteral("--record-mode")))
      f.RecordMode = opts->value(QStringLiteral("--record-mode")) == QLatin1String("1");
    if (opts->contains(QStringLiteral("--start-mode")))
      f.StartMode = opts->value(QStringLiteral("--start-mode")).toInt();
    if (!run.View().WriteInfo()) return run.Finish(kExitUsage);
    if (run.Cmd().CmdType != ctWriteInfo) run.Finish(kExitDevice);
  });
}

/// Reads "T,H,P": three fields, each empty or a decimal number.
std::optional<TOffsetTexts> ParseOffsetTriple(const QString& text) {
  const QStringList parts = text.split(',');
  if (parts.size() != 3) return std::nullopt;
  TOffsetTexts out;
  for (int i = 0; i < 3; ++i) {
    const QString p = parts[i].trimmed();
    if (!p.isEmpty() && !Matches(p, "[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)")) return std::nullopt;
    out[static_cast<std::size_t>(i)] = p.toStdString();
  }
  return out;
}

int RunOffsets(const QStringList& args, const TCliEnv& env) {
  const auto opts = ParseOptions(QStringLiteral("offsets"), args,
                                 WithCommon({{QStringLiteral("--json"), false},
                                             {QStringLiteral("--set"), true},
                                             {QStringLiteral("--manufacturer"), false}}));
  if (!opts) return kExitUsage;
  const bool set = opts->contains(QStringLiteral("--set"));
  const bool mfr = opts->contains(QStringLiteral("--manufacturer"));
  if (mfr && !set) {
    PrintErr(QStringLiteral("lgr47 offsets: --manufacturer goes with --set T,H,P"));
    return kExitUsage;
  }
  if (!set) {
    TDeviceRun run(env, *opts);
    const bool json = opts->contains(QStringLiteral("--json"));
    run.OnFinished = [&](int cmdType, bool ok) {
      if (cmdType != ctReadOffset) return;
      if (ok) {
        if (json)
          PrintOut(QString::fromUtf8(QJsonDocument(OffsetsJson(run.Cmd())).toJson(QJsonDocument::Indented)));
        else
          PrintOffsets(run.Cmd());
      }
      run.Finish(ok ? kExitOk : kExitDevice);
    };
    return run.Exec([&] { run.Send(ctReadOffset, [&] { run.Session().DoReadOffset(); }); });
  }

  const std::optional<TOffsetTexts> texts = ParseOffsetTriple(opts->value(QStringLiteral("--set")));
  if (!texts) {
    PrintErr(
        QStringLiteral("lgr47 offsets: --set wants T,H,P: three decimal numbers (an empty one leaves "
                       "that channel as it is), e.g. 0.5,-1.2,0"));
    return kExitUsage;
  }
  if (mfr) {
    // The password comes first, as in the offsets page; nothing is sent without it.
    const std::optional<std::string> typed = ReadSecretLine(QStringLiteral("Manufacturer password:"));
    if (!typed || typed->empty()) {
      PrintErr(QStringLiteral("lgr47 offsets: no manufacturer password given on stdin; nothing sent"));
      return kExitDevice;
    }
    if (!TMfrPassword(env.SettingsDir).Check(*typed)) {
      PrintErr(QString::fromUtf8(kWrongMfrPasswordText));
      return kExitDevice;
    }
  }
  if (const std::string key = CheckOffsetFields(*texts); !key.empty()) {
    PrintErr(MessageText(env, QString::fromStdString(key)));
    return kExitUsage;
  }
  const std::array<double, 3> values = OffsetValuesToSend(*texts);

  TDeviceRun run(env, *opts);
  const int expected = mfr ? ctWriteMfrOffset : ctWriteUserOffset;
  run.OnFinished = [&](int cmdType, bool ok) {
    if (cmdType == expected) run.Finish(ok ? kExitOk : kExitDevice);
  };
  return run.Exec([&] {
    run.Send(expected, [&] {
      if (mfr)
        run.Session().DoWriteMfrOffset(values[0], values[1], values[2]);
      else
        run.Session().DoWriteUserOffset(values[0], values[1], values[2]);
    });
  });
}

int RunClear(const QStringList& args, const TCliEnv& env) {
  const auto opts = ParseOptions(QStringLiteral("clear"), args, WithCommon({}));
  if (!opts) return kExitUsage;
  TDeviceRun run(env, *opts);
  run.OnFinished = [&](int cmdType, bool ok) {
    if (cmdType == ctDeleteData) run.Finish(ok ? kExitOk : kExitDevice);
  };
  return run.Exec([&] {
    run.View().ExpectQuestion();
    run.Send(ctDeleteData, [&] { run.Session().DeleteExecute(); });
  });
}

int RunRestoreDefaults(const QStringList& args, const TCliEnv& env) {
  const auto opts = ParseOptions(QStringLiteral("restore-defaults"), args, WithCommon({}));
  if (!opts) return kExitUsage;
  TDeviceRun run(env, *opts);
  bool restored = false;
  run.OnFinished = [&](int cmdType, bool ok) {
    if (cmdType == ctRestoreFactory) {
      // On success the session connects again by itself; the run ends once the logger answered.
      if (!ok) return run.Finish(kExitDevice);
      restored = true;
      // The new connection is opened right after this reply; when it cannot be, nothing follows.
      QTimer::singleShot(0, &run, [&run] {
        if (!run.Session().IsPortOpen()) run.Finish(kExitDevice);
      });
    } else if (restored && (cmdType == ctConnect || cmdType == ctReadInfo)) {
      if (!ok)
        run.Finish(kExitDevice);
      else if (cmdType == ctReadInfo)
        run.Finish(kExitOk);
    }
  };
  const int code = run.Exec([&] {
    run.View().ExpectQuestion();
    run.Send(ctRestoreFactory, [&] { run.Session().RestoryFactExecute(); });
  });
  return code;
}

int RunSetMfrPassword(const QStringList& args, const TCliEnv& env) {
  if (!ParseOptions(QStringLiteral("set-mfr-password"), args, {})) return kExitUsage;
  const std::optional<std::string> first = ReadSecretLine(QStringLiteral("New manufacturer password:"));
  if (!first || first->empty()) {
    PrintErr(QStringLiteral("lgr47 set-mfr-password: give the new password on stdin (it cannot be empty)"));
    return kExitUsage;
  }
  if (isatty(STDIN_FILENO) == 1) {
    const std::optional<std::string> again = ReadSecretLine(QStringLiteral("Once more:"));
    if (!again || *again != *first) {
      PrintErr(QStringLiteral("lgr47 set-mfr-password: the two entries differ; nothing changed"));
      return kExitUsage;
    }
  }
  std::string error;
  if (!TMfrPassword(env.SettingsDir).Change(*first, &error)) {
    PrintErr(QStringLiteral("lgr47 set-mfr-password: %1").arg(QString::fromStdString(error)));
    return kExitFile;
  }
  PrintErr(QStringLiteral("Manufacturer password changed."));
  return kExitOk;
}

const TCliCommand kDeviceCommands[] = {
    {"ports", "ports", RunPorts},
    {"info", "info [--json] [--port DEV]", RunInfo},
    {"download", "download -o FILE.log|FILE.csv|FILE.txt [--port DEV] [--verbose]", RunDownload},
    {"set-clock", "set-clock [--port DEV]", RunSetClock},
    {"configure",
     "configure [--name N] [--interval S] [--record-mode 0|1] [--start-mode 0|1] [--delay S]\n"
     "              [--t-high N] [--t-low N] [--h-high N] [--h-low N] [--port DEV]",
     RunConfigure},
    {"offsets", "offsets [--json] [--port DEV]", RunOffsets},
    {"offsets", "offsets --set T,H,P [--manufacturer] [--port DEV]   (password on stdin)", RunOffsets},
    {"clear", "clear --yes [--port DEV]", RunClear},
    {"restore-defaults", "restore-defaults --yes [--port DEV]", RunRestoreDefaults},
    {"set-mfr-password", "set-mfr-password   (new password on stdin)", RunSetMfrPassword},
};

}  // namespace

std::span<const TCliCommand> DeviceCommands() {
  return kDeviceCommands;
}
