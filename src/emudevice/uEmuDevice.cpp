/*
 * Connects a QIODevice to an emulated logger on the same thread. Writes go through LogFrames,
 * which records each request's command byte on the line, and then to the logger's Feed. Feed
 * returns timed chunks, which join a queue. A single-shot timer plays the queue one chunk at a
 * time into FIn, and readData drains FIn. The line's Down flag is shared with the bridge table: a
 * hang-up, from HangUp or from a chunk that carries one, empties the queue, and writes fail from
 * then on.
 */
#include "uEmuDevice.h"

#include <algorithm>

int TEmuLine::Count(uint8_t cmd) const {
  return static_cast<int>(std::count(Commands.begin(), Commands.end(), cmd));
}

TEmuDevice::TEmuDevice(TEmuLine& line, QObject* parent) : QIODevice(parent), FLine(line) {
  FTimer.setSingleShot(true);
  FTimer.setTimerType(Qt::PreciseTimer);
  connect(&FTimer, &QTimer::timeout, this, &TEmuDevice::PlayNext);
  // The device opens itself unbuffered, so reads come straight from readData and FIn and the base
  // class keeps no copy of its own.
  open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TEmuDevice::~TEmuDevice() {
  FTimer.stop();
}

void TEmuDevice::close() {
  FTimer.stop();
  FQueue.clear();
  FLine.Logger.DropPartialRequest();
  QIODevice::close();
}

void TEmuDevice::Inject(const QByteArray& bytes, int delayMs) {
  TEmuChunk c;
  c.Delay = std::chrono::milliseconds(delayMs);
  c.Bytes.assign(bytes.begin(), bytes.end());
  Schedule({c});
}

void TEmuDevice::HangUp() {
  // A second hang-up does nothing, so readChannelFinished is emitted once per line drop.
  if (FLine.Down) return;
  FLine.Down = true;
  FQueue.clear();
  FTimer.stop();
  emit readChannelFinished();
}

qint64 TEmuDevice::readData(char* data, qint64 maxSize) {
  // Hands out at most maxSize of the received bytes and removes them, so each byte is read once.
  const qint64 n = std::min<qint64>(maxSize, FIn.size());
  std::copy_n(FIn.constData(), n, data);
  FIn.remove(0, n);
  return n;
}

qint64 TEmuDevice::writeData(const char* data, qint64 size) {
  // Returning -1 tells QIODevice the write failed once the line is down.
  if (FLine.Down) return -1;
  LogFrames(data, size);
  Schedule(FLine.Logger.Feed(std::span(reinterpret_cast<const uint8_t*>(data), static_cast<std::size_t>(size))));
  return size;
}

void TEmuDevice::LogFrames(const char* data, qint64 size) {
  FOutFrame.append(data, size);
  // A frame is AB CD, a length byte counting the rest, then the command byte.
  while (FOutFrame.size() >= 4) {
    // Bytes before the next AB CD are dropped. A request with length byte 3 is 6 bytes: AB CD 03,
    // the command and two more bytes.
    const qsizetype start = FOutFrame.indexOf("\xAB\xCD");
    if (start < 0) {
      FOutFrame.clear();
      return;
    }
    FOutFrame.remove(0, start);
    // The frame just found has not yet reached its length and command bytes.
    if (FOutFrame.size() < 4) return;
    const qsizetype total = static_cast<uint8_t>(FOutFrame[2]) + 3;
    // The rest of the frame has not been written yet; a later write completes it.
    if (FOutFrame.size() < total) return;
    FLine.Commands.push_back(static_cast<uint8_t>(FOutFrame[3]));
    FOutFrame.remove(0, total);
  }
}

void TEmuDevice::Schedule(std::vector<TEmuChunk> chunks) {
  // The timer starts only if the queue was empty. Otherwise a PlayNext is already pending and
  // reaches the new chunks in turn.
  const bool idle = FQueue.empty();
  for (TEmuChunk& c : chunks) FQueue.push_back(std::move(c));
  if (idle && !FQueue.empty()) {
    // Delays are rounded up to whole milliseconds for QTimer, so 1.5 ms waits 2 ms.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(FQueue.front().Delay);
    FTimer.start(static_cast<int>(ms.count()));
  }
}

void TEmuDevice::PlayNext() {
  // A timeout that fires after close finds nothing to play.
  if (FQueue.empty() || !isOpen()) return;
  TEmuChunk c = std::move(FQueue.front());
  FQueue.pop_front();
  FIn.append(reinterpret_cast<const char*>(c.Bytes.data()), static_cast<qsizetype>(c.Bytes.size()));
  if (!c.Bytes.empty()) emit readyRead();
  // A chunk that ends in a hang-up delivers its bytes first, then downs the line and drops the
  // rest of the queue.
  if (c.HangUp) {
    FLine.Down = true;
    FQueue.clear();
    emit readChannelFinished();
    return;
  }
  // Each chunk's delay counts from the chunk before it, because the timer is armed only after that
  // chunk has played.
  if (!FQueue.empty()) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(FQueue.front().Delay);
    FTimer.start(static_cast<int>(ms.count()));
  }
}
