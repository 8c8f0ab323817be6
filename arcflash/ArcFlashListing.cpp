#include "arcflash/ArcFlashListing.h"

#include "arcflash/ArcFlashFaultColl.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "foundation/Utils.h"
#include "platform/base/CodePage.h"
#include "platform/base/Exception.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int PageLines = 63;
constexpr const char *ModuleVersion = "3.9.9";

QString Common(int AGroup, int ANumber) { return GetArcFlashCommonMessage(AGroup, ANumber); }
QString Dashes(int ACount) { return QString(ACount, QLatin1Char('-')); }
QString YesNo(bool AValue) { return AValue ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The frequency's label: the catalogue's number of it names a transient label item here, so
// the listing keeps its own text.
QString FrequencyLabel() { return QStringLiteral("Network Frequency:"); }

// The boundary energy's label and number in the list's energy unit.
QString BoundaryEnergyLabel(const TArcFlashFaultColl &AFaults) { return Common(1, AFaults.Imperial() ? 90 : 57); }
QString BoundaryEnergyNumber(const TArcFlashFaultColl &AFaults) {
  return AFaults.Imperial() ? AFaults.BoundaryEnergy().CalText : AFaults.BoundaryEnergy().JText;
}

const char *const SpecificHeadings[] = {
    "No.  Location       Rated     Working    Equipment                Grounding               Gap        ",
    "                    Voltage   Distance   Type                                                        ",
    "                    (kV)                                                                             "};

// The results table head of each edition: the first and last rows take the protection
// boundaries' group heading and the energy unit.
const char *const ResultHeadings1[] = {
    "| No. Location      | Bolted  |       Arcing        |    Reduced Arcing   | Incident    Lee     HRC | Arc         "
    "|      %s       |",
    "|                   | Fault   |---------------------|---------------------| Energy      Method      | Flash       "
    "|----------------------------------------|",
    "|                   | Current | Current | Clearance | Current | Clearance | at Working  Used        | Boundary    "
    "| Limited     | Restricted | Prohibited  |",
    "|                   | (kA)    | (kA)    | Time (s)  | (kA)    | Time (s)  | Distance                |             "
    "| Approach    | Approach   | Approach    |",
    "|                   |         |         |           |         |           | %s               |             "
    "|             |            |             |"};
const char *const ResultHeadings2[] = {
    "| No. Location      | Bolted  |       Arcing        |    Reduced Arcing   | Incident    Lee    | Arc         | %s |",
    "|                   | Fault   |---------------------|---------------------| Energy      Method | Flash       "
    "|-----------------------------|",
    "|                   | Current | Current | Clearance | Current | Clearance | at Working  Used   | Boundary    "
    "|  Limited     |  Restricted  |",
    "|                   | (kA)    | (kA)    | Time (s)  | (kA)    | Time (s)  | Distance           |             "
    "|  Approach    |  Approach    |",
    "|                   |         |         |           |         |           | %s          |             "
    "|              |              |"};

// The result line layouts by units and edition.
struct TResultLayout {
  bool Imperial;
  bool FirstEdition;
  const char *Layout;
};
constexpr TResultLayout ResultLayouts[] = {
    {true, true, "| %3d %-14s %8s  %8s  %10s  %8s  %10s  %10s   %-6s  %-3s   %12s %12s %12s %12s  |"},
    {true, false, "| %3d %-14s %8s  %8s  %10s  %8s  %10s  %10s   %-6s   %12s  %12s  %12s  |"},
    {false, true, "| %3d %-14s %8s  %8s  %10s  %8s  %10s  %10s   %-6s  %-3s %12s  %12s  %12s  %12s |"},
    {false, false, "| %3d %-14s %8s  %8s  %10s  %8s  %10s  %10s   %-6s  %12s  %12s  %12s   |"},
};

const char *ResultLayout(bool AImperial, bool AFirstEdition) {
  for (const TResultLayout &l : ResultLayouts)
    if (l.Imperial == AImperial && l.FirstEdition == AFirstEdition)
      return l.Layout;
  return ResultLayouts[0].Layout;
}

bool FirstEdition(const TArcFlashFaultColl &AFaults) { return AFaults.Edition() < 2; }
int TableWidth(const TArcFlashFaultColl &AFaults) { return FirstEdition(AFaults) ? 156 : 140; }
QString HrcKey() { return QStringLiteral("HRC   Hazard / Risk Category"); }

// The listing's lines and its page count.
class TListingPages {
public:
  explicit TListingPages(const TArcFlashListingHeader &AHeader) : FHeader(AHeader) {}
  void Add(const QString &ALine) { FLines << ALine; }
  void Add(const QStringList &ALines) { FLines << ALines; }
  int LineOfPage() const { return int(FLines.size()) % PageLines; }
  bool AtPageEnd() const { return LineOfPage() == 0; }
  void PageHeader() {
    for (int i = 0; i < 5; ++i)
      Add(QString());
    Add(FHeader.Lines(FPage++));
  }
  // At least one line, so a listing that ends a page gets a whole empty one.
  void FillPage() {
    do
      Add(QString());
    while (!AtPageEnd());
  }
  const QStringList &Lines() const { return FLines; }

private:
  const TArcFlashListingHeader &FHeader;
  QStringList FLines;
  int FPage = 1;
};

QStringList ResultsHeading(const TArcFlashFaultColl &AFaults) {
  const bool first = FirstEdition(AFaults);
  const QString unit = AFaults.Imperial() ? QLatin1Char('(') + Common(1, 15) + QLatin1Char(')')
                                          : QLatin1Char('(') + Common(1, 14) + QStringLiteral(")  ");
  QStringList lines{QString(), Dashes(33), QStringLiteral("ARC FLASH RISK ASSESSMENT RESULTS"), Dashes(TableWidth(AFaults))};
  const char *const *head = first ? ResultHeadings1 : ResultHeadings2;
  lines << FormatListingLine(head[0], {Common(1, 24)});
  for (int i = 1; i < 4; ++i)
    lines << QLatin1String(head[i]);
  lines << FormatListingLine(head[4], {unit}) << Dashes(TableWidth(AFaults));
  return lines;
}

QString FaultLine(int AIndex, const TArcFlashFault &AFault) {
  return FormatListingLine("%-3d  %-12s  %8s   %8s   %-23s  %-18s  %7s",
                           {QString::number(AIndex + 1), AFault.BusbarID(), AFault.RatedKVText(),
                            AFault.DisplayWorkingDistance().Text, AFault.EquipmentTypeText(), AFault.GroundingText(),
                            AFault.DisplayGap().Text});
}

QString ResultLine(int AIndex, const TArcFlashFault &AFault, const TArcFlashFaultColl &AFaults) {
  const bool first = FirstEdition(AFaults);
  QStringList values{QString::number(AIndex + 1),
                     AFault.BusbarID(),
                     AFault.BoltedResult().FaultCurrentText,
                     AFault.ArcingResult().FaultCurrentText,
                     AFault.ArcingResult().ClearanceTimeUsedText,
                     AFault.ReducedArcingResult().FaultCurrentText,
                     AFault.ReducedArcingResult().ClearanceTimeUsedText,
                     AFault.DisplayIncidentEnergy().Text,
                     AFault.LeeMethodText()};
  if (first)
    values << QString(AFault.Category());
  values << AFault.DisplayArcFlashBoundary().TextUnit << AFault.DisplayLimited().TextUnit
         << AFault.DisplayRestricted().TextUnit;
  if (first)
    values << AFault.DisplayProhibited().TextUnit;
  return FormatListingLine(ResultLayout(AFaults.Imperial(), first), values);
}

// The keys of the markers met, in the listing's form: the first as it stands, the others
// set in by two blanks.
QStringList ListingKeys(const TArcFlashListingKeys &AKeys) {
  QStringList lines;
  for (size_t k = 0; k < AKeys.Flags.size(); ++k)
    if (AKeys.Flags[k])
      lines << (k == 0 ? QString() : QStringLiteral("  ")) + AKeys.Texts[k];
  return lines;
}

// A key text as two quoted fields: its first run of three blanks splits marker and meaning.
QString QuotedKey(const QString &AText, QChar ASeparator) {
  const qsizetype blanks = AText.indexOf(QLatin1String("   "));
  if (blanks < 0)
    return DoubleQuoteStr(AText);
  return DoubleQuoteStr(AText.left(blanks)) + ASeparator + DoubleQuoteStr(AText.mid(blanks + 3));
}

} // namespace

