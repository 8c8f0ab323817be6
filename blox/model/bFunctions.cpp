#include "blox/model/bFunctions.h"

#include "blox/core/RecObj.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/BloxText.h"
#include "foundation/Utils.h"
#include "office/foundation/DelimitedString.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// The record's bytes from the cursor up to its first zero byte (or the record's end), read as
// text; the cursor passes the zero.
QString GetZeroEndedChars(TRecObj &ARec) {
  const int left = RecObjSize - ARec.Cursor();
  if (left <= 0)
    return {};
  const int length = int(strnlen(reinterpret_cast<const char *>(ARec.Data() + ARec.Cursor()), size_t(left)));
  QString text;
  ARec.GetChars(text, std::min(length + 1, left));
  return text;
}

// A field of a text line that is always quoted, so that commas and quotes in it come back.
void AppendQuoted(QString &ALine, const QString &AField) { ALine += QLatin1Char(',') + DoubleQuoteStr(AField); }

} // namespace

// --- Functions ---

TbFunction::TbFunction(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, const QString &ABodyText)
    : Tb_1(AbCode, AOwner, AWidth, AHeight) {
  if (!ABodyText.isEmpty())
    BodyText = ABodyText;
}

QString TbFunction::ForBlockIn(const QString &AOperation) const {
  return QStringLiteral(" for %1 block %2 in ").arg(TypeName).arg(SeqNo) + AOperation;
}

bool TbFunction::CanAndHaveSetUnknownInputValue() {
  if (!Inputs[0].Known || Inputs[1].Known)
    return false;
  double x = 0;
  if (!Inverse(Inputs[0].Value, x))
    return false;
  Inputs[1].Value = x;
  Inputs[1].Known = true;
  return true;
}

bool TbBoundedFunction::CanAndHaveSetUnknownInputValue() {
  if (Inputs[0].Known && std::fabs(Inputs[0].Value) > 1)
    throw EBloxBlock(QStringLiteral("Output greater than 1.0 detected") + ForBlockIn(QStringLiteral("CanAndHaveSetUnknownInputValue")));
  return TbFunction::CanAndHaveSetUnknownInputValue();
}

