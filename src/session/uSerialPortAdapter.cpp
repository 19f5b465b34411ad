#include "uSerialPortAdapter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSerialPort>
#include <cerrno>

void TSerialPortAdapter::Purge(bool receive, bool transmit) {
  if (!FDevice || !FDevice->isOpen()) {
    if (OnError) OnError();
    return;
  }
  if (auto* serial = qobject_cast<QSerialPort*>(FDevice)) {
    QSerialPort::Directions dirs;
    if (receive) dirs |= QSerialPort::Input;
    if (transmit) dirs |= QSerialPort::Output;
    if (dirs && !serial->clear(dirs) && OnError) OnError();
    return;
  }
  // Any other device: discarding what is buffered for reading is all a purge can mean.
  if (receive) FDevice->skip(FDevice->bytesAvailable());
}

bool TSerialPortAdapter::WriteByte(uint8_t b) {
  const char c = static_cast<char>(b);
  if (!FDevice || !FDevice->isOpen() || FDevice->write(&c, 1) != 1) {
    if (OnError) OnError();
    return false;
  }
  return true;
}

std::unique_ptr<QSerialPort> OpenLoggerPort(const QString& portPath, QString* error) {
  auto port = std::make_unique<QSerialPort>();
  port->setPortName(portPath);
  port->setBaudRate(QSerialPort::Baud115200);
  port->setDataBits(QSerialPort::Data8);
  port->setParity(QSerialPort::NoParity);
  port->setStopBits(QSerialPort::OneStop);
  port->setFlowControl(QSerialPort::NoFlowControl);
  if (!port->open(QIODevice::ReadWrite)) {
    if (error) *error = port->errorString();
    return nullptr;
  }
  // A pseudo-terminal has no modem lines: these fail there, and that is harmless.
  port->setDataTerminalReady(false);
  port->setRequestToSend(false);
  port->clearError();
  return port;
}

bool PortAccessDenied(const QString& portPath) {
  const QByteArray path = QFile::encodeName(portPath);
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) return false;
  // The effective ids decide, as for the open itself.
  return ::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES;
}
