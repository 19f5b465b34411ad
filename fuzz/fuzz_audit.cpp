// The audit trail's check on any bytes as the log and, after a line "--head--", any bytes as its
// signed head: it reads or refuses them, never breaks at a line the log does not have (beyond the
// one after its end, where a head says lines are missing), and a log that holds says how long it is.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "uAuditLog.h"
#include "uFuzzCheck.h"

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
  const TAuditCheck check = VerifyAuditLog(log);
  const std::size_t lines = ReadAuditLog(log).size();
  FUZZ_CHECK(check.Lines == lines, "the check counted other lines than the reader");
  if (check.BrokenAt) {
    FUZZ_CHECK(*check.BrokenAt >= 1 && *check.BrokenAt <= lines + 1, "broken at a line the log does not have");
    FUZZ_CHECK(!check.Why.empty(), "broken without a reason");
  }
  return 0;
}
