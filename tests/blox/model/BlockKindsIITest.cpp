#include "blox/core/RecObj.h"
#include "blox/core/bCreate.h"
#include "blox/model/BlockKinds.h"
#include "blox/model/BloxOptions.h"
#include "blox/model/bCurves.h"
#include "blox/model/bFunctions.h"
#include "blox/model/bInitTime.h"
#include "blox/model/bLookup2D.h"
#include "blox/model/bTurbines.h"
#include "tests/support/BloxKindBlocks.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/ScriptedBlockDialogs.h"
#include "tests/support/SourcePaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace {

// The block made again from its head record.
template <class T> std::unique_ptr<T> FromRecord(TbMain &b) {
  TRecObj r = RecordOf(b);
  std::unique_ptr<TbMain> read = CreateBlockFromBloxRecord(TSCodeFrombCode(b.bCode), r, b.SeqNo, 0, nullptr);
  return std::unique_ptr<T>(dynamic_cast<T *>(read.release()));
}

void In(TbMain &b, int k, double value, bool known = true) {
  TBInput &in = b.Inputs[size_t(k)];
  if (in.SourceSeqNo == NoSourceBlock)
    in.SourceSeqNo = 90 + k;
  in.Value = value;
  in.Known = known;
}

void Out(TbMain &b, double y) {
  b.Inputs[0].Value = y;
  b.Inputs[0].Known = true;
}

double Eval(TbMain &b, double x) {
  In(b, 1, x);
  return b.OutputValueFromInputs();
}

// The input backward initialisation gives from the output, or NaN when it declines.
double Backward(TbMain &b, double y) {
  Out(b, y);
  In(b, 1, 0, false);
  return b.CanAndHaveSetUnknownInputValue() ? b.Inputs[1].Value : std::nan("");
}

// The trace lines written while it lives.
class TTraceLines {
public:
  TTraceLines() {
    SetBloxTraceSink([this](const QString &line) { Lines.append(line); });
  }
  ~TTraceLines() { SetBloxTraceSink({}); }
  QStringList Lines;
};

QString KindsData(const char *file) { return QString(sourcepaths::BloxData()) + "/kinds/" + file; }

constexpr uint8_t bFour = 32, bTen = 33, bGainKind = 36, bSatCurve = 37, bSat = 38, bSine = 41, bSqrRoot = 46,
                  bSignedSqrRoot = 47, bNaturalLog = 48, bLogBase10 = 49, bExponential = 50, bUniFormula = 51,
                  bBiFormula = 52, bThevenin = 53, bFunction3 = 54, bFunction6 = 55, bFunction7 = 56, bLM6000PA = 57,
                  bLM2500 = 59, bGeCurve = 60, b2D = 61, bTime0 = 63, bInitValue = 64, bGeTurbineSpeed = 65;

} // namespace

// --- Piecewise linear, gain and saturation ---

TEST(BlockKindsIICurves, PiecewiseLinearForwardAndBackward) {
  auto four = Make<TbFourPieceLinear>(bFour);
  struct {
    double x, y;
  } const rows[] = {{0.5, 0.5}, {50, 1 + 0.1 * 49 / 99}, {-200, -1.1 + 0.1 * (-100) / 99}, {100, 1.1}, {-1, -1}};
  for (const auto &r : rows)
    EXPECT_DOUBLE_EQ(Eval(*four, r.x), r.y) << r.x;
  EXPECT_DOUBLE_EQ(Backward(*four, 1.05), 50.5);
  EXPECT_DOUBLE_EQ(Backward(*four, -0.5), -0.5);
  four->Ys = {1.1, 1, 0, -1, -1.1};
  EXPECT_DOUBLE_EQ(Backward(*four, -1.05), 50.5) << "a falling curve is inverted from its other end";

  auto ten = Make<TbTenPieceLinear>(bTen);
  const QStringList fields = TextOf(*ten).split(',');
  ASSERT_EQ(fields.size(), 24);
  EXPECT_EQ(fields.mid(11, 2), (QStringList{"-5", "5"}));
  QStringList line = fields;
  line[11] = "0";
  line[12] = "10";
  auto read = Make<TbTenPieceLinear>(bTen, line.join(','));
  for (int i = 0; i < 11; ++i)
    EXPECT_DOUBLE_EQ(read->Xs[size_t(i)], i) << "point " << i + 1;
  EXPECT_DOUBLE_EQ(Eval(*read, 2.5), -5 + 2.5);
  EXPECT_DOUBLE_EQ(Backward(*read, 0.5), 5.5);
  read->Ys[6] = -3;
  EXPECT_TRUE(std::isnan(Backward(*read, 0.5))) << "Y up then down declines";
  read->Xs.back() = read->Xs.front();
  read->SetOtherXValues();
  try {
    Eval(*read, 1);
    ADD_FAILURE() << "X1 = X11 makes every segment vertical";
  } catch (const EBloxBlock &e) {
    EXPECT_EQ(MessageOf(e), "Vertical line detected in TenPieceLinear");
  }

  // The record holds each point as Y then X, the text line as X then Y.
  four->Ys = {-1.1, -1, 0, 1, 1.1};
  four->Xs[0] = -120;
  const TRecObj r = RecordOf(*four);
  double y1 = 0, x1 = 0;
  TRecObj cursor = r;
  cursor.ResetCursor();
  QString tag;
  int32_t type = 0, source = 0;
  cursor.GetBase(tag, type);
  cursor.GetI4(source);
  cursor.GetR4(y1);
  cursor.GetR4(x1);
  EXPECT_EQ((std::pair{y1, x1}), (std::pair{-1.1, -120.0}));
  EXPECT_EQ(TextOf(*four).split(',').mid(11, 2), (QStringList{"-120", "-1.1"}));
  EXPECT_EQ(FromRecord<TbFourPieceLinear>(*four)->Xs, four->Xs);
  EXPECT_EQ(TextOf(*Make<TbFourPieceLinear>(bFour, TextOf(*four))), TextOf(*four));
}

