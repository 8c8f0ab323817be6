#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class TArcFlashFaultColl;

// The texts of the header block every listing page and the result file start with.
struct TArcFlashListingHeader {
  QString ProgramVersion, RunDate, UserName, ChangeDate, ChangedBy, NetworkName, StateName, StudyName;
  // The six header lines: APage > 0 gives the listing's title line with its page number, 0
  // the result file's.
  QStringList Lines(int APage) const;
};

// One line of the general study parameters: a label and its value.
struct TArcFlashListingParameter {
  QString Label, Value;
};

// The markers met while the results table was filled (not cleared, several devices, a
// current-limiting fuse, a capped clearance time) and their key texts, in that order.
struct TArcFlashListingKeys {
  std::array<bool, 4> Flags{};
  std::array<QString, 4> Texts;
};

// The fixed-column layouts of the listing: "%d" and "%s" conversions with an optional "-"
// (left-aligned) and width, each filled by the next value; a value longer than its width
// widens the line.
QString FormatListingLine(const char *ALayout, const QStringList &AValues);
// A parameter's label left in 64 columns followed by its value; a label of 63 characters or
// more wraps once at 62 columns, at a blank, tab or "-".
QStringList ListingParameterLines(const QString &ALabel, const QString &AValue);

// The paged study listing (63 lines a page) of the fault list in its display units.
QStringList ArcFlashListing(const TArcFlashListingHeader &AHeader, const QList<TArcFlashListingParameter> &AGeneral,
                            const TArcFlashFaultColl &AFaults, const TArcFlashListingKeys &AKeys);
// The delimited result file: header, study parameters, the results table's lines as given
// and the keys as one entry of quoted pairs.
QStringList ArcFlashResultFile(const TArcFlashListingHeader &AHeader, const TArcFlashFaultColl &AFaults,
                               const QStringList &ATableLines, const TArcFlashListingKeys &AKeys, QChar ASeparator);

// Writes the lines, each ended by CR LF, as the file of the pattern ("%1" for the number)
// with the smallest number from 1 up that no file holds yet; the name is claimed by creating
// the file, so two windows never share one. Answers the path; AUtf8 false writes Windows-1252.
// Raises Exception when the folder cannot take the file.
QString WriteNumberedFile(const QString &AFolder, const QString &APattern, const QStringList &ALines, bool AUtf8,
                          int *ANumber = nullptr);
