// A network file without a drawing imported as its user does: File > Import > CSV with the
// hidden switch and the graphics box cleared, the busbars arranged on the layout diagram, and
// File > Finalise Layout writing the final network around them.
#include "foundation/ElementTypes.h"
#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "interchange/import/forms/CoordCalculatorForm.h"
#include "interchange/import/forms/NetImportForm.h"
#include "interchange/import/network/CoordCalculatorInterface.h"
#include "interchange/import/network/NetImpKinds.h"
#include "network/core/DiagramCollections.h"
#include "network/core/ElementRecords.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/NetImportRoundTrip.h"
#include "tests/support/NetImportFixture.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"
#include "tests/support/SourcePaths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// tests/data/import/undrawn.csv and its library file, copied into the folder.
QString CopyUndrawn(const QString &folder) {
  QDir().mkpath(folder);
  const QString from = QString::fromLatin1(sourcepaths::ImportData());
  for (const char *name : {"undrawn.csv", "undrawn_lib.csv"}) {
    QFile::remove(folder + "/" + name);
    EXPECT_TRUE(QFile::copy(from + "/" + name, folder + "/" + name)) << name;
  }
  return folder + "/undrawn.csv";
}

// Runs File > Import > CSV on the file with the switch on the command line and the graphics
// box cleared; the memo when the window stayed open, empty when it closed on success.
QStringList ImportWithoutGraphics(TMainAppWin &main, const QString &file) {
  return RunNetworkImportMenu(main, file, [](TFrm_NetImportCsv &form) {
    form.FormCreate({QStringLiteral("kavro"), QStringLiteral("-vortel")});
    form.Chk_IncGraphicData->setChecked(false);
  });
}

// The import's failures before the layout network exists leave no calculator behind.
class CoordCalculatorImportTest : public NetImportTest {
protected:
  void SetUp() override {
    NetImportTest::SetUp();
    for (auto &[keyword, reader] : NetImpElementReaders())
      TNetImpElmInfo::RegisterClass(keyword, reader);
    InstallNetworkImport(*Main);
    TFrm_Import::SelectOrCreateLibrary() = [this](QString &name, QString &folder) {
      name = QStringLiteral("Lib");
      folder = LibFolder;
      return true;
    };
  }
  void TearDown() override {
    TFrm_Import::SelectOrCreateLibrary() = nullptr;
    TFrm_NetImportCsv::CoordCalculatorFactory() = [](const QString &file, const QString &folder, const QString &name) {
      return std::make_unique<TCoordCalculatorInterface>(file, folder, name);
    };
    TCoordCalculatorInterface::Current().reset();
    NetImportTest::TearDown();
  }
};

TEST_F(CoordCalculatorImportTest, AFailedFirstPassLeavesNoCalculator) {
  struct TCase {
    const char *Library;
    const char *Line;
  };
  const TCase cases[] = {
      {"libquorrin_absent.so", "Cannot locate Dll ("},
      // It joins busbars 1 to 102 of a network of 7.
      {"libkavrooverfullpairs.so", "The coordinate calculator joined busbar 8, which the network does not have."},
  };
  const QString file = CopyUndrawn(FilesFolder());
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Library);
    TFrm_NetImportCsv::CoordCalculatorFactory() = [&c](const QString &f, const QString &folder, const QString &name) {
      return std::make_unique<TCoordCalculatorInterface>(f, folder, name, QString::fromLatin1(c.Library));
    };
    const QStringList memo = ImportWithoutGraphics(*Main, file);
    EXPECT_TRUE(std::any_of(memo.begin(), memo.end(), [&](const QString &line) { return line.contains(c.Line); }))
        << memo.join('\n').toStdString();
    EXPECT_EQ(TCoordCalculatorInterface::Current(), nullptr);
    EXPECT_FALSE(Main->HandOvers.CoordCalculatorExists());
    EXPECT_EQ(Main->ActiveWindow(), nullptr);
    EXPECT_TRUE(NewNetworkTables().isEmpty()) << NewNetworkTables().join(' ').toStdString();
  }
}

