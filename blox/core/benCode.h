#pragma once

#include <QString>

#include <cstdint>

// The width of a block code's name in listings and messages.
constexpr int CastbCodeWidth = 21;

// The fixed-width name of a block code, or the text that says why the code has none.
void CastbCode(uint8_t AbCode, QString &AText);
QString CastbCode(uint8_t AbCode);
