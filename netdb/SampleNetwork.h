#pragma once

#include "platform/base/Exception.h"

#include <QString>

KAVRO_EXCEPTION(ESampleNetwork, Exception)

// The sample network a new installation starts with is kept as readable text and turned into
// a network database (with the equipment library its elements key into) by the build.
//
// The text: blank lines and lines starting with "#" are skipped; "Database<TAB>name" and
// "Library<TAB>name" name the tables written; "[NT]", "[GR]", "[TX]", "[ED]", "[VO]" start the
// rows of a network table, "[KT]" and "[LD]" those of the library's key and data tables. The
// first line of a section names its columns, each further line is one row, tab-separated. Key
// columns not given are 0; an empty value leaves any other column null; a blob is given as 32-bit items separated by spaces
// (a line's points: x y x y ...): integers, single-precision reals where the item has a decimal
// point or an exponent, and "n*item" for an item n times.
//
// Writes the tables into the folder, replacing older ones. A line that cannot be read raises
// ESampleNetwork naming the file and line, and leaves no table of the sample behind.
void WriteSampleNetwork(const QString &sourcePath, const QString &folder);