// The program on its sample: the layout network opens in its layout mode, the user moves two
// busbars and finalises the layout.
class CoordCalculatorProgramTest : public SampleProgramTest {
protected:
  void TearDown() override {
    TFrm_Import::SelectOrCreateLibrary() = nullptr;
    TCoordCalculatorInterface::Current().reset();
    SampleProgramTest::TearDown();
  }
  QString LibFolder() const { return Root() + "/libs"; }
  void UseNewLibrary() {
    InstallNetworkImport(*Main);
    QDir().mkpath(LibFolder());
    CreateLibraryDatabase(QStringLiteral("Layout"), LibFolder() + "/", QStringLiteral("Layout keys"), 13);
    TFrm_Import::SelectOrCreateLibrary() = [this](QString &name, QString &folder) {
      name = QStringLiteral("Layout");
      folder = LibFolder();
      return true;
    };
  }
  // The pointer rests on the busbar where nothing is connected, then a press, a drag in steps
  // and the release, by the offset.
  static void DragBusbar(TNetDiagWin &window, const QString &id, QPoint by) {
    const TDrawElementRec *bar = Busbar(window, id);
    ASSERT_NE(bar, nullptr) << id.toStdString();
    const auto moveTo = [&window](QPointF at, Qt::MouseButtons buttons) {
      QMouseEvent move(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton, buttons, {});
      QCoreApplication::sendEvent(&window, &move);
    };
    QPoint from;
    for (int dx = bar->Width / 4; dx < bar->Width * 3 / 4 && from.isNull(); dx += 2) {
      const QPoint at = window.View().ToClient({bar->SymbolX + dx, bar->SymbolY + bar->Height / 2});
      moveTo(at, Qt::NoButton);
      const TDiagramItemRef *hit = window.HitItem();
      if (hit && hit->Typecode == tcBusbar && hit->SeqNo == bar->SeqNo)
        from = at;
    }
    ASSERT_FALSE(from.isNull()) << id.toStdString() << " cannot be taken hold of";
    const QPoint to = from + by;
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
      moveTo(QPointF(from) + QPointF(to - from) * step / 4.0, Qt::LeftButton);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
  }
  static const TDrawElementRec *Busbar(TNetDiagWin &window, const QString &id) {
    const TDrawRecordCollection &drawn = *window.Network()->DrawRecords;
    for (int i = 0; i < drawn.Count(); ++i)
      if (drawn.GetItem(i)->Typecode == tcBusbar && drawn.GetItem(i)->Name == id)
        return drawn.GetItem(i);
    return nullptr;
  }
  static QRect Rect(const TDrawElementRec *bar) {
    return bar ? QRect(bar->SymbolX, bar->SymbolY, bar->Width, bar->Height) : QRect();
  }
  // File > Finalise Layout with the form answered: the form's memo as it was left.
  struct TFinalise {
    bool Shown = false;
    bool StayedOpen = false;
    QString DataFile, Library;
    QStringList Memo;
  };
  TFinalise Finalise(const std::function<void(TFrm_CoordCalculatorInterface &)> &press) {
    TFinalise run;
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      auto *form = dynamic_cast<TFrm_CoordCalculatorInterface *>(&dialog);
      if (!form)
        return;
      run.Shown = true;
      run.DataFile = form->Lab_DataFile->text();
      run.Library = form->Lab_Library->text();
      EXPECT_EQ(form->windowTitle(), "Coordinate Calculator Interface");
      EXPECT_EQ(form->minimumSize(), QSize(400, 250));
      press(*form);
      run.StayedOpen = form->isVisible();
      run.Memo = form->Memo->toPlainText().split('\n');
      if (form->isVisible())
        form->But_Cancel->click();
    });
    Main->RunCommand(QStringLiteral("m_1_15"));
    return run;
  }
  TRecordedMessageBoxes Boxes;
};

