#include "uOrderedBlocks.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

unsigned BlockWorkersForThisMachine() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(cores, 4u);
}

namespace {

// One buffer of the ring: block b is filled into buffer b % size, which is free again once block
// b has been taken.
struct TSlot {
  std::vector<char> Buffer;
  std::size_t Used = 0;
  bool Ready = false;  // filled and not yet taken
};

class TOrderedBlocks {
 public:
  TOrderedBlocks(std::size_t count, unsigned workers, const TBlockFiller& fill)
      : FCount(count), FFill(fill), FSlots(workers + 2) {}

  // Takes blocks from the shared counter and fills them until none are left or the work stops.
  void Work() {
    for (;;) {
      std::size_t block;
      {
        std::unique_lock lock(FMutex);
        // Block b goes into the buffer of block b - slots, which must have been taken.
        FChanged.wait(lock, [&] { return FStop || FNext >= FCount || FNext < FTaken + FSlots.size(); });
        if (FStop || FNext >= FCount) return;
        block = FNext++;
      }
      // Until Ready is set no other thread touches this slot: the taker waits for it, and the
      // next block for it waits until this one has been taken.
      TSlot& slot = FSlots[block % FSlots.size()];
      try {
        slot.Used = FFill(block, slot.Buffer);
      } catch (...) {
        Stop(std::current_exception());
        return;
      }
      {
        std::lock_guard lock(FMutex);
        slot.Ready = true;
      }
      FChanged.notify_all();
    }
  }

  // Hands every block to take in order, until the work stops.
  void TakeAll(const TBlockTaker& take) {
    for (std::size_t block = 0; block < FCount; ++block) {
      TSlot& slot = FSlots[block % FSlots.size()];
      {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FStop || slot.Ready; });
        if (FStop) return;
      }
      take(std::span<const char>(slot.Buffer.data(), slot.Used));
      {
        std::lock_guard lock(FMutex);
        slot.Ready = false;
        ++FTaken;
      }
      FChanged.notify_all();
    }
  }

  // Ends the work, keeping the first failure.
  void Stop(std::exception_ptr failure) {
    {
      std::lock_guard lock(FMutex);
      FStop = true;
      if (!FFailure) FFailure = failure;
    }
    FChanged.notify_all();
  }

  std::exception_ptr Failure() {
    std::lock_guard lock(FMutex);
    return FFailure;
  }

 private:
  const std::size_t FCount;
  const TBlockFiller& FFill;
  std::vector<TSlot> FSlots;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::size_t FNext = 0;   // the next block to fill
  std::size_t FTaken = 0;  // blocks taken so far
  bool FStop = false;
  std::exception_ptr FFailure;
};

}  // namespace

void FillAndTakeInOrder(std::size_t count, unsigned workers, const TBlockFiller& fill, const TBlockTaker& take) {
  if (workers == 0) {
    std::vector<char> buffer;
    for (std::size_t block = 0; block < count; ++block) {
      const std::size_t used = fill(block, buffer);
      take(std::span<const char>(buffer.data(), used));
    }
    return;
  }
  TOrderedBlocks blocks(count, workers, fill);
  {
    std::vector<std::jthread> threads;  // joined on leaving, whatever happens
    try {
      for (unsigned i = 0; i < workers; ++i) threads.emplace_back([&blocks] { blocks.Work(); });
      blocks.TakeAll(take);
    } catch (...) {
      blocks.Stop(std::current_exception());
    }
  }
  if (const std::exception_ptr failure = blocks.Failure()) std::rethrow_exception(failure);
}
