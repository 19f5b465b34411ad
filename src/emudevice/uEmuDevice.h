#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <vector>

#include "uEmuLogger.h"

/// The far end of an in-process line: the emulated logger and a log of the requests it received.
struct TEmuLine {
  /// A line to a logger with the given state.
  explicit TEmuLine(TEmuState state = {}) : Logger(std::move(state)) {}
  TEmuLogger Logger;              ///< the emulated logger
  std::vector<uint8_t> Commands;  ///< command byte of every request frame written, in order
  bool Down = false;              ///< the line hung up; writes fail from then on

  /// Number of requests with this command byte.
  int Count(uint8_t cmd) const;
};

/// A QIODevice that plays an emulated logger in-process: written bytes go to the logger engine
/// and its output chunks come back as readable bytes after their delays (QTimer-driven).
class TEmuDevice : public QIODevice {
  Q_OBJECT

 public:
  /// A device on line (not owned, must outlive the device); opened read-write.
  explicit TEmuDevice(TEmuLine& line, QObject* parent = nullptr);
  ~TEmuDevice() override;

  /// Makes bytes arrive from the logger's side after delayMs, unasked.
  void Inject(const QByteArray& bytes, int delayMs = 0);
  /// Drops the line now, as pulling the cable does: the read channel ends, writes fail.
  void HangUp();

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return FIn.size() + QIODevice::bytesAvailable(); }
  void close() override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  void Schedule(std::vector<TEmuChunk> chunks);
  void PlayNext();
  void LogFrames(const char* data, qint64 size);

  TEmuLine& FLine;
  QByteArray FIn;
  QByteArray FOutFrame;  // bytes of the request being written, for the command log
  std::deque<TEmuChunk> FQueue;
  QTimer FTimer;
};
