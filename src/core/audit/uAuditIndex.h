#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The index of an audit trail by logger: beside the trail "audit.jsonl", the folder "audit.index"
// holds, for each logger's serial, the places of the lines that name it, and how much of the trail
// the index covers. A report finds its logger's lines there instead of reading the whole trail.
//
// The index is a cache, never evidence: it is written after the trail's line is on the disk, is not
// synced, and a reader that finds it missing, behind a trail that was cut, or pointing at a line
// that does not name the logger, reads the trail itself instead.

/// A line of the trail as the index has it.
struct TIndexedLine {
  uint64_t Offset = 0;  ///< its first byte in the trail
  uint64_t Number = 0;  ///< its number (1-based)
};

/// What the index holds for one logger.
struct TAuditIndexView {
  uint64_t CoveredBytes = 0;        ///< the trail's first bytes the index covers (whole lines)
  uint64_t CoveredLines = 0;        ///< the lines in them
  uint64_t Device = 0, Inode = 0;   ///< the trail file the index is of
  std::vector<TIndexedLine> Lines;  ///< the logger's lines among them, in order
};

/// Takes the line just appended at offset (the trail's size before it) up to end into the index of
/// the trail at logPath, catching up first on lines the index does not cover yet. Called under the
/// trail's lock; failures leave the index behind, which readers notice.
void IndexAppendedLine(const std::string& logPath, uint64_t device, uint64_t inode, uint64_t offset, uint64_t end,
                       const std::string& serial);

/// What the index of the trail at logPath holds for serial; nullopt when there is no index.
std::optional<TAuditIndexView> ReadAuditIndex(const std::string& logPath, const std::string& serial);

/// Checks the index of the trail at logPath against the trail: empty when it holds or there is no
/// index in use, else what is wrong (a line of a logger left out, a line named for a logger that it
/// does not name). An index that leaves a line out would hide it from a report.
std::string CheckAuditIndex(const std::string& logPath);
