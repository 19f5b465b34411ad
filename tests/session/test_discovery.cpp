// Bridge discovery against a fake sysfs tree, the port presence check and the connect action.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "uCP210xFunc.h"
#include "uSessionRig.h"
#include "uSessionTexts.h"

namespace {

/// A fake /sys: USB devices with a port below an interface, and the tty class linking to them.
class TFakeSys {
 public:
  // A failed QVERIFY here only returns from the constructor; the slot records the failure and goes
  // on running.
  TFakeSys() { QVERIFY(FDir.isValid()); }
  QString Root() const { return FDir.path(); }

  /// Adds a tty whose port device is bound to driver; vid/pid/serial go to the USB device
  /// (serial omitted when empty); usb false makes a platform port without a USB device.
  void AddPort(const QString& tty, const QString& driver, const QString& vid = {}, const QString& pid = {},
               const QString& serial = {}, bool usb = true) {
    // FNext gives each port its own USB device folder, so two ports never share idVendor files:
    // the first call makes ".../usb1/1-1" with interface "1-1:1.0", the second ".../usb1/1-2".
    const QString usbDev = Root() + QStringLiteral("/devices/pci0000:00/usb1/1-%1").arg(++FNext);
    // A USB port sits below an interface of its device, where idVendor and idProduct lie two
    // levels up; a platform port has no such ancestor.
    const QString portDir =
        usb ? usbDev + QStringLiteral("/1-%1:1.0/%2").arg(FNext).arg(tty) : Root() + "/devices/platform/" + tty;
    QVERIFY(QDir().mkpath(portDir));
    if (usb) {
      Write(usbDev + "/idVendor", vid);
      Write(usbDev + "/idProduct", pid);
      // Without a serial the file is absent, not empty; the "bridge without serial number" row
      // expects an empty serial then.
      if (!serial.isEmpty()) Write(usbDev + "/serial", serial);
    }
    const QString driverDir = Root() + "/bus/usb-serial/drivers/" + driver;
    QVERIFY(QDir().mkpath(driverDir));
    // A bound driver shows in sysfs as a "driver" link whose last part is the driver's name, so
    // "cp210x" is what separates bridges from other ports.
    QVERIFY(QFile::link(driverDir, portDir + "/driver"));
    const QString classDir = Root() + "/class/tty/" + tty;
    QVERIFY(QDir().mkpath(classDir));
    // Discovery reaches a port through class/tty/<name>/device, as in the real sysfs.
    QVERIFY(QFile::link(portDir, classDir + "/device"));
  }
  /// Adds a tty without a device (a virtual console).
  void AddVirtual(const QString& tty) { QVERIFY(QDir().mkpath(Root() + "/class/tty/" + tty)); }

 private:
  static void Write(const QString& path, const QString& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Attribute files end with a newline, as in sysfs; the expected "0001" shows the reader strips
    // it.
    f.write(text.toUtf8() + "\n");
  }
  QTemporaryDir FDir;
  int FNext = 0;
};

// Each bridge becomes "path vid:pid serial" with the IDs as four lowercase hex digits, joined by
// "|". For example 0x10C4 gives "10c4", 0 gives "0000", and an empty list gives "".
QString Describe(const std::vector<TBridgeInfo>& list) {
  QStringList out;
  for (const TBridgeInfo& b : list)
    out << QStringLiteral("%1 %2:%3 %4")
               .arg(b.PortPath)
               .arg(b.Vid, 4, 16, QLatin1Char('0'))
               .arg(b.Pid, 4, 16, QLatin1Char('0'))
               .arg(b.Serial);
  return out.join(QLatin1Char('|'));
}

}  // namespace

class TestDiscovery : public QObject {
  Q_OBJECT

