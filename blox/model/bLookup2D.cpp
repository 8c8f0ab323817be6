#include "blox/model/bLookup2D.h"

#include "blox/core/RecObj.h"
#include "blox/model/BlockDialogs.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "blox/model/bCurves.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double ScanStep = 0.1;
constexpr double NotFound = -1000;
constexpr int MaxHalvings = 100;
constexpr double TargetTolerance = 1e-6;
constexpr double RelativeFrom = 0.01;
constexpr int32_t BodyRecordType = 74747;
constexpr int BodySlots = 20;
constexpr int NameWidth = 20;
constexpr const char *CornerText = "NotUsed";

bool Before(const T2DCell &A, const T2DCell &B) { return A.Row != B.Row ? A.Row < B.Row : A.Column < B.Column; }

} // namespace

double ClampToRange(double ABound1, double ABound2, double AValue) {
  return std::clamp(AValue, std::min(ABound1, ABound2), std::max(ABound1, ABound2));
}

double FindArgumentOfTarget(const std::function<double(double)> &AValue, double AFirst, double ALast, double ATarget) {
  // The step count is the whole part of the quotient taken in extended precision, where the
  // double 0.1 makes 27 / 0.1 fall just below 270.
  const int steps = int(std::floor((static_cast<long double>(ALast) - AFirst) / static_cast<long double>(ScanStep))) + 1;
  double lower = AFirst;
  double h = AValue(lower);
  if (h == ATarget)
    return lower;
  bool bracketed = false;
  for (int k = 1; k <= steps; ++k) {
    const double y = AFirst + k * ScanStep;
    const double v = AValue(y);
    if (v == ATarget)
      return y;
    if ((h < ATarget && ATarget < v) || (v < ATarget && ATarget < h)) {
      bracketed = true;
      break;
    }
    h = v;
    lower = y;
  }
  if (!bracketed)
    return NotFound;
  double step = ScanStep;
  for (int halvings = 1;; ++halvings) {
    step /= 2;
    const double y = lower + step;
    const double v = AValue(y);
    if (v == ATarget)
      return y;
    if ((v - ATarget) * (h - ATarget) > 0) {
      lower = y;
      h = v;
    }
    if (halvings > MaxHalvings || lower + step == lower)
      break;
  }
  const double error = ATarget <= RelativeFrom ? ATarget - h : (ATarget - h) / ATarget;
  if (std::fabs(error) <= TargetTolerance)
    return lower;
  ShowErrorMessage(QStringLiteral("Error (") + QString::number(error, 'E', 4) +
                   QStringLiteral(") greater than limit in GetThetaFromGeCurve"));
  return NotFound;
}

// --- The table ---

void T2DTable::Clear() {
  FCells.clear();
  Title = QStringLiteral("Not initialised");
  ColumnCount = 0;
  RowCount = 0;
}

void T2DTable::AddCell(const T2DCell &ACell) {
  const auto at = std::lower_bound(FCells.begin(), FCells.end(), ACell, Before);
  if (at != FCells.end() && at->Row == ACell.Row && at->Column == ACell.Column)
    throw EBloxBlock(QStringLiteral("The table already has a cell at column %1, row %2").arg(ACell.Column).arg(ACell.Row));
  FCells.insert(at, ACell);
}

void T2DTable::RecomputeSize() {
  if (FCells.empty()) {
    ColumnCount = RowCount = -1;
    return;
  }
  int32_t columns = 0, rows = 0;
  for (const T2DCell &c : FCells) {
    columns = std::max(columns, c.Column);
    rows = std::max(rows, c.Row);
  }
  ColumnCount = columns + 1;
  RowCount = rows + 1;
}

double T2DTable::Value(int I, int J) const {
  const long index = long(I) + long(J) * ColumnCount;
  if (index >= 0 && index < long(FCells.size()) && FCells[size_t(index)].Column == I && FCells[size_t(index)].Row == J)
    return FCells[size_t(index)].Value;
  const T2DCell key{I, J, 0};
  const auto at = std::lower_bound(FCells.begin(), FCells.end(), key, Before);
  if (at == FCells.end() || at->Column != I || at->Row != J)
    throw EBloxBlock(QStringLiteral("The table \"%1\" has no cell at column %2, row %3").arg(Title).arg(I).arg(J));
  return at->Value;
}

QString T2DTable::CheckXValues() const {
  for (int i = 2; i <= XCount(); ++i)
    if (!(XValue(i) > XValue(i - 1)))
      return QStringLiteral("T2DTable.SaveToFile: X value order error at column %1").arg(i);
  return {};
}

