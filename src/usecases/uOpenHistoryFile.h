#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uAnalyRec.h"
#include "uHistoryFile.h"
#include "uSeal.h"
#include "uValuesArrival.h"

/// A history file as the windows and lgr47 open it.
struct TOpenedFile {
  bool Ok = false;
  /// Why it was not opened, for people: the system's reason when it cannot be read, the too-large
  /// message, or "NAME: " with the damaged-file text for a file that is no history file or damaged.
  std::string Error;
  TAnalyRec Set;               ///< the record set read (with its trip block)
  THistoryFileExtra Extra;     ///< the seal check, the trip block's state, unknown bytes
  std::optional<bool> OwnKey;  ///< whether the seal's key is this installation's, when sealed and a key was given
  /// What the user is told besides, in order: a trip block that is damaged or of an unknown
  /// version, bytes after the record that the program does not know.
  std::vector<std::string> Notices;
};

/// Opens the history file at path: reads it (with arrival following its measurements when
/// given), checks its seal, asks the ledgers of sealed files about records without a seal, and
/// says what is wrong or worth telling. name is how the file is named in messages; damagedText is
/// the language's text for a file that cannot be loaded.
TOpenedFile OpenHistoryFile(const std::string& path, const std::string& name, int langCode, const TSealKey* ownKey,
                            const std::string& damagedText, TValuesArrival* arrival = nullptr,
                            const std::vector<std::string>& ledgers = {});

/// Asks the ledgers (paths of ledgers of sealed files, the first that knows wins) about the records
/// of the file at path (its first recordBytes bytes) when they had no seal to check: when one knows
/// them, check says when and as what they were sealed, and an unsealed file becomes one whose seal
/// was removed. A ledger or file that cannot be read is named in *unreadable (with the system's
/// reason) and passed over.
void AskLedgers(TSealCheck& check, const std::string& path, uint64_t recordBytes,
                const std::vector<std::string>& ledgers, std::string* unreadable = nullptr);
