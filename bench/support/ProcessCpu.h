#pragma once

#include <ctime>

// The processor time of the process so far, in milliseconds: beside a wall time it leaves out
// the waits for a processor on a loaded machine and for the disk.
inline double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