QString T2DTable::CheckYValues() const {
  for (int j = 2; j <= YCount(); ++j)
    if (!(YValue(j) > YValue(j - 1)))
      return QStringLiteral("T2DTable.SaveToFile: Y value order error at row %1").arg(j);
  return {};
}

bool T2DTable::LoadFromFile(const QString &AFileName, QString &AError) {
  AError.clear();
  if (!QFileInfo::exists(AFileName)) {
    AError = QStringLiteral("In T2DTable.LoadFromFile - File ") + DoubleQuoteStr(AFileName) + QStringLiteral(" does not exist");
    return false;
  }
  Clear();
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    AError = QStringLiteral("In T2DTable.LoadFromFile - File ") + DoubleQuoteStr(AFileName) + QStringLiteral(" cannot be read");
    return false;
  }
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  for (QString &line : lines)
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
  while (!lines.isEmpty() && lines.back().isEmpty())
    lines.removeLast();
  if (lines.size() < 3) {
    AError = QStringLiteral("T2DTable.LoadFromFile: Not enough lines in file ") + DoubleQuoteStr(AFileName);
    return false;
  }
  TDelimitedString fields;
  fields.SetDelimiter(ListSeparator());
  fields.SetText(lines[0]);
  Title = fields.GetStrField(0);
  RowCount = int32_t(lines.size() - 1);
  for (int n = 2; n <= lines.size() && AError.isEmpty(); ++n) {
    const int row = n - 2;
    fields.SetText(lines[n - 1]);
    if (fields.Count() < 2) {
      AError = QStringLiteral("T2DTable.LoadFromFile: Not enough columns in line %1 of file ").arg(n) + DoubleQuoteStr(AFileName);
      break;
    }
    if (n == 2) {
      ColumnCount = fields.Count();
    } else if (fields.Count() != ColumnCount) {
      AError = QStringLiteral("In T2DTable.LoadFromFile: Number of columns in line %1 of file ").arg(n) + DoubleQuoteStr(AFileName) +
               QStringLiteral(" not equal to number in second row");
      break;
    }
    for (int c = 0; c < fields.Count(); ++c) {
      if (n == 2 && c == 0) {
        if (fields.GetStrField(0).compare(QLatin1String(CornerText), Qt::CaseInsensitive) != 0) {
          AError = QStringLiteral("T2DTable.LoadFromFile: First cell (") + fields.GetStrField(0) +
                   QStringLiteral(") in second row not equal to ") + DoubleQuoteStr(QLatin1String(CornerText)) +
                   QStringLiteral(" in file ") + DoubleQuoteStr(AFileName);
          break;
        }
        AddCell({0, 0, 0});
        continue;
      }
      try {
        AddCell({c, row, fields.FieldIsEmpty(c) ? 0.0 : fields.GetFloatField(c)});
      } catch (const std::exception &e) {
        AError = QStringLiteral("TDTable.LoadFromFile: Column No.%1: Line No.%2: ").arg(c + 1).arg(n) + MessageOf(e);
        break;
      }
    }
  }
  if (AError.isEmpty())
    AError = CheckXValues();
  if (AError.isEmpty())
    AError = CheckYValues();
  return AError.isEmpty();
}

bool T2DTable::SaveToFile(const QString &AFileName, QString &AError) const {
  AError.clear();
  QByteArray text;
  QString title = Title;
  if (title.contains(ListSeparator()) || title.contains(QLatin1Char('"')))
    title = DoubleQuoteStr(title);
  text += title.toUtf8() + "\r\n";
  for (int j = 0; j < RowCount; ++j) {
    QStringList fields;
    for (int k = 0; k < ColumnCount; ++k) {
      const long index = long(k) + long(j) * ColumnCount;
      if (index >= long(FCells.size()) || FCells[size_t(index)].Column != k || FCells[size_t(index)].Row != j) {
        const T2DCell found = index < long(FCells.size()) ? FCells[size_t(index)] : T2DCell{-1, -1, 0};
        AError = QStringLiteral("In T2DTable.SaveToFile - Index error: ix : iY = %1 : %2 -- k : j = %3 : %4")
                     .arg(found.Column)
                     .arg(found.Row)
                     .arg(k)
                     .arg(j);
        return false;
      }
      fields.append(j == 0 && k == 0 ? QString::fromLatin1(CornerText) : FloatToFixed6(FCells[size_t(index)].Value));
    }
    text += fields.join(ListSeparator()).toUtf8() + "\r\n";
  }
  QFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
    AError = QStringLiteral("Exception raised in T2DTable.SaveFile(") + AFileName + QStringLiteral(") : \n") +
             file.errorString();
    return false;
  }
  return true;
}