TEST(BlockKindsIICurves, GainAndSaturation) {
  TRecordedMessageBoxes boxes;
  TTraceLines trace;
  auto gain = Make<TbGain>(bGainKind);
  EXPECT_EQ(gain->Param, 0);
  EXPECT_TRUE(std::isnan(Backward(*gain, 2)));
  EXPECT_EQ(trace.Lines, QStringList{"Constant = zero detected for Gain block 0 in CanAndHaveSetUnknownInputValue"});
  gain->Param = 4;
  EXPECT_DOUBLE_EQ(Backward(*gain, 2), 0.5);

  auto curve = Make<TbSaturationCurve>(bSatCurve);
  EXPECT_NEAR(curve->B, 5.5976, 1e-4);
  EXPECT_NEAR(curve->A, -1.1737e-6, 1e-10);
  for (auto [x, y] : {std::pair{7.6, -0.1}, {15.6, -5.6}, {0.0, 0.0}, {-3.0, 0.0}})
    EXPECT_NEAR(Eval(*curve, x), y, 1e-9) << x;
  EXPECT_THROW(Backward(*curve, 1), EBloxBlock) << "the saturation kinds have no inverse";

  // A record with each pair given the other way round is put back in order.
  curve->SatX1 = 7.6, curve->SatY1 = 7.5, curve->SatX2 = 15.6, curve->SatY2 = 10;
  auto read = FromRecord<TbSaturationCurve>(*curve);
  EXPECT_EQ((std::vector{read->SatX1, read->SatY1, read->SatX2, read->SatY2}), (std::vector{7.5, 7.6, 10.0, 15.6}));
  EXPECT_NEAR(read->B, 5.5976, 1e-4);
  EXPECT_TRUE(boxes.Texts().empty());

  // Entered values that do not fit are kept but leave A and B as they were.
  const double a = read->A, b = read->B;
  read->EnableEditMode();
  read->SatX1Box.Edit().SetText("8");
  EXPECT_EQ(read->DisableEditMode(2), 1);
  EXPECT_EQ(read->SatX1, 8);
  EXPECT_EQ((std::pair{read->A, read->B}), (std::pair{a, b}));
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Saturation values incorrect : SatX1 >= SatY1"});

  auto sat = Make<TbSaturation>(bSat);
  EXPECT_DOUBLE_EQ(Eval(*sat, 2), 0.03 * 16);
  EXPECT_EQ(TextOf(*sat).split(',').mid(11), (QStringList{"0.03", "4"}));
}

// --- Functions ---