TbSine::TbSine(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbBoundedFunction(AbCode, AOwner, AWidth, AHeight, QStringLiteral("Sine")) {}

double TbSine::OutputValueFromInputs() { return std::sin(Inputs[1].Value); }

bool TbSine::Inverse(double AY, double &AX) {
  AX = std::asin(AY);
  return true;
}

TbCosine::TbCosine(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbBoundedFunction(AbCode, AOwner, AWidth, AHeight, QStringLiteral("Cos")) {}

double TbCosine::OutputValueFromInputs() { return std::cos(Inputs[1].Value); }

bool TbCosine::Inverse(double AY, double &AX) {
  AX = std::acos(AY);
  return true;
}

TbTangent::TbTangent(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbFunction(AbCode, AOwner, AWidth, AHeight, QStringLiteral("Tan")) {}

double TbTangent::OutputValueFromInputs() { return std::tan(Inputs[1].Value); }

bool TbTangent::Inverse(double AY, double &AX) {
  AX = std::atan(AY);
  return true;
}

TbAbsolute::TbAbsolute(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbFunction(AbCode, AOwner, AWidth, AHeight, QStringLiteral("Abs")) {}

double TbAbsolute::OutputValueFromInputs() { return std::fabs(Inputs[1].Value); }

TbSqrRoot::TbSqrRoot(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbFunction(AbCode, AOwner, AWidth, AHeight, QStringLiteral("Sqrt")) {}

double TbSqrRoot::OutputValueFromInputs() {
  const double x = Inputs[1].Value;
  if (x < 0)
    BloxTrace(QStringLiteral("Input negative") + ForBlockIn(QStringLiteral("CanAndHaveSetUnknownInputValue")));
  return std::sqrt(std::fabs(x));
}

bool TbSqrRoot::Inverse(double AY, double &AX) {
  AX = AY * AY;
  return true;
}

TbSignedSqrRoot::TbSignedSqrRoot(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbFunction(AbCode, AOwner, AWidth, AHeight, QString()) {}

double TbSignedSqrRoot::OutputValueFromInputs() {
  const double x = Inputs[1].Value;
  return x < 0 ? -std::sqrt(-x) : std::sqrt(x);
}

bool TbSignedSqrRoot::Inverse(double AY, double &AX) {
  AX = AY * std::fabs(AY);
  return true;
}

TbNaturalLog::TbNaturalLog(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbFunction(AbCode, AOwner, AWidth, AHeight, QStringLiteral("Ln")) {}

double TbNaturalLog::OutputValueFromInputs() {
  const double x = Inputs[1].Value;
  if (x < 0)
    throw EBloxBlock(QStringLiteral("Input negative") + ForBlockIn(QStringLiteral("CanAndHaveSetUnknownInputValue")));
  if (x == 0)
    throw EBloxBlock(QStringLiteral("Input zero") + ForBlockIn(QStringLiteral("OutputValueFromInputs")));
  return std::log(x);
}

bool TbNaturalLog::Inverse(double AY, double &AX) {
  AX = std::exp(AY);
  return true;
}

TbLogBase10::TbLogBase10(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbFunction(AbCode, AOwner, AWidth, AHeight, QStringLiteral("Log10")) {}

double TbLogBase10::OutputValueFromInputs() {
  const double x = Inputs[1].Value;
  if (x < 0)
    BloxTrace(QStringLiteral("Input negative") + ForBlockIn(QStringLiteral("CanAndHaveSetUnknownInputValue")));
  if (x == 0)
    throw EBloxBlock(QStringLiteral("Input zero") + ForBlockIn(QStringLiteral("OutputValueFromInputs")));
  return std::log10(std::fabs(x));
}

bool TbLogBase10::Inverse(double AY, double &AX) {
  AX = std::pow(10.0, AY);
  return true;
}

TbExponential::TbExponential(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbFunction(AbCode, AOwner, AWidth, AHeight, QStringLiteral("Exp")) {}

double TbExponential::OutputValueFromInputs() { return std::exp(Inputs[1].Value); }

bool TbExponential::Inverse(double AY, double &AX) {
  if (AY < 0)
    return false;
  if (AY == 0)
    throw EBloxBlock(QStringLiteral("Output zero") + ForBlockIn(QStringLiteral("CanAndHaveSetUnknownInputValue")));
  AX = std::log(AY);
  return true;
}

// --- Second-order filter ---

TbSecondOrderFilter::TbSecondOrderFilter(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight), KBox(AOwner, vaLeft, 1, 36, 39), wBox(AOwner, vaLeft, 2, 36, 54),
      dBox(AOwner, vaLeft, 3, 36, 69) {
  KBox.Show(K);
  wBox.Show(w);
  dBox.Show(d);
  FrameAndCaption = false;
  ParamCount = 3;
}

double TbSecondOrderFilter::OutputValueFromInputs() {
  throw EBloxBlock(QStringLiteral("TbSecondOrderFilter not yet fully implemented"));
}

bool TbSecondOrderFilter::CanAndHaveSetUnknownInputValue() {
  throw EBloxBlock(QStringLiteral("TbSecondOrderFilter not yet fully implemented"));
}

void TbSecondOrderFilter::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 11, {{K, KBox}, {w, wBox}, {d, dBox}});
}

void TbSecondOrderFilter::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{K, KBox}, {w, wBox}, {d, dBox}});
}

void TbSecondOrderFilter::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{K, KBox}, {w, wBox}, {d, dBox}});
}

void TbSecondOrderFilter::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{K, KBox}, {w, wBox}, {d, dBox}});
}

void TbSecondOrderFilter::EnableEditMode() {
  Tb_1::EnableEditMode();
  OpenBoxes({&KBox, &wBox, &dBox});
}

int TbSecondOrderFilter::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1::DisableEditMode(AMode), {{K, KBox}, {w, wBox}, {d, dBox}});
}

