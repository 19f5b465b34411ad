// Blocks filled on worker threads and taken in order: the same bytes in the same order as when
// filled one after another, and a failure on either side ends the work and reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "uOrderedBlocks.h"

namespace {

// Block b holds b + 1 bytes "b:b:b..." so that a block taken out of order, twice, or with bytes
// of another block's buffer shows in the joined text. Buffers come back with an earlier block's
// bytes and size, so the filler resizes as it needs.
std::size_t FillBlock(std::size_t block, std::vector<char>& buffer) {
  const std::string text = std::to_string(block) + ":";
  const std::size_t used = text.size() * (block % 5 + 1);
  if (buffer.size() < used) buffer.resize(used);
  for (std::size_t i = 0; i < used; ++i) buffer[i] = text[i % text.size()];
  return used;
}

std::string Expected(std::size_t count) {
  std::string all;
  std::vector<char> buffer;
  for (std::size_t b = 0; b < count; ++b) {
    const std::size_t used = FillBlock(b, buffer);
    all.append(buffer.data(), used);
  }
  return all;
}

TEST(OrderedBlocks, TakenInOrderWhateverTheWorkers) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{500}})
    for (const unsigned workers : {0u, 1u, 2u, 3u, 8u}) {
      std::string taken;
      std::atomic<std::size_t> filledOnCaller{0};
      const std::thread::id caller = std::this_thread::get_id();
      FillAndTakeInOrder(
          count, workers,
          [&](std::size_t block, std::vector<char>& buffer) {
            if (std::this_thread::get_id() == caller) ++filledOnCaller;
            return FillBlock(block, buffer);
          },
          [&](std::span<const char> bytes) {
            EXPECT_EQ(std::this_thread::get_id(), caller);  // the taker never runs on a worker
            taken.append(bytes.data(), bytes.size());
          });
      EXPECT_EQ(Expected(count), taken) << count << " blocks, " << workers << " workers";
      EXPECT_EQ(workers == 0 ? count : 0, filledOnCaller.load()) << count << " blocks, " << workers << " workers";
    }
}

TEST(OrderedBlocks, AFailureEndsTheWorkAndReachesTheCaller) {
  struct Case {
    const char* Side;
    std::size_t FailingBlock;
    unsigned Workers;
  };
  const Case cases[] = {{"fill", 0, 2}, {"fill", 37, 2}, {"fill", 99, 3}, {"fill", 37, 0},
                        {"take", 0, 2}, {"take", 37, 2}, {"take", 99, 3}, {"take", 37, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Side) + " fails at block " + std::to_string(c.FailingBlock) + ", " +
                 std::to_string(c.Workers) + " workers");
    const bool fillFails = std::string(c.Side) == "fill";
    std::size_t nextTaken = 0;
    std::string what;
    try {
      FillAndTakeInOrder(
          100, c.Workers,
          [&](std::size_t block, std::vector<char>& buffer) {
            if (fillFails && block == c.FailingBlock) throw std::runtime_error("fill " + std::to_string(block));
            return FillBlock(block, buffer);
          },
          [&](std::span<const char> bytes) {
            std::vector<char> expected;
            expected.resize(FillBlock(nextTaken, expected));
            EXPECT_EQ(std::string(expected.begin(), expected.end()), std::string(bytes.begin(), bytes.end()));
            if (!fillFails && nextTaken == c.FailingBlock)
              throw std::runtime_error("take " + std::to_string(nextTaken));
            ++nextTaken;
          });
    } catch (const std::runtime_error& e) {
      what = e.what();
    }
    EXPECT_EQ(std::string(c.Side) + " " + std::to_string(c.FailingBlock), what);
    // Nothing at or after the failing block was taken (a failed take counts as not taken). A fill
    // that fails on a worker may stop the taker before it reaches the blocks ahead of it.
    if (fillFails && c.Workers > 0)
      EXPECT_LE(nextTaken, c.FailingBlock);
    else
      EXPECT_EQ(c.FailingBlock, nextTaken);
  }
}

}  // namespace
