#pragma once

#include <QString>
#include <cstdint>
#include <vector>

/// One USB-to-UART bridge: its serial port and the ids of its USB device.
struct TBridgeInfo {
  QString PortPath;  ///< device node of the serial port, e.g. /dev/ttyUSB0
  uint16_t Vid = 0;  ///< USB vendor id (0 for a virtual bridge)
  uint16_t Pid = 0;  ///< USB product id (0 for a virtual bridge)
  QString Serial;    ///< USB serial number, empty when the device has none
};

/// Where bridge discovery looks; tests replace the roots with a fake tree.
struct TBridgeSources {
  QString SysRoot = QStringLiteral("/sys");  ///< sysfs mount point
  QString DevRoot = QStringLiteral("/dev");  ///< folder of the device nodes
  QString Extra;                             ///< ":"-separated device paths of virtual bridges
};

/// The sources of this computer: /sys, /dev and the environment variable LGR47_BRIDGES.
TBridgeSources SystemBridgeSources();

/// CP210x bridges found in sysfs (tty devices whose usb-serial driver is cp210x), in port-name order.
std::vector<TBridgeInfo> ListCp210xBridges(const QString& sysRoot, const QString& devRoot);

/// Virtual bridges named by a ":"-separated list of device paths and emulated loggers ("emu:C";
/// empty items skipped).
std::vector<TBridgeInfo> ParseBridgeList(const QString& list);

/// Every bridge: the CP210x bridges of sysfs, then the virtual ones of Extra.
std::vector<TBridgeInfo> ListBridges(const TBridgeSources& sources = SystemBridgeSources());

/// Port of the first bridge with these ids and serial number; empty when none matches.
QString FindCp210xPortName(const std::vector<TBridgeInfo>& bridges, uint16_t vid, uint16_t pid, const QString& serial);

/// Whether the device node exists and is a terminal device (a serial port or a pseudo-terminal).
bool IsPortPresent(const QString& portPath);