void TbSecondOrderFilter::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, 1);
  const double th = TextHeight(ACanvas, 1);
  const int boxX = BloxRound(TextWidth(ACanvas, QStringLiteral("w ="), 1) + 14);
  SetFontSize(ACanvas, SmallFontSize, AScale);
  DrawTextAt(ACanvas, AScale, 37, 5, QStringLiteral("K * w^2"));
  DrawLine(ACanvas, AScale, {4, th + 7}, {Width - 4.0, th + 7});
  DrawTextAt(ACanvas, AScale, 5, th + 9, QStringLiteral("(s^2 + 2dws + w^2)"));
  DrawLine(ACanvas, AScale, {0, 35}, {double(Width), 35});
  const double rows[] = {39, th + 41, 2 * th + 43};
  const QString names[] = {QStringLiteral("K ="), QStringLiteral("w ="), QStringLiteral("d =")};
  TParamBox *boxes[] = {&KBox, &wBox, &dBox};
  for (int i = 0; i < 3; ++i) {
    DrawTextAt(ACanvas, AScale, 10, rows[i], names[i]);
    boxes[i]->SetOffset(boxX, BloxRound(rows[i]));
    PlaceBox(*boxes[i], AScale);
    if (!IsEditing())
      DrawBoxText(ACanvas, AScale, *boxes[i]);
  }
  ACanvas.restore();
}

// --- Formulas ---

TbFormulaBase::TbFormulaBase(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight,
                             const QStringList &ADefaults, const QString &AKindMessage)
    : Tb_1(AbCode, AOwner, AWidth, AHeight), FKindMessage(AKindMessage) {
  int tab = 1;
  for (const QString &text : ADefaults) {
    FFormulas.push_back({text, TParamBox::TextBox(AOwner, vaCentre, tab++, 0, 0)});
    FFormulas.back().Box.Edit().SetText(text);
  }
  FrameAndCaption = false;
  ParamCount = int(FFormulas.size());
}

double TbFormulaBase::OutputValueFromInputs() { throw EBloxBlock(FKindMessage + QStringLiteral(" not yet fully implemented")); }

bool TbFormulaBase::CanAndHaveSetUnknownInputValue() {
  throw EBloxBlock(FKindMessage + QStringLiteral(" not yet fully implemented"));
}

void TbFormulaBase::SetFormulas(const QStringList &ATexts) {
  int bytes = 0;
  for (const QString &text : ATexts)
    bytes += int(text.size()) + 1;
  if (bytes > FormulaBytes)
    throw EBloxBlock(QStringLiteral("The formulas of block %1 (%2) take %3 characters with their ends; a model record "
                                    "holds %4")
                         .arg(SeqNo)
                         .arg(TypeName)
                         .arg(bytes)
                         .arg(FormulaBytes));
  for (size_t i = 0; i < FFormulas.size() && i < size_t(ATexts.size()); ++i) {
    FFormulas[i].Text = ATexts[qsizetype(i)];
    FFormulas[i].Box.Edit().SetText(FFormulas[i].Text);
  }
}

void TbFormulaBase::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  QStringList texts;
  for (size_t i = 0; i < FFormulas.size(); ++i)
    texts.append(ALine.GetStrField(11 + int(i)));
  SetFormulas(texts);
}

void TbFormulaBase::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  for (const TFormula &f : FFormulas)
    AppendQuoted(ALine, f.Text);
}

void TbFormulaBase::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  for (const TFormula &f : FFormulas)
    ARec.AddChars(f.Text, int(f.Text.size()) + 1);
}

void TbFormulaBase::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  for (TFormula &f : FFormulas) {
    f.Text = GetZeroEndedChars(ARec);
    f.Box.Edit().SetText(f.Text);
  }
}

void TbFormulaBase::EnableEditMode() {
  Tb_1::EnableEditMode();
  std::vector<TParamBox *> boxes;
  for (TFormula &f : FFormulas)
    boxes.push_back(&f.Box);
  OpenBoxes(boxes);
}

int TbFormulaBase::DisableEditMode(int AMode) {
  const int parent = Tb_1::DisableEditMode(AMode);
  if (AMode == 1) {
    for (TFormula &f : FFormulas)
      f.Box.Edit().SetText(f.Text);
  } else if (AMode == 2) {
    QStringList texts;
    for (const TFormula &f : FFormulas)
      texts.append(f.Box.Edit().Text());
    SetFormulas(texts);
  } else {
    return 0;
  }
  if (parent == 0)
    return 0;
  for (TFormula &f : FFormulas)
    f.Box.Close();
  return 1;
}

QString TbFormulaBase::Shortened(const QString &AText, const QFontMetricsF &AMetrics, double AWidth) {
  if (AMetrics.horizontalAdvance(AText) <= AWidth)
    return AText;
  QString text = AText;
  while (!text.isEmpty() && AMetrics.horizontalAdvance(text + QStringLiteral("...")) > AWidth)
    text.chop(1);
  return text + QStringLiteral("...");
}

