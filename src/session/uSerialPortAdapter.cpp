#include "uSerialPortAdapter.h"

#include <fcntl.h>
#include <sys/file.h>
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

namespace {

// Holds an exclusive lock on a port's device for as long as its port stays open. The lock is on
// the device itself, not on its name, so a second program is refused whatever name (a link, the
// other /dev/serial/by-id name) it opens the device by; and unlike the terminal's exclusive mode,
// which QSerialPort sets as well, root cannot pass it. The lock is taken before the port is opened and configured, so a
// refused program never touches the line settings of the program that uses the port.
class TPortLock : public QObject {
 public:
  TPortLock(int fd, QIODevice* port) : QObject(port), FFd(fd) {
    connect(port, &QIODevice::aboutToClose, this, [this] { Release(); });
  }
  ~TPortLock() override { Release(); }
  TPortLock(const TPortLock&) = delete;
  TPortLock& operator=(const TPortLock&) = delete;

 private:
  void Release() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }
  int FFd;
};

// Opens the device node and takes its lock: the descriptor, -1 with error set when another
// program holds it, or -2 when the node cannot be opened (the port's own open says why).
int LockDevice(const QString& portPath, QString* error) {
  const QByteArray path = QFile::encodeName(portPath);
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -2;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int err = errno;
  ::close(fd);
  if (err != EWOULDBLOCK) return -2;  // a device without locks: the terminal's exclusive mode still guards it
  if (error) *error = QStringLiteral("the port is in use by another program");
  return -1;
}

}  // namespace

std::unique_ptr<QSerialPort> OpenLoggerPort(const QString& portPath, QString* error) {
  const int lock = LockDevice(portPath, error);
  if (lock == -1) return nullptr;
  auto port = std::make_unique<QSerialPort>();
  if (lock >= 0) new TPortLock(lock, port.get());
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
