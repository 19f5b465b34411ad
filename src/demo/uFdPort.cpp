/*
 * Drives a serial device through a raw file descriptor. Open sets up the line and keeps the
 * descriptor. WriteByte and Purge act on that descriptor for the command object's builders, and
 * ReadReply gathers whatever arrives until the line goes quiet. Failures in Open, WriteByte and
 * ReadReply leave a readable reason in FError, which Error returns. Close sets the descriptor back
 * to -1, and Purge does nothing while it is -1.
 */
#include "uFdPort.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

TFdPort::~TFdPort() {
  Close();
}

bool TFdPort::Open(const std::string& path) {
  // Closing first lets Open be called again on an open port without leaking the earlier
  // descriptor.
  Close();
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    FError = path + ": " + std::strerror(errno);
    return false;
  }
  termios tio{};
  // tcgetattr fails on anything that is not a terminal, such as a regular file, so this call also
  // checks that the path is a serial device.
  if (::tcgetattr(fd, &tio) != 0) {
    FError = path + ": not a serial device (" + std::strerror(errno) + ")";
    ::close(fd);
    return false;
  }
  ::cfmakeraw(&tio);
  // Clearing CSTOPB and PARENB gives one stop bit and no parity, and clearing CRTSCTS drops
  // hardware flow control. CLOCAL makes the port ignore the modem control lines, and CREAD turns
  // the receiver on.
  tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  ::cfsetispeed(&tio, B115200);
  ::cfsetospeed(&tio, B115200);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    FError = path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // The descriptor is kept only once every setting is in place, so a failed Open leaves the port
  // closed.
  FFd = fd;
  return true;
}

void TFdPort::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

void TFdPort::Purge(bool receive, bool transmit) {
  if (FFd < 0) return;
  if (receive && transmit)
    ::tcflush(FFd, TCIOFLUSH);
  else if (receive)
    ::tcflush(FFd, TCIFLUSH);
  else if (transmit)
    ::tcflush(FFd, TCOFLUSH);
}

bool TFdPort::WriteByte(uint8_t b) {
  for (;;) {
    const ssize_t n = ::write(FFd, &b, 1);
    if (n == 1) return true;
    // An interrupted write is retried. A write of zero bytes or any other error gives up with a
    // reason.
    if (n < 0 && errno == EINTR) continue;
    FError = std::string("write: ") + (n < 0 ? std::strerror(errno) : "nothing written");
    return false;
  }
}

std::vector<uint8_t> TFdPort::ReadReply(std::chrono::milliseconds silence,
                                        const std::function<void(std::size_t)>& onProgress) {
  std::vector<uint8_t> out;
  uint8_t buf[4096];
  for (;;) {
    pollfd pfd{FFd, POLLIN, 0};
    // The timeout starts again on every pass, so silence is measured from the last chunk read.
    // With 800 ms, a reply whose bytes keep coming less than 800 ms apart is collected whole.
    const int r = ::poll(&pfd, 1, static_cast<int>(silence.count()));
    if (r < 0 && errno == EINTR) continue;
    // A timeout (r == 0) ends the reply normally. A poll error other than EINTR also ends it,
    // without setting FError.
    if (r <= 0) break;
    const ssize_t n = ::read(FFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 after poll reported data means the far end closed, so the bytes collected so far
    // are returned and the reason is recorded.
    if (n <= 0) {
      FError = "the line was dropped";
      break;
    }
    out.insert(out.end(), buf, buf + n);
    if (onProgress) onProgress(out.size());
  }
  return out;
}
