#pragma once

struct sqlite3;
class QString;

// Case-insensitive order of texts for every connection of the table layer: letters are
// folded by their Unicode simple case folding, so accented letters ("É" and "é", "Š" and
// "š") match as the engine's language driver matched them, where SQLite's own NOCASE folds
// A to Z only. It is installed under the name NOCASE, so case-insensitive indexes, key
// searches and "COLLATE NOCASE" in a query all fold the same way.
void InstallTextCollation(sqlite3 *db);

// The same comparison for code outside SQL: negative, zero or positive.
int CompareTextNoCase(const QString &a, const QString &b);