TEST(BlockKindsIIFunctions, ForwardAndBackwardByTheTable) {
  TTraceLines trace;
  struct Case {
    uint8_t code;
    double x, y;         // the output at x (NaN: raises)
    double yBack, xBack; // the input backward initialisation gives from yBack (NaN: declines)
    bool backRaises = false;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {bSine, std::numbers::pi / 2, 1, 1, std::numbers::pi / 2},
      {bSine, 0, 0, 1.5, nan, true},
      {bSqrRoot, -4, 2, 3, 9},
      {bSignedSqrRoot, -4, -2, -2, -4},
      {bSignedSqrRoot, 0, 0, 3, 9},
      {bNaturalLog, std::exp(2.0), 2, 1, std::exp(1.0)},
      {bNaturalLog, 0, nan, 0, 1},
      {bNaturalLog, -1, nan, 0, 1},
      {bLogBase10, -100, 2, 2, 100},
      {bLogBase10, 0, nan, 2, 100},
      {bExponential, 1, std::exp(1.0), -1, nan},
      {bExponential, 0, 1, 0, nan, true},
      {45, -3, 3, 3, nan},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("kind %1 at %2").arg(c.code).arg(c.x).toStdString());
    std::unique_ptr<TbMain> b = CreateBlock(c.code, 3, QString(), nullptr);
    if (std::isnan(c.y))
      EXPECT_THROW(Eval(*b, c.x), EBloxBlock);
    else
      EXPECT_NEAR(Eval(*b, c.x), c.y, 1e-12);
    if (c.backRaises) {
      EXPECT_THROW(Backward(*b, c.yBack), EBloxBlock);
      continue;
    }
    const double x = Backward(*b, c.yBack);
    if (std::isnan(c.xBack))
      EXPECT_TRUE(std::isnan(x)) << x;
    else
      EXPECT_NEAR(x, c.xBack, 1e-12);
  }
  EXPECT_TRUE(trace.Lines.contains("Input negative for SqrRoot block 3 in CanAndHaveSetUnknownInputValue"));
  try {
    Eval(*Make<TbNaturalLog>(bNaturalLog), 0);
  } catch (const EBloxBlock &e) {
    EXPECT_EQ(MessageOf(e), "Input zero for NaturalLog block 0 in OutputValueFromInputs") << "names the block";
  }
  EXPECT_EQ(Make<TbSignedSqrRoot>(bSignedSqrRoot)->BodyText, "SignedSqrRoot");
  EXPECT_EQ(Make<TbSine>(bSine)->BodyText, "Sine");
}

TEST(BlockKindsIIFunctions, FormulasComeBackWholeAndAreRefusedWhenTooLong) {
  auto uni = Make<TbUnidirectionalFormula>(bUniFormula);
  EXPECT_EQ(uni->Formula(0), "Enter equation here");
  EXPECT_THROW(uni->OutputValueFromInputs(), EBloxBlock);
  const QString twenty = "y = 2*x + sin(x) - 1";
  ASSERT_EQ(twenty.size(), 20);
  uni->SetFormulas({twenty});
  EXPECT_EQ(FromRecord<TbUnidirectionalFormula>(*uni)->Formula(0), twenty);
  const QString forty = twenty + " + 0.5*x*x - x/3 + 7";
  ASSERT_EQ(forty.size(), 40);
  QStringList line = TextOf(*uni).split(',');
  line.last() = forty;
  auto fromText = Make<TbUnidirectionalFormula>(bUniFormula, line.join(','));
  EXPECT_EQ(fromText->Formula(0), forty);
  EXPECT_EQ(FromRecord<TbUnidirectionalFormula>(*fromText)->Formula(0), forty);

  auto bi = Make<TbBidirectionalFormula>(bBiFormula);
  EXPECT_EQ(bi->Formula(1), "Enter Backward equation here");
  try {
    bi->CanAndHaveSetUnknownInputValue();
    ADD_FAILURE();
  } catch (const EBloxBlock &e) {
    EXPECT_EQ(MessageOf(e), "TbBidirectionalFilter not yet fully implemented");
  }
  const QString thirty = "y = k*(x - 3), \"lim\" 0,1 + c*d";
  ASSERT_EQ(thirty.size(), 30);
  bi->SetFormulas({thirty, "x = y"});
  EXPECT_EQ(FromRecord<TbBidirectionalFormula>(*bi)->Formula(1), "x = y") << "the backward formula after the forward's zero";
  const QString text = TextOf(*bi);
  auto back = Make<TbBidirectionalFormula>(bBiFormula, text);
  EXPECT_EQ((std::pair{back->Formula(0), back->Formula(1)}), (std::pair{thirty, QString("x = y")}))
      << "a comma and a double quote survive the text line";
  EXPECT_EQ(TextOf(*back), text);

  // 243 characters and the zero fill the record; one more is refused as the text is read.
  line.last() = QString(243, 'x');
  EXPECT_EQ(Make<TbUnidirectionalFormula>(bUniFormula, line.join(','))->Formula(0).size(), 243);
  TRecordedMessageBoxes boxes;
  line.last() = QString(244, 'x');
  EXPECT_EQ(CreateBlock(bUniFormula, 1, line.join(','), nullptr), nullptr);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(boxes.Texts()[0].contains("UnidirectionalFormula")) << boxes.Texts()[0].toStdString();
  EXPECT_THROW(bi->SetFormulas({QString(200, 'a'), QString(43, 'b')}), EBloxBlock) << "both with their zeros";

  QFont font;
  font.setPixelSize(12);
  const QFontMetricsF metrics(font);
  const QString cut = TbFormulaBase::Shortened(forty, metrics, 86);
  EXPECT_TRUE(cut.endsWith("...") && forty.startsWith(cut.chopped(3))) << cut.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(cut), 86);
}