QStringList TArcFlashListingHeader::Lines(int APage) const {
  const QString title = QStringLiteral("KAVRO Arc Flash Risk Assessment Module by Quarnel. KAVRO Version: %1. Arc Flash "
                                       "Risk Assessment Version: %2.")
                            .arg(ProgramVersion, QLatin1String(ModuleVersion));
  return {APage > 0 ? title + QString(24, QLatin1Char(' ')) + QStringLiteral("Page %1").arg(APage)
                    : title + QString(30, QLatin1Char(' ')),
          QStringLiteral("Listing produced on ") + RunDate + QStringLiteral(" by ") + UserName +
              QStringLiteral(" from data set up on ") + ChangeDate + QStringLiteral(" by ") + ChangedBy,
          QString(),
          QStringLiteral("Network Name: ") + NetworkName,
          QStringLiteral("Data State Name: ") + StateName,
          QStringLiteral("Study Name: ") + StudyName};
}

QString FormatListingLine(const char *ALayout, const QStringList &AValues) {
  QString line;
  line.reserve(qsizetype(qstrlen(ALayout)) + 32);
  qsizetype next = 0;
  for (const char *p = ALayout; *p; ++p) {
    if (*p != '%') {
      line += QLatin1Char(*p);
      continue;
    }
    const bool left = p[1] == '-';
    if (left)
      ++p;
    int width = 0;
    while (p[1] >= '0' && p[1] <= '9')
      width = width * 10 + (*++p - '0');
    ++p; // the conversion, d or s: the value is already text
    const QString value = AValues.value(next++);
    line += left ? value.leftJustified(width) : value.rightJustified(width);
  }
  return line;
}

