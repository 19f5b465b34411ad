#pragma once

#include <cstddef>

/// Asks the system to back a large, not yet touched block of memory with huge pages.
///
/// Touching tens of megabytes of fresh memory page by page costs far more than filling it; with
/// huge pages a million measurements are in place in a few milliseconds. Blocks under 2 MB and
/// systems without the hint are left as they are.
void AdviseHugePages(void* block, std::size_t bytes);
