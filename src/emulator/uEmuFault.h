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
  // A broken or foreign device:
  BadLength,   ///< a frame's length byte disagrees with its size (its CRC fits)
  ShortFrame,  ///< a frame with a fitting length byte and CRC but too few payload bytes for its reply
  Overclaim,   ///< the download announces more bytes than it sends (its checksum fits)
  Oversend,    ///< the download sends more bytes than it announces (its checksum fits)
  Trickle,     ///< instead of the reply, one stray byte after another, never silent for long
  Flood,       ///< instead of the reply, a burst of random bytes (1 MiB by default)
};

/// One fault rule: which requests it hits and how.
struct TEmuFault {
  TEmuFaultKind Kind = TEmuFaultKind::NoReply;
  std::optional<uint8_t> Command;  ///< only requests with this command byte; every request when unset
  int First = 0;                   ///< only the first K requests it matches; 0 = all of them
  /// The kind's count of bytes (see ParseEmuFault); -1 = the kind's default.
  int Bytes = -1;
  /// Pause inside a split reply (default 1000: the host gives up after 800 ms of silence), or
  /// between the bytes of a trickle (default 500); -1 = the kind's default.
  int PauseMs = -1;

  /// The byte count of the rule, or def when the rule names none.
  int BytesOr(int def) const { return Bytes >= 0 ? Bytes : def; }
  /// The pause of the rule in milliseconds, its kind's default when the rule names none.
  int Pause() const { return PauseMs >= 0 ? PauseMs : Kind == TEmuFaultKind::Trickle ? 500 : 1000; }
};

/// Bytes of a flood unless the rule says otherwise: more than the longest reply any request has.
inline constexpr int kEmuFloodBytes = 1 << 20;

/// Reads a fault rule "KIND[,cmd=CODE][,first=K][,bytes=N][,pause=MS]" with KIND one of no-reply,
/// bad-crc, status1, split, truncate, garbage, hangup, bad-length, short-frame, overclaim,
/// oversend, trickle, flood; CODE in hex (0x19 or 19). A truncate, overclaim or oversend rule
/// without cmd hits the download (0x19). Throws std::invalid_argument with a readable message.
TEmuFault ParseEmuFault(std::string_view spec);

/// Short readable form of a rule, for the emulator's log.
std::string DescribeEmuFault(const TEmuFault& fault);
