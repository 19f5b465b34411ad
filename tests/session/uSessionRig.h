#pragma once

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "uComSession.h"
#include "uEmuDevice.h"
#include "uFakeView.h"

/// Reply silence and reset-chain step of the test sessions, in milliseconds.
inline constexpr int kSilenceMs = 40;
inline constexpr int kStepMs = 60;

/// A session wired to an in-process emulated logger on the one bridge "emu0".
struct TSessionRig {
  TEmuLine Line;
  TComPortCmd Cmd;
  TFakeView View;
  TComSession Session{Cmd, kSilenceMs, kStepMs};
  bool Present = true;          ///< whether the port's node exists
  QPointer<TEmuDevice> Device;  ///< the device of the open port
  QSignalSpy Finished{&Session, &TComSession::RequestFinished};

  /// A rig whose logger starts from state.
  explicit TSessionRig(TEmuState state = {}) : Line(std::move(state)) {
    View.Listen(Session);
    // The link state is the session's signal; it is recorded among the view's events.
    QObject::connect(&Session, &TComSession::LinkStateChanged, &Session,
                     [this](TLinkState state) { View.Events << QStringLiteral("state:%1").arg(int(state)); });
    TSessionPlatform p;
    p.ListBridges = [] { return std::vector<TBridgeInfo>{{QStringLiteral("emu0"), 0x10C4, 0xEA60, {}}}; };
    p.PortPresent = [this](const QString& name) { return Present && name == QLatin1String("emu0"); };
    p.OpenPort = [this](const QString&, QString*) -> std::unique_ptr<QIODevice> {
      auto d = std::make_unique<TEmuDevice>(Line);
      Device = d.get();
      return d;
    };
    p.WatchUdev = false;
    p.PresencePollMs = 20;
    Session.SetPlatform(std::move(p));
  }

  /// Waits until a request of this type was finished (accepted or reported); false on timeout.
  bool WaitFinished(int cmdType, int timeoutMs = 3000) {
    return QTest::qWaitFor(
        [&] {
          for (const QList<QVariant>& args : Finished)
            if (args.at(0).toInt() == cmdType) return true;
          return false;
        },
        timeoutMs);
  }
  /// Whether the last finished request was of this type with this outcome.
  bool LastFinished(int cmdType, bool ok) const {
    return !Finished.isEmpty() && Finished.last().at(0).toInt() == cmdType && Finished.last().at(1).toBool() == ok;
  }
  /// Connects and reads the information; the events and the finished list start empty afterwards.
  bool Connect() {
    Session.ConnExecute();
    const bool ok = WaitFinished(ctReadInfo) && Session.Connected();
    Clear();
    return ok;
  }
  /// Brings the retry counter to 0 by a failure that gets reported at once: an unanswered
  /// information read after successful exchanges (the counter is at 2 or more then).
  bool ClearRetryCounter() {
    if (Session.SendCount() < 2) return false;
    Fault(TEmuFaultKind::NoReply, ccReadInfo, 1);
    Session.DoReadInfo();
    const bool ok = WaitFinished(ctReadInfo) && Session.SendCount() == 0;
    Clear();
    return ok;
  }
  /// Forgets the events and finished requests seen so far.
  void Clear() {
    View.Events.clear();
    Finished.clear();
  }
  /// Adds a fault for one command; first 0 hits every such request.
  void Fault(TEmuFaultKind kind, uint8_t cmd, int first = 0, int bytes = -1) {
    TEmuFault f;
    f.Kind = kind;
    f.Command = cmd;
    f.First = first;
    f.Bytes = bytes;
    Line.Logger.AddFault(f);
  }
  /// Lets the line stay silent for n reply intervals.
  static void Settle(int n = 4) { QTest::qWait(kSilenceMs * n); }
};