TEST(BlockKindsIIFunctions, TheveninAndTheWeightedSums) {
  TTraceLines trace;
  auto thev = Make<TbThevenin>(bThevenin);
  thev->Param = thev->K2 = 1;
  for (auto [v1, v2] : {std::pair{3.0, 4.0}, {-3.0, 4.0}, {3.0, -4.0}}) {
    In(*thev, 1, v1);
    In(*thev, 2, v2);
    EXPECT_DOUBLE_EQ(thev->OutputValueFromInputs(), 5);
  }
  thev->K2 = -2;
  EXPECT_DOUBLE_EQ(thev->OutputValueFromInputs(), std::sqrt(9 + 64.0));
  EXPECT_EQ(TextOf(*thev).split(',').mid(12), (QStringList{"1", "-2"}));
  EXPECT_EQ(FromRecord<TbThevenin>(*thev)->K2, -2);

  auto f7 = Make<TbFunction7>(bFunction7);
  f7->Param = 2;
  In(*f7, 1, 5);
  In(*f7, 2, 0, false);
  Out(*f7, 4);
  EXPECT_TRUE(f7->CanAndHaveSetUnknownInputValue());
  EXPECT_DOUBLE_EQ(f7->Inputs[2].Value, 3);

  auto f3 = Make<TbFunction3>(bFunction3);
  f3->K2 = 2;
  In(*f3, 1, 0, false);
  In(*f3, 2, 1);
  Out(*f3, 4);
  EXPECT_FALSE(f3->CanAndHaveSetUnknownInputValue());
  EXPECT_EQ(trace.Lines.back(), "KP = zero detected for TbFunction3 block 0 in CanAndHaveSetInput1");
  f3->Param = 0.5;
  EXPECT_TRUE(f3->CanAndHaveSetUnknownInputValue());
  EXPECT_DOUBLE_EQ(f3->Inputs[1].Value, 4);
  In(*f3, 2, 0, false);
  In(*f3, 1, 0, false);
  EXPECT_FALSE(f3->CanAndHaveSetUnknownInputValue()) << "neither input set while both are unknown";

  auto f6 = Make<TbFunction6>(bFunction6);
  for (double y : {0.0, 3.0, -7.0})
    EXPECT_TRUE(std::isnan(Backward(*f6, y))) << "K 0 never sets its input";
  f6->K = 2;
  f6->C = 1;
  EXPECT_DOUBLE_EQ(Backward(*f6, 7), 3);
  EXPECT_EQ(TextOf(*f6).split(',').mid(11), (QStringList{"2", "1"}));
}

// --- The two-dimensional table ---

TEST(BlockKindsIILookup, TheHandTableInterpolatesAndHoldsItsEdges) {
  T2DTable table;
  QString error;
  ASSERT_TRUE(table.LoadFromFile(KindsData("lookup_hand.csv"), error)) << error.toStdString();
  EXPECT_EQ((std::tuple{table.Title, table.XCount(), table.YCount()}), (std::tuple{QString("Hand table"), 2, 2}));
  for (auto [x, y, v] : {std::tuple{1.5, 15.0, 2.5}, {0.0, 0.0, 1.0}, {5.0, 50.0, 4.0}, {1.5, 10.0, 1.5}, {1.0, 17.5, 2.5}})
    EXPECT_DOUBLE_EQ(table.GetValue(x, y), v) << x << ", " << y;
  // The inverse search finds y at x for a value the table reaches; never reached: -1000.
  EXPECT_NEAR(table.GetThetaFromGeCurve(1.5, 2.5), 15, 1e-6);
  EXPECT_EQ(table.GetThetaFromGeCurve(1.5, 9), -1000);

  auto block = Make<Tb2D>(b2D);
  block->Table = table;
  In(*block, 1, 1.5);
  In(*block, 2, 0, false);
  Out(*block, 9);
  TTraceLines trace;
  EXPECT_FALSE(block->CanAndHaveSetUnknownInputValue());
  EXPECT_FALSE(block->Inputs[2].Known);
  EXPECT_EQ(trace.Lines, QStringList{"TwoDTable.GetSecondInput(1.5,9) failed "});
  // At x 1.5 the value rises from 1.5 at y 10 to 3.5 at y 20: 2 at y 12.5.
  Out(*block, 2);
  EXPECT_TRUE(block->CanAndHaveSetUnknownInputValue());
  EXPECT_NEAR(block->Inputs[2].Value, 12.5, 1e-6);

  // Saved in the block's layout and read back.
  QTemporaryDir dir;
  const QString saved = dir.filePath("saved.csv");
  ASSERT_TRUE(table.SaveToFile(saved, error)) << error.toStdString();
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "Hand table\r\nNotUsed,1.000000,2.000000\r\n10.000000,1.000000,2.000000\r\n"
                            "20.000000,3.000000,4.000000\r\n");
}

