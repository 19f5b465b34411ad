#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Ways the emulated logger can misbehave when answering a request.
enum class TEmuFaultKind {
  NoReply,   ///< the request is carried out but nothing is sent back
  BadCrc,    ///< the reply's last byte (CRC high byte, or the download checksum) is damaged
  Status1,   ///< the request is refused: an acknowledgement with status 1 and no change of state
  Split,     ///< the reply stops after some bytes and the rest follows after a pause
  Truncate,  ///< the reply stops after some bytes for good
  Garbage,   ///< stray bytes come before the reply
  HangUp,    ///< the line drops after some bytes of the reply
};

/// One fault rule: which requests it hits and how.
struct TEmuFault {
  TEmuFaultKind Kind = TEmuFaultKind::NoReply;
  std::optional<uint8_t> Command;  ///< only requests with this command byte; every request when unset
  int First = 0;                   ///< only the first K requests it matches; 0 = all of them
  int Bytes = -1;                  ///< split point, bytes kept, stray bytes, or bytes before hang-up; -1 = default
  int PauseMs = 1000;              ///< pause inside a split reply (the host gives up after 800 ms of silence)
};

/// Reads a fault rule "KIND[,cmd=CODE][,first=K][,bytes=N][,pause=MS]" with KIND one of no-reply,
/// bad-crc, status1, split, truncate, garbage, hangup; CODE in hex (0x19 or 19). A truncate rule
/// without cmd hits the download (0x19). Throws std::invalid_argument with a readable message.
TEmuFault ParseEmuFault(std::string_view spec);

/// Short readable form of a rule, for the emulator's log.
std::string DescribeEmuFault(const TEmuFault& fault);
