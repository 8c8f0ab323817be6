#pragma once

#include <functional>

// The main() of a Kavro benchmark program: the program's start-up policy, the installation's
// folder names (the folder variables already set are kept), an offscreen application unless a
// platform is chosen, the machine's core count printed, then setUp (once the application
// exists) and every benchmark asked for on the command line.
int RunKavroBenchmarks(int argc, char **argv, const std::function<void()> &setUp = {});