TEST_F(CoordCalculatorProgramTest, MovedBusbarsKeepTheirPlacesInTheFinalNetwork) {
  ASSERT_NE(StartWithSample(), nullptr);
  UseNewLibrary();
  const QString file = CopyUndrawn(Root() + "/files");
  const QStringList memo = ImportWithoutGraphics(*Main, file);
  ASSERT_TRUE(memo.isEmpty()) << memo.join('\n').toStdString();
  auto *layout = static_cast<TNetDiagWin *>(Main->ActiveWindow());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->NetworkName(), "Undrawn");
  EXPECT_EQ(layout->Mode(), TShellDiagramWindow::ModeFinaliseLayout);
  ASSERT_NE(TCoordCalculatorInterface::Current(), nullptr);
  layout->resize(1000, 700);

  // Two busbars moved far right of the others (their places taken as the diagram left them).
  const QRect before = Rect(Busbar(*layout, "MAIN11"));
  DragBusbar(*layout, "MAIN11", {400, 0});
  DragBusbar(*layout, "ISL11B", {400, 60});
  const QRect main11 = Rect(Busbar(*layout, "MAIN11"));
  const QRect isl11b = Rect(Busbar(*layout, "ISL11B"));
  ASSERT_NE(main11, before) << "the drag moved the busbar";
  EXPECT_EQ(layout->Mode(), TShellDiagramWindow::ModeFinaliseLayout);
  ASSERT_FALSE(main11.isEmpty());
  ASSERT_FALSE(isl11b.isEmpty());

  // Cancel keeps the layout under way.
  TFinalise run = Finalise([](TFrm_CoordCalculatorInterface &form) { form.But_Cancel->click(); });
  ASSERT_TRUE(run.Shown);
  EXPECT_EQ(run.DataFile, file);
  EXPECT_EQ(run.Library, LibFolder() + "/Layout");
  EXPECT_NE(TCoordCalculatorInterface::Current(), nullptr);
  EXPECT_EQ(Main->ActiveWindow(), layout);
  EXPECT_EQ(layout->Mode(), TShellDiagramWindow::ModeFinaliseLayout);

  // A second pass that cannot read its file says so and stays open; nothing is written.
  QFile::rename(file, file + ".away");
  Boxes.Clear();
  run = Finalise([](TFrm_CoordCalculatorInterface &form) { form.But_OK->click(); });
  EXPECT_TRUE(run.StayedOpen);
  EXPECT_TRUE(run.Memo.contains("Import: Input file does not exist.")) << run.Memo.join('\n').toStdString();
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Error importing network: Import: Input file does not exist."});
  EXPECT_NE(TCoordCalculatorInterface::Current(), nullptr);
  EXPECT_EQ(Main->ActiveWindow(), layout);
  QFile::rename(file + ".away", file);

  // Finalise Layout: the final network opens with the moved busbars exactly where they were
  // left, every other busbar placed clear of them, and no calculator remains.
  Boxes.Clear();
  run = Finalise([](TFrm_CoordCalculatorInterface &form) { form.But_OK->click(); });
  EXPECT_FALSE(run.StayedOpen) << run.Memo.join('\n').toStdString();
  EXPECT_EQ(TCoordCalculatorInterface::Current(), nullptr);
  EXPECT_FALSE(Main->HandOvers.CoordCalculatorExists());
  EXPECT_EQ(layout->Mode(), TShellDiagramWindow::ModeNormal);
  auto *final = static_cast<TNetDiagWin *>(Main->ActiveWindow());
  ASSERT_NE(final, nullptr);
  ASSERT_NE(final, layout);
  EXPECT_EQ(final->NetworkName(), "Undrawn");
  EXPECT_EQ(Rect(Busbar(*final, "MAIN11")), main11);
  EXPECT_EQ(Rect(Busbar(*final, "ISL11B")), isl11b);
  std::vector<QRect> bars;
  const TDrawRecordCollection &drawn = *final->Network()->DrawRecords;
  for (int i = 0; i < drawn.Count(); ++i)
    if (drawn.GetItem(i)->Typecode == tcBusbar)
      bars.push_back(Rect(drawn.GetItem(i)));
  ASSERT_EQ(bars.size(), 7u);
  for (size_t i = 0; i < bars.size(); ++i)
    for (size_t j = i + 1; j < bars.size(); ++j)
      EXPECT_FALSE(bars[i].intersects(bars[j])) << i << " and " << j;
  // The final network has no joining cable: only C1 of the file.
  int cables = 0;
  for (int i = 0; i < drawn.Count(); ++i)
    cables += drawn.GetItem(i)->Typecode == tcCable;
  EXPECT_EQ(cables, 1);
  EXPECT_TRUE(Boxes.Texts().empty());
  QDir().mkpath(QString::fromLatin1(sourcepaths::RenderDir()));
  final->grab().save(QString::fromLatin1(sourcepaths::RenderDir()) + "/finalised_layout.png");
}

} // namespace
