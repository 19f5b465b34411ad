#include "uMfrPassword.h"

#include <crypt.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "uFileAccess.h"
#include "uIniFile.h"

namespace {

constexpr std::string_view kSection = "mfr";
constexpr std::string_view kHashKey = "PasswordHash";
// yescrypt, libcrypt's recommended method, at its default cost.
constexpr const char* kHashPrefix = "$y$";

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

/// Comparison whose time does not depend on where the texts differ.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

/// The crypt(3) hash of phrase with setting (a salt or a whole stored hash); empty on failure.
std::string CryptHash(const std::string& phrase, const char* setting) {
  auto data = std::make_unique<crypt_data>();  // large; zeroed by value-initialisation
  const char* out = crypt_r(phrase.c_str(), setting, data.get());
  // libcrypt signals failure by NULL or by a text starting with "*".
  if (out == nullptr || out[0] == '*') return {};
  return out;
}

bool IsUsableHash(const std::string& hash) {
  return !hash.empty() && hash[0] == '$' && crypt_checksalt(hash.c_str()) == CRYPT_SALT_OK;
}

}  // namespace

TMfrPassword::TMfrPassword(const std::string& settingsDir)
    : FSettingsDir(settingsDir), FFileName((std::filesystem::path(settingsDir) / "mfr.ini").string()) {}

std::string TMfrPassword::StoredHash(TMfrPasswordState& state) const {
  std::error_code ec;
  const auto status = std::filesystem::status(FFileName, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    state = TMfrPasswordState::Default;
    return {};
  }
  // Anything else that is not a readable file with a valid hash locks the password: a file
  // that was there once must not fall back to the well-known default.
  state = TMfrPasswordState::Damaged;
  if (ec || status.type() != std::filesystem::file_type::regular) return {};
  const TIniFile ini(FFileName);
  if (!ini.Loaded()) return {};
  std::string hash = ini.ReadString(kSection, kHashKey, "");
  if (!IsUsableHash(hash)) return {};
  state = TMfrPasswordState::Stored;
  return hash;
}

TMfrPasswordState TMfrPassword::State() const {
  TMfrPasswordState state;
  const std::string hash = StoredHash(state);
  // A valid setting may still be a cut-off hash: hashing anything with it must give a
  // hash of the same method, salt and length.
  if (state == TMfrPasswordState::Stored) {
    const std::string probe = CryptHash("probe", hash.c_str());
    const auto saltEnd = hash.find_last_of('$');
    if (probe.size() != hash.size() || probe.compare(0, saltEnd, hash, 0, saltEnd) != 0)
      state = TMfrPasswordState::Damaged;
  }
  return state;
}

bool TMfrPassword::Check(std::string_view typed) const {
  if (typed.empty()) return false;
  TMfrPasswordState state;
  const std::string hash = StoredHash(state);
  const std::string lowered = AsciiLower(typed);
  switch (state) {
    case TMfrPasswordState::Default:
      return SameBytes(lowered, DefaultPassword);
    case TMfrPasswordState::Stored: {
      const std::string computed = CryptHash(lowered, hash.c_str());
      return !computed.empty() && SameBytes(computed, hash);
    }
    case TMfrPasswordState::Damaged:
      break;
  }
  return false;
}

bool TMfrPassword::Change(std::string_view newPassword, std::string* error) {
  auto fail = [error](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (newPassword.empty()) return fail("The manufacturer password must not be empty.");

  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // A null random source lets libcrypt take the salt from the operating system.
  if (!crypt_gensalt_rn(kHashPrefix, 0, nullptr, 0, salt, sizeof salt) || salt[0] == '*')
    return fail("No salt could be made for the manufacturer password.");
  const std::string hash = CryptHash(AsciiLower(newPassword), salt);
  if (hash.empty()) return fail("The manufacturer password could not be hashed.");

  std::error_code ec;
  MakeOwnFolders(FSettingsDir, ec);
  if (ec) return fail("Cannot create the folder " + FSettingsDir + ": " + ec.message());

  TIniFile ini(FFileName);
  ini.EraseSection(kSection);  // drops any damaged or duplicate entries of an earlier hash
  ini.WriteString(kSection, kHashKey, hash);
  std::string writeError;
  // Only its owner may read the hash: guessing the password offline needs it.
  if (!ini.UpdateFile(&writeError, TFileAccess::OwnerOnly))
    return fail(writeError.empty() ? "Cannot write " + FFileName : writeError);
  return true;
}

TMfrPasswordCheck CheckMfrPassword(const std::string& settingsDir, const std::optional<std::string>& typed) {
  if (!typed || typed->empty()) return TMfrPasswordCheck::NotGiven;
  return TMfrPassword(settingsDir).Check(*typed) ? TMfrPasswordCheck::Accepted : TMfrPasswordCheck::Wrong;
}