TEST(BlockKindsIILookup, FilesThatDoNotMakeATableAreRefused) {
  struct {
    const char *file;
    const char *error;
  } const cases[] = {
      {"lookup_two_lines.csv", "T2DTable.LoadFromFile: Not enough lines in file "},
      {"lookup_falling_x.csv", "T2DTable.SaveToFile: X value order error at column 3"},
      {"missing.csv", "In T2DTable.LoadFromFile - File "},
  };
  for (const auto &c : cases) {
    T2DTable table;
    QString error;
    EXPECT_FALSE(table.LoadFromFile(KindsData(c.file), error));
    EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
  }
  T2DTable table;
  QTemporaryDir dir;
  QFile corner(dir.filePath("corner.csv"));
  ASSERT_TRUE(corner.open(QIODevice::WriteOnly));
  corner.write("T\r\nCorner,1,2\r\n1,1,1\r\n2,1,1\r\n");
  corner.close();
  QString error;
  EXPECT_FALSE(table.LoadFromFile(corner.fileName(), error));
  EXPECT_TRUE(error.startsWith("T2DTable.LoadFromFile: First cell (Corner) in second row not equal to \"NotUsed\""));
  ASSERT_TRUE(table.LoadFromFile(KindsData("lookup_hand.csv"), error));
  EXPECT_THROW(table.AddCell({1, 1, 0}), EBloxBlock) << "a second cell at one place";
}

TEST(BlockKindsIILookup, CellsTravelInBodyRecordsOfTwenty) {
  TRecordedMessageBoxes boxes;
  auto block = Make<Tb2D>(b2D);
  QString error;
  ASSERT_TRUE(block->Table.LoadFromFile(KindsData("lookup_45.csv"), error)) << error.toStdString();
  ASSERT_EQ(block->Table.CellCount(), 45);
  block->TableName = block->Table.Title;
  TRecObj head = RecordOf(*block);
  std::vector<TRecObj> bodies;
  for (TRecObj r; block->WriteBodyDataRecord(r);)
    bodies.push_back(r);
  ASSERT_EQ(bodies.size(), 3u);
  std::vector<int> used;
  for (const TRecObj &r : bodies) {
    EXPECT_EQ(r.ReadI4(4), 74747);
    int last = 0;
    for (int k = 0; k < 20; ++k)
      if (r.ReadI4(8 + 12 * k) != 0 || r.ReadI4(12 + 12 * k) != 0 || r.ReadI4(16 + 12 * k) != 0)
        last = k + 1;
    used.push_back(last);
  }
  EXPECT_EQ(used, (std::vector{20, 20, 5})) << "the last record padded with zero slots";

  std::unique_ptr<TbMain> readBack = CreateBlockFromBloxRecord(220, head, 1, 0, nullptr);
  auto &read = dynamic_cast<Tb2D &>(*readBack);
  EXPECT_EQ(read.TableName, "Fortyfivecells") << "only the identifier characters of the name";
  for (int n = 0; n < 3; ++n)
    read.GetDataFromBodyRecord(n + 1, bodies[size_t(n)]);
  TRecObj end;
  read.WritePositionDataToEndRecord(end);
  read.GetPositionDataFromEndRecord(end);
  EXPECT_EQ((std::pair{read.Table.ColumnCount, read.Table.RowCount}), (std::pair{9, 5}));
  ASSERT_EQ(read.Table.CellCount(), 45);
  for (int k = 0; k < 45; ++k) {
    const T2DCell &a = read.Table.Cells()[size_t(k)], &b = block->Table.Cells()[size_t(k)];
    EXPECT_EQ((std::tuple{a.Column, a.Row, a.Value}), (std::tuple{b.Column, b.Row, b.Value}));
  }
  In(read, 1, 2.5);
  In(read, 2, 1.25);
  EXPECT_DOUBLE_EQ(read.OutputValueFromInputs(), 2.5 * 1.25) << "x y is bilinear";
  EXPECT_TRUE(boxes.Texts().empty());

  // The text line carries the caption and the name but not the cells.
  const QStringList fields = TextOf(*block).split(',');
  EXPECT_EQ(fields.mid(12), (QStringList{"2D Lookup Table", "Forty-five cells"}));
  EXPECT_EQ(Make<Tb2D>(b2D, fields.join(','))->Table.CellCount(), 0);

  // A table read from records is never order-checked: one out of order raises naming the
  // block and the axis rather than answering from a wrong bracket.
  float three = 3;
  std::memcpy(bodies[0].Data() + 16 + 12 * 1, &three, 4);
  Tb2D disordered(61, nullptr, 100, 50);
  disordered.SeqNo = 12;
  for (int n = 0; n < 3; ++n)
    disordered.GetDataFromBodyRecord(n + 1, bodies[size_t(n)]);
  disordered.Table.RecomputeSize();
  In(disordered, 1, 1.5);
  In(disordered, 2, 1);
  try {
    disordered.OutputValueFromInputs();
    ADD_FAILURE();
  } catch (const EBloxBlock &e) {
    EXPECT_TRUE(MessageOf(e).startsWith("TwoDLookUp block 12") && MessageOf(e).contains("X value order error at column 2"))
        << MessageOf(e).toStdString();
  }
}

