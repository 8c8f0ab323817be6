#include "office/XlApp.h"

#include "foundation/MessageBoxes.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "office/Frm_MSWorkbookColourPicker.h"
#include "platform/officefiles/Workbook.h"
#include "tests/support/Controls.h"
#include "tests/support/RecordedShell.h"
#include "tests/support/TestEnvironment.h"

#include <QToolButton>

namespace {

class XlAppTest : public TempEnvTest {
protected:
  std::unique_ptr<TXlApp> Excel() {
    auto excel = std::make_unique<TXlApp>();
    excel->SetShowOnDestroy(false);
    return excel;
  }
  TRecordedMessageBoxes Boxes;
  TRecordedShell Shell;
};

template <class TCall> QString XlMessageOf(TCall call) {
  try {
    call();
  } catch (const Exception &e) {
    return e.Message();
  }
  return QStringLiteral("no error");
}

TEST_F(XlAppTest, ColumnLettersAndLimits) {
  const std::pair<int, const char *> letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {256, "IV"}};
  for (const auto &[column, text] : letters)
    EXPECT_EQ(XLColumnLetters(column), text) << column;
  const std::pair<const char *, int> rows[] = {{"book.xls", 65536}, {"BOOK.XLSX", 1048576}, {"Book1", 65536}};
  for (const auto &[name, maxRows] : rows)
    EXPECT_EQ(TXLWorkSheet::MaxRowsFor(name), maxRows) << name;

  auto excel = Excel();
  TXLWorkBook *book = excel->WorkBooks().Add(true);
  TXLWorkSheet &sheet = *book->WorkSheets().Items(0);
  EXPECT_NO_THROW(sheet.SetCellAsString(256, 1, "IV"));
  EXPECT_EQ(XlMessageOf([&] { sheet.SetCellAsString(257, 1, "x"); }),
            "TXLWorkSheet.SetCellAsString: invalid column reference: 257");
  EXPECT_EQ(XlMessageOf([&] { sheet.SetCellAsInteger(1, 65537, 1); }),
            "TXLWorkSheet.SetCellAsInteger: invalid row reference: 65537");
  EXPECT_EQ(XlMessageOf([&] { sheet.SetCellFormatFlags(0, 1, 1); }),
            "TXLWorkSheet.SetCellAlignment: invalid column reference: 0");
  EXPECT_EQ(XlMessageOf([&] { sheet.AutoFitColumn(300); }), "TXLWorkSheet.AutofitColumn: invalid column reference: 300");
  book->SaveAs(Root() + "/book.xlsx");
  EXPECT_EQ(book->Name(), "book.xlsx");
  EXPECT_NO_THROW(sheet.SetCellAsInteger(1, 65537, 1));
  EXPECT_THROW(book->SaveAs(Root() + "/book.xls"), EXlApp);
  EXPECT_TRUE(excel->DisplayAlerts());
}

TEST_F(XlAppTest, WorkbooksAndSheets) {
  auto excel = Excel();
  TXLWorkBook *three = excel->WorkBooks().Add(false);
  EXPECT_EQ(three->WorkSheets().Count(), 3);
  TXLWorkBook *one = excel->WorkBooks().Add(true);
  ASSERT_EQ(one->WorkSheets().Count(), 1);
  EXPECT_EQ(one->WorkBook()->SheetCount(), 1);
  EXPECT_EQ(excel->ActiveWorkBook(), one);
  one->WorkSheets().Delete(0);
  one->WorkSheets().Delete(one->LastWorkSheet()->Name());
  EXPECT_EQ(one->WorkSheets().Count(), 1);
  TXLWorkSheet *added = one->WorkSheets().Add();
  EXPECT_EQ(one->LastWorkSheet(), added);
  EXPECT_EQ(excel->ActiveWorkSheet(), added);
  added->SetCellAsString(1, 1, "copied");
  TXLWorkSheet *copy = added->Copy();
  EXPECT_EQ(copy->GetCellAsString(1, 1), "copied");
  EXPECT_EQ(one->WorkSheets().Count(), 3);
  one->WorkSheets().Delete(added->Name().toUpper());
  EXPECT_EQ(one->WorkSheets().Count(), 2);
  three->Close();
  EXPECT_EQ(excel->WorkBooks().Count(), 1);
  EXPECT_EQ(excel->WorkBooks().Open(Root() + "/missing.xlsx"), nullptr);
  EXPECT_EQ(Boxes.Texts().back(), "Cannot locate file: " + Root() + "/missing.xlsx");
}

