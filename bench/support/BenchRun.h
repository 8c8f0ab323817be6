#pragma once

#include <functional>

// The run loop of every benchmark program: the program's start-up policy, the machine's core
// count printed, then setUp and every benchmark asked for on the command line. A program that
// needs no application calls it as its main; RunKavroBenchmarks makes the application first.
int RunBenchmarks(int argc, char **argv, const std::function<void()> &setUp = {});