TEST(BlockKindsIILookup, TheDialogSetsTheTableUpOrRemovesTheBlock) {
  TScriptedBlockDialogs dialogs;
  dialogs.TableAnswers = {false, true};
  QString error;
  ASSERT_TRUE(dialogs.Table.LoadFromFile(KindsData("lookup_hand.csv"), error));
  auto block = Make<Tb2D>(b2D);
  block->EnableEditMode();
  EXPECT_TRUE(block->SetUpPending);
  block->EnableEditMode();
  EXPECT_FALSE(block->SetUpPending);
  EXPECT_EQ(dialogs.Closed, (std::vector<bool>{false, true}));
  EXPECT_EQ(block->DisableEditMode(2), 1);
  EXPECT_EQ((std::pair{block->Table.CellCount(), block->TableName}), (std::pair{9, QString("Hand table")}));
}

// --- Initial value and time ---

TEST(BlockKindsIIInitTime, TheInitialiserAndTheTime) {
  auto iv = Make<TbInitValue>(bInitValue);
  EXPECT_EQ(iv->ExpectedValue, 600);
  EXPECT_EQ(iv->LabelEdit().Text(), "Initialiser");
  EXPECT_EQ(iv->ValueBox.Edit().Text(), "600");
  EXPECT_EQ(iv->OutputsAllowed, 0);
  iv->ExpectedValue = 2.5;
  auto read = FromRecord<TbInitValue>(*iv);
  EXPECT_EQ((std::tuple{read->Inputs[0].Value, read->Inputs[0].Known, read->Inputs[1].Value, read->Inputs[1].Known}),
            (std::tuple{2.5, true, 2.5, true}));

  // On a signal whose source is known it checks; on one whose source has none it hands over.
  TBlockColl blocks;
  auto source = std::make_unique<Tb_1>(16, nullptr, 80, 44);
  source->SeqNo = 4;
  TbMain *src = blocks.Insert(std::move(source));
  struct {
    bool known;
    double value;
    bool handed, mismatch;
  } const rows[] = {{true, 2.5000001, false, false}, {true, 2.6, false, true}, {false, 0, true, false}};
  for (const auto &r : rows) {
    src->Inputs[0].Known = r.known;
    src->Inputs[0].Value = r.value;
    double value = 0;
    bool mismatch = true;
    EXPECT_EQ(read->CanSetInputValueAnyway(4, value, mismatch, blocks), r.handed) << r.value;
    EXPECT_EQ(mismatch, r.mismatch) << r.value;
    if (r.handed)
      EXPECT_EQ(value, 2.5);
  }
  double value = 0;
  bool mismatch = false;
  EXPECT_THROW(read->CanSetInputValueAnyway(NoSourceBlock, value, mismatch, blocks), EBloxBlock);
  read->EnableEditMode();
  read->ValueBox.Edit().SetText("3");
  read->Inputs[1].Value = 2.5;
  EXPECT_EQ(read->DisableEditMode(2), 1);
  EXPECT_EQ((std::pair{read->Inputs[0].Value, read->Inputs[1].Value}), (std::pair{3.0, 2.5}))
      << "the output changes at once, the input at the next initialisation";

  auto time = Make<TbTime0>(bTime0);
  EXPECT_EQ(time->MaxInputs, 0);
  time->Inputs[0].Value = 0.3;
  bool changed = true;
  time->CalculateOutputUsingTrapEquation(changed, 0.35);
  EXPECT_EQ((std::tuple{time->Inputs[0].Value, changed}), (std::tuple{0.35, false}));
  EXPECT_NEAR(time->bError, 0.05, 1e-15);
  EXPECT_EQ(time->ReportError(), 0);
  time->StepBack(0.25f);
  EXPECT_EQ(time->Inputs[0].Value, 0.25);
}

