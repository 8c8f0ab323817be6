#include "blox/FrmWindSpeedConverter.h"
#include "blox/Load2DLookupForm.h"
#include "blox/model/BlockKindsII.h"
#include "blox/model/bLookup2D.h"
#include "blox/model/bTurbines.h"
#include "office/qvTableGrid.h"
#include "platform/base/Folders.h"
#include "platform/officefiles/Workbook.h"
#include "tests/support/BloxWindowFixture.h"
#include "tests/support/FileDialogChoice.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/RecordedShell.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class BlockKindsIIWindowTest : public BloxWindowTest {
protected:
  // The tests' own gain gives way to the real one.
  void SetUp() override {
    BloxWindowTest::SetUp();
    std::array<TBlockConstructor, LastBlockCode + 1> real{};
    AddBlockKindsII(real);
    FReplaced = RegisterBlockKind(36, real[36]);
  }
  void TearDown() override {
    RegisterBlockKind(36, std::move(FReplaced));
    BloxWindowTest::TearDown();
  }
  void Settle() {
    for (int i = 0; i < 5; ++i)
      QApplication::processEvents();
  }
  static QString Fixture(const char *AFile) { return QString(sourcepaths::BloxData()) + "/kinds/" + AFile; }
  // A picture of the screen when a display shows the windows, else of the window itself.
  static void Picture(QWidget &AWindow, const QString &AName) {
    QDir().mkpath(sourcepaths::RenderDir());
    const QString file = QString(sourcepaths::RenderDir()) + "/" + AName;
    if (QGuiApplication::platformName() == "xcb") {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&AWindow));
      QTest::qWait(300);
      EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file));
    }
    else
      EXPECT_TRUE(AWindow.grab().save(file));
  }
  static QStringList FileLines(const QString &AFile) {
    QFile file(AFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  TBlockConstructor FReplaced;
};

} // namespace

TEST_F(BlockKindsIIWindowTest, TheFixtureModelsOpenWithEveryKindAndComeBackWhole) {
  for (const char *fixture : {"avr_kinds.txt", "governor_kinds.txt"}) {
    SCOPED_TRACE(fixture);
    Start().FileOpen(Fixture(fixture));
    Settle();
    const QStringList lines = FileLines(Fixture(fixture));
    ASSERT_GT(lines.size(), 5);
    TDiagram &diagram = *Window().Diagram();
    ASSERT_EQ(diagram.Blocks.Count(), lines.size() - 1);
    for (const auto &b : diagram.Blocks)
      EXPECT_EQ(dynamic_cast<TbPlaceholder *>(b.get()), nullptr) << "an unknown kind: " << b->TypeName.toStdString();
    EXPECT_EQ(diagram.TextLines().mid(1), lines.mid(1)) << "read and written as text unchanged";
    Picture(*Main, QString(fixture).replace(".txt", ".png"));

    // Saved, the model reopens and writes itself again byte for byte, and as the same text.
    SaveAnswer = Root() + "/" + QString(fixture).replace(".txt", ".dta");
    Window().SaveDiagramAs();
    std::unique_ptr<TDiagram> reopened = TDiagram::CreateFromFile(nullptr, SaveAnswer);
    ASSERT_NE(reopened, nullptr);
    const QString again = Root() + "/again.dta";
    ASSERT_TRUE(reopened->WriteToModelFile(again));
    QFile first(SaveAnswer), second(again);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.readAll() == second.readAll()) << "the model file is written back byte for byte";
    // The output field (9) of a block without a known output is stored undefined.
    const auto withoutOutput = [](QStringList ALines) {
      for (QString &line : ALines) {
        QStringList f = line.split(',');
        if (f.size() > 9)
          f.removeAt(9);
        line = f.join(',');
      }
      return ALines;
    };
    EXPECT_EQ(withoutOutput(reopened->TextLines().mid(1)), withoutOutput(lines.mid(1)));
    EXPECT_TRUE(Texts().empty()) << Texts().front().toStdString();
    Main.reset();
  }
}

