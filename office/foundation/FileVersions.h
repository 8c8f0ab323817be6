#pragma once

#include <QByteArray>
#include <QString>

// Program and library files carry their version as a text block built into the file:
// the start marker, then one "query path=value" line for each value, then the end marker.
// The query paths are those of a version resource: "\\VarFileInfo\\Translation" holds the
// language and code page as eight hexadecimal digits, "\\StringFileInfo\\<translation>\\<name>"
// each string value.
inline constexpr char VersionBlockStart[] = "@(#)VERSIONBLOCK\n";
inline constexpr char VersionBlockEnd[] = "@(#)ENDVERSIONBLOCK";

// Builds the block a file carries, for the given file version and copyright, in the
// language and code page "080904E4".
#define QEL_VERSION_BLOCK(fileVersion, copyright)                                                   \
  extern "C" __attribute__((used)) const char QelVersionBlock[] =                                   \
      "@(#)VERSIONBLOCK\n"                                                                          \
      "\\\\VarFileInfo\\\\Translation=080904E4\n"                                                   \
      "\\\\StringFileInfo\\\\080904E4\\\\FileVersion=" fileVersion "\n"                             \
      "\\\\StringFileInfo\\\\080904E4\\\\LegalCopyright=" copyright "\n"                            \
      "@(#)ENDVERSIONBLOCK";

// The first language and code page of the block, as eight upper-case hexadecimal digits;
// empty when the block has no translation table.
QString GetVersionTranslation(const QByteArray &AVersionBlock);
// The string value of the block's first translation; empty when there is none.
QString GetVersionInfoValue(const QByteArray &AVersionBlock, const QString &AValueName);
// "FileVersion" of the file; "<<<?>>>" when the file has no version block or does not
// exist, "!" when it cannot be read.
QString GetFileVersion(const QString &AFileName);
// "LegalCopyright" of the file; 14 question marks when the file has no version block,
// 12 exclamation marks when it cannot be read.
QString GetFileCopyright(const QString &AFileName);
