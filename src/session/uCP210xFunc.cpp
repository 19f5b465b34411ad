#include "uCP210xFunc.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

QString ReadSysText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).trimmed();
}

bool ReadHexId(const QString& path, uint16_t* value) {
  bool ok = false;
  const uint id = ReadSysText(path).toUInt(&ok, 16);
  if (!ok || id > 0xFFFF) return false;
  *value = static_cast<uint16_t>(id);
  return true;
}

// The USB device of a usb-serial port is the nearest ancestor carrying idVendor (the port sits
// below an interface, which sits below the device).
QString UsbDeviceDir(const QString& portDir, const QString& sysRoot) {
  const QString root = QFileInfo(sysRoot).canonicalFilePath();
  QDir dir(portDir);
  for (int level = 0; level < 4; ++level) {
    if (QFileInfo::exists(dir.filePath(QStringLiteral("idVendor"))) &&
        QFileInfo::exists(dir.filePath(QStringLiteral("idProduct"))))
      return dir.path();
    if (!dir.cdUp() || dir.path() == root || dir.isRoot()) break;
  }
  return {};
}

// Orders ttyUSB2 before ttyUSB10.
bool NaturalLess(const QString& a, const QString& b) {
  auto split = [](const QString& s) {
    qsizetype i = s.size();
    while (i > 0 && s[i - 1].isDigit()) --i;
    return std::pair{s.left(i), s.mid(i)};
  };
  const auto [pa, na] = split(a);
  const auto [pb, nb] = split(b);
  if (pa != pb) return pa < pb;
  if (na.size() != nb.size()) return na.size() < nb.size();
  return na < nb;
}

// Whether a character-device major number belongs to a terminal driver, by its name in /proc/devices.
bool IsTtyMajor(unsigned major) {
  QFile f(QStringLiteral("/proc/devices"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  // A /proc file reports size 0, so it is read to its end rather than line by line up to its size.
  const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
  bool inChar = false;
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.startsWith(QStringLiteral("Character devices"))) {
      inChar = true;
      continue;
    }
    if (line.startsWith(QStringLiteral("Block devices"))) break;
    if (!inChar) continue;
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    if (blank <= 0 || line.left(blank).toUInt() != major) continue;
    const QString name = line.mid(blank + 1).trimmed();
    for (const char* prefix : {"tty", "pts", "/dev/tty", "/dev/pts", "usb_serial"})
      if (name.startsWith(QLatin1String(prefix))) return true;
  }
  return false;
}

}  // namespace

TBridgeSources SystemBridgeSources() {
  TBridgeSources s;
  s.Extra = qEnvironmentVariable("LGR47_BRIDGES");
  return s;
}

std::vector<TBridgeInfo> ListCp210xBridges(const QString& sysRoot, const QString& devRoot) {
  std::vector<TBridgeInfo> out;
  const QDir ttyClass(sysRoot + QStringLiteral("/class/tty"));
  QStringList names = ttyClass.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
  std::sort(names.begin(), names.end(), NaturalLess);
  for (const QString& name : names) {
    const QString portDir = QFileInfo(ttyClass.filePath(name + QStringLiteral("/device"))).canonicalFilePath();
    if (portDir.isEmpty()) continue;
    const QString driver = QFileInfo(portDir + QStringLiteral("/driver")).canonicalFilePath();
    if (driver.isEmpty() || QFileInfo(driver).fileName() != QStringLiteral("cp210x")) continue;
    const QString usbDir = UsbDeviceDir(portDir, sysRoot);
    TBridgeInfo b;
    b.PortPath = devRoot + QLatin1Char('/') + name;
    // A bridge whose ids cannot be read is still a bridge: it is listed with ids 0.
    if (!usbDir.isEmpty()) {
      ReadHexId(usbDir + QStringLiteral("/idVendor"), &b.Vid);
      ReadHexId(usbDir + QStringLiteral("/idProduct"), &b.Pid);
      b.Serial = ReadSysText(usbDir + QStringLiteral("/serial"));
    }
    out.push_back(b);
  }
  return out;
}

std::vector<TBridgeInfo> ParseBridgeList(const QString& list) {
  std::vector<TBridgeInfo> out;
  const QStringList items = list.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < items.size(); ++i) {
    QString path = items[i].trimmed();
    // An emulated logger's name ("emu:C,records=10") holds the separator itself.
    if (path == QLatin1String("emu") && i + 1 < items.size()) path += QLatin1Char(':') + items[++i].trimmed();
    if (!path.isEmpty()) out.push_back(TBridgeInfo{path, 0, 0, {}});
  }
  return out;
}

std::vector<TBridgeInfo> ListBridges(const TBridgeSources& sources) {
  std::vector<TBridgeInfo> out = ListCp210xBridges(sources.SysRoot, sources.DevRoot);
  for (TBridgeInfo& b : ParseBridgeList(sources.Extra)) out.push_back(std::move(b));
  return out;
}

QString FindCp210xPortName(const std::vector<TBridgeInfo>& bridges, uint16_t vid, uint16_t pid, const QString& serial) {
  for (const TBridgeInfo& b : bridges)
    if (b.Vid == vid && b.Pid == pid && b.Serial == serial) return b.PortPath;
  return {};
}

bool IsPortPresent(const QString& portPath) {
  if (portPath.isEmpty()) return false;
  struct stat st {};
  // Opening the node to ask isatty() would fail on a port held exclusively (as an open serial
  // port is) and could toggle modem lines, so the node's major number is checked instead.
  if (::stat(QFile::encodeName(portPath).constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  return IsTtyMajor(major(st.st_rdev));
}