TEST_F(BlockKindsIIWindowTest, ATableLoadsShowsAndGoesToAWorkbook) {
  TRecordedShell shell;
  QStringList viewed;
  TModalDialogAnswerer answer([&](QDialog &ADialog) {
    const QString name = ADialog.objectName();
    if (name == "frmLoad2DLookUp") {
      auto &form = static_cast<TfrmLoad2DLookUp &>(ADialog);
      EXPECT_FALSE(form.But_View->isEnabled()) << "no table yet";
      EXPECT_EQ(form.GetCaptionText(), "Power map");
      form.edCaption->setText("Hand map");
      form.But_Load->click();
      EXPECT_EQ(form.FileNameLabel->text(), "Hand table");
      form.But_View->click();
      form.But_ToExcel->click();
      form.accept();
    } else if (name == "OpenDialog") {
      ChooseFile(ADialog, Fixture("lookup_hand.csv"));
    } else if (name == "Frm_2DLookupDataViewer") {
      auto &viewer = static_cast<TFrm_2DLookupDataViewer &>(ADialog);
      TqvTableGrid &grid = *viewer.Grid();
      for (int row = grid.FixedRows(); row < grid.RowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.ColCount(); ++col)
          cells << grid.GetCellAsString(col, row);
        viewed << cells.join(' ');
      }
      Picture(viewer, "blox_2d_viewer.png");
      viewer.accept();
    }
  });
  Start().FileOpen(Fixture("governor_kinds.txt"));
  Settle();
  auto &table = dynamic_cast<Tb2D &>(Block(6));
  Click(At(table.X + 50, table.Y + 25));
  Window().EditSelectedBlock();
  Settle();
  EXPECT_EQ(viewed, (QStringList{"10.000000 1.000000 2.000000", "20.000000 3.000000 4.000000"}));
  EXPECT_EQ((std::tuple{table.Table.CellCount(), table.TableName, table.Caption}),
            (std::tuple{9, QString("Hand table"), QString("Hand map")}));

  // The workbook in the private work folder: the table and a chart for each y row.
  ASSERT_EQ(shell.Opened.size(), 1);
  const QString workbook = shell.Opened.front();
  EXPECT_TRUE(workbook.startsWith(Folders::UserWorkFolder()));
  std::unique_ptr<TWorkbook> read = TWorkbook::Read(workbook);
  const TWorksheet &sheet = read->Sheet(0);
  const auto number = [&](int row, int column) { return sheet.FindCell(row, column) ? sheet.FindCell(row, column)->Number : -1; };
  EXPECT_EQ((std::vector{number(2, 2), number(2, 3), number(3, 1), number(3, 2), number(4, 3)}),
            (std::vector{1.0, 2.0, 10.0, 1.0, 4.0}));
  QFile zip(workbook);
  ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
  const QByteArray bytes = zip.readAll();
  EXPECT_TRUE(bytes.contains("xl/charts/chart1.xml") && bytes.contains("xl/charts/chart2.xml"));

  // The cells travel with the model in its body records.
  SaveAnswer = Root() + "/table.dta";
  Window().SaveDiagramAs();
  std::unique_ptr<TDiagram> reopened = TDiagram::CreateFromFile(nullptr, SaveAnswer);
  ASSERT_NE(reopened, nullptr);
  auto &back = dynamic_cast<Tb2D &>(*reopened->Blocks.Find(6));
  EXPECT_EQ(back.Table.CellCount(), 9);
  EXPECT_DOUBLE_EQ(back.Table.GetValue(1.5, 15), 2.5);
  EXPECT_TRUE(Texts().empty()) << Texts().front().toStdString();
}

TEST_F(BlockKindsIIWindowTest, TheSpeedConverterIsChosenOrTheNewBlockGoes) {
  int converter = 0;
  TModalDialogAnswerer answer([&](QDialog &ADialog) {
    const QString name = ADialog.objectName();
    if (name == "Frm_BlockPallete") {
      auto *button = ADialog.findChild<QToolButton *>("spGeTurbineSpeed");
      ASSERT_NE(button, nullptr);
      button->click();
    } else if (name == "frmWindSpeedConverter") {
      auto &form = static_cast<TfrmWindSpeedConverter &>(ADialog);
      if (++converter == 1) {
        form.reject();
        return;
      }
      EXPECT_EQ(form.Cbo_ConversionMethod->count(), 5);
      form.OKButton()->click();
      EXPECT_TRUE(form.isVisible()) << "OK without a method keeps the dialog open";
      form.Cbo_ConversionMethod->setCurrentIndex(2);
      form.OKButton()->click();
    }
  });
  Start().FileOpen(Fixture("governor_kinds.txt"));
  Settle();
  Window().Diagram()->SimType = 2;
  const int blocks = Window().Diagram()->Blocks.Count();
  for (int attempt = 0; attempt < 2; ++attempt) {
    Main->Action("msiAddBlock")->trigger();
    ASSERT_NE(Window().NewBlock(), nullptr);
    const QPoint at = At(700, 400);
    QTest::mouseMove(Window().viewport(), at);
    Click(at);
    Settle();
  }
  EXPECT_EQ(converter, 2);
  ASSERT_EQ(Window().Diagram()->Blocks.Count(), blocks + 1) << "the cancelled block is removed, the chosen one kept";
  auto &speed = dynamic_cast<TbGeTurbineSpeed &>(*Window().Diagram()->Blocks.At(blocks));
  EXPECT_EQ((std::pair{speed.CurveSelector, speed.BodyText}), (std::pair{3, QString("RE Wind to Power")}));
  EXPECT_EQ(Texts(), std::vector<QString>{"Please select a conversion method."});
}
