#include "diagram/PhasorData.h"

#include "diagram/FaultRes.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroQuery.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "netdb/core/NetworkTableSet.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/Exception.h"
#include "platform/base/Folders.h"
#include "platform/base/WholeFile.h"
#include "platform/officefiles/Workbook.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "platform/tables/Table.h"
#include "platform/tables/TableNames.h"

#include <QFileInfo>
#include <QUrl>

namespace {

QString Sep() { return QString(ListSeparator()); }

// The four lines every diagram's data start with.
QStringList HeaderLines(const TPhasorStudy &study) {
  return {study.DatabaseLine, study.NetworkName, study.StateName, study.StudyTitle};
}

TDiagramData::TPhasor PhasorOf(const QString &name, const TComplex &value, int sign) {
  return {name, sign * double(value.Real()), sign * double(value.Imaginary())};
}

void AddContribution(TDiagramData &data, const TFaultRes &record, int quantity, int sign) {
  const TComplex &value = record.Values[size_t(quantity - 1)];
  data.Lines << record.Title + Sep() + value.ToText() + Sep() + QString::number(sign);
  data.Phasors.push_back(PhasorOf(record.Title, value, sign));
}

// A faulted branch or winding: its two ends feed the fault.
bool IsFaultedBranch(int typecode) {
  switch (typecode) {
  case tcLine: case tcCable: case tcSeriesElement: case 41: case 42: case 43: case 44:
    return true;
  default:
    return false;
  }
}

// The elements whose contributions a busbar fault lists: the branches and windings, the
// machines, the bus sections, the infeeds and the shunts connected to the busbar.
constexpr int ContributorCodes[] = {2, 3, 14, 7, 8, 9, 10, 15, 41, 42, 43};
constexpr int LastContributorCode = 44;

struct TContributor {
  int Typecode, SeqNo, Busbar1;
};

std::vector<TContributor> ContributorsOf(const TPhasorStudy &study, int busbar) {
  QStringList codes;
  for (int code : ContributorCodes)
    codes << QString::number(code) + QLatin1Char(',');
  TQuery query(WorkingDBAlias);
  query.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("  TYPECODE,"), QStringLiteral("  SEQNO,"),
                           QStringLiteral("  BUSBAR1"), QStringLiteral("FROM"),
                           SqlIdentifier(WorkingTableName(TNetworkTableKind::ED, study.NetId, study.StateId)),
                           QStringLiteral("WHERE"), QStringLiteral("  ( (BUSBAR1=:Busbar) OR"),
                           QStringLiteral("    (BUSBAR2=:Busbar) ) AND"), QStringLiteral("  (CONTROL>-1) AND"),
                           QStringLiteral("  (RECTYPE>-1) AND"),
                           QStringLiteral("  (TYPECODE IN (") + codes.join(QString()) +
                               QString::number(LastContributorCode) + QStringLiteral(") )")});
  query.ParamByName(QStringLiteral("Busbar")).SetAsInteger(busbar);
  query.Open();
  std::vector<TContributor> rows;
  for (; !query.Eof(); query.Next())
    rows.push_back({query.FieldByName(QStringLiteral("TYPECODE")).AsInteger(),
                    query.FieldByName(QStringLiteral("SEQNO")).AsInteger(),
                    query.FieldByName(QStringLiteral("BUSBAR1")).AsInteger()});
  return rows;
}

// Which end of a contributor feeds the busbar, and whether its current counts into the
// busbar (1) or out of it (-1).
std::pair<int, int> ContributionOf(const TContributor &row, int busbar, bool survey) {
  const bool firstEnd = row.Busbar1 == busbar;
  switch (row.Typecode) {
  case tcLine: case tcCable: case tcSeriesElement:
    return {EndTypecode(row.Typecode, firstEnd ? 1 : 2), -1};
  case tcSynchronousMachine: case tcInductionMachine:
    return {row.Typecode, 1};
  case tcBusSection:
    if (firstEnd)
      return {row.Typecode, -1};
    return {survey ? EndTypecode(tcBusSection, 2) : row.Typecode, 1};
  default:
    return {row.Typecode, -1};
  }
}

} // namespace

const std::array<const char *, 7> &VectorQuantityNames() {
  static const std::array<const char *, 7> names = {"Phase L1",          "Phase L2",          "Phase L3", "Positive Sequence",
                                                    "Negative Sequence", "Zero Sequence",     "Residual"};
  return names;
}

int PhasorEndCode(int typecode, int end) {
  return typecode == tcTransformer ? 40 + end : EndTypecode(typecode, end);
}

