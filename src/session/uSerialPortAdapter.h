#pragma once

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

#include "uComPortIntf.h"

class QSerialPort;

/// The command object's port interface over a QIODevice (a serial port or an in-process device).
class TSerialPortAdapter : public TComPortIntf {
 public:
  /// Adapter over device (not owned; may be null: then nothing is written).
  explicit TSerialPortAdapter(QIODevice* device = nullptr) : FDevice(device) {}

  /// Replaces the device written to (not owned).
  void SetDevice(QIODevice* device) { FDevice = device; }
  /// The device written to.
  QIODevice* Device() const { return FDevice; }
  /// Called when purging or writing fails (the session's port-error handler).
  std::function<void()> OnError;

  void Purge(bool receive, bool transmit) override;
  bool WriteByte(uint8_t b) override;

 private:
  QIODevice* FDevice;
};

/// Opens a serial port with the logger's line settings: 115200 8N1, no flow control, DTR and RTS off.
///
/// The device is opened exclusively: a lock on the device (whatever name it is reached by) besides
/// QSerialPort's lock file and the terminal's exclusive mode, so a second program is refused with "the port is in use
/// by another program". A pseudo-terminal has no modem lines, so failing to clear DTR/RTS is ignored. Returns null and
/// sets error when the port cannot be opened.
std::unique_ptr<QSerialPort> OpenLoggerPort(const QString& portPath, QString* error = nullptr);

/// Whether the device node portPath exists but this process may not read and write it (the
/// user is neither given access by the desktop session nor in the node's group).
bool PortAccessDenied(const QString& portPath);
