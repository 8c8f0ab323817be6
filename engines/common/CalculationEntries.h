#pragma once

#include <cstdint>

// The calling convention every calculation engine shares with the studies that load it.
// Every argument is passed by address; the last is the address of a 32-bit error code that
// the caller sets to 0 before the call and the engine sets, 0 meaning success. The caller
// keeps what it passes; texts and blocks an engine hands back by reference stay the
// engine's until CalculationCleanUp. Engines export these names with C linkage.

// Frees what the engine allocated during a run.
using TCalculationCleanUp = void (*)(int32_t *AErrorCode);
inline constexpr const char *CalculationCleanUpName = "CalculationCleanUp";

// Where PassTDFBlock finds the load-flow result block.
inline constexpr int32_t TdfBlockInMemory = 1;

// Hands a load-flow dependent engine the result block of a solved load flow: the mode
// (TdfBlockInMemory), the block, a file name (empty when the block is in memory), the
// block's size in bytes and the error code.
using TPassTDFBlock = void (*)(int32_t *AMode, uint8_t **ABlock, const char **AFileName, int32_t *ASize,
                               int32_t *AErrorCode);
inline constexpr const char *PassTDFBlockName = "PassTDFBlock";
