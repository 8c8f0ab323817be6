#pragma once

#include "platform/base/Exception.h"
#include "platform/tables/TableSchema.h"

#include <QString>

KAVRO_EXCEPTION(ESymbolCatalogue, Exception)

// The installation's diagram symbol table "KAVROSYM.DB": one row per symbol, keyed by (symbol
// id, variant, 0). Element symbols are stored under (type code, block index) as one-bit
// images, white lines on black, one per line direction when the symbol turns with its line;
// decorations under (id, 0) as a 24-bit screen image and a print image.
TTableSchema SymbolTableSchema();

// Writes the symbol table into the folder from its text source, in which each symbol is a list
// of drawing primitives:
//   symbol <id> <variant> <width> <height> [rotate] [wipe] [decoration]
//   line x1 y1 x2 y2 | poly x1 y1 x2 y2 ... | box x y w h | fill x y w h | circle cx cy r |
//   disc cx cy r | arc cx cy r start span | text x y height LETTERS | at d x y
//   end
// A symbol that turns must be square. Raises ESymbolCatalogue, naming the line, on a fault in
// the source.
void WriteSymbolTable(const QString &sourcePath, const QString &folder);
