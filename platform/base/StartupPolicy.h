#pragma once

// The process-wide choices a program of the suite makes once, first thing in main, before any
// table is opened: how the allocator keeps freed memory, the heap grown in huge pages, and
// SQLite's allocation counters left off. They change how fast the program runs, never what
// it does, so a program that skips them (a test) behaves the same.
void ApplyStartupPolicy();
