#pragma once

#include "netdb/core/NetworkTableSet.h"

#include <QString>

// The empty forms of the eight network tables, from which every working table and every
// new network database is made by copying. The build writes them from the table shapes
// declared with the table set, so they can never differ from what the code reads.

// The template's file name: the kind followed by ".DB" ("ED.DB").
QString NetworkTemplateFileName(TNetworkTableKind kind);
// Writes the eight templates into a folder (created when missing), replacing older ones;
// each is empty but for the default rows of its kind.
void WriteNetworkTemplates(const QString &folder);

class TTable;

// A working element table copied from the template gets its "TCIndex" as the working shape
// has it, unique, before the rows of a data-state chain are merged into it. The table must
// be open (exclusively, as nobody else may use it meanwhile); a table that already has the
// unique index is left as it is. Rows that would break the unique index raise the table
// layer's error and leave the table as it was.
void MakeElementIndexUnique(TTable &elementTable);
