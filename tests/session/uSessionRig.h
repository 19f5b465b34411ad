#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <utility>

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
  bool Present = true;                            ///< whether the port's node exists
  QPointer<TEmuDevice> Device;                    ///< the device of the open port
  QList<std::pair<TRequestKind, bool>> Finished;  ///< requests finished so far: kind, accepted

  /// A rig whose logger starts from state.
  explicit TSessionRig(TEmuState state = {}) : Line(std::move(state)) {
    View.Listen(Session);
    QObject::connect(&Session, &TComSession::RequestFinished, &Session,
                     [this](TRequestKind kind, bool ok, const TSessionMessage&) {
                       Finished.append({kind, ok});
                     });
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

  /// Waits until a request of this kind was finished (accepted or reported); false on timeout.
  bool WaitFinished(TRequestKind kind, int timeoutMs = 3000) {
    return QTest::qWaitFor(
        [&] {
          for (const auto& f : Finished)
            if (f.first == kind) return true;
          return false;
        },
        timeoutMs);
  }
  /// Whether the last finished request was of this kind with this outcome.
  bool LastFinished(TRequestKind kind, bool ok) const {
    return !Finished.isEmpty() && Finished.last() == std::pair(kind, ok);
  }
  /// Connects and reads the information; the events and the finished list start empty afterwards.
  bool Connect() {
    Session.ConnExecute();
    const bool ok = WaitFinished(TRequestKind::ReadInfo) && Session.Connected();
    Clear();
    return ok;
  }
  /// Brings the retry counter to 0 by a failure that gets reported at once: an unanswered
  /// information read after successful exchanges. False when the read was repeated (the counter
  /// allowed a retry, so it was not where this expects it).
  bool ClearRetryCounter() {
    const int before = Line.Count(ccReadInfo);
    Fault(TEmuFaultKind::NoReply, ccReadInfo, 1);
    Session.DoReadInfo();
    const bool ok = WaitFinished(TRequestKind::ReadInfo) && LastFinished(TRequestKind::ReadInfo, false);
    Settle();
    const bool once = Line.Count(ccReadInfo) == before + 1;
    Clear();
    return ok && once;
  }
  /// Delivers the signals the session has posted, without running the event loop.
  void Deliver() { QCoreApplication::sendPostedEvents(&Session, QEvent::MetaCall); }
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
