#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

/// Fills the buffer of one block and returns how many of its bytes are in use. The buffer is the
/// one of an earlier block when there was one: its bytes may be overwritten and its size changed.
using TBlockFiller = std::function<std::size_t(std::size_t block, std::vector<char>& buffer)>;

/// Takes the bytes of one block.
using TBlockTaker = std::function<void(std::span<const char> bytes)>;

/// Worker threads worth starting for work that keeps a core busy: one for each core up to four,
/// none on a machine with one core.
unsigned BlockWorkersForThisMachine();

/// Fills blocks 0 to count - 1 on `workers` threads and hands them to take on the calling thread,
/// in block order, while later blocks are being filled. At most workers + 2 buffers exist at a
/// time. With no workers every block is filled and taken on the calling thread.
///
/// An exception from fill or take stops the work: the threads are ended, no further block is taken,
/// and the first exception is thrown again to the caller.
void FillAndTakeInOrder(std::size_t count, unsigned workers, const TBlockFiller& fill, const TBlockTaker& take);
