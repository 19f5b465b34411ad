#pragma once

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "uCP210xFunc.h"

/// How the session reaches the platform; every part is replaceable, so tests run in-process and a
/// program may add virtual bridges (an emulated logger) without the session knowing of them.
struct TSessionPlatform {
  /// Lists the bridges of this computer (sysfs and LGR47_BRIDGES by default).
  std::function<std::vector<TBridgeInfo>()> ListBridges;
  /// Whether a port is present (device node exists and is a tty by default).
  std::function<bool(const QString& portName)> PortPresent;
  /// Opens a port with the logger's line settings; null plus an error text when it cannot.
  std::function<std::unique_ptr<QIODevice>(const QString& portName, QString* error)> OpenPort;
  /// Whether a port that failed to open exists but this user lacks the permission to use it
  /// (`PortAccessDenied` by default); may be empty (then never).
  std::function<bool(const QString& portName)> AccessDenied;
  /// Whether a port is a logger emulated inside the program, whose readings are made up (may be
  /// empty: never).
  std::function<bool(const QString& portName)> IsEmulated;
  /// Whether udev remove events are watched for the open port (off in tests).
  bool WatchUdev = true;
  /// Interval at which the open port's device node is checked for presence, in milliseconds.
  int PresencePollMs = 500;

  /// The real platform: sysfs discovery, tty check, QSerialPort, permission check.
  static TSessionPlatform System();
};
