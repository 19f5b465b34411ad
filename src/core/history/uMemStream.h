#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

/// Base of the errors of a stream that could not move all requested bytes.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A read that delivered fewer bytes than asked ("Stream read error").
class EStreamReadError : public EStreamError {
 public:
  EStreamReadError() : EStreamError("Stream read error") {}
};

/// A write that stored fewer bytes than given ("Stream write error").
class EStreamWriteError : public EStreamError {
 public:
  EStreamWriteError() : EStreamError("Stream write error") {}
};

/// A seekable byte stream with a size, the kind the record reader and writer work on.
class TStream {
 public:
  virtual ~TStream() = default;

  /// Copies up to count bytes from the position on; returns how many were copied.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  /// Stores up to count bytes at the position; returns how many were stored.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  /// Current position from the start.
  virtual uint64_t Position() const = 0;
  /// Moves the position (beyond the end is allowed; a write there grows the stream).
  virtual void Seek(uint64_t position) = 0;
  /// Number of bytes in the stream.
  virtual uint64_t Size() const = 0;
  /// Grows or cuts the stream; the position stays where it is.
  virtual void SetSize(uint64_t size) = 0;

  /// Reads exactly count bytes or raises EStreamReadError.
  void ReadBuffer(void* buffer, std::size_t count);
  /// Writes exactly count bytes or raises EStreamWriteError.
  void WriteBuffer(const void* buffer, std::size_t count);
  /// Bytes between the position and the end (0 when the position lies beyond the end).
  uint64_t Remaining() const;
};

/// A stream held in memory, growing as it is written.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  /// A stream over the given bytes, positioned at the start.
  explicit TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  uint64_t Position() const override { return FPosition; }
  void Seek(uint64_t position) override { FPosition = position; }
  uint64_t Size() const override { return FData.size(); }
  void SetSize(uint64_t size) override;

  /// The stream's bytes.
  const std::vector<uint8_t>& Bytes() const { return FData; }
  /// Moves the bytes out; the stream is empty afterwards.
  std::vector<uint8_t> TakeBytes();

 private:
  std::vector<uint8_t> FData;
  uint64_t FPosition = 0;
};
