// The audit trail's check on any bytes as the log and, after a line "--head--", any bytes as its
// signed head: it reads or refuses them, never breaks at a line the log does not have (beyond the
// one after its end, where a head says lines are missing), and a log that holds says how long it is.
// Then a line signed by the installation's key is appended: a log that held before holds after,
// signed by that key, one line longer; and a logger's lines read through the trail's index are the
// lines a whole read gives.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "uAuditLog.h"
#include "uFuzzCheck.h"
#include "uSeal.h"

namespace {

// A folder of this process for the two files, made once.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string t = (std::filesystem::temp_directory_path() / "fuzz_audit_XXXXXX").string();
    return std::filesystem::path(::mkdtemp(t.data()) != nullptr ? t : std::string("."));
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = FuzzText(data, size);
  const std::size_t split = text.find("\n--head--\n");
  const std::string log = (Folder() / "audit.jsonl").string();
  const std::string head = AuditHeadFileOf(log);
  std::ofstream(log, std::ios::binary | std::ios::trunc) << text.substr(0, split);
  if (split == std::string_view::npos) {
    std::filesystem::remove(head);
  } else {
    std::ofstream(head, std::ios::binary | std::ios::trunc) << text.substr(split + 10);
  }
  std::filesystem::remove_all(Folder() / "audit.index");
  const TAuditCheck check = VerifyAuditLog(log);
  const std::size_t lines = ReadAuditLog(log).size();
  FUZZ_CHECK(check.Lines == lines, "the check counted other lines than the reader");
  if (check.BrokenAt) {
    FUZZ_CHECK(*check.BrokenAt >= 1 && *check.BrokenAt <= lines + 1, "broken at a line the log does not have");
    FUZZ_CHECK(!check.Why.empty(), "broken without a reason");
  }

  // A line of the installation appended, signed.
  static const std::optional<TSealKey> key = LoadOrCreateSealKey((Folder() / "key").string());
  FUZZ_CHECK(key.has_value(), "no key");
  TAuditSigner signer;
  signer.Secret = key->Secret;
  signer.Public = key->Public;
  const TAuditLog trail(log, "fuzz");
  trail.SetSigner(signer);
  TAuditEntry e;
  e.Action = "fuzz";
  e.Serial = "47000001";
  if (!trail.Append(e)) return 0;
  if (!check.BrokenAt) {
    const TAuditCheck after = VerifyAuditLog(log, HexOf(key->Public));
    FUZZ_CHECK(!after.BrokenAt, "a signed line appended to a sound trail broke it");
    FUZZ_CHECK(after.Lines == lines + 1, "the line appended was not counted");
    const std::optional<TAuditHeadNow> head = CurrentAuditHead(log);
    FUZZ_CHECK(head && head->Lines == lines + 1, "the head does not count the line appended");
  }
  for (const std::string serial : {"47000001", "47000002"}) {
    // The lines that name the logger as the trail writes it.
    const std::string mark = "\"serial\":\"" + serial + "\"";
    std::vector<std::size_t> expected, got;
    for (const TAuditLine& l : ReadAuditLog(log))
      if (l.Text.find(mark) != std::string::npos) expected.push_back(l.Number);
    for (const TAuditLine& l : ReadAuditLinesOfLogger(log, serial)) got.push_back(l.Number);
    FUZZ_CHECK(got == expected, "the index gave other lines than the trail holds");
  }
  return 0;
}