void TbFormulaBase::DrawFormula(QPainter &ACanvas, double AScale, int AIndex, double ATop) {
  TFormula &f = FFormulas[size_t(AIndex)];
  f.Box.SetOffset((Width - f.Box.Edit().BoxWidth()) / 2, BloxRound(ATop));
  PlaceBox(f.Box, AScale);
  if (IsEditing())
    return;
  const QFontMetricsF metrics(ACanvas.font());
  const QString shown = Shortened(f.Text, metrics, (Width - 4) * AScale);
  DrawTextAt(ACanvas, AScale, (Width - metrics.horizontalAdvance(shown) / AScale) / 2, ATop, shown);
}

void TbFormulaBase::DrawArrow(QPainter &ACanvas, double AScale, double AFrom, double ATo, double AY) {
  QPen pen = ACanvas.pen();
  pen.setWidth(std::max(1, BloxRound(2 * AScale)));
  ACanvas.save();
  ACanvas.setPen(pen);
  const double u = std::fabs(ATo - AFrom) / 8, dir = ATo > AFrom ? 1 : -1;
  DrawLine(ACanvas, AScale, {AFrom, AY}, {ATo, AY});
  DrawPolyline(ACanvas, AScale, {{ATo - dir * u, AY - u}, {ATo, AY}, {ATo - dir * u, AY + u}});
  ACanvas.restore();
}

TbUnidirectionalFormula::TbUnidirectionalFormula(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbFormulaBase(AbCode, AOwner, AWidth, AHeight, {QStringLiteral("Enter equation here")},
                    QStringLiteral("TbUnidirectionalFilter")) {}

void TbUnidirectionalFormula::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const double th = TextHeight(ACanvas, AScale), mid = Height / 2.0;
  DrawLine(ACanvas, AScale, {0, mid}, {double(Width), mid});
  for (auto [text, y] : {std::pair{QStringLiteral("y = f(x)"), 4.0}, {QStringLiteral("f(x) ="), mid + 4}})
    DrawTextAt(ACanvas, AScale, (Width - TextWidth(ACanvas, text, AScale)) / 2, y, text);
  DrawArrow(ACanvas, AScale, 0.2 * Width, 0.8 * Width, mid - 6);
  DrawFormula(ACanvas, AScale, 0, mid + 4 + th + 4);
  ACanvas.restore();
}

TbBidirectionalFormula::TbBidirectionalFormula(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbFormulaBase(AbCode, AOwner, AWidth, AHeight,
                    {QStringLiteral("Enter Forward equation here"), QStringLiteral("Enter Backward equation here")},
                    QStringLiteral("TbBidirectionalFilter")) {}

void TbBidirectionalFormula::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const double th = TextHeight(ACanvas, AScale), q = Height / 4.0;
  DrawLine(ACanvas, AScale, {0, 2 * q}, {double(Width), 2 * q});
  DrawLine(ACanvas, AScale, {0, 3 * q}, {double(Width), 3 * q});
  for (auto [text, y] : {std::pair{QStringLiteral("y = f(x)"), 4.0}, {QStringLiteral("x = f(y)"), 2 * q - 4 - th},
                         {QStringLiteral("f(x) ="), 2 * q + 4}, {QStringLiteral("f(y) ="), 3 * q + 4}})
    DrawTextAt(ACanvas, AScale, (Width - TextWidth(ACanvas, text, AScale)) / 2, y, text);
  const double t = 0.2 * Width, u = (Width - 2 * t) / 8, v = q - 4 - u;
  DrawArrow(ACanvas, AScale, t, Width - t, v);
  DrawArrow(ACanvas, AScale, Width - t, t, v + 2 * u);
  DrawFormula(ACanvas, AScale, 0, 2 * q + 4 + th + 4);
  DrawFormula(ACanvas, AScale, 1, 3 * q + 4 + th + 4);
  ACanvas.restore();
}

// --- Thevenin and the weighted sums ---

TbWeightedPair::TbWeightedPair(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight, const QString &AOperator,
                               bool ABars)
    : Tb_1_1_2(AbCode, AOwner, AWidth, AHeight), K2Box(AOwner, vaLeft, 2, 104, 0), FOperator(AOperator), FBars(ABars) {
  K2Box.Show(K2);
  FrameAndCaption = false;
  ParamCount = 2;
}