 private slots:
  // The layout number selects a case of the switch in listsCp210xBridges.
  void listsCp210xBridges_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one bridge") << 0 << "/dev/ttyUSB0 10c4:ea60 0001";
    // ttyUSB10 is added first and sorts before ttyUSB2 as text. ttyUSB2 coming first shows the
    // order follows the port number.
    QTest::newRow("two bridges in port order") << 1 << "/dev/ttyUSB2 10c4:ea60 A|/dev/ttyUSB10 10c4:ea70 B";
    QTest::newRow("bridge without serial number") << 2 << "/dev/ttyUSB0 10c4:ea60 ";
    // Only the cp210x-bound port is kept: the ftdi_sio and cdc_acm USB ports, the platform ttyS0
    // and the deviceless tty0 are all dropped.
    QTest::newRow("other ports ignored") << 3 << "/dev/ttyUSB1 10c4:ea60 X";
    QTest::newRow("no bridge") << 4 << "";
  }

  void listsCp210xBridges() {
    QFETCH(int, layout);
    QFETCH(QString, expected);
    TFakeSys sys;
    switch (layout) {
      case 0:
        sys.AddPort("ttyUSB0", "cp210x", "10c4", "ea60", "0001");
        break;
      case 1:
        sys.AddPort("ttyUSB10", "cp210x", "10c4", "ea70", "B");
        sys.AddPort("ttyUSB2", "cp210x", "10c4", "ea60", "A");
        break;
      case 2:
        sys.AddPort("ttyUSB0", "cp210x", "10c4", "ea60");
        break;
      case 3:
        sys.AddPort("ttyUSB0", "ftdi_sio", "0403", "6001", "F");
        sys.AddPort("ttyUSB1", "cp210x", "10c4", "ea60", "X");
        sys.AddPort("ttyS0", "serial8250", {}, {}, {}, false);
        sys.AddVirtual("tty0");
        break;
      default:
        sys.AddPort("ttyACM0", "cdc_acm", "2341", "0043", "S");
        break;
    }
    // PortPath is the dev root joined with the tty name, e.g. "/dev/ttyUSB0".
    QCOMPARE(Describe(ListCp210xBridges(sys.Root(), QStringLiteral("/dev"))), expected);
  }

  void missingSysfsGivesNothing() {
    // A sysfs root that does not exist yields an empty list rather than an error.
    QVERIFY(ListCp210xBridges(QStringLiteral("/nonexistent-sys"), QStringLiteral("/dev")).empty());
  }

  void virtualBridgesFollowRealOnes() {
    TFakeSys sys;
    sys.AddPort("ttyUSB0", "cp210x", "10c4", "ea60", "0001");
    TBridgeSources src;
    src.SysRoot = sys.Root();
    src.DevRoot = QStringLiteral("/dev");
    // The expected list shows the empty pieces dropped and "emu:B,records=5" kept whole despite
    // its colon. Each extra entry follows the real bridges with IDs 0 and no serial.
    src.Extra = QStringLiteral("/tmp/lgr47-emu::/dev/pts/7:emu:B,records=5:");
    QCOMPARE(Describe(ListBridges(src)),
             QStringLiteral("/dev/ttyUSB0 10c4:ea60 0001|/tmp/lgr47-emu 0000:0000 |/dev/pts/7 "
                            "0000:0000 |emu:B,records=5 0000:0000 "));
  }

  void environmentNamesVirtualBridges() {
    qputenv("LGR47_BRIDGES", "/tmp/a:/tmp/b");
    QCOMPARE(SystemBridgeSources().Extra, QStringLiteral("/tmp/a:/tmp/b"));
    // Unsetting keeps the variable from reaching later tests in this process.
    qunsetenv("LGR47_BRIDGES");
    QVERIFY(SystemBridgeSources().Extra.isEmpty());
  }

  void findPortName() {
    // Both entries share VID and PID and differ only in their serial, so the serial decides the
    // match.
    const std::vector<TBridgeInfo> list = {{"/dev/ttyUSB0", 0x10C4, 0xEA60, "A"}, {"/dev/ttyUSB1", 0x10C4, 0xEA60, {}}};
    QCOMPARE(FindCp210xPortName(list, 0x10C4, 0xEA60, "A"), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(FindCp210xPortName(list, 0x10C4, 0xEA60, {}), QStringLiteral("/dev/ttyUSB1"));
    // No bridge with that PID gives an empty name.
    QVERIFY(FindCp210xPortName(list, 0x10C4, 0xEA61, "A").isEmpty());
  }

  void portPresence() {
    // A pseudo-terminal pair gives a real tty node to test with, without any hardware.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QString slave = QString::fromLocal8Bit(ptsname(master));
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A symlink to the node counts as the node itself.
    QVERIFY(QFile::link(slave, dir.filePath("link")));

    QVERIFY(IsPortPresent(slave));
    QVERIFY(IsPortPresent(dir.filePath("link")));  // /dev/serial/by-id style names
    // /dev/null is a character device but no tty, so it is refused, as are a plain file, a missing
    // path and an empty name.
    QVERIFY(!IsPortPresent(QStringLiteral("/dev/null")));
    QVERIFY(!IsPortPresent(dir.filePath("plain")));
    QVERIFY(!IsPortPresent(dir.filePath("missing")));
    QVERIFY(!IsPortPresent(QString()));
    ::close(master);
  }

  // The connect action: count, choice among several, presence check, open.
  void connectAction_data() {
    QTest::addColumn<QStringList>("bridges");
    QTest::addColumn<QString>("choice");  // "-" for Cancel
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("expected");
    // The message used when a listed port is gone by the time it is checked.
    const QString hotPlug = QStringLiteral(
        "msg:The serial port communication error, serial port does not support hot swappable, please restart the "
        "software!");
    // With one bridge no choice is offered; the port opens, the state goes to 1 then 2, and the
    // actions are enabled.
    QTest::newRow("one bridge, no choice")
        << QStringList{"emu0"} << "" << true << true << QStringList{"opened:emu0", "state:1", "state:2", "actions:1,1"};
    QTest::newRow("two bridges, second chosen")
        << QStringList{"emu1", "emu0"} << "emu0" << true << true
        << QStringList{"choose:emu1,emu0", "opened:emu0", "state:1", "state:2", "actions:1,1"};
    // Cancelling the choice ends the action: nothing is opened and no command is sent.
    QTest::newRow("two bridges, cancelled")
        << QStringList{"emu0", "emu1"} << "-" << true << true << QStringList{"choose:emu0,emu1"};
    QTest::newRow("no bridge") << QStringList{} << "" << true << true << QStringList{"ask:devNotExist"};
    // The presence check fails before OpenPort is reached, so only the hot-plug message appears.
    QTest::newRow("port vanished before opening") << QStringList{"emu0"} << "" << false << true << QStringList{hotPlug};
    // An open failure reads "Open Com port Error!\n<port>: <reason>".
    QTest::newRow("port cannot be opened") << QStringList{"emu0"} << "" << true << false
                                           << QStringList{"msg:Open Com port Error!\nemu0: Permission denied"};
  }

  // A port that exists but that this user may not open: the message says how to get access;
  // other failures keep the bare reason.
  void openErrorNamesMissingPermission_data() {
    QTest::addColumn<bool>("denied");
    QTest::addColumn<QString>("expected");
    // When access is denied, the access text follows the bare reason after a newline.
    QTest::newRow("permission missing") << true
                                        << "msg:Open Com port Error!\nemu0: Permission denied\n" + PortAccessText(1033);
    QTest::newRow("another reason") << false << "msg:Open Com port Error!\nemu0: Permission denied";
  }

  void openErrorNamesMissingPermission() {
    QFETCH(bool, denied);
    QFETCH(QString, expected);
    TSessionRig rig;
    TSessionPlatform p;
    p.ListBridges = [] { return std::vector<TBridgeInfo>{{QStringLiteral("emu0"), 0x10C4, 0xEA60, {}}}; };
    p.PortPresent = [](const QString&) { return true; };
    // Opening always fails, so only AccessDenied decides which message is shown.
    p.OpenPort = [](const QString&, QString* error) -> std::unique_ptr<QIODevice> {
      *error = QStringLiteral("Permission denied");
      return nullptr;
    };
    QStringList asked;
    p.AccessDenied = [&](const QString& name) {
      asked << name;
      return denied;
    };
    p.WatchUdev = false;
    rig.Session.SetPlatform(p);
    rig.Session.ConnExecute();
    // Settle lets queued events reach the view before it is compared.
    TSessionRig::Settle();
    QCOMPARE(rig.View.Events, QStringList{expected});
    // AccessDenied is asked once, with the port's name, whichever answer it gives.
    QCOMPARE(asked, QStringList{QStringLiteral("emu0")});
  }

  // The text names the fixes in every language: the package or the medium's installer, replugging,
  // the group dialout with a new login.
  void portAccessTextNamesTheFixes() {
    // Every language must name the same three fixes; only the surrounding words differ.
    for (int code : {1028, 1033, 2052, 1041}) {
      const QString text = PortAccessText(code);
      for (const char* part : {"driver/", "dialout", "sudo usermod -aG dialout $USER"})
        QVERIFY2(text.contains(QLatin1String(part)), qPrintable(QStringLiteral("%1: %2").arg(code).arg(part)));
    }
    QVERIFY(PortAccessText(2052).contains(QStringLiteral("权限")));
    QVERIFY(PortAccessText(1028).contains(QStringLiteral("權限")));
    // Code 1041 has no text of its own and gets exactly the 1033 text.
    QCOMPARE(PortAccessText(1041), PortAccessText(1033));
  }

  // The permission check of the real platform: only an existing node this process may not
  // read and write counts.
  void portAccessDenied() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString node = dir.filePath(QStringLiteral("ttyUSB0"));
    // A missing node is not "denied"; the presence check reports it instead.
    QVERIFY(!PortAccessDenied(node));  // missing: another message covers it
    QFile f(node);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(!PortAccessDenied(node));
    // Mode 000 takes read and write away from everyone but root.
    QVERIFY(f.setPermissions(QFileDevice::Permissions()));
    // Root may open any node; everyone else is refused a node of mode 000.
    QCOMPARE(PortAccessDenied(node), ::geteuid() != 0);
  }

  void connectAction() {
    QFETCH(QStringList, bridges);
    QFETCH(QString, choice);
    QFETCH(bool, present);
    QFETCH(bool, opens);
    QFETCH(QStringList, expected);
    TSessionRig rig;
    TSessionPlatform p;
    p.ListBridges = [&] {
      std::vector<TBridgeInfo> out;
      for (const QString& b : bridges) out.push_back({b, 0x10C4, 0xEA60, {}});
      return out;
    };
    // A port counts as present only when the row allows it and the name is among the listed
    // bridges.
    p.PortPresent = [&](const QString& name) { return present && bridges.contains(name); };
    p.OpenPort = [&](const QString&, QString* error) -> std::unique_ptr<QIODevice> {
      if (!opens) {
        *error = QStringLiteral("Permission denied");
        return nullptr;
      }
      // The device talks to rig.Line, so every command sent after opening lands in
      // rig.Line.Commands.
      return std::make_unique<TEmuDevice>(rig.Line);
    };
    p.WatchUdev = false;
    rig.Session.SetPlatform(p);
    // With "-" no choice is set, which the choose dialog treats as Cancel.
    if (choice != QLatin1String("-")) rig.View.Choice = choice;

    rig.Session.ConnExecute();
    // A connection goes on after opening to a ReadInfo request. Waiting for it keeps the
    // "actions:1,1" event from being missed.
    if (expected.contains(QStringLiteral("actions:1,1"))) QVERIFY(rig.WaitFinished(TRequestKind::ReadInfo));
    TSessionRig::Settle();
    QCOMPARE(rig.View.Events, expected);
    // The device count is the listed bridges, even when the user cancels or the open fails.
    QCOMPARE(rig.Session.DeviceCount(), static_cast<int>(bridges.size()));
    if (choice == QLatin1String("-")) QVERIFY(rig.Session.PortName().isEmpty());
    const bool connected = expected.contains(QStringLiteral("actions:1,1"));
    QCOMPARE(rig.Line.Commands.empty(), !connected);
    // The first command on the line is ccConnect.
    if (connected) QCOMPARE(rig.Line.Commands.front(), uint8_t(ccConnect));
  }
};

// The tests need no GUI, so no QApplication is made.
QTEST_GUILESS_MAIN(TestDiscovery)
#include "test_discovery.moc"