// --- Gas turbines and wind turbines ---

TEST(BlockKindsIITurbines, GasTurbinesCarryTheirDataOnly) {
  auto lm = Make<TbLM2500>(bLM2500);
  EXPECT_EQ((std::vector{lm->ParamBox.Edit().Text(), lm->P2Box.Edit().Text(), lm->P3Box.Edit().Text(), lm->P4Box.Edit().Text()}),
            (std::vector<QString>{"59", "14.696", "20400", "1"}));
  try {
    lm->OutputValueFromInputs();
    ADD_FAILURE();
  } catch (const EBloxBlock &e) {
    EXPECT_EQ(MessageOf(e), "TbLM2500 not yet fully implemented");
  }
  // The input points follow e = (h - 54) / 10: 14 for the standard 200.
  EXPECT_EQ((std::vector{lm->Inputs[1].Y, lm->Inputs[2].Y, lm->Inputs[3].Y, lm->Inputs[0].Y}), (std::vector{32, 88, 144, 88}));

  auto pa = Make<TbLM6000PA>(bLM6000PA);
  EXPECT_EQ(pa->ParamCount, 3);
  pa->P4 = 2;
  pa->Inputs[3].SourceSeqNo = 9;
  const QStringList fields = TextOf(*pa).split(',');
  EXPECT_EQ(fields.mid(13), (QStringList{"9", "14.696", "20400", "2"}));
  auto fromText = Make<TbLM6000PA>(bLM6000PA, fields.join(','));
  EXPECT_EQ((std::pair{fromText->noInputs(), fromText->P4}), (std::pair{1, 2.0}));
  auto fromRecord = FromRecord<TbLM6000PA>(*pa);
  EXPECT_EQ((std::pair{fromRecord->noInputs(), fromRecord->P4}), (std::pair{1, 2.0}));
  fromRecord->EnableEditMode();
  EXPECT_EQ(fromRecord->DisableEditMode(2), 1);
  EXPECT_EQ(fromRecord->P4, 2) << "the hidden P4 keeps its value";
}

TEST(BlockKindsIITurbines, TheAeroCurveIsHeldWithinItsRanges) {
  const TGeCurve curve;
  EXPECT_EQ(curve.GetValue(1, 5), curve.GetValue(2, 5));
  EXPECT_EQ(curve.GetValue(8, 30), curve.GetValue(8, 27));
  // At lambda 21, theta 0 the polynomial gives -0.41909 + 0.21808 x 21 - 0.012406 x 441
  // - 0.00013365 x 9261 + 1.1524e-05 x 194481 = -0.307, below the floor.
  EXPECT_EQ(curve.GetValue(21, 0), -0.05);
  EXPECT_EQ(curve.GetValue(25, 0), -0.05);
  // Cp at lambda 8, theta 0 is the lambda row sum of the theta-0 coefficients.
  const double cp = -0.41909 + 0.21808 * 8 - 0.012406 * 64 - 0.00013365 * 512 + 1.1524e-05 * 4096;
  EXPECT_NEAR(curve.GetValue(8, 0), cp, 1e-12);
  const double theta = curve.GetThetaFromGeCurve(8, 0.3);
  ASSERT_GE(theta, 0);
  EXPECT_NEAR(curve.GetValue(8, theta), 0.3, 1e-6);
  EXPECT_EQ(curve.GetThetaFromGeCurve(8, 0.9), -1000) << "a Cp never reached";
}

