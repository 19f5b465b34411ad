// The session over a real serial port: QSerialPort on a pseudo-terminal whose other side plays
// the emulated logger.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTest>

#include "uSerialPortAdapter.h"
#include "uSessionRig.h"
#include "uSessionTexts.h"

namespace {

/// The logger's side of a pseudo-terminal: requests read from the master go to the emulator,
/// its replies are written back at once.
class TPtyLogger {
 public:
  explicit TPtyLogger(TEmuLine& line) : FLine(line) {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) return;
    termios t{};
    tcgetattr(FMaster, &t);
    cfmakeraw(&t);
    tcsetattr(FMaster, TCSANOW, &t);
    Slave = QString::fromLocal8Bit(ptsname(FMaster));
    FNotifier = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { OnRead(); });
  }
  ~TPtyLogger() { HangUp(); }

  /// Closes the logger's side, as pulling the cable does.
  void HangUp() {
    FNotifier.reset();
    if (FMaster >= 0) ::close(FMaster);
    FMaster = -1;
  }

  QString Slave;  ///< device path the session opens

 private:
  void OnRead() {
    uint8_t buf[512];
    const ssize_t n = ::read(FMaster, buf, sizeof buf);
    if (n <= 0) return;
    FLine.Commands.push_back(buf[3 < n ? 3 : 0]);
    for (const TEmuChunk& c : FLine.Logger.Feed(std::span(buf, static_cast<std::size_t>(n))))
      if (!c.Bytes.empty() && ::write(FMaster, c.Bytes.data(), c.Bytes.size()) < 0) return;
  }

  TEmuLine& FLine;
  int FMaster = -1;
  std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace

class TestSerialPort : public QObject {
  Q_OBJECT

 private slots:
  void connectDownloadAndHangUp() {
    TEmuState state;
    for (int i = 0; i < 50; ++i)
      state.Records.push_back(TEmuRecord{CivilToSeconds({2024, 1, 1, 0, 0, 0}) + 60 * i, 200, 500, 10000});
    TSessionRig rig(state);
    TPtyLogger logger(rig.Line);
    QVERIFY(!logger.Slave.isEmpty());
    TSessionPlatform p = TSessionPlatform::System();
    const QString slave = logger.Slave;
    p.ListBridges = [slave] { return std::vector<TBridgeInfo>{{slave, 0, 0, {}}}; };
    p.PresencePollMs = 50;
    rig.Session.SetPlatform(p);

    // Opening clears DTR/RTS, which a pseudo-terminal refuses; the session goes on regardless.
    QVERIFY(rig.Connect());
    QCOMPARE(rig.Session.PortName(), slave);
    rig.Session.DownLoadExecute();
    QVERIFY(rig.WaitFinished(TRequestKind::Download));
    QVERIFY(rig.LastFinished(TRequestKind::Download, true));
    QCOMPARE(rig.View.RecordCount, 50);

    rig.Clear();
    QSignalSpy lost(&rig.Session, &TComSession::PortLost);
    logger.HangUp();
    QVERIFY(lost.wait(3000));
    TSessionRig::Settle(4);
    QCOMPARE(lost.size(), 1);
    QVERIFY(!rig.Session.IsPortOpen());
    QCOMPARE(rig.Session.LinkState(), TLinkState::Removed);
    QCOMPARE(rig.View.Count(QStringLiteral("ask:") + RemovalText(1033)), 1);
    QCOMPARE(rig.View.Count(QStringLiteral("closed")), 1);
  }

  // A device in use is refused to a second opener whatever name it uses (here a link to it), also
  // for root, whom the terminal's exclusive mode lets through; closing the port frees it.
  void aPortInUseIsRefusedUnderAnyName() {
    TEmuState state;
    TSessionRig rig(state);
    TPtyLogger logger(rig.Line);
    QVERIFY(!logger.Slave.isEmpty());
    const QString link = QDir::temp().filePath(QStringLiteral("lgr47_port_%1").arg(::getpid()));
    QFile::remove(link);
    QVERIFY(QFile::link(logger.Slave, link));

    QString error;
    std::unique_ptr<QSerialPort> first = OpenLoggerPort(logger.Slave, &error);
    QVERIFY2(first != nullptr, qPrintable(error));
    for (const QString& name : {link, logger.Slave}) {
      QString again;
      QVERIFY(OpenLoggerPort(name, &again) == nullptr);
      QVERIFY2(again.contains(QStringLiteral("in use by another program")), qPrintable(again));
    }
    first->close();
    QString after;
    std::unique_ptr<QSerialPort> second = OpenLoggerPort(link, &after);
    QVERIFY2(second != nullptr, qPrintable(after));
    second.reset();
    first.reset();
    QFile::remove(link);
  }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serialport.moc"