void TbWeightedPair::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1_1_2::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 13, {{K2, K2Box}});
}

void TbWeightedPair::WriteParametersAsText(QString &ALine) {
  Tb_1_1_2::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{K2, K2Box}});
}

void TbWeightedPair::WriteBodyRecords(TRecObj &ARec) {
  Tb_1_1_2::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{K2, K2Box}});
}

void TbWeightedPair::ReadBodyRecord(TRecObj &ARec) {
  Tb_1_1_2::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{K2, K2Box}});
}

void TbWeightedPair::EnableEditMode() {
  Tb_1_1_2::EnableEditMode();
  K2Box.Open();
}

int TbWeightedPair::DisableEditMode(int AMode) {
  return EndBoxedEdit(AMode, Tb_1_1_2::DisableEditMode(AMode), {{K2, K2Box}});
}

void TbWeightedPair::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_1_2::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const double th = TextHeight(ACanvas, AScale), row = (Height - th) / 2;
  DrawTextAt(ACanvas, AScale, 2, 0, QStringLiteral("V1"));
  DrawTextAt(ACanvas, AScale, 2, Height - th, QStringLiteral("V2"));
  DrawLine(ACanvas, AScale, {0, Height / 2.0}, {15, Height / 2.0});
  DrawTextAt(ACanvas, AScale, 62, row, FOperator);
  DrawTextAt(ACanvas, AScale, 146, row, QStringLiteral("* V2"));
  ParamBox.SetOffset(20, BloxRound(row));
  K2Box.SetOffset(104, BloxRound(row));
  for (TParamBox *box : {&ParamBox, &K2Box}) {
    PlaceBox(*box, AScale);
    if (!IsEditing())
      DrawBoxText(ACanvas, AScale, *box);
  }
  if (FBars) {
    QPen pen = ACanvas.pen();
    pen.setWidth(std::max(1, BloxRound(2 * AScale)));
    pen.setColor(ColourToQColor(BloxOptions().BlockColour));
    ACanvas.setPen(pen);
    const double top = (Height - 14) / 2.0, bottom = Height - top;
    DrawLine(ACanvas, AScale, {18, top}, {18, bottom});
    DrawLine(ACanvas, AScale, {Width - 5.0, top}, {Width - 5.0, bottom});
  }
  ACanvas.restore();
}