void T2DTable::Indices(double AValue, int ACount, const std::function<double(int)> &AAt, const char *AAxis, int &A1,
                       int &A2) {
  A1 = A2 = 1;
  if (ACount < 2)
    return;
  if (AValue >= AAt(ACount)) {
    A1 = A2 = ACount;
    return;
  }
  if (AValue <= AAt(1))
    return;
  for (int k = 1; k < ACount; ++k)
    if (AAt(k) < AValue && AValue <= AAt(k + 1)) {
      A1 = k;
      A2 = k + 1;
      return;
    }
  ShowErrorMessage(QStringLiteral("Serious logic error in ") + QLatin1String(AAxis));
}

void T2DTable::GetXIndices(double X, int &I1, int &I2) const {
  Indices(X, XCount(), [this](int i) { return XValue(i); }, "GetXIndices", I1, I2);
}

void T2DTable::GetYIndices(double Y, int &J1, int &J2) const {
  Indices(Y, YCount(), [this](int j) { return YValue(j); }, "GetYIndices", J1, J2);
}

double T2DTable::GetValue(double X, double Y) const {
  // A table read from records was never order-checked: it is refused here rather than answer
  // a plausible value from a wrong bracket.
  for (const QString &order : {CheckXValues(), CheckYValues()})
    if (!order.isEmpty())
      throw EBloxBlock(QStringLiteral("Serious logic error in GetValue : ") + order.mid(order.indexOf(QLatin1Char(' ')) + 1));
  int i1 = 1, i2 = 1, j1 = 1, j2 = 1;
  GetXIndices(X, i1, i2);
  GetYIndices(Y, j1, j2);
  const auto positive = [](double AD, const char *AName) {
    if (!(AD > 0))
      throw EBloxBlock(QStringLiteral("Serious logic error in GetValue : %1 <= 0.0 ").arg(QLatin1String(AName)));
  };
  if (i1 == i2 && j1 == j2)
    return Value(i1, j1);
  if (j1 == j2) {
    const double dx1 = X - XValue(i1), dx2 = XValue(i2) - XValue(i1);
    positive(dx1, "dX1");
    positive(dx2, "dX2");
    return Value(i1, j1) + dx1 * (Value(i2, j1) - Value(i1, j1)) / dx2;
  }
  const double dy1 = Y - YValue(j1), dy2 = YValue(j2) - YValue(j1);
  positive(dy1, "dY1");
  positive(dy2, "dY2");
  const double a = Value(i1, j1) + dy1 * (Value(i1, j2) - Value(i1, j1)) / dy2;
  if (i1 == i2)
    return a;
  const double dx1 = X - XValue(i1), dx2 = XValue(i2) - XValue(i1);
  positive(dx1, "dX1");
  positive(dx2, "dX2");
  const double b = Value(i2, j1) + dy1 * (Value(i2, j2) - Value(i2, j1)) / dy2;
  return a + dx1 * (b - a) / dx2;
}

double T2DTable::GetThetaFromGeCurve(double X, double ATarget) const {
  const double x = ClampToRange(XValue(1), XValue(XCount()), X);
  return FindArgumentOfTarget([&](double y) { return GetValue(x, y); }, YValue(1), YValue(YCount()), ATarget);
}

bool T2DTable::WriteFragment(int &ACursor, TRecObj &ARec) const {
  if (ACursor >= CellCount())
    return false;
  const int count = std::min(BodySlots, CellCount() - ACursor);
  for (int k = 0; k < count; ++k) {
    const T2DCell &c = FCells[size_t(ACursor + k)];
    ARec.AddI4(c.Column);
    ARec.AddI4(c.Row);
    ARec.AddR4(c.Value);
  }
  ACursor += count;
  return true;
}

void T2DTable::ReadFragment(TRecObj &ARec) {
  ARec.GetType();
  for (int k = 0; k < BodySlots; ++k) {
    T2DCell c;
    ARec.GetI4(c.Column);
    ARec.GetI4(c.Row);
    ARec.GetR4(c.Value);
    if (c.Column == 0 && c.Row == 0 && c.Value == 0 && !FCells.empty())
      continue;
    AddCell(c);
  }
}

// --- The block ---

Tb2D::Tb2D(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight) : Tb_1_1(AbCode, AOwner, AWidth, AHeight) {
  TableName = Table.Title;
  FrameAndCaption = false;
}

void Tb2D::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_1::ReadParametersFromText(ALine);
  Caption = ALine.GetStrField(12);
  TableName = ALine.GetStrField(13);
  SetUpPending = false;
}

