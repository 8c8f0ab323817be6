#include "platform/officefiles/Workbook.h"

#include "platform/officefiles/OfficeFileError.h"
#include "platform/officefiles/ZipPackage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(WorkbookTest, ColumnLettersAndRanges) {
  const std::pair<int, const char *> letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {256, "IV"}, {16384, "XFD"}};
  for (const auto &[column, text] : letters)
    EXPECT_EQ(WorkbookColumnLetters(column), text) << column;
  const TWorkbookRange range = ParseWorkbookRange("C5:A2");
  EXPECT_EQ(range.FirstRow, 2);
  EXPECT_EQ(range.FirstColumn, 1);
  EXPECT_EQ(range.LastRow, 5);
  EXPECT_EQ(range.LastColumn, 3);
  for (const char *bad : {"", "A", "1", "A0", "A1:B2:C3", "XFE1"})
    EXPECT_THROW(ParseWorkbookRange(bad), EOfficeFile) << bad;
}

TEST(WorkbookTest, NumberFormatsShowTheValue) {
  TWorkbook book;
  TWorksheet &sheet = book.AddSheet("Data");
  const struct {
    double Value;
    const char *Format;
    const char *Shown;
  } cases[] = {{(13 * 3600 + 5 * 60 + 9) / 86400.0, "hh:mm", "13:05"},
               {(13 * 3600 + 5 * 60 + 9) / 86400.0, "hh:mm:ss", "13:05:09"},
               {45292.0, "mm/dd/yyyy", "01/01/2024"},
               {2.5, "0.000", "2.500"},
               {2.5, "0", "3"},
               {0.1, "", "0.1"}};
  int row = 1;
  for (const auto &c : cases) {
    TWorkbookCell &cell = sheet.Cell(row, 1);
    cell.Kind = TWorkbookCell::ckNumber;
    cell.Number = c.Value;
    cell.Format.NumberFormat = c.Format;
    EXPECT_EQ(sheet.DisplayText(row, 1), c.Shown) << c.Format;
    ++row;
  }
}

TEST(WorkbookTest, SavedWorkbookReadsBack) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/book.xlsx";
  TWorkbook book;
  TWorksheet &sheet = book.AddSheet("Results");
  sheet.Cell(1, 1) = {TWorkbookCell::ckText, 0, "Busbar", {}};
  sheet.Cell(1, 2).Kind = TWorkbookCell::ckNumber;
  sheet.Cell(1, 2).Number = 11.5;
  sheet.Cell(1, 2).Format.NumberFormat = "0.000";
  sheet.Cell(2, 1) = {TWorkbookCell::ckFormula, 0, "=B1*2", {}};
  sheet.Cell(3, 3).Kind = TWorkbookCell::ckNumber;
  sheet.Cell(3, 3).Number = 0.5;
  sheet.Cell(3, 3).Format.NumberFormat = "hh:mm";
  sheet.SetBorder({1, 1, 2, 2}, 8, {1, 2});
  sheet.ForEachCell({1, 1, 1, 2}, [](TWorkbookCell &cell, int, int) {
    cell.Format.Bold = true;
    cell.Format.Fill = 0xFFCC99;
    cell.Format.HorizontalAlignment = -4108;
  });
  sheet.Merge({4, 1, 4, 3});
  sheet.HideRow(5);
  sheet.SetColumnWidthPixels(1, 120);
  sheet.SetRowHeightPixels(1, 30);
  book.AddSheet("Second").Cell(1, 1) = {TWorkbookCell::ckText, 0, "x", {}};
  book.Save(path);

  const auto read = TWorkbook::Read(path);
  ASSERT_EQ(read->SheetCount(), 2);
  const TWorksheet &back = read->Sheet(0);
  EXPECT_EQ(back.Name(), "Results");
  EXPECT_EQ(back.FindCell(1, 1)->Text, "Busbar");
  EXPECT_DOUBLE_EQ(back.FindCell(1, 2)->Number, 11.5);
  EXPECT_EQ(back.DisplayText(1, 2), "11.500");
  EXPECT_EQ(back.FindCell(2, 1)->Kind, TWorkbookCell::ckFormula);
  EXPECT_EQ(back.FindCell(2, 1)->Text, "=B1*2");
  EXPECT_EQ(back.DisplayText(3, 3), "12:00");
  ASSERT_EQ(back.Merges().size(), 1u);
  EXPECT_EQ(back.Merges()[0].LastColumn, 3);
  EXPECT_TRUE(back.HiddenRows().count(5));
  EXPECT_EQ(read->Sheet(1).FindCell(1, 1)->Text, "x");

  const QByteArray styles = TZipPackage::Read(path).Part("xl/styles.xml");
  EXPECT_TRUE(styles.contains("FFFFCC99"));
  EXPECT_TRUE(styles.contains("horizontal=\"center\""));
}

TEST(WorkbookTest, SheetsAreAddedCopiedAndRemovedByName) {
  TWorkbook book;
  book.AddSheet("Sheet1");
  book.AddSheet("Sheet3");
  EXPECT_EQ(book.UnusedSheetName(), "Sheet2");
  EXPECT_THROW(book.AddSheet("sheet1"), EOfficeFile);
  book.Sheet(0).Cell(2, 2) = {TWorkbookCell::ckText, 0, "kept", {}};
  TWorksheet &copy = book.CopySheet(0, "Copy");
  EXPECT_EQ(copy.FindCell(2, 2)->Text, "kept");
  EXPECT_EQ(book.SheetIndex("COPY"), 2);
  book.RemoveSheet(1);
  EXPECT_EQ(book.SheetIndex("Sheet3"), -1);
}

TEST(WorkbookTest, UnreadableFilesAreRefused) {
  QTemporaryDir dir;
  QFile garbage(dir.path() + "/garbage.xlsx");
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write(QByteArray(300, 'z'));
  garbage.close();
  TZipPackage noWorkbook;
  noWorkbook.SetPart("xl/other.xml", "<x/>");
  noWorkbook.Write(dir.path() + "/empty.xlsx");
  for (const char *name : {"book.xls", "garbage.xlsx", "empty.xlsx", "missing.xlsx"})
    EXPECT_THROW(TWorkbook::Read(dir.path() + "/" + name), EOfficeFile) << name;
  TWorkbook book;
  book.AddSheet("bad[name]");
  EXPECT_THROW(book.Save(dir.path() + "/bad.xlsx"), EOfficeFile);
}

} // namespace
