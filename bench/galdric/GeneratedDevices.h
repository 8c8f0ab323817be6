#pragma once

// The protection devices of the benchmarks' generated networks, loaded into an engine run.

namespace galdric {
class ProtectionRun;
}
namespace vostrel {
struct TdfContents;
}

// A standard-inverse relay at the first end of every branch, set at 1.5 times its load current
// (50 A at least), and a fuse on every load rated at twice its load current; each device is
// read through the Load entries' code.
void LoadDevices(galdric::ProtectionRun &run, const vostrel::TdfContents &c);
