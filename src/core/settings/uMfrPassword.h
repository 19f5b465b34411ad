#pragma once

#include <optional>
#include <string>
#include <string_view>

/// How the manufacturer password is kept at the moment.
enum class TMfrPasswordState {
  Default,  ///< no mfr.ini: the built-in default password holds
  Stored,   ///< mfr.ini holds a valid salted hash
  Damaged,  ///< mfr.ini exists but holds no usable hash: no password is accepted
};

/// The manufacturer password that guards every write of manufacturer offsets.
///
/// Only a salted hash (yescrypt through libcrypt) of the lower-cased password is kept, in
/// section "mfr", key "PasswordHash" of "mfr.ini" in the settings folder; the clear text is
/// never stored. Without that file the default "wexa" holds. Letter case does not count
/// (ASCII letters). The file is read on every check, so a change made by another program
/// (the command-line tool) takes effect at once.
class TMfrPassword {
 public:
  /// The password that holds while no mfr.ini exists.
  static constexpr std::string_view DefaultPassword = "wexa";

  /// The setting kept in settingsDir (the "SystemIni" folder, with or without a separator at the end).
  explicit TMfrPassword(const std::string& settingsDir);

  /// Full path of mfr.ini.
  const std::string& FileName() const { return FFileName; }

  /// Whether the default, a stored hash or a damaged file is in effect.
  TMfrPasswordState State() const;

  /// True when typed is the password, without regard to letter case; always false for an
  /// empty text and while the file is damaged.
  bool Check(std::string_view typed) const;

  /// Stores a new salted hash of newPassword, creating the settings folder when needed.
  /// Returns false and sets *error (when given) when the password is empty or the file
  /// cannot be written; the stored setting is then unchanged.
  bool Change(std::string_view newPassword, std::string* error = nullptr);

 private:
  /// The stored hash, or empty with the state when there is none to use.
  std::string StoredHash(TMfrPasswordState& state) const;

  std::string FSettingsDir;
  std::string FFileName;
};

/// What a typed manufacturer password allows.
enum class TMfrPasswordCheck {
  NotGiven,  ///< the prompt was cancelled or left empty: nothing happens, nothing is said
  Wrong,     ///< not the password: the wrong-password message, nothing happens
  Accepted,  ///< the manufacturer offsets may be written
};

/// The one check of a typed manufacturer password (the setup dialog, the fast calibration window
/// and `lgr47` alike); typed is nullopt when the prompt was cancelled.
TMfrPasswordCheck CheckMfrPassword(const std::string& settingsDir, const std::optional<std::string>& typed);
