// The grading window's study results: the results table an output page prints in place of the
// legend, the results windows of a post-protection graph's curves and a curve's properties.

#include "protection/studies/grading/PGCurves.h"

#include "diagram/NetDiagWin.h"
#include "foundation/ElementTypes.h"
#include "foundation/KavroDBTables.h"
#include "foundation/MessageBoxes.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "network/NetUtils.h"
#include "network/Network.h"
#include "network/ViewingOptions.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "protection/models/Frm_WithstandResults.h"
#include "protection/models/GraphBoxDialogs.h"
#include "protection/models/core/MsNetDevice.h"
#include "protection/models/core/PgGraph.h"
#include "protection/models/core/PgGrid.h"
#include "protection/models/core/WithstandCurve.h"
#include "protection/studies/grading/PGCurvesOpeners.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int ProtectionStudyType = 5;
constexpr int ResultsContext = 13005;

// A row label with two variants, "first \ second", gives the one asked for.
QString LabelVariant(const QString &text, int variant) {
  const QStringList parts = text.split(QStringLiteral(" \\ "));
  return parts.size() == 2 ? parts[variant == 2 ? 1 : 0] : text;
}

QString DeviceTypeText(int subclass) {
  switch (subclass) {
  case 4:
  case 400:
  case 4000: return QStringLiteral("Relay");
  case 11: return QStringLiteral("Fuse");
  case 12: return QStringLiteral("Circuit Breaker (IR)");
  case 13: return QStringLiteral("Auto Recloser");
  case 14: return QStringLiteral("Circuit Breaker (DA)");
  case 15: return QStringLiteral("Circuit Breaker (MC)");
  case 16: return QStringLiteral("Miniature Circuit Breaker");
  default: return {};
  }
}

} // namespace

int MapResultRow(int place) {
  static constexpr int rows[8] = {5, 2, 3, 4, 7, 6, 1, 8};
  return place >= 0 && place < 8 ? rows[place] : 0;
}

bool ResultsColumns(int subclass, int intval4, int intval5, std::vector<int> &messages, int &labelVariant) {
  messages.clear();
  labelVariant = 1;
  if (subclass == 4 || subclass == 40 || subclass == 400 || subclass == 4000) {
    static constexpr std::pair<int, int> kinds[] = {{1, 1112}, {4, 1113}, {2, 1114}, {16, 1115},
                                                    {32, 1116}, {64, 1117}, {8, 1118}};
    for (const auto &[bit, message] : kinds)
      if (intval5 & bit)
        messages.push_back(message);
  } else if (subclass >= 17 && subclass <= 19 && intval4 != 0)
    messages = {1118};
  else {
    messages = {1112, 1113, 1114};
    if (subclass < 17 || subclass > 19)
      labelVariant = 2;
  }
  return messages.size() <= 4;
}

TpgShownStudy ShownProtectionStudy(int networkId, int stateId) {
  TpgShownStudy shown;
  for (const TDiagramWindowSlot &slot : ListDiagramWindowSlots())
    if (slot.NetId == networkId && slot.StateId == stateId && slot.ShownStudyType == ProtectionStudyType)
      shown = {ProtectionStudyType, slot.ShownStudySeq, slot.ShownStudyStage};
  return shown;
}

