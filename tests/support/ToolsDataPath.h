#pragma once

// Beside SourcePaths.h, which most tests include, so that a new folder of cases rebuilds only
// the tests that read it; written with the other paths when the build is configured.
namespace sourcepaths {
const char *ToolsData(); // tests/data/tools, the small programs' hand-derived cases
} // namespace sourcepaths
