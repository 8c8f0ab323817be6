// The isolated busbar report of a protection study: its order, the busbars it leaves out, its
// field columns on screen, in print and in Word.
#include "studies/reports/Frm_IsolatedBusbarReport.h"

#include "network/UserDefinedFields.h"
#include "network/core/DiagramCollections.h"
#include "office/MSWord.h"
#include "office/qvTableGrid.h"
#include "platform/officefiles/WordDocument.h"
#include "platform/reports/QuickRep.h"
#include "tests/support/DiagramWindowFixture.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// Fields of the kinds given (true: text), captioned "Field 1", "Field 2", ...
std::unique_ptr<TUserDefinedFieldColl> Fields(const std::vector<bool> &AText) {
  auto fields = std::make_unique<TUserDefinedFieldColl>();
  fields->SetTypecode(tcBusbar);
  for (size_t k = 0; k < AText.size(); ++k) {
    auto field = std::make_unique<TUserDefinedField>();
    field->Typecode = tcBusbar;
    field->TabOrder = int(k);
    field->SetNumber(int(k) + 1);
    field->Caption = QStringLiteral("Field %1").arg(k + 1);
    field->FieldType = AText[k] ? ftUdfString : ftUdfFloat;
    fields->Add(std::move(field));
  }
  return fields;
}

// The fixture network's BB1 (11 kV) and BB2 (0.4 kV), GRID at 33 kV and two 11 kV busbars
// whose names differ only in case; the study left them, line 1 and BB2 isolated.
class IsolatedBusbarReportTest : public DiagramWindowTest {
protected:
  void SetUp() override {
    DiagramWindowTest::SetUp();
    FixtureNetwork();
    ThreeFields = Fields({true, false, true});
    ThreeFields->GetItem(0)->SetValueText(QStringLiteral("North"));
    ThreeFields->GetItem(1)->SetValueText(QStringLiteral("2.5"));
    const struct {
      int Seq;
      const char *Name;
      double Kv;
    } busbars[] = {{3, "GRID", 33}, {5, "feed", 11}, {4, "Feed", 11}};
    for (const auto &b : busbars) {
      AddElement(tcBusbar, b.Seq, QLatin1String(b.Name),
                 {{"REALVAL1", b.Kv}, {"DESCRIPTION", "Board"}, {"UDFVALUES", ThreeFields->SaveValuesToBlob()}});
      AddGraphics(tcBusbar, b.Seq, {100, 100 + 40 * b.Seq}, {{100, 100 + 40 * b.Seq}, {300, 100 + 40 * b.Seq}});
    }
    Window = Open();
    ASSERT_NE(Window, nullptr);
  }
  TFrm_IsolatedBusbarReport &OpenReport(const TUserDefinedFieldColl &AFields) {
    Report = std::make_unique<TFrm_IsolatedBusbarReport>(nullptr);
    Report->Bind(*Window, {{tcBusbar, 1}, {tcLine, 1}, {tcBusbar, 3}, {tcBusbar, 5}, {tcBusbar, 4}, {tcBusbar, 2}});
    Report->SetFields(AFields);
    Report->Timer1Timer();
    return *Report;
  }
  std::vector<int> SeqNos() const {
    std::vector<int> seqs;
    for (const TIsolatedBusbarRow &row : Report->Rows())
      seqs.push_back(row.SeqNo);
    return seqs;
  }

  TNetDiagWin *Window = nullptr;
  std::unique_ptr<TUserDefinedFieldColl> ThreeFields;
  std::unique_ptr<TFrm_IsolatedBusbarReport> Report;
  TRecordedMessageBoxes Boxes;
};

} // namespace

// 33 kV first; the 11 kV busbars by name, and by sequence number where only case tells the
// names apart; the line never appears.
TEST_F(IsolatedBusbarReportTest, BusbarsAreByVoltageThenNameThenNumber) {
  TFrm_IsolatedBusbarReport &report = OpenReport(*ThreeFields);
  EXPECT_EQ(SeqNos(), (std::vector<int>{3, 1, 4, 5, 2}));
  TqvTableGrid &grid = *report.Grid();
  ASSERT_EQ(grid.NumberOfRows(), 5);
  EXPECT_EQ(grid.GetCellAsString(0, grid.FixedRows() + 3), "feed");
  EXPECT_EQ(grid.GetCellAsString(3, grid.FixedRows()), "North");
  EXPECT_EQ(grid.GetCellAsString(4, grid.FixedRows()), "2.5");
  EXPECT_EQ(grid.ColCount(), 7);
  EXPECT_EQ(grid.Config().ColumnInfo(6).Width, 0);
  EXPECT_EQ(grid.GetCellAsInteger(6, grid.FixedRows()), 3);

  report.show();
  report.resize(760, 360);
  QCoreApplication::processEvents();
  QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
  report.grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/isolated_busbar_report.png");
}

