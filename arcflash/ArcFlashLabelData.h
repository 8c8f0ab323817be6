#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class TArcFlashFault;
class TArcFlashFaultColl;

// What a label holds beside its location's results: where it comes from and who publishes it.
struct TArcFlashLabelSource {
  QString NetworkName, StateName, StudyName, UserShortName, UserFullName, StudyRunDate, LabelPrintDate;
  int LabelFormat = 0;
};

// The value of each label field (the bookmark names of the study's edition, in their order)
// for one location.
QStringList ArcFlashLabelValues(const TArcFlashFault &AFault, const TArcFlashLabelSource &ASource);
// The label data file: the field names joined by the separator, then a line per location of
// its values, each trimmed and in double quotes (inner ones doubled).
QStringList ArcFlashLabelDataLines(const TArcFlashFaultColl &AFaults, const TArcFlashLabelSource &ASource,
                                   QChar ASeparator);