bool TPGCurvesForm::MakeResultsTable(TpgResultsTable &table) const {
  table = {};
  int typeCode = 0, seqNo = 0, subclass = 0;
  TWithstandCurve *withstand = nullptr;
  const int index = FGrid ? FGrid->GetCurveListIndex(1) : -1;
  const TpgGraph *graph = CurveGraph(1) ? CurveGraph(1) : CurveGraph(11);
  switch (FGrid ? FGrid->GetCurveKind(1) : 0) {
  case pgdkSingleStage:
    if (!graph)
      throw Exception(QStringLiteral("TPGCurvesForm.PrintLegend: invalid devtype"));
    typeCode = tcProtectionDevice;
    seqNo = graph->SeqNo;
    subclass = graph->Subclass;
    break;
  case pgdkMultiStage: {
    const TMsNetDevice *device = FMultiStage->GetDevice(index);
    typeCode = tcProtectionDevice;
    seqNo = device->SeqNo;
    subclass = device->Subclass;
    break;
  }
  case pgdkWithstand:
    withstand = FWithstand->GetItem(index);
    typeCode = withstand->Typecode;
    seqNo = withstand->SeqNo;
    break;
  default:
    throw Exception(QStringLiteral("TPGCurvesForm.PrintLegend: invalid devtype"));
  }
  const TpgShownStudy study = ShownProtectionStudy(FNetworkId, FStateId);
  TTable_ER results(FNetworkId, FStateId, study.Type, study.Seq);
  // A device without a result row in the study shows its table without values.
  results.SetRaiseErrorIfNotFound(false);
  results.LocateElement(typeCode, seqNo, study.Stage);
  const bool found = results.ElementFound();
  int intval4 = 0, intval5 = 0;
  if (FElementTable && FElementTable->Locate(QStringLiteral("TYPECODE;SEQNO"), {typeCode, seqNo})) {
    intval4 = FElementTable->FieldByName(QStringLiteral("INTVAL4")).AsInteger();
    intval5 = FElementTable->FieldByName(QStringLiteral("INTVAL5")).AsInteger();
  }
  std::vector<int> columns;
  int variant = 1;
  if (!ResultsColumns(subclass, intval4, intval5, columns, variant))
    return false;
  for (int message : columns)
    table.Titles << GetMessageText(6, ResultsContext, message);
  table.Values.resize(columns.size());
  if (typeCode == tcProtectionDevice) {
    static constexpr int labels[8] = {1101, 1102, 1103, 1104, 1105, 1106, 1107, 1110};
    for (size_t r = 0; r < 8; ++r)
      table.Labels[r] = LabelVariant(GetMessageText(6, ResultsContext, labels[r]), variant);
    const auto real = [&results](int n) { return results.FieldByName(QStringLiteral("REALVAL%1").arg(n)).AsFloat(); };
    for (size_t k = 0; found && k < columns.size(); ++k) {
      std::array<QString, 8> &values = table.Values[k];
      const int base = int(k) * 8;
      values[0] = QString::number(std::lround(real(base + 1)));
      for (int r = 2; r <= 7; ++r)
        values[size_t(r - 1)] = FormatRealTrimmed(3, real(base + r));
      values[7] = QString::number(results.FieldByName(QStringLiteral("INTVAL1")).AsInteger());
    }
  } else if (typeCode == tcCable && withstand) {
    table.Labels[4] = GetMessageText(6, 8034, 1);
    table.Labels[1] = GetMessageText(6, 8034, 2);
    for (size_t k = 0; k < columns.size(); ++k) {
      table.Values[k][4] = withstand->GetResultCurrentText(int(k));
      table.Values[k][1] = withstand->GetResultPercentText(int(k));
    }
  } else
    throw Exception(QStringLiteral("TPGCurvesForm.PrintLegend: invalid typecode"));
  return true;
}

// One column of the table per fault kind, four side by side (one stacked, the columns then
// one below another); each its title, then the rows in their printed order.
void TPGCurvesForm::PrintResultsTable(QPainter &canvas, bool stacked, double scale, const QRect &rect) {
  TpgResultsTable table;
  if (!MakeResultsTable(table))
    return;
  canvas.save();
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(std::max(1, RoundHalfEven(8 * scale)));
  canvas.setFont(font);
  canvas.setPen(Qt::black);
  const QFontMetrics metrics(font, canvas.device());
  const int L = RoundHalfEven(1.2 * metrics.height());
  const int columns = stacked ? 1 : 4;
  const int W = RoundHalfEven(rect.width() * 0.98 / columns);
  int labelX = rect.left() + RoundHalfEven(W / (stacked ? 16.0 : 14.0));
  int valueX = rect.left() + W - RoundHalfEven(W / (stacked ? 4.0 : 6.0));
  int y = RoundHalfEven(0.5 * L + rect.top());
  // Texts are placed by their top.
  const auto write = [&canvas, &metrics](int x, int top, const QString &text) {
    canvas.drawText(x, top + metrics.ascent(), text);
  };
  for (size_t k = 0; k < table.Values.size(); ++k) {
    write(labelX, y, table.Titles[int(k)]);
    y += RoundHalfEven(1.5 * L);
    for (int place = 0; place < 8; ++place) {
      const size_t row = size_t(MapResultRow(place) - 1);
      write(labelX, y, table.Labels[row]);
      write(valueX, y, table.Values[k][row]);
      y += L;
    }
    if (stacked)
      y += RoundHalfEven(1.5 * L);
    else {
      y = rect.top() + RoundHalfEven(0.5 * L);
      labelX += W;
      valueX += W;
    }
  }
  canvas.restore();
}

void TPGCurvesForm::SetResultsStudy(int studySeq, int studyStage) {
  FResultsStudySeq = studySeq;
  FResultsStudyStage = studyStage;
}

