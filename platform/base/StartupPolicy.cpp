#include "platform/base/StartupPolicy.h"

#include <sqlite3.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The first load of a large network grows the heap by tens of megabytes, and each page of it is
// faulted in on first touch, which on a virtual machine costs as much again as the load itself.
// The heap is grown once here, the grown part asked for in huge pages, and handed back to the
// allocator, which keeps it (it is under the trim threshold): the first load then touches a
// few hundred huge pages instead of thousands of small ones.
void GrowHeapInHugePages() {
  constexpr size_t Block = 14 * 1024 * 1024, Blocks = 4, Huge = 2 * 1024 * 1024;
  std::array<void *, Blocks> blocks{};
  for (void *&b : blocks)
    b = malloc(Block);
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (void *b : blocks)
    if (b) {
      low = std::min(low, uintptr_t(b));
      high = std::max(high, uintptr_t(b) + Block);
    }
  // Only where the blocks are the top of the program break's heap: another allocator (a
  // sanitizer's) or a heap that could not grow leaves things as they are.
  const uintptr_t top = uintptr_t(sbrk(0));
  low = (low + Huge - 1) & ~(Huge - 1);
  high &= ~(Huge - 1);
  if (high > low && high <= top && top - low <= 2 * Blocks * Block)
    madvise(reinterpret_cast<void *>(low), high - low, MADV_HUGEPAGE);
  for (void *b : blocks)
    free(b);
}

} // namespace

void ApplyStartupPolicy() {
  static const bool applied = [] {
    // A table's page cache is freed when its connection closes, and a load closes one holding
    // megabytes of pages after every step. With the allocator's starting thresholds each such
    // release hands the top of the heap back to the system a piece at a time, and every piece
    // costs a flush of the address translations of every processor the program runs on, which
    // took a third of a load's time. The thresholds are set to the values the allocator itself
    // moves them to after its first large releases (blocks under 32 MB from the heap, which
    // keeps up to twice that free), so the next table reuses the memory.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    GrowHeapInHugePages();
    // Nothing reads SQLite's memory counters, and keeping them takes a lock shared by every
    // connection on every allocation, which the save's two writing threads fight over. Only
    // possible before SQLite's first use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)applied;
}
