#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The audit trail: one line of JSON for every change made to a logger and every record set
// saved, exported, printed or reported, appended to one file of the installation and flushed to
// the disk before the action goes on. Each line carries the SHA-256 of the line before it
// ("prev") and of itself without that member ("hash"), so a line removed, edited or put in is
// found at the line where the chain breaks.

/// One changed field: its name and the values before and after.
struct TAuditChange {
  std::string Field, Old, New;
};

/// What an audit line tells besides its time, user, program and chain.
struct TAuditEntry {
  std::string Action;  ///< "write-parameters", "set-clock", "download", "save", ...
  std::string Phase;   ///< "request" before a change is sent, "result" after its reply; empty for others
  std::string Serial;  ///< the logger's identification number, when a logger is concerned
  std::optional<int32_t> Model;
  std::vector<TAuditChange> Changes;
  std::string Result;  ///< "sent", "ok", "failed", ...
  std::string Detail;  ///< a file written, a record count, ...
};

/// One line read back.
struct TAuditLine {
  std::size_t Number = 0;  ///< 1-based
  std::string Time;        ///< UTC, "yyyy-MM-ddTHH:mm:ssZ"
  std::string UtcOffset;   ///< the computer's offset then, "+01:00"
  std::string User, Program;
  TAuditEntry Entry;
  std::string Text;  ///< the line as it stands in the file
};

/// The key that signs the trail's head: this installation's Ed25519 key pair.
struct TAuditSigner {
  std::array<uint8_t, 64> Secret{};
  std::array<uint8_t, 32> Public{};
};

/// The installation's audit log ("audit.jsonl" in the settings folder).
///
/// With a signer, every line appended also writes the trail's head ("audit.head" beside it): the
/// number of lines, the hash of the last, the hash of every hundredth line, signed. A trail cut
/// short, emptied, deleted or edited and chained anew no longer matches its head.
class TAuditLog {
 public:
  /// The log at path, written for program ("lgr47abc 0.1.0").
  TAuditLog(std::string path, std::string program);

  /// Full path of the audit log in settingsDir.
  static std::string FileIn(const std::string& settingsDir);

  /// Appends a line (the file is locked meanwhile, made 0600 when new, and synced before this
  /// returns); false and *error when it cannot be written.
  bool Append(const TAuditEntry& entry, std::string* error = nullptr) const;

  /// The log's path.
  const std::string& Path() const { return FPath; }

  /// Signs the trail's head from now on (the key may become known after the log is made).
  void SetSigner(const TAuditSigner& signer) const { FSigner = signer; }

  /// A log of the same program and signer in the file name beside this one (its own chain and head).
  TAuditLog Beside(const std::string& name) const;

 private:
  void WriteHead(const std::string& prevHash, const std::string& lastHash) const;

  std::string FPath, FProgram;
  mutable std::optional<TAuditSigner> FSigner;  // configuration, not state of the trail
};

/// Full path of the trail's head beside the log at path (its name with ".head": "audit.head").
std::string AuditHeadFileOf(const std::string& logPath);

/// The trail's length and last hash as its signed head says now; nullopt without a readable head.
struct TAuditHeadNow {
  uint64_t Lines = 0;
  std::string LastHash;
  std::string PublicKey;  ///< of the key that signed it (hex)
};
std::optional<TAuditHeadNow> CurrentAuditHead(const std::string& logPath);

/// A head the trail once had, kept elsewhere (in a sealed file): the trail must still reach it.
struct TTrailMark {
  std::string Where;  ///< what kept it, for the message (a file's name)
  uint64_t Lines = 0;
  std::string LastHash;
};

/// What a check of the chain found.
struct TAuditCheck {
  std::size_t Lines = 0;                ///< lines read
  std::optional<std::size_t> BrokenAt;  ///< the first line where the chain breaks (1-based)
  std::string Why;                      ///< why it breaks there
};

/// Reads the lines of an audit log (a missing file has none); raises EFileError when it cannot be read.
std::vector<TAuditLine> ReadAuditLog(const std::string& path);

/// The lines of an audit log that name the logger of serial, with their numbers in the log; the
/// log is read a piece at a time and the other lines are never parsed or kept. Raises EFileError
/// when it cannot be read (a pipe or a device in its place included).
std::vector<TAuditLine> ReadAuditLinesOfLogger(const std::string& path, const std::string& serial);

/// The lines of an audit log whose text holds needle, read as ReadAuditLinesOfLogger reads.
std::vector<TAuditLine> ReadAuditLinesWith(const std::string& path, const std::string& needle);

/// Checks the chain of an audit log, and the log against its signed head when there is one: a log
/// shorter than its head, gone, or different from it at a line the head names is broken there. With
/// trustedKey (hex), a head signed by another key is refused too. Each of marks (heads sealed into
/// files) must be reached by the trail too, with the same hash at its line.
TAuditCheck VerifyAuditLog(const std::string& path, const std::string& trustedKey = {},
                           const std::vector<TTrailMark>& marks = {});

/// The line's members as JSON text (for `lgr47 audit --json`).
std::string AuditLineJson(const TAuditLine& line);

/// The message when a change to a logger is refused because the audit log cannot be written.
std::string AuditRefusedText(const std::string& reason, int langCode);
