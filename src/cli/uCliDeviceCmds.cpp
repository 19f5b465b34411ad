#include "uCliDeviceCmds.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "uAutoSave.h"
#include "uCP210xFunc.h"
#include "uCliEvidenceCmds.h"
#include "uCliOutput.h"
#include "uCliRecordFiles.h"
#include "uCliSignals.h"
#include "uCodePage.h"
#include "uComSession.h"
#include "uDateTime.h"
#include "uEmuBridges.h"
#include "uEmuPlatform.h"
#include "uFinishDownload.h"
#include "uInstallationKey.h"
#include "uIntText.h"
#include "uLangIniObj.h"
#include "uMfrPassword.h"
#include "uRecordSetName.h"
#include "uTerminalView.h"
#include "uTripReport.h"

namespace {

constexpr int kExitOk = ceOk;
constexpr int kExitDevice = 1;  // the logger did not answer, refused, vanished, or no bridge
constexpr int kExitUsage = ceUsage;
constexpr int kExitFile = ceFile;

// ------------------------------------------------------------------------------------------------
// Arguments

const TCliOption kPortOption = {
    {"port"},
    "DEV",
    "The logger's serial port (default: the only bridge found); emu:MODEL[,OPTION=VALUE...] "
    "is an emulated logger inside the tool (emu:C, emu:B,records=500)."};
const TCliOption kYesOption = {{"yes"}, "", "Answers the command's question with yes."};
const TCliOption kVerboseOption = {{"verbose"}, "", "Shows the port, the requests and their timing."};
const TCliOption kJsonOption = {{"json"}, "", "Writes a JSON object."};

/// The options of a command that talks to the logger: its own and those every such command takes.
std::vector<TCliOption> WithCommon(std::vector<TCliOption> options) {
  options.insert(options.end(), {kPortOption, kVerboseOption});
  return options;
}

/// WithCommon for a command that asks before it acts: --yes answers its question.
std::vector<TCliOption> WithQuestion(std::vector<TCliOption> options) {
  options.push_back(kYesOption);
  return WithCommon(std::move(options));
}

/// The terminal's settings while a secret is typed: echo off, and back on however the program
/// leaves, even when it is interrupted (Ctrl-C) or terminated while it waits.
class TEchoOff {
 public:
  explicit TEchoOff(int fd) : FFd(fd) {
    if (tcgetattr(fd, &FSaved) != 0) return;
    FActive = true;
    FSavedFd = fd;
    FRestore = FSaved;
    // The handlers are in place before echo goes off, so no signal can find it off without them.
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    struct sigaction sa {};
    sa.sa_handler = &TEchoOff::OnSignal;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], nullptr, &FOldActions[i]);
      FHandled[i] = FOldActions[i].sa_handler != SIG_IGN;
      if (FHandled[i]) sigaction(kSignals[i], &sa, nullptr);
    }
    termios quiet = FSaved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSANOW, &quiet);
  }
  ~TEchoOff() {
    if (!FActive) return;
    tcsetattr(FFd, TCSANOW, &FSaved);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      if (FHandled[i]) sigaction(kSignals[i], &FOldActions[i], nullptr);
    FSavedFd = -1;
  }
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

  // Restores the terminal, then ends the program by the same signal with its usual effect (the
  // shell sees an interrupted program: status 130 for Ctrl-C, 143 for SIGTERM).
  static void OnSignal(int sig) {
    if (FSavedFd >= 0) tcsetattr(FSavedFd, TCSANOW, &FRestore);
    signal(sig, SIG_DFL);
    raise(sig);
  }

  // What the handler needs, kept where a signal handler may read it.
  static inline volatile sig_atomic_t FSavedFd = -1;
  static inline termios FRestore{};

  int FFd;
  bool FActive = false;
  termios FSaved{};
  struct sigaction FOldActions[std::size(kSignals)]{};
  bool FHandled[std::size(kSignals)]{};
};

