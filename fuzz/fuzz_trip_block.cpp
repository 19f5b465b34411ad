// The trip block reader on any bytes after a record: it reads a block, calls it damaged or of an
// unknown version, or finds none; it never takes more bytes than there are, and what it reads
// writes back as a block that reads the same, unknown members and what a seal covers included.
#include "uFuzzCheck.h"
#include "uTripBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const TTripBlockRead r = ReadTripBlock(bytes);
  FUZZ_CHECK(r.Used <= size, "the block took more bytes than there are");
  FUZZ_CHECK(r.Info.has_value() == (r.Status == TTripBlockStatus::Read), "content without a read block");
  if (r.Status == TTripBlockStatus::None) FUZZ_CHECK(r.Used == 0, "no block, yet bytes were taken");
  if (r.Status == TTripBlockStatus::Damaged) FUZZ_CHECK(!r.Problem.empty(), "a damaged block without a reason");
  if (r.Info) {
    const std::string again = TripBlockBytes(*r.Info);
    const TTripBlockRead back =
        ReadTripBlock(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(again.data()), again.size()));
    FUZZ_CHECK(back.Status == TTripBlockStatus::Read && back.Info == r.Info, "a read block does not write back");
    // What a seal covers is the same for the block read and the block written back.
    FUZZ_CHECK(CanonicalTripContent(*back.Info) == CanonicalTripContent(*r.Info), "the sealed content changed");
  }
  // The content alone, as JSON.
  std::string problem;
  (void)TripInfoOfJson(std::string(reinterpret_cast<const char*>(data), size), &problem);
  return 0;
}
