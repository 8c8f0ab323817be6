#pragma once

#include "platform/base/Exception.h"

#include <QHash>
#include <QString>
#include <initializer_list>
#include <memory>

// Raised when the arc-flash common messages table is missing or cannot be read.
KAVRO_EXCEPTION(EArcFlashCommonMessages, Exception)

inline constexpr const char *ArcFlashCommonMessagesTableName = "ArcFlashCommonMessages.db";

// The arc-flash study's own texts (captions, units, hazard label lines, PPE descriptions),
// kept apart from the message catalogue in a table of the configuration folder keyed by
// group and number. The table is read whole when the first text is asked for.
class TArcFlashCommonMessages {
public:
  // Reads the table of the configuration folder.
  TArcFlashCommonMessages();
  // The text of the key, or the not-found text that names group and number.
  QString Message(int group, int number) const;

private:
  QHash<qint64, QString> FMessages;
};

// The program's one instance, made on first use.
TArcFlashCommonMessages &EnsureArcFlashCommonMessages();
// Forgets the texts read (at the end of the program; a test's table of its own folder).
void FreeArcFlashCommonMessages();

QString GetArcFlashCommonMessage(int group, int number);
// The message with each "%s" filled in turn by the values.
QString FillArcFlashMessage(QString text, std::initializer_list<QString> values);

// Writes the table from its text source: one message a line, group, number and text
// separated by tabs; "#" starts a comment line; in a text "\n" is a line break and "\\" a
// backslash.
void WriteArcFlashCommonMessages(const QString &ASourcePath, const QString &ATablePath);
