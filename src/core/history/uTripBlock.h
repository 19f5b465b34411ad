#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "uTripInfo.h"

// The trip block follows a history file's record, where readers that do not know it stop:
//
//   "LGR47TRP"   8 bytes, the tag
//   version      uint16, little-endian (1)
//   length       uint32, little-endian: bytes of the content
//   content      JSON in UTF-8 (an object; unknown members are ignored, so later versions of the
//                same major form may add members)
//   checksum     uint32, little-endian: CRC-32 (zlib) of everything above
//
// The record before it is written exactly as without it.

/// Version of the trip block this program writes and reads.
inline constexpr uint16_t kTripBlockVersion = 1;

/// Largest content a trip block may have (a block claiming more is damaged): room for the seal's
/// run digests of the largest record set.
inline constexpr uint32_t kMaxTripBlockContent = 4u << 20;

/// What the bytes after a record turned out to be.
enum class TTripBlockStatus {
  None,     ///< no trip block there (no bytes, or bytes of something else)
  Read,     ///< a trip block, read
  Damaged,  ///< a trip block that is cut short, fails its checksum, or holds no valid content
  Unknown,  ///< a trip block of a version this program does not read
};

/// The result of reading the bytes after a record.
struct TTripBlockRead {
  TTripBlockStatus Status = TTripBlockStatus::None;
  std::optional<TTripInfo> Info;  ///< when Read
  std::size_t Used = 0;           ///< bytes the block took (0 when there is none); the rest is unknown
  std::string Problem;            ///< why the block is damaged (English, for the notice)
};

/// The block's bytes for info.
std::string TripBlockBytes(const TTripInfo& info);

/// Reads a trip block at the start of the bytes after a record; never throws on bad input.
TTripBlockRead ReadTripBlock(std::span<const uint8_t> bytes);

/// The trip information as the block's JSON content (also what `lgr47 report --json` names).
std::string TripInfoJson(const TTripInfo& info);

/// The content a seal covers: the block's JSON with every member, known or not, except the seal's
/// digest and signature, in one canonical form (members sorted, no blanks).
std::string CanonicalTripContent(const TTripInfo& info);

/// Unknown members (TTripInfo::Unknown) without those inside the seal: what a new seal keeps.
std::string UnknownWithoutSeal(const std::string& unknown);

/// The trip information of a JSON content; nullopt and a reason when it is not one.
std::optional<TTripInfo> TripInfoOfJson(const std::string& json, std::string* problem = nullptr);

/// The notice for a history file whose trip block is damaged or of an unknown version: the block
/// is left out, the records open as they are.
std::string TripBlockNotice(const std::string& name, const TTripBlockRead& read, int langCode);