QWidget *TPGCurvesForm::ResultsWindow(int curve) const {
  return curve >= 1 && curve <= 20 ? FResultsWindows[size_t(curve)].data() : nullptr;
}

// A curve's results window opens once and is shown again while it is open.
void TPGCurvesForm::ShowDeviceResults() {
  const int curve = FHoveredCurve;
  if (!FGrid || curve < 1 || curve > 20)
    return;
  if (QWidget *open = FResultsWindows[size_t(curve)]) {
    open->show();
    open->raise();
    return;
  }
  const int index = FGrid->GetCurveListIndex(curve);
  QWidget *window = nullptr;
  try {
    switch (FGrid->GetCurveKind(curve)) {
    case pgdkSingleStage:
    case pgdkMultiStage: {
      TPDResultsRequest request;
      request.Owner = this;
      request.NetworkId = FNetworkId;
      request.StateId = FStateId;
      request.StudyType = ProtectionStudyType;
      request.StudySeq = FResultsStudySeq;
      request.Stage = FResultsStudyStage;
      request.TypeCode = tcProtectionDevice;
      if (const TpgGraph *graph = CurveGraph(curve)) {
        request.SeqNo = graph->SeqNo;
        request.Subclass = graph->Subclass;
      } else if (FMultiStage) {
        request.SeqNo = FMultiStage->GetDevice(index)->SeqNo;
        request.Subclass = FMultiStage->GetDevice(index)->Subclass;
      }
      if (FDiagram && FDiagram->Network() && FDiagram->Network()->ViewingOptions)
        request.Decimals = FDiagram->Network()->ViewingOptions->DecimalPlaces;
      window = ShowPDResultsForm(request);
      break;
    }
    case pgdkWithstand:
      if (FWithstand) {
        TWithstandCurve *withstand = FWithstand->GetItem(index);
        withstand->LoadResults(FResultsStudySeq, FResultsStudyStage);
        window = ShowWithstandResults(withstand);
      }
      break;
    default:
      break;
    }
  } catch (const Exception &e) {
    ShowErrorMessage(e.Message());
  }
  FResultsWindows[size_t(curve)] = window;
}

int TPGCurvesForm::CurvePropertyTexts(std::array<QString, 16> &texts) const {
  texts = {};
  const int curve = FHoveredCurve;
  if (!FGrid || curve < 1)
    return 0;
  const int index = FGrid->GetCurveListIndex(curve);
  int count = 0;
  const auto add = [&texts, &count](const QString &name, const QString &value) {
    texts[size_t(count)] = name;
    texts[size_t(count) + 8] = value;
    ++count;
  };
  switch (FGrid->GetCurveKind(curve)) {
  case pgdkSingleStage: {
    const TpgGraph *graph = CurveGraph(curve);
    if (!graph)
      return 0;
    add(QStringLiteral("Device Number:"), QString::number(graph->GraphNumber));
    add(QStringLiteral("Device Type:"), DeviceTypeText(graph->Subclass));
    add(QStringLiteral("Device ID:"), graph->ElementName);
    add(QStringLiteral("Parent ID:"), graph->ParentName);
    add(QStringLiteral("Adjacent Busbar:"), graph->BusbarName);
    if (graph->Subclass >= 11 && graph->Subclass <= 16)
      add(QStringLiteral("Rating (A):"), FloatToGeneral5(graph->Rating));
    else if (graph->IsRelay()) {
      add(QStringLiteral("Connection:"), graph->EarthFault ? QStringLiteral("Earth") : QStringLiteral("Phase"));
      add(QStringLiteral("Plug Setting (pu):"), FloatToGeneral5(graph->CurrentSetting));
      add(QStringLiteral("Time Multiplier (pu):"), FloatToGeneral5(graph->TimeMultiplier));
    }
    return count;
  }
  case pgdkMultiStage: {
    if (!FMultiStage)
      return 0;
    QStringList cells;
    const int rows = std::min(FMultiStage->GetDevice(index)->GetInfoRows(cells), 8);
    for (int i = 0; i < rows && 2 * i + 1 < cells.size(); ++i)
      add(cells[2 * i], cells[2 * i + 1]);
    return count;
  }
  case pgdkWithstand:
    if (FWithstand)
      FWithstand->GetItem(index)->DescribeForLegend(texts, count);
    return count;
  default:
    return 0;
  }
}

void TPGCurvesForm::ShowCurveProperties() {
  std::array<QString, 16> texts;
  if (const int count = CurvePropertyTexts(texts); count > 0)
    FillPropBoxForm(texts, count, this);
}