/// Reads a line from stdin without echo when it is a terminal (passwords); nullopt at end of input.
std::optional<std::string> ReadSecretLine(const QString& prompt) {
  std::optional<TEchoOff> quiet;
  if (isatty(STDIN_FILENO) == 1) {
    quiet.emplace(STDIN_FILENO);
    WriteErrLine(prompt);
  }
  std::string line;
  bool got = false;
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    got = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (quiet) {
    quiet.reset();
    WriteText(stderr, "\n");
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
  TDeviceRun(const TCliEnv& env, const TCliArgs& args)
      : FEnv(env), FView(ViewOptions(env, args)), FSession(FCmd), FPort(PortPath(args.Value(QStringLiteral("port")))) {
    FView.Listen(FSession);
    // A command that changes the logger's parameters or clock holds a setup conversation, whose
    // replies are handled only while one goes on.
    FSession.BeginSetup();
    TSessionPlatform platform = TSessionPlatform::System();
    UseEmulatedBridges(platform);
    if (!FPort.isEmpty()) {
      const QString port = FPort;
      platform.ListBridges = [port] { return std::vector<TBridgeInfo>{TBridgeInfo{port, 0, 0, QString()}}; };
    }
    FPresent = platform.PortPresent;
    FSession.SetPlatform(std::move(platform));
    connect(&FSession, &TComSession::RequestFinished, this,
            [this](TRequestKind kind, bool ok, const TSessionMessage&) { OnRequestFinished(kind, ok); });
    connect(&FSession, &TComSession::PortLost, this, &TDeviceRun::OnPortLost);
    // Every change to the logger is recorded first; one that cannot be recorded is not made.
    FSession.SetAudit(
        [log = CliAuditLog(env)](const TAuditEntry& entry, std::string* error) { return log.Append(entry, error); });
  }

  TComSession& Session() { return FSession; }
  TTerminalView& View() { return FView; }
  const TCliEnv& Env() const { return FEnv; }

  /// Replies handled after the logger's information was read (retries are not reported).
  std::function<void(TRequestKind kind, bool ok)> OnFinished;

  /// Connects, calls ready once the information is read, and runs until Finish; returns the exit code.
  int Exec(const std::function<void()>& ready) {
    FReady = ready;
    if (!FPort.isEmpty() && !FPresent(FPort)) {
      QString why = QStringLiteral("no such serial port");
      if (IsEmulatedPortName(FPort)) EmulatedLine(FPort, &why);
      WriteError(QStringLiteral("%1: %2").arg(VisibleText(FPort), why));
      return kExitDevice;
    }
    FSession.ConnExecute();
    // No bridge, several bridges, or a port that could not be opened: the session says why.
    DeliverSessionNews();
    if (!FSession.IsPortOpen()) return kExitDevice;
    FView.Trace(QStringLiteral("connect request sent on %1").arg(FSession.PortName()));
    FLoop.exec();
    FSession.ClosePort();
    DeliverSessionNews();
    return FExit;
  }

  /// Ends the run with code, saying goodbye to the logger first when it is still listening.
  void Finish(int code) {
    if (FPhase == TPhase::Leaving) return;
    FPhase = TPhase::Leaving;
    FExit = code;
    // What the session had to say before the end is heard before the goodbye is muted.
    DeliverSessionNews();
    if (FSession.Connected() && FSession.IsPortOpen() && !FSession.AwaitingReply() && FSession.IsPortPresent()) {
      // A logger that misses the goodbye has still done its work: no failure message for it.
      FView.SetMuted(true);
      FSession.DisConnExecute();
      if (FSession.LastRequest() == TRequestKind::Disconnect && FSession.IsPortOpen()) {
        QTimer::singleShot(4000, &FLoop, &QEventLoop::quit);
        return;
      }
    }
    QMetaObject::invokeMethod(&FLoop, &QEventLoop::quit, Qt::QueuedConnection);
  }

  /// Calls a sending operation and ends the run when it did not send the expected request.
  bool Send(TRequestKind kind, const std::function<void()>& operation) {
    operation();
    // A request that was not sent has its reason among the session's news (a refused audit line).
    DeliverSessionNews();
    if (FSession.LastRequest() == kind) return true;
    if (!FView.QuestionDeclined()) WriteError(QStringLiteral("the request could not be sent"));
    Finish(kExitDevice);
    return false;
  }

 private:
  enum class TPhase { Connecting, Working, Leaving };

  /// Lets the session's listeners hear what it has to say now, outside the event loop (the
  /// session delivers its signals once control is back in the loop).
  void DeliverSessionNews() { QCoreApplication::sendPostedEvents(&FSession, QEvent::MetaCall); }

  static TTerminalView::TOptions ViewOptions(const TCliEnv& env, const TCliArgs& args) {
    TTerminalView::TOptions o;
    o.LangCode = env.LangCode;
    o.Text = [&env](const QString& key) { return MessageText(env, key); };
    o.AssumeYes = args.Has(QStringLiteral("yes"));
    o.Verbose = args.Has(QStringLiteral("verbose"));
    const int lang = env.LangCode;
    o.ShortText = [lang](const std::string& text, std::size_t maxBytes) { return ShortTextOf(text, maxBytes, lang); };
    return o;
  }

  void OnRequestFinished(TRequestKind kind, bool ok) {
    switch (FPhase) {
      case TPhase::Leaving:
        if (kind == TRequestKind::Disconnect) FLoop.quit();
        return;
      case TPhase::Connecting:
        if (!ok) {
          Finish(kExitDevice);
        } else if (kind == TRequestKind::ReadInfo) {
          FPhase = TPhase::Working;
          FView.Trace(
              QStringLiteral("connected to \"%1\"").arg(QString::fromStdString(FSession.Snapshot().Info.UserName)));
          if (FReady) FReady();
        }
        return;
      case TPhase::Working:
        if (OnFinished) OnFinished(kind, ok);
        return;
    }
  }

  void OnPortLost() {
    FView.Note(QStringLiteral("lgr47: the connection to %1 was lost").arg(VisibleText(FSession.PortName())));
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

int RunPorts(const TCliArgs&, const TCliEnv& env) {
  const std::vector<TBridgeInfo> bridges = ListBridges();
  if (bridges.empty()) WriteErrLine(MessageText(env, QStringLiteral("devNotExist")));
  // Paths and serial numbers come from the system and the bridges: shown made safe.
  for (const TBridgeInfo& b : bridges)
    WriteOut(QStringLiteral("%1\t%2:%3\t%4\n")
                 .arg(VisibleText(b.PortPath))
                 .arg(b.Vid, 4, 16, QChar('0'))
                 .arg(b.Pid, 4, 16, QChar('0'))
                 .arg(VisibleText(b.Serial)));
  return kExitOk;
}

QJsonObject InfoJson(const TDeviceInfo& i) {
  QJsonObject json;
  json["UserName"] = QString::fromStdString(i.UserName);
  json["Model"] = i.Model;
  json["IdSerial"] = QString::fromStdString(i.IdSerial);
  json["LogInterval"] = i.LogInterval;
  json["LogCount"] = i.LogCount;
  json["LogCapacity"] = i.LogCapacity;
  json["FlashTime"] = i.FlashTime;
  json["RecordMode"] = i.RecordMode;
  json["StartMode"] = i.StartMode;
  json["DelayTime"] = i.DelayTime;
  json["Ch1High"] = i.Ch1High;
  json["Ch1Low"] = i.Ch1Low;
  json["Ch2High"] = i.Ch2High;
  json["Ch2Low"] = i.Ch2Low;
  json["DeviceTime"] = QString::fromStdString(i.DeviceTime);
  return json;
}

QJsonObject OffsetsJson(const TDeviceOffsets& o) {
  // Values travel in tenths; rounding keeps 23.4 from printing as 23.400000000000002.
  auto v = [](double x) { return RoundTo1Decimal(x); };
  QJsonObject json;
  json["CurTemp"] = v(o.CurTemp);
  json["CurHumidity"] = v(o.CurHumidity);
  json["CurPressure"] = v(o.CurPressure);
  json["UserTOffset"] = v(o.UserTOffset);
  json["UserHOffset"] = v(o.UserHOffset);
  json["UserPOffset"] = v(o.UserPOffset);
  json["MfrTOffset"] = v(o.MfrTOffset);
  json["MfrHOffset"] = v(o.MfrHOffset);
  json["MfrPOffset"] = v(o.MfrPOffset);
  return json;
}

void PrintTable(const QList<QPair<QString, QString>>& rows) {
  QString text;
  for (const auto& [key, value] : rows) text += QStringLiteral("%1 %2\n").arg(key, -12).arg(value);
  WriteOut(text);
}

void PrintInfo(const TDeviceInfo& i) {
  // The fields by the names configure's options give them, with their units; the name and the
  // serial are the logger's own texts, shown made safe. (The JSON keeps the record's names.)
  const auto with = [](long long v, const char* unit) {
    return QStringLiteral("%1 %2").arg(v).arg(QString::fromUtf8(unit));
  };
  const auto mode = [](int v, const char* off, const char* on) {
    return QStringLiteral("%1 (%2)").arg(v).arg(QString::fromUtf8(v == 0 ? off : on));
  };
  PrintTable({{"name", VisibleText(QString::fromStdString(i.UserName))},
              {"model", i.Model >= 0 && i.Model <= 2 ? QStringLiteral("%1 (%2)").arg(QChar('A' + i.Model)).arg(i.Model)
                                                     : QString::number(i.Model)},
              {"serial", VisibleText(QString::fromStdString(i.IdSerial))},
              {"interval", with(i.LogInterval, "s")},
              {"records", QStringLiteral("%1 of %2").arg(i.LogCount).arg(i.LogCapacity)},
              {"flash-time", QString::number(i.FlashTime)},
              {"record-mode", mode(i.RecordMode, "off", "on")},
              {"start-mode", mode(i.StartMode, "without delay", "after the delay")},
              {"delay", with(i.DelayTime, "s")},
              {"t-high", with(i.Ch1High, "°C")},
              {"t-low", with(i.Ch1Low, "°C")},
              {"h-high", with(i.Ch2High, "%RH")},
              {"h-low", with(i.Ch2Low, "%RH")},
              {"clock", QString::fromStdString(i.DeviceTime)}});
}

void PrintOffsets(const TDeviceOffsets& o) {
  PrintTable({{"CurTemp", Tenths(o.CurTemp)},
              {"CurHumidity", Tenths(o.CurHumidity)},
              {"CurPressure", Tenths(o.CurPressure)},
              {"UserTOffset", Tenths(o.UserTOffset)},
              {"UserHOffset", Tenths(o.UserHOffset)},
              {"UserPOffset", Tenths(o.UserPOffset)},
              {"MfrTOffset", Tenths(o.MfrTOffset)},
              {"MfrHOffset", Tenths(o.MfrHOffset)},
              {"MfrPOffset", Tenths(o.MfrPOffset)}});
}

int RunInfo(const TCliArgs& args, const TCliEnv& env) {
  TDeviceRun run(env, args);
  const bool json = args.Has(QStringLiteral("json"));
  return run.Exec([&] {
    if (json)
      WriteOut(
          QString::fromUtf8(QJsonDocument(InfoJson(run.Session().Snapshot().Info)).toJson(QJsonDocument::Indented)));
    else
      PrintInfo(run.Session().Snapshot().Info);
    run.Finish(kExitOk);
  });
}

// How a download ends here: with the logger as the session knows it now, saved into the logger's
// auto-save folder unless the command line says otherwise, recorded in the trail.
TDownloadContext DownloadContext(const TLoggerSnapshot& logger, const TCliArgs& args, const TCliEnv& env,
                                 const TAuditLog& audit, std::optional<TSealKey>& key) {
  TDownloadContext c;
  c.Logger = logger;
  c.Now = EncodeDateTime(LocalNow()).value_or(0.0);
  c.UtcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
  c.TimeZone = QTimeZone::systemTimeZoneId().toStdString();
  if (!args.Has(QStringLiteral("no-auto-save")))
    c.AutoSaveRoot = args.Has(QStringLiteral("auto-save-dir"))
                         ? args.Value(QStringLiteral("auto-save-dir")).toStdString()
                         : env.AutoSaveDir;
  c.LangCode = env.LangCode;
  if (!c.AutoSaveRoot.empty()) {
    TInstallationKey own = UseInstallationKey(env.SettingsDir, &audit);
    key = std::move(own.Key);
    if (!key) WriteError("the auto-saved file is written unsealed: " + own.Error);
  }
  c.Key = key ? &*key : nullptr;
  return c;
}

int RunDownload(const TCliArgs& args, const TCliEnv& env) {
  const QString download = QStringLiteral("download");
  const QString out = args.Value(QStringLiteral("o"));
  if (out.isEmpty())
    return UsageError(download, QStringLiteral("give the output file with -o FILE (.log, .csv or .txt)"));
  const std::optional<TRecordFileKind> kind = RecordFileKindOf(out.toStdString());
  if (!kind) return UsageError(download, QStringLiteral("%1: the name must end in .log, .csv or .txt").arg(out));
  // Refused before talking to the logger, so nobody waits for a download that cannot be kept.
  if (const int code = CheckOutputFile(out.toStdString(), env.LangCode); code != kExitOk) return code;

  TDeviceRun run(env, args);
  int saved = kExitDevice;
  bool gotSet = false;
  run.View().OnRecordSet = [&](TAnalyRec& rec) {
    gotSet = true;
    const qint64 lastByte = run.View().LastChunkMs();
    const std::size_t count = rec.Values.size();
    run.View().Trace(QStringLiteral("%1 records decoded").arg(count));
    // The set is the command object's own, which nothing reads after this hand-over, so the file's
    // entry takes its measurements over instead of copying them. It is filed as the chart window
    // files a download: named after the logger and the moment, every record shown.
    std::optional<TSealKey> key;
    const TAuditLog audit = CliAuditLog(env);
    TDownloadContext context = DownloadContext(run.Session().Snapshot(), args, env, audit, key);
    context.Audit = &audit;
    // The auto-save writes its copy while the output file is written; Ctrl-C or a kill waits
    // until both are whole or not there (the worker starts with the signals held back too).
    const TDeferSignals defer;
    TDownloadFinish finish(rec, context);
    // Written, sealed, entered in the ledger and recorded as the windows' Save does it.
    saved = WriteRecordSet(FileRecordSet(std::move(rec), finish.Name()), out.toStdString(), *kind, env, "save");
    const TDownloadOutcome outcome = finish.Conclude();
    if (outcome.Saved) {
      run.View().Note(QStringLiteral("auto-saved: %1").arg(QString::fromStdString(VisibleText(outcome.Path))));
      if (!outcome.Note.empty()) run.View().Note(QString::fromStdString(outcome.Note));
    } else if (!outcome.AutoSaveOff) {
      WriteError(outcome.Note);
    }
    if (outcome.AuditFailed) WriteError(outcome.AuditError);
    run.View().Trace(
        QStringLiteral("last byte received at %1 s").arg(static_cast<double>(lastByte) / 1000.0, 0, 'f', 3));
    if (saved != kExitOk) return;
    run.View().Trace(QStringLiteral("%1 on disk").arg(out));
    run.View().Note(QStringLiteral("%1: %2 records").arg(out).arg(count));
  };
  run.OnFinished = [&](TRequestKind kind, bool ok) {
    if (kind != TRequestKind::Download) return;
    if (!ok) return run.Finish(kExitDevice);
    if (!gotSet) {
      WriteError(QStringLiteral("download: the logger holds no records; nothing written"));
      return run.Finish(kExitOk);
    }
    run.Finish(saved);
  };
  return run.Exec([&] {
    run.View().Trace(QStringLiteral("download request sent"));
    run.Send(TRequestKind::Download, [&] { run.Session().DownLoadExecute(); });
  });
}

int RunSetClock(const TCliArgs& args, const TCliEnv& env) {
  TDeviceRun run(env, args);
  run.OnFinished = [&](TRequestKind kind, bool ok) {
    if (kind == TRequestKind::SyncTime) run.Finish(ok ? kExitOk : kExitDevice);
  };
  return run.Exec([&] { run.Send(TRequestKind::SyncTime, [&] { run.Session().DoSyncTime(); }); });
}

/// A configure option that fills a text field of the setup dialog.
struct TConfigureField {
  TCliOption Option;
  TSetupField Rule;  ///< the field whose input rule the value follows
  std::string TSetupFields::*Field;
};

const TConfigureField kConfigureFields[] = {
    {{{"name"}, "N", "User name: letters and digits, at most 10."}, TSetupField::UserName, &TSetupFields::UserName},
    {{{"interval"}, "S", "Logging interval in seconds, 1..86400."},
     TSetupField::LogInterval,
     &TSetupFields::LogInterval},
    {{{"delay"}, "S", "Delay before the start in seconds, up to 604800."},
     TSetupField::DelayTimer,
     &TSetupFields::DelayTimer},
    {{{"t-high"}, "N", "Temperature alarm high in °C, at most 80."}, TSetupField::Ch1, &TSetupFields::Ch1High},
    {{{"t-low"}, "N", "Temperature alarm low in °C, at least -40 and below the high one."},
     TSetupField::Ch1,
     &TSetupFields::Ch1Low},
    {{{"h-high"}, "N", "Humidity alarm high in %RH, at most 100."}, TSetupField::Ch2, &TSetupFields::Ch2High},
    {{{"h-low"}, "N", "Humidity alarm low in %RH, at least 0 and below the high one."},
     TSetupField::Ch2,
     &TSetupFields::Ch2Low},
};

const TCliOption kRecordModeOption = {{"record-mode"}, "0|1", "Record mode: 0 off, 1 on."};
const TCliOption kStartModeOption = {{"start-mode"}, "0|1", "Start mode: 0 without delay, 1 after the delay."};

std::vector<TCliOption> ConfigureOptions() {
  std::vector<TCliOption> options;
  for (const TConfigureField& f : kConfigureFields) options.push_back(f.Option);
  options.push_back(kRecordModeOption);
  options.push_back(kStartModeOption);
  return WithCommon(options);
}

/// Whether a configure value can be typed into its field of the setup dialog. A number must
/// moreover be written as a whole number: the field's keystroke filter lets "5-3" or "-" through
/// and the dialog reads them as 0, which on a command line would hide a typing error. The range
/// is left to the dialog's checks, which give their own messages.
bool ConfigureValueAccepted(const TConfigureField& f, const std::string& value) {
  if (!FieldAccepts(f.Rule, value)) return false;
  return f.Rule == TSetupField::UserName || ReadIntText(value).Status != TIntStatus::NotANumber;
}

int RunConfigure(const TCliArgs& args, const TCliEnv& env) {
  const QString configure = QStringLiteral("configure");
  bool any = false;
  for (const TConfigureField& f : kConfigureFields) {
    const QString option = f.Option.Names.first();
    if (!args.Has(option)) continue;
    any = true;
    if (!ConfigureValueAccepted(f, args.Value(option).trimmed().toStdString()))
      return UsageError(configure, QStringLiteral("--%1: \"%2\" is not allowed here").arg(option, args.Value(option)));
  }
  for (const TCliOption* mode : {&kRecordModeOption, &kStartModeOption}) {
    const QString option = mode->Names.first();
    if (!args.Has(option)) continue;
    any = true;
    if (args.Value(option) != QLatin1String("0") && args.Value(option) != QLatin1String("1"))
      return UsageError(configure, QStringLiteral("--%1 wants 0 or 1").arg(option));
  }
  if (!any) return UsageError(configure, QStringLiteral("give at least one parameter to change"));

  TDeviceRun run(env, args);
  run.OnFinished = [&](TRequestKind kind, bool ok) {
    if (kind == TRequestKind::WriteParameters) run.Finish(ok ? kExitOk : kExitDevice);
  };
  return run.Exec([&] {
    // The fields hold what the logger just reported; the options replace some of them.
    TSetupFields& f = run.View().SetupFields();
    for (const TConfigureField& field : kConfigureFields)
      if (args.Has(field.Option.Names.first()))
        f.*field.Field = args.Value(field.Option.Names.first()).trimmed().toStdString();
    if (args.Has(QStringLiteral("record-mode"))) f.RecordMode = args.Value(QStringLiteral("record-mode")) == "1";
    if (args.Has(QStringLiteral("start-mode"))) f.StartMode = args.Value(QStringLiteral("start-mode")).toInt();
    if (!run.View().WriteInfo()) return run.Finish(kExitUsage);
    if (run.Session().LastRequest() != TRequestKind::WriteParameters) run.Finish(kExitDevice);
  });
}

/// Reads "T,H,P": three fields of the offsets page, each empty or a decimal number.
///
/// A field must be one the page accepts and, as a command-line value, a well-formed number: the
/// page's keystroke filter lets "1-2" or "." through and reads them as 0. A leading "+" is
/// taken as well (the value reader knows it; the command line always took it).
std::optional<TOffsetTexts> ParseOffsetTriple(const QString& text) {
  const QStringList parts = text.split(',');
  if (parts.size() != 3) return std::nullopt;
  TOffsetTexts out;
  for (int i = 0; i < 3; ++i) {
    const QString p = parts[i].trimmed();
    if (!p.isEmpty()) {
      const QString unsigned_ = p.startsWith('+') ? p.mid(1) : p;
      bool number = false;
      unsigned_.toDouble(&number);
      if (!FieldAccepts(TSetupField::Offset, unsigned_.toStdString()) || !number) return std::nullopt;
    }
    out[static_cast<std::size_t>(i)] = p.toStdString();
  }
  return out;
}

int RunOffsets(const TCliArgs& args, const TCliEnv& env) {
  const QString offsets = QStringLiteral("offsets");
  const bool set = args.Has(QStringLiteral("set"));
  const bool mfr = args.Has(QStringLiteral("manufacturer"));
  if (mfr && !set) return UsageError(offsets, QStringLiteral("--manufacturer goes with --set T,H,P"));
  if (!set) {
    TDeviceRun run(env, args);
    const bool json = args.Has(QStringLiteral("json"));
    run.OnFinished = [&](TRequestKind kind, bool ok) {
      if (kind != TRequestKind::ReadOffsets) return;
      if (ok) {
        if (json)
          WriteOut(
              QString::fromUtf8(QJsonDocument(OffsetsJson(run.Session().Snapshot().Offsets.value_or(TDeviceOffsets{})))
                                    .toJson(QJsonDocument::Indented)));
        else
          PrintOffsets(run.Session().Snapshot().Offsets.value_or(TDeviceOffsets{}));
      }
      run.Finish(ok ? kExitOk : kExitDevice);
    };
    return run.Exec([&] { run.Send(TRequestKind::ReadOffsets, [&] { run.Session().DoReadOffset(); }); });
  }

  const std::optional<TOffsetTexts> texts = ParseOffsetTriple(args.Value(QStringLiteral("set")));
  if (!texts)
    return UsageError(offsets,
                      QStringLiteral("--set wants T,H,P: three decimal numbers (an empty one leaves that channel as "
                                     "it is), e.g. 0.5,-1.2,0"));
  if (mfr) {
    // The password comes first, as in the offsets page; nothing is sent without it.
    switch (CheckMfrPassword(env.SettingsDir, ReadSecretLine(QStringLiteral("Manufacturer password:")))) {
      case TMfrPasswordCheck::NotGiven:
        WriteError(QStringLiteral("offsets: no manufacturer password given on stdin; nothing sent"));
        return kExitDevice;
      case TMfrPasswordCheck::Wrong:
        WriteError(QStringLiteral("offsets: ") + QString::fromUtf8(kWrongMfrPasswordText));
        return kExitDevice;
      case TMfrPasswordCheck::Accepted:
        break;
    }
  }
  const TOffsetRequest request = OffsetRequestOf(*texts);
  if (!request.ErrorKey.empty()) {
    WriteError(QStringLiteral("offsets: ") + MessageText(env, QString::fromStdString(request.ErrorKey)));
    return kExitUsage;
  }
  const TChannelOffsets values = request.Values;

  TDeviceRun run(env, args);
  const TRequestKind expected = mfr ? TRequestKind::WriteMfrOffsets : TRequestKind::WriteUserOffsets;
  run.OnFinished = [&](TRequestKind kind, bool ok) {
    if (kind == expected) run.Finish(ok ? kExitOk : kExitDevice);
  };
  return run.Exec([&] {
    run.Send(expected, [&] {
      if (mfr)
        run.Session().DoWriteMfrOffset(values);
      else
        run.Session().DoWriteUserOffset(values);
    });
  });
}

int RunClear(const TCliArgs& args, const TCliEnv& env) {
  TDeviceRun run(env, args);
  run.OnFinished = [&](TRequestKind kind, bool ok) {
    if (kind == TRequestKind::DeleteRecords) run.Finish(ok ? kExitOk : kExitDevice);
  };
  return run.Exec([&] {
    run.Send(TRequestKind::DeleteRecords, [&] {
      // The delete action asks first, once the port is known to be there.
      if (!run.Session().CheckPort()) return;
      if (run.View().Ask(run.View().MessageText(TSessionMessage::Table("deleteQry")))) run.Session().DoDeleteData();
    });
  });
}

int RunRestoreDefaults(const TCliArgs& args, const TCliEnv& env) {
  TDeviceRun run(env, args);
  bool restored = false;
  run.OnFinished = [&](TRequestKind kind, bool ok) {
    if (kind == TRequestKind::RestoreDefaults) {
      // On success the session connects again by itself; the run ends once the logger answered.
      if (!ok) return run.Finish(kExitDevice);
      restored = true;
      // The new connection is opened right after this reply; when it cannot be, nothing follows.
      QTimer::singleShot(0, &run, [&run] {
        if (!run.Session().IsPortOpen()) run.Finish(kExitDevice);
      });
    } else if (restored && (kind == TRequestKind::Connect || kind == TRequestKind::ReadInfo)) {
      if (!ok)
        run.Finish(kExitDevice);
      else if (kind == TRequestKind::ReadInfo)
        run.Finish(kExitOk);
    }
  };
  const int code = run.Exec([&] {
    run.Send(TRequestKind::RestoreDefaults, [&] {
      if (!run.Session().CanRestoreFactory()) return;
      if (run.View().Ask(run.View().MessageText(TSessionMessage::Table("restoryfact"))))
        run.Session().DoRestoreFactory();
    });
  });
  return code;
}

int RunSetMfrPassword(const TCliArgs&, const TCliEnv& env) {
  const QString command = QStringLiteral("set-mfr-password");
  const std::optional<std::string> first = ReadSecretLine(QStringLiteral("New manufacturer password:"));
  if (!first || first->empty())
    return UsageError(command, QStringLiteral("give the new password on stdin (it cannot be empty)"));
  if (isatty(STDIN_FILENO) == 1) {
    const std::optional<std::string> again = ReadSecretLine(QStringLiteral("Once more:"));
    if (!again || *again != *first) {
      WriteError(command + QStringLiteral(": the two entries differ; nothing changed"));
      return kExitUsage;
    }
  }
  std::string error;
  bool changed = false;
  {
    const TDeferSignals defer;  // mfr.ini is replaced whole or not at all
    changed = TMfrPassword(env.SettingsDir).Change(*first, &error);
  }
  if (!changed) {
    WriteError(command + QStringLiteral(": ") + QString::fromStdString(error));
    return kExitFile;
  }
  WriteErrLine(QStringLiteral("Manufacturer password changed."));
  return kExitOk;
}

const TCliCommand kDeviceCommands[] = {
    {.Name = "ports",
     .Forms = {"ports"},
     .Summary = "Lists the CP210x bridges: PORT<TAB>VID:PID<TAB>SERIAL per line.",
     .Options = {},
     .Run = RunPorts},
    {.Name = "info",
     .Forms = {"info [--json] [--port DEV]"},
     .Summary = "Reads the logger's information: user name, model, serial, interval, counts, clock.",
     .Options = WithCommon({kJsonOption}),
     .Run = RunInfo},
    {.Name = "download",
     .Forms = {"download -o FILE.log|FILE.csv|FILE.txt [--no-auto-save] [--auto-save-dir DIR] [--port DEV] "
               "[--verbose]"},
     .Summary = "Downloads every record and saves them as the program does right after a download: a "
                "history file (.log, sealed) or the record grid (.csv, .txt). An existing file is never replaced. "
                "The download is also saved, sealed, in the logger's folder of the auto-save folder.",
     .Options = WithCommon({{{"o", "output"}, "FILE", "The output file: .log, .csv or .txt."},
                            {{"no-auto-save"}, "", "Does not save the download in the auto-save folder."},
                            {{"auto-save-dir"}, "DIR", "The auto-save folder for this download."}}),
     .Run = RunDownload},
    {.Name = "set-clock",
     .Forms = {"set-clock [--port DEV]"},
     .Summary = "Sets the logger's clock to this computer's time.",
     .Options = WithCommon({}),
     .Run = RunSetClock},
    {.Name = "configure",
     .Forms = {"configure [--name N] [--interval S] [--record-mode 0|1] [--start-mode 0|1] [--delay S]\n"
               "[--t-high N] [--t-low N] [--h-high N] [--h-low N] [--port DEV]"},
     .Summary = "Writes the given parameters (the others stay), checked as the setup dialog checks them.",
     .Options = ConfigureOptions(),
     .Run = RunConfigure},
    {.Name = "offsets",
     .Forms = {"offsets [--json] [--port DEV]",
               "offsets --set T,H,P [--manufacturer] [--port DEV]   (password on stdin)"},
     .Summary = "Reads the current readings and the six offsets, or writes the user or manufacturer offsets.",
     .Options = WithCommon({kJsonOption,
                            {{"set"},
                             "T,H,P",
                             "Writes the offsets of temperature, humidity and pressure (-6.0..6.0; "
                             "an empty one leaves that channel as it is)."},
                            {{"manufacturer"}, "", "Writes the manufacturer offsets; the password comes on stdin."}}),
     .Run = RunOffsets},
    {.Name = "clear",
     .Forms = {"clear --yes [--port DEV]"},
     .Summary = "Empties the logger's memory (asks first; --yes answers).",
     .Options = WithQuestion({}),
     .Run = RunClear},
    {.Name = "restore-defaults",
     .Forms = {"restore-defaults --yes [--port DEV]"},
     .Summary = "Restores the logger's factory settings and connects again (asks first; --yes answers).",
     .Options = WithQuestion({}),
     .Run = RunRestoreDefaults},
    {.Name = "set-mfr-password",
     .Forms = {"set-mfr-password   (new password on stdin)"},
     .Summary = "Changes the manufacturer password kept in the settings folder (kept hashed).",
     .Options = {},
     .Run = RunSetMfrPassword},
};

}  // namespace

std::span<const TCliCommand> DeviceCommands() {
  return kDeviceCommands;
}