TbThevenin::TbThevenin(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbWeightedPair(AbCode, AOwner, AWidth, AHeight, QStringLiteral("* j.V1 +"), true) {}

double TbThevenin::OutputValueFromInputs() {
  return std::sqrt(std::pow(Param * Inputs[1].Value, 2) + std::pow(K2 * Inputs[2].Value, 2));
}

TbFunction3::TbFunction3(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : TbWeightedPair(AbCode, AOwner, AWidth, AHeight, QStringLiteral("* V1 +"), false) {}

double TbFunction3::OutputValueFromInputs() { return Param * Inputs[1].Value + K2 * Inputs[2].Value; }

bool TbFunction3::CanAndHaveSetInput1() {
  if (Param == 0) {
    BloxTrace(QStringLiteral("KP = zero detected for TbFunction3 block %1 in CanAndHaveSetInput1").arg(SeqNo));
    return false;
  }
  Inputs[1].Value = (Inputs[0].Value - K2 * Inputs[2].Value) / Param;
  Inputs[1].Known = true;
  return true;
}

bool TbFunction3::CanAndHaveSetInput2() {
  if (K2 == 0)
    return false;
  Inputs[2].Value = (Inputs[0].Value - Param * Inputs[1].Value) / K2;
  Inputs[2].Known = true;
  return true;
}

TbFunction6::TbFunction6(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1(AbCode, AOwner, AWidth, AHeight), KBox(AOwner, vaRight, 1, 2, 0), CBox(AOwner, vaLeft, 2, 85, 0) {
  KBox.Show(K);
  CBox.Show(C);
  FrameAndCaption = false;
  ParamCount = 2;
}

bool TbFunction6::CanAndHaveSetUnknownInputValue() {
  if (!Inputs[0].Known)
    return false;
  if (K == 0) {
    BloxTrace(QStringLiteral("KP = zero detected for TbFunction6 block %1 in CanAndHaveSetUnknownInputValue").arg(SeqNo));
    return false;
  }
  if (AllInputsResolved())
    return false;
  if (Inputs[1].SourceSeqNo == NoSourceBlock)
    throw EBloxBlock(QStringLiteral("Input undefined for TbFunction6 : %1 in CanAndHaveSetUnknownInputValue").arg(SeqNo));
  if (Inputs[1].Known)
    return false;
  Inputs[1].Value = (Inputs[0].Value - C) / K;
  Inputs[1].Known = true;
  return true;
}

void TbFunction6::ReadParametersFromText(const TDelimitedString &ALine) {
  Tb_1::ReadParametersFromText(ALine);
  ReadBoxedText(ALine, 11, {{K, KBox}, {C, CBox}});
}

void TbFunction6::WriteParametersAsText(QString &ALine) {
  Tb_1::WriteParametersAsText(ALine);
  WriteBoxedText(ALine, {{K, KBox}, {C, CBox}});
}

void TbFunction6::WriteBodyRecords(TRecObj &ARec) {
  Tb_1::WriteBodyRecords(ARec);
  WriteBoxedRecord(ARec, {{K, KBox}, {C, CBox}});
}

void TbFunction6::ReadBodyRecord(TRecObj &ARec) {
  Tb_1::ReadBodyRecord(ARec);
  ReadBoxedRecord(ARec, {{K, KBox}, {C, CBox}});
}

void TbFunction6::EnableEditMode() {
  Tb_1::EnableEditMode();
  KBox.Open();
  CBox.Open();
}

int TbFunction6::DisableEditMode(int AMode) { return EndBoxedEdit(AMode, Tb_1::DisableEditMode(AMode), {{K, KBox}, {C, CBox}}); }

void TbFunction6::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const double row = (Height - TextHeight(ACanvas, AScale)) / 2;
  DrawTextAt(ACanvas, AScale, 44, row, QStringLiteral("* V1 +"));
  KBox.SetOffset(2, BloxRound(row));
  CBox.SetOffset(85, BloxRound(row));
  for (TParamBox *box : {&KBox, &CBox}) {
    PlaceBox(*box, AScale);
    if (!IsEditing())
      DrawBoxText(ACanvas, AScale, *box);
  }
  ACanvas.restore();
}

TbFunction7::TbFunction7(uint8_t AbCode, TDiagramWindowLink *AOwner, int AWidth, int AHeight)
    : Tb_1_1_2(AbCode, AOwner, AWidth, AHeight) {
  FrameAndCaption = false;
}

bool TbFunction7::CanAndHaveSetInput1() {
  if (!Inputs[0].Known)
    return false;
  if (Param == 0) {
    BloxTrace(QStringLiteral("KP = zero detected for TbFunction7 block %1 in CanAndHaveSetInput1").arg(SeqNo));
    return false;
  }
  Inputs[1].Value = (Param * Inputs[2].Value + Inputs[0].Value) / Param;
  Inputs[1].Known = true;
  return true;
}

bool TbFunction7::CanAndHaveSetInput2() {
  if (Param == 0)
    return false;
  Inputs[2].Value = -(Inputs[0].Value - Param * Inputs[1].Value) / Param;
  Inputs[2].Known = true;
  return true;
}

void TbFunction7::DrawBody(TIntPoint AOrigin, QPainter &ACanvas, double AScale) {
  Tb_1_1_2::DrawBody(AOrigin, ACanvas, AScale);
  DrawFrame(ACanvas, AScale);
  if (AScale < MinTextScale)
    return;
  ACanvas.save();
  SetFontSize(ACanvas, SmallFontSize, AScale);
  const double th = TextHeight(ACanvas, AScale), row = (Height - th) / 2;
  DrawTextAt(ACanvas, AScale, 2, 0, QStringLiteral("V1"));
  DrawTextAt(ACanvas, AScale, 2, Height - th, QStringLiteral("V2"));
  DrawLine(ACanvas, AScale, {0, Height / 2.0}, {15, Height / 2.0});
  DrawTextAt(ACanvas, AScale, 62, row, QStringLiteral("* (V1 - V2)"));
  ParamBox.SetOffset(20, BloxRound(row));
  PlaceBox(ParamBox, AScale);
  if (!IsEditing())
    DrawBoxText(ACanvas, AScale, ParamBox);
  ACanvas.restore();
}