TEST(BlockKindsIITurbines, TheSpeedConverterFollowsItsCurves) {
  TScriptedBlockDialogs dialogs;
  dialogs.Curves = {-1, 3};
  auto speed = Make<TbGeTurbineSpeed>(bGeTurbineSpeed);
  EXPECT_EQ(speed->LabelEdit().Text(), "Wind Speed Conv.");
  EXPECT_THROW(Eval(*speed, 10), EBloxBlock) << "no curve chosen yet";
  speed->EnableEditMode();
  EXPECT_EQ(speed->CurveSelector, -1);
  speed->EnableEditMode();
  EXPECT_EQ(dialogs.Closed, (std::vector<bool>{false, true})) << "a cancelled new block is removed";
  EXPECT_EQ(speed->BodyText, "RE Wind to Power");
  for (auto [x, y] : {std::pair{13.0, 0.907}, {13.5, 0.907 + 0.093 * 0.5 / 0.66666667}, {30.0, 1.0}, {2.0, 0.0}})
    EXPECT_NEAR(Eval(*speed, x), y, 1e-9) << x;
  EXPECT_NEAR(Eval(*speed, 13.5), 0.97675, 1e-5);

  const QString line = TextOf(*speed);
  EXPECT_EQ(line.split(',').value(11), "3");
  auto fromText = Make<TbGeTurbineSpeed>(bGeTurbineSpeed, line);
  EXPECT_EQ((std::pair{fromText->CurveSelector, fromText->BodyText}), (std::pair{3, QString("RE Wind to Power")}));
  EXPECT_EQ(TextOf(*fromText), line);
  EXPECT_EQ(FromRecord<TbGeTurbineSpeed>(*speed)->BodyText, "RE Wind to Power");

  // The rows of each curve the makers list, and their point counts.
  struct {
    int curve;
    size_t points;
    std::vector<std::pair<double, double>> rows;
  } const curves[] = {
      {1, 110, {{2.0, 0.510824541}, {4.0, 0.578491121}, {8.0, 0.958408333}, {10.0, 1.198652565}, {10.1, 1.2}, {12.8, 1.2}, {20, 1.2}, {27, 1.2}}},
      {2, 110, {{2.0, 0.0}, {6.0, 0.162025792}, {12.0, 1.20104826}, {12.8, 1.395642799}, {27.0, 1.395642799}}},
      {3, 27, {{4.886921906, 0.048768423}, {9.458558527, 0.416736933}, {25.0, 1.0}}},
      {4, 185, {{3.0, 0.021886058}, {12.0, 1.113851134}, {20.0, 2.222589292}, {21.4, 2.259274036}}},
      {5, 185, {{3.0, 0.664439582}, {8.0, 1.165772392}, {8.3, 1.2}, {21.4, 1.2}}},
  };
  for (const auto &c : curves) {
    SCOPED_TRACE(c.curve);
    const auto &points = TbGeTurbineSpeed::CurvePoints(c.curve);
    EXPECT_EQ(points.size(), c.points);
    for (size_t k = 1; k < points.size(); ++k) {
      EXPECT_GT(points[k].first, points[k - 1].first);
      EXPECT_GE(points[k].second, points[k - 1].second) << "rising or level";
    }
    speed->CurveSelector = c.curve;
    for (auto [x, y] : c.rows)
      EXPECT_NEAR(speed->GetInterpolatedYValue(x), y, 1e-12) << x;
  }
  speed->CurveSelector = 6;
  EXPECT_THROW(speed->SetBlockCaption(), EBloxBlock);
}

// --- Drawing ---

// Every kind of the family drawn at scale 1, left in build/renders to be looked at.
TEST(BlockKindsIIDrawing, RendersEveryKind) {
  TRecordedMessageBoxes boxes;
  const uint8_t codes[] = {32, 33, 36, 37, 38, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
                           51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 63, 64, 65};
  QImage image(1600, 1300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  int x = 40, y = 40, rowHeight = 0;
  for (uint8_t code : codes) {
    std::unique_ptr<TbMain> b = CreateBlock(code, int(code), QString(), nullptr);
    ASSERT_NE(b, nullptr);
    if (x + b->Width > 1560) {
      x = 40;
      y += rowHeight + 60;
      rowHeight = 0;
    }
    b->X = x;
    b->Y = y;
    if (auto *speed = dynamic_cast<TbGeTurbineSpeed *>(b.get())) {
      speed->CurveSelector = 1;
      speed->SetBlockCaption();
    }
    b->DrawOnCanvas(painter, {0, 0}, false, 1);
    x += b->Width + 60;
    rowHeight = std::max(rowHeight, b->Height);
  }
  painter.end();
  QDir().mkpath(sourcepaths::RenderDir());
  EXPECT_TRUE(image.save(QString(sourcepaths::RenderDir()) + "/blox_kinds_ii.png"));
  EXPECT_TRUE(boxes.Texts().empty());
}