TEST_F(XlAppTest, CellValuesAndFormats) {
  auto excel = Excel();
  TXLWorkSheet &sheet = *excel->WorkBooks().Add(true)->WorkSheets().Items(0);
  sheet.SetCellAsTime(1, 1, QTime(13, 5, 9));
  EXPECT_EQ(sheet.GetCellText(1, 1), "13:05");
  EXPECT_EQ(sheet.GetCellNumberFormat(1, 1), "hh:mm");
  EXPECT_EQ(sheet.GetCellAsTime(1, 1).time(), QTime(13, 5, 9));
  sheet.SetCellAsFloat(2, 1, 123.4567891);
  EXPECT_DOUBLE_EQ(sheet.GetCellAsFloat(2, 1), 123.457);
  EXPECT_EQ(sheet.GetCellText(2, 1), "123.457");
  sheet.SetCellAsGeneral(3, 1, "42");
  EXPECT_EQ(sheet.GetCellAsInteger(3, 1), 42);
  sheet.SetCellAsGeneral(4, 1, "Busbar 1");
  EXPECT_EQ(sheet.GetCellAsInteger(4, 1), 0);
  EXPECT_DOUBLE_EQ(sheet.GetCellAsFloat(5, 1), 0);
  EXPECT_THROW(sheet.GetCellAsFloat(4, 1), EXlApp);
  sheet.SetCellFormula(3, 2, "=R[-1]C+RC[-2]+R1C1");
  EXPECT_EQ(sheet.WorkSheet().FindCell(2, 3)->Text, "=C1+A2+$A$1");
  sheet.SetCellAsDate(1, 3, QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
  EXPECT_EQ(sheet.GetCellAsDate(1, 3).date(), QDate(2024, 1, 1));

  const struct {
    int Flags;
    int Horizontal;
    int Vertical;
    bool Wrap;
    int Rotation;
  } flags[] = {{3, -4108, -4160, false, 0}, {2, -4152, -4160, false, 0}, {0, -4131, -4160, false, 0},
               {0x8, -4131, -4107, false, 0}, {0xC, -4131, -4108, false, 0}, {0x80010, -4131, -4160, true, 90}};
  for (const auto &c : flags) {
    sheet.SetCellFormatFlags(6, 6, c.Flags);
    const TWorkbookFormat &format = sheet.WorkSheet().FindCell(6, 6)->Format;
    EXPECT_EQ(format.HorizontalAlignment, c.Horizontal) << c.Flags;
    EXPECT_EQ(format.VerticalAlignment, c.Vertical) << c.Flags;
    EXPECT_EQ(format.WrapText, c.Wrap) << c.Flags;
    EXPECT_EQ(format.Rotation, c.Rotation) << c.Flags;
  }
  sheet.SetFontStyle("A1:B1", fsBold | fsUnderline);
  EXPECT_TRUE(sheet.WorkSheet().FindCell(1, 2)->Format.Underline);
  EXPECT_FALSE(sheet.WorkSheet().FindCell(1, 2)->Format.Italic);
  sheet.SetInteriorColour("A1", 3);
  EXPECT_EQ(sheet.WorkSheet().FindCell(1, 1)->Format.Fill, 0xFF0000);
  sheet.SetCellColour(1, 2, clBlue);
  EXPECT_EQ(sheet.WorkSheet().FindCell(2, 1)->Format.Fill, 0x0000FF);
}

TEST_F(XlAppTest, SavedWorkbookOpensWithItsValues) {
  auto excel = Excel();
  TXLWorkBook *book = excel->WorkBooks().Add(true);
  TXLWorkSheet &sheet = *book->WorkSheets().Items(0);
  sheet.SetCellAsString(1, 1, "Fault level");
  sheet.SetCellAsFloat(2, 1, 12.5);
  sheet.SetAllBorders("A1:B2", 2);
  sheet.Merge("A3:B3");
  sheet.HideRows(4, 5);
  sheet.SetColumnWidthPixels(1, 150);
  book->SaveAs(Root() + "/results.xlsx");

  TXLWorkBook *read = excel->WorkBooks().Open(Root() + "/results.xlsx");
  ASSERT_NE(read, nullptr);
  TXLWorkSheet &back = *read->WorkSheets().Items(0);
  EXPECT_EQ(back.GetCellAsString(1, 1), "Fault level");
  EXPECT_DOUBLE_EQ(back.GetCellAsFloat(2, 1), 12.5);
  EXPECT_EQ(back.GetCellNumberFormat(2, 1), "0.000");
  EXPECT_EQ(back.WorkSheet().HiddenRows(), (std::set<int>{4, 5}));
  EXPECT_EQ(back.WorkSheet().Merges().size(), 1u);
}

TEST_F(XlAppTest, HandOverWritesUnsavedWorkbooks) {
  {
    TXlApp excel;
    excel.WorkBooks().Add(true)->WorkSheets().Items(0)->SetCellAsString(1, 1, "given");
  }
  ASSERT_EQ(Shell.Opened.size(), 1);
  EXPECT_TRUE(Shell.Opened[0].endsWith(".xlsx"));
  EXPECT_EQ(TWorkbook::Read(Shell.Opened[0])->Sheet(0).FindCell(1, 1)->Text, "given");
  EXPECT_EQ(TXlApp::ExcelWindowState(mswsMinimised), -4140);
  EXPECT_EQ(TXlApp::WindowStateOfExcel(12345), mswsNormal);
}

TEST_F(XlAppTest, ColourPickerShowsTheWorkbookPalette) {
  auto excel = Excel();
  TXLWorkBook *book = excel->WorkBooks().Add(true);
  TFrm_MSWorkbookColourPicker &picker = book->ColourPicker();
  EXPECT_EQ(picker.Count(), 40);
  EXPECT_EQ(TFrm_MSWorkbookColourPicker::Colours(3), clRed);
  EXPECT_EQ(TFrm_MSWorkbookColourPicker::Colours(0), 0);
  EXPECT_EQ(TFrm_MSWorkbookColourPicker::Colours(41), 0);
  picker.SetColourIndex(41);
  EXPECT_EQ(picker.ColourIndex(), 1);
  EXPECT_EQ(picker.Colour(), clBlack);
  picker.SetColour(clBlue);
  EXPECT_EQ(picker.ColourIndex(), 5);
  EXPECT_TRUE(Control<QToolButton>(picker, "SBut_5")->isChecked());
  picker.SetColour(0x123456);
  EXPECT_EQ(picker.ColourIndex(), 1);
  EXPECT_EQ(picker.Colour(), 0x123456);
  picker.show();
  Control<QToolButton>(picker, "SBut_7")->click();
  EXPECT_EQ(picker.ColourIndex(), 7);
  EXPECT_EQ(picker.result(), QDialog::Accepted);
  EXPECT_FALSE(picker.isVisible());
}

} // namespace