TEST_F(IsolatedBusbarReportTest, ABusbarWithResultsOffIsLeftOutUntilTheBoxIsTicked) {
  Window->ElementHeaders()->FindElement(tcBusbar, 4)->ResultsHidden = 1;
  TFrm_IsolatedBusbarReport &report = OpenReport(*ThreeFields);
  EXPECT_EQ(SeqNos(), (std::vector<int>{3, 1, 5, 2}));
  report.Chk_IncludeBusbarsWithResultsOff->setChecked(true);
  EXPECT_EQ(SeqNos(), (std::vector<int>{3, 1, 4, 5, 2}));
}

// The template's ten field columns are cut to three, or copied to twelve, each headed by its
// field's caption from column 4.
TEST_F(IsolatedBusbarReportTest, TheWordTableHasAColumnPerField) {
  const QString dotx = QCoreApplication::applicationDirPath() + "/../data/templates/IsolatedBusbarReport.dotx";
  for (const size_t n : {size_t(3), size_t(12)}) {
    SCOPED_TRACE(n);
    TMSWord word;
    ASSERT_TRUE(word.OpenDoc(dotx));
    TMSWordTable &table = *word.ActiveDoc().Tables().Items(1);
    ASSERT_EQ(table.ColumnCount(), 13);
    const auto fields = Fields(std::vector<bool>(n, false));
    FitIsolatedBusbarWordTable(table, *fields);
    EXPECT_EQ(table.ColumnCount(), 3 + int(n));
    for (int k = 0; k < int(n); ++k)
      EXPECT_EQ(table.Table().CellText(1, 4 + k).trimmed(), QStringLiteral("Field %1").arg(k + 1));
    EXPECT_EQ(table.Table().CellText(1, 3).trimmed(), "Rated Voltage (kV)");
  }
}

TEST_F(IsolatedBusbarReportTest, PrintedFieldColumnsShareTheFreeWidthAmongTheTextColumns) {
  const struct {
    const char *Name;
    std::vector<bool> Text;
    int Outer;
    std::vector<int> Widths;
    int Shift;
  } cases[] = {
      {"ten fields: no widening", std::vector<bool>(10, true), 758, std::vector<int>(10, 52), 0},
      {"three text fields, 300 free", {true, true, true}, 228 + 3 * 53 + 300, {152, 152, 152}, 0},
      {"text and numbers", {true, false}, 228 + 2 * 53 + 100, {152, 52}, 0},
      {"one text field at its limit", {true}, 228 + 53 + 400, {156}, (400 + 52 - 156) / 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TIsolatedFieldLayout layout = LayoutIsolatedFieldColumns(c.Text, c.Outer, 228, 1);
    EXPECT_EQ(layout.Widths, c.Widths);
    EXPECT_EQ(layout.Shift, c.Shift);
    ASSERT_EQ(layout.SeparatorLefts.size(), c.Text.size());
    EXPECT_EQ(layout.SeparatorLefts[0], 228);
    EXPECT_EQ(layout.LabelLefts[0], 229);
  }

  // The printed report takes the table's three fields and hides the other seven.
  TFrm_IsolatedBusbarReport &report = OpenReport(*ThreeFields);
  TFrm_IsolatedBusbarReportPrint print;
  print.LoadReport(report.Grid());
  EXPECT_EQ(print.FieldCount(), 3);
  EXPECT_EQ(print.Heading(3)->Caption, "Field 1");
  EXPECT_TRUE(print.Value(5)->Enabled);
  EXPECT_FALSE(print.Value(6)->Enabled);
  EXPECT_EQ(print.Value(4)->Alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(print.Value(3)->Alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  print.QuickRep->Prepare();
}