void Tb2D::WriteParametersAsText(QString &ALine) {
  Tb_1_1::WriteParametersAsText(ALine);
  AppendField(ALine, Caption);
  AppendField(ALine, TableName);
}

void Tb2D::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_1::WriteBodyRecords(ARec);
  ARec.AddChars(Caption, NameWidth);
  ARec.AddChars(TableName, NameWidth);
  FragmentCursor = 0;
}

void Tb2D::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_1::ReadBodyRecord(ARec);
  ARec.GetChars(Caption, NameWidth);
  QString name;
  ARec.GetChars(name, NameWidth);
  TableName = KeepIdentifierChars(name);
  Table.SetTitle(TableName);
  SetUpPending = false;
}

void Tb2D::GetPositionDataFromEndRecord(TRecObj &ARec) {
  try {
    Tb_1_1::GetPositionDataFromEndRecord(ARec);
    Table.RecomputeSize();
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("Tb2D.GetPositionDataFromEndRecord"), MessageOf(e), QString());
  }
}

bool Tb2D::WriteBodyDataRecord(TRecObj &ARec) {
  try {
    ARec.Clear();
    ARec.AddType(BodyRecordType);
    return Table.WriteFragment(FragmentCursor, ARec);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("Tb2D.WriteBodyDataRecord"), MessageOf(e), QString());
    return false;
  }
}

void Tb2D::GetDataFromBodyRecord(int ANumber, TRecObj &ARec) {
  try {
    Table.ReadFragment(ARec);
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("Tb2D.GetDataFromBodyRecord"), MessageOf(e), QString());
  }
}

void Tb2D::DumpBodyDataRecord(TRecObj &ARec, QStringList &ALines) {
  ARec.ResetCursor();
  QString tag;
  int32_t type = 0;
  ARec.GetBase(tag, type);
  QString line = tag + QLatin1Char(',') + QString::number(type);
  for (int k = 0; k < BodySlots; ++k) {
    int32_t column = 0, row = 0;
    double value = 0;
    ARec.GetI4(column);
    ARec.GetI4(row);
    ARec.GetR4(value);
    line += QStringLiteral(",%1,%2,").arg(column).arg(row) + QString::number(value, 'E', 6);
  }
  ALines.append(line);
}

void Tb2D::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale <= MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawTextAt(ACanvas, AScale, (Width - TextWidth(ACanvas, Caption, AScale)) / 2, (Height - TextHeight(ACanvas, AScale)) / 2,
             Caption);
  ACanvas.restore();
}

void Tb2D::EnableEditMode() {
  Editing = true;
  TBlockDialogs::TLookupTableChoice choice;
  choice.Label = LabelEdit().Text().trimmed();
  choice.Caption = Caption;
  choice.TableName = TableName;
  choice.BlockTable = &Table;
  if (BlockDialogs().ChooseLookupTable(choice)) {
    Staging = choice.NewTable;
    Caption = choice.Caption.left(NameWidth);
    LabelEdit().SetText(choice.Label);
    Label = choice.Label.left(MaxLabelLength);
    SetUpPending = false;
  } else {
    Staging.Clear();
  }
  BlockDialogs().EditDialogClosed(*this, !SetUpPending);
}

int Tb2D::DisableEditMode(int AMode) {
  try {
    const int result = Tb_1_1::DisableEditMode(AMode);
    if (AMode == 2 && EditValuesValid() && Staging.CellCount() > 0) {
      Table = Staging;
      TableName = Table.Title;
      Staging.Clear();
    }
    return AMode == 1 || (AMode == 2 && EditValuesValid()) ? result : 0;
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("Tb2D.DisableEditMode"), MessageOf(e), QString());
    return 0;
  }
}

double Tb2D::OutputValueFromInputs() {
  try {
    return Table.GetValue(Inputs[1].Value, Inputs[2].Value);
  } catch (const EBloxBlock &e) {
    throw EBloxBlock(QStringLiteral("TwoDLookUp block %1 (table %2): ").arg(SeqNo).arg(TableName) + MessageOf(e));
  }
}

void Tb2D::StepBack(float ATime) { TraceStepBack(ATime); }

bool Tb2D::CanAndHaveSetInput2() {
  const double y = Table.GetThetaFromGeCurve(Inputs[1].Value, Inputs[0].Value);
  if (y >= 0) {
    Inputs[2].Value = y;
    Inputs[2].Known = true;
    return true;
  }
  BloxTrace(QStringLiteral("TwoDTable.GetSecondInput(") + BloxTextNumber(Inputs[1].Value) + QLatin1Char(',') +
            BloxTextNumber(Inputs[0].Value) + QStringLiteral(") failed "));
  return false;
}