QStringList ListingParameterLines(const QString &ALabel, const QString &AValue) {
  if (ALabel.size() < 63)
    return {ALabel.leftJustified(64) + AValue};
  qsizetype cut = 62;
  for (qsizetype i = 62; i > 0; --i)
    if (ALabel[i] == QLatin1Char(' ') || ALabel[i] == QLatin1Char('\t') || ALabel[i] == QLatin1Char('-')) {
      cut = ALabel[i] == QLatin1Char('-') ? i + 1 : i; // a hyphen stays with its word
      break;
    }
  return {ALabel.left(cut).leftJustified(64), ALabel.mid(cut).leftJustified(64) + AValue};
}

QStringList ArcFlashListing(const TArcFlashListingHeader &AHeader, const QList<TArcFlashListingParameter> &AGeneral,
                            const TArcFlashFaultColl &AFaults, const TArcFlashListingKeys &AKeys) {
  TListingPages pages(AHeader);
  pages.PageHeader();
  pages.Add({QString(), Dashes(24), QStringLiteral("GENERAL STUDY PARAMETERS"), Dashes(81)});
  for (const TArcFlashListingParameter &p : AGeneral)
    pages.Add(ListingParameterLines(p.Label, p.Value));
  pages.Add(BoundaryEnergyLabel(AFaults).leftJustified(64) + BoundaryEnergyNumber(AFaults));
  pages.Add(ListingParameterLines(FrequencyLabel(), AFaults.NetworkFrequencyText()));
  pages.Add(ListingParameterLines(Common(1, 101), YesNo(AFaults.EmployMaxClearanceTime())));
  pages.Add({Dashes(81), QString(), Dashes(25), QStringLiteral("SPECIFIC STUDY PARAMETERS"), Dashes(101)});
  for (const char *heading : SpecificHeadings)
    pages.Add(QLatin1String(heading));
  pages.Add(Dashes(101));
  for (int i = 0; i < AFaults.Count(); ++i) {
    pages.Add(FaultLine(i, AFaults.GetItem(i)));
    if (pages.AtPageEnd())
      pages.PageHeader();
  }
  pages.Add({Dashes(101), QString()});

  // A results heading that would not fit the rest of the page starts the next one.
  if (pages.LineOfPage() + 12 > PageLines) {
    pages.FillPage();
    pages.PageHeader();
  }
  const QStringList heading = ResultsHeading(AFaults);
  pages.Add(heading);
  for (int i = 0; i < AFaults.Count(); ++i) {
    pages.Add(ResultLine(i, AFaults.GetItem(i), AFaults));
    if (pages.AtPageEnd()) {
      pages.PageHeader();
      pages.Add(heading);
    }
  }
  pages.Add({Dashes(TableWidth(AFaults)), QString()});
  if (FirstEdition(AFaults))
    pages.Add(HrcKey());
  pages.Add(ListingKeys(AKeys));
  pages.FillPage();
  return pages.Lines();
}

QStringList ArcFlashResultFile(const TArcFlashListingHeader &AHeader, const TArcFlashFaultColl &AFaults,
                               const QStringList &ATableLines, const TArcFlashListingKeys &AKeys, QChar ASeparator) {
  QStringList lines = AHeader.Lines(0);
  lines << QString()
        << BoundaryEnergyLabel(AFaults) + ASeparator + BoundaryEnergyNumber(AFaults) + ASeparator + QLatin1Char('(') +
               Common(1, 58) + QLatin1Char(')')
        << FrequencyLabel() + ASeparator + AFaults.NetworkFrequencyText()
        << Common(1, 101) + ASeparator + YesNo(AFaults.EmployMaxClearanceTime()) << QString() << ATableLines;
  QString keys = QStringLiteral("\r\n");
  if (FirstEdition(AFaults))
    keys += QuotedKey(HrcKey(), ASeparator) + QStringLiteral("\r\n");
  for (size_t k = 0; k < AKeys.Flags.size(); ++k)
    if (AKeys.Flags[k])
      keys += QuotedKey(AKeys.Texts[k], ASeparator) + QStringLiteral("\r\n");
  lines << keys;
  return lines;
}

QString WriteNumberedFile(const QString &AFolder, const QString &APattern, const QStringList &ALines, bool AUtf8,
                          int *ANumber) {
  const QDir folder(AFolder);
  for (int n = 1;; ++n) {
    const QString path = folder.filePath(APattern.arg(n));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (QFile::exists(path))
        continue;
      throw Exception(QStringLiteral("Unable to create %1: %2").arg(path, file.errorString()));
    }
    bool written = true;
    for (const QString &line : ALines) {
      const QByteArray bytes = AUtf8 ? line.toUtf8() : ToWindows1252(line);
      written = written && file.write(bytes) == bytes.size() && file.write("\r\n", 2) == 2;
    }
    if (!written || !file.flush()) {
      file.remove();
      throw Exception(QStringLiteral("Unable to write %1: %2").arg(path, file.errorString()));
    }
    if (ANumber)
      *ANumber = n;
    return path;
  }
}