std::unique_ptr<TFaultRes> LoadFaultSummary(const TPhasorStudy &study) {
  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, study.NetId, study.StateId));
  sr.SetReadOnly(true);
  sr.Open();
  if (!sr.FindKey({study.NetId, study.StateId, study.StudyType, study.StudySeq, study.StudyStage, 0}))
    return nullptr;
  return std::make_unique<TFaultRes_Summary>(sr);
}

TDiagramData PhasorData(const TPhasorStudy &study, const TFaultRes &record) {
  TDiagramData data;
  data.Lines = HeaderLines(study) << record.Title << record.UnitText;
  for (size_t i = 0; i < record.Values.size(); ++i) {
    data.Lines << record.Values[i].ToText();
    data.Phasors.push_back(PhasorOf(QLatin1String(VectorQuantityNames()[i]), record.Values[i], 1));
  }
  return data;
}

TDiagramData VectorData(const TPhasorStudy &study, int typecode, int seqNo, int faultBusbar, int quantity,
                        int hitBusbar) {
  TDiagramData data;
  data.Lines = HeaderLines(study) << QLatin1String(VectorQuantityNames()[size_t(quantity - 1)]) +
                                         QStringLiteral(" Current (kA)");
  const bool survey = study.SetupValue2 == 2;
  TFaultRes_Element records(study.NetId, study.StateId, study.StudyType, study.StudySeq, study.StudyStage);
  if (IsFaultedBranch(typecode)) {
    data.Lines << QStringLiteral("3");
    for (int end : {1, 2}) {
      records.Load(EndTypecode(typecode, end), seqNo);
      AddContribution(data, records, quantity, 1);
    }
  } else {
    const std::vector<TContributor> rows = ContributorsOf(study, faultBusbar);
    data.Lines << QString::number(rows.size() + 1);
    for (const TContributor &row : rows) {
      const auto [code, sign] = ContributionOf(row, faultBusbar, survey);
      records.Load(code, row.SeqNo);
      AddContribution(data, records, quantity, sign);
    }
  }
  if (survey) {
    records.Load(tcBusbar, hitBusbar);
    AddContribution(data, records, quantity, 1);
  } else if (const std::unique_ptr<TFaultRes> summary = LoadFaultSummary(study)) {
    AddContribution(data, *summary, quantity, 1);
  }
  return data;
}

QString WriteDiagramData(const QString &csvFileName, const TDiagramData &data, const QString &chartTitle) {
  try {
    const QString folder = Folders::UserWorkFolder();
    Folders::EnsurePrivateFolder(folder);
    const QString csv = folder + QLatin1Char('/') + csvFileName;
    if (QString reason; !WriteWholeFile(csv, data.Lines.join(QLatin1Char('\n')).toUtf8() + '\n', &reason))
      throw Exception(QStringLiteral("Unable to write ") + csv + QStringLiteral(": ") + reason);

    TWorkbook book;
    TWorksheet &lines = book.AddSheet(QStringLiteral("Data"));
    for (int i = 0; i < data.Lines.size(); ++i) {
      TWorkbookCell &cell = lines.Cell(i + 1, 1);
      cell.Kind = TWorkbookCell::ckText;
      cell.Text = data.Lines[i];
    }
    // Each phasor is a line of two points, the origin and its tip, in columns of its own.
    TWorksheet &phasors = book.AddSheet(QStringLiteral("Phasors"));
    TWorkbookScatterChart chart;
    chart.Row = 1;
    chart.Column = 5;
    chart.Title = chartTitle;
    chart.XAxisTitle = QStringLiteral("Real");
    chart.YAxisTitle = QStringLiteral("Imaginary");
    const auto number = [&](int row, int column, double value) {
      TWorkbookCell &cell = phasors.Cell(row, column);
      cell.Kind = TWorkbookCell::ckNumber;
      cell.Number = value;
    };
    int row = 1;
    for (const TDiagramData::TPhasor &phasor : data.Phasors) {
      TWorkbookCell &name = phasors.Cell(row, 1);
      name.Kind = TWorkbookCell::ckText;
      name.Text = phasor.Name;
      number(row, 2, 0);
      number(row, 3, 0);
      number(row + 1, 2, phasor.Real);
      number(row + 1, 3, phasor.Imaginary);
      chart.Series.push_back({phasor.Name, {row, 2, row + 1, 2}, {row, 3, row + 1, 3}});
      row += 2;
    }
    phasors.AddScatterChart(chart);
    const QString workbook = folder + QLatin1Char('/') + QFileInfo(csvFileName).completeBaseName() + QStringLiteral(".xlsx");
    book.Save(workbook);
    ShellService().OpenUrl(QUrl::fromLocalFile(workbook));
    return workbook;
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
    return {};
  }
}
