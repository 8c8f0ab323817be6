#pragma once
// What the G5/4 results tables share: their headings and the height of a heading row.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One heading per column of a current table.
using TCurrentHeadings = QStringList;
// Per column of a voltage table its two heading rows.
struct TVoltageHeading {
  QString Row0;
  QString Row1;
};
using TVoltageHeadings = std::vector<TVoltageHeading>;

// The listing data of an assessment busbar: its name, its key's name and description.
struct TAdditionalMVDData {
  QString BusbarId;
  QString KeyName;
  QString KeyDescription;
};
using TAdditionalMVDDataArray = std::vector<TAdditionalMVDData>;

// A rule of the listing: n hyphens.
inline QString G54Hyphens(int n) { return QString(n, QLatin1Char('-')); }
// A cell's text for the listing's printf formats.
inline QByteArray G54Latin(const QString &text) { return text.toLatin1(); }

// The height (in 96-dpi pixels) a heading row takes for text that measures h pixels: 17 up to
// one line, 30 for two, 45 for three, more as it measures.
int HeadingStepHeight(int h);
// The height of a table's first heading row: the largest of its considered headings (every
// column of "CurrentAssessment", columns from 2 of the voltage tables), each measured
// word-wrapped in its column's width (client width - 24) / n; with firstGroupOnly the search
// stops at column 2, measured over the width of its group of three. measure gives the height of
// a text wrapped to a width in pixels of the screen, scale the screen's pixels per 96-dpi pixel.
int HeaderRowHeight(const std::function<int(const QString &text, int width)> &measure, int clientWidth, int n,
                    const QStringList &headings, const QString &tableName, bool firstGroupOnly, double scale = 1);
