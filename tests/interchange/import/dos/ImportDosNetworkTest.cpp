#include "interchange/import/dos/ImportDosNetwork.h"

#include "components/QelShellTreeView.h"
#include "library/manager/LibSelectionForm.h"
#include "tests/support/DosNetworkFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/SourcePaths.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A network of two busbars and a line, titled as given.
TDosNetworkFiles TitledNetwork(const QByteArray &title) {
  TDosNetworkFiles net;
  net.System[1].Text(8, title.leftJustified(80, '\0'));
  DosBusbar(net, 1, 11.0f);
  DosBusbar(net, 2, 11.0f);
  DosBranch(net, 2, 1, 1, 2, 0.1f, 0.3f);
  net.Drawing(1, 1, 100, 100).Byte(12, 1).Int16(38, 200);
  net.Drawing(1, 2, 100, 300).Byte(12, 1).Int16(38, 200);
  DosBranchDrawing(net, 1, 1, {150, 104}, {{150, 300}});
  return net;
}

QStringList ListedRows(const QTreeWidget &list) {
  QStringList rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    rows << list.topLevelItem(i)->text(0) + " " + list.topLevelItem(i)->text(1).trimmed();
  return rows;
}

} // namespace

class ImportDosNetworkTest : public DosNetworkTest {
protected:
  void SetUp() override {
    DosNetworkTest::SetUp();
    InstallDosNetworkImport(*Main);
  }
  void TearDown() override {
    LastLibraryFolder().clear();
    DosNetworkTest::TearDown();
  }
  QStringList ConvertedKeyNames() {
    TTable keys(TDatabase(LibrariesFolder()), "Converted_KT.DB");
    keys.Open();
    QStringList names;
    for (keys.First(); !keys.Eof(); keys.Next())
      names << keys.FieldByName("KEYNAME").AsString();
    return names;
  }
  // Runs File > Import > KAVRO for DOS Network, loading the network ABC into a new library
  // "Converted" (made empty beforehand when asked), with the Save As answered as given.
  void RunImport(bool saved, bool libraryExists = false) {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *source = dynamic_cast<TKAVROSelectionForm *>(&dialog)) {
        source->Tree->SelectFolder(DosFolder());
        source->ListView->setCurrentItem(source->ListView->topLevelItem(0));
        source->LoadButton->click();
      } else if (auto *target = dynamic_cast<TLibSelectionForm *>(&dialog)) {
        target->Tree->SelectFolder(LibrariesFolder());
        if (libraryExists) {
          target->AddRadioButton->click();
          for (int i = 0; i < target->ListView->topLevelItemCount(); ++i)
            if (target->ListView->topLevelItem(i)->text(0) == "Converted")
              target->ListView->setCurrentItem(target->ListView->topLevelItem(i));
        } else {
          target->NewRadioButton->click();
          target->NameEdit->setText("Converted");
        }
        target->LoadButton->click();
      }
    });
    Main->HandOvers.SaveNetworkAsDialog = [&](TSaveWindow &window, int choice, std::function<void(bool)> ended) {
      SavedName = window.NetworkName();
      SaveChoice = choice;
      ended(saved);
      return true;
    };
    Main->RunCommand("m_1_31");
    Seen = answerer.Seen;
  }

  QStringList Seen;
  QString SavedName;
  int SaveChoice = -1;
};

TEST_F(ImportDosNetworkTest, TheFormListsTheFoldersMarkedNetworksByNameAndTitle) {
  TitledNetwork("Zulu feeder").Write(DosFolder(), "ABC");
  TitledNetwork("Alpha feeder").Write(DosFolder(), "xyz");
  TDosNetworkFiles unmarked = TitledNetwork("Not listed");
  unmarked.System[1].Text(4, "Z-");
  unmarked.Write(DosFolder(), "NOZ");
  TDosLibraryFiles::WriteFile(DosFolder() + "/SHTSYS.SDF", QByteArray(200, 'Z'));
  QDir().mkpath(Root() + "/empty");
  TDosNetworkFiles(unmarked).Write(Root() + "/unmarked", "NOZ");

  TKAVROSelectionForm form;
  form.show();
  for (const QString &folder : {Root() + "/empty", Root() + "/unmarked"}) {
    form.Tree->SelectFolder(folder);
    EXPECT_EQ(form.ListView->topLevelItemCount(), 0) << folder.toStdString();
    EXPECT_FALSE(form.LoadButton->isEnabled()) << folder.toStdString();
  }
  form.Tree->SelectFolder(DosFolder());
  EXPECT_EQ(ListedRows(*form.ListView), (QStringList{"ABC Zulu feeder", "XYZ Alpha feeder"}));
  QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
  form.grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/KAVROSelectionForm.png");
  EXPECT_TRUE(form.LoadButton->isEnabled());
  form.ListViewColumnClick(1);
  EXPECT_EQ(ListedRows(*form.ListView), (QStringList{"XYZ Alpha feeder", "ABC Zulu feeder"}));
  form.ListViewColumnClick(0);
  EXPECT_EQ(ListedRows(*form.ListView), (QStringList{"ABC Zulu feeder", "XYZ Alpha feeder"}));

  form.ListView->clearSelection();
  form.ListView->setCurrentItem(nullptr);
  form.LoadButton->click();
  EXPECT_EQ(Texts(), QStringList{"Please highlight the name of the network to load."});
  EXPECT_TRUE(form.isVisible());
  form.ListViewMouseUp(form.ListView->visualItemRect(form.ListView->topLevelItem(1)).center());
  EXPECT_EQ(form.NetworkName(), "XYZ");
  EXPECT_EQ(form.Folder(), DosFolder());
}

TEST_F(ImportDosNetworkTest, TheFileMenuConvertsOpensAndOffersTheNewNetworkForSaving) {
  TitledNetwork("Feeder").Write(DosFolder(), "ABC");
  RunImport(true);
  EXPECT_EQ(Seen, (QStringList{"KAVROSelectionForm", "LibSelectionForm"}));
  EXPECT_EQ(SavedName, "New network, no name given");
  EXPECT_EQ(SaveChoice, 1);
  ASSERT_NE(Main->ActiveWindow(), nullptr);
  EXPECT_EQ(Main->ActiveWindow()->NetworkName(), "New network, no name given");
  EXPECT_FALSE(ConvertedTables().isEmpty());
  EXPECT_EQ(ConvertedKeyNames().size(), KeysBefore.size() + 1);
  EXPECT_TRUE(Texts().isEmpty()) << Texts().join("\n").toStdString();
}

// A Save As that stores nothing takes the window, every table of the new network and the keys
// the conversion made; keys the library had before stay.
TEST_F(ImportDosNetworkTest, ASaveThatDoesNotHappenDiscardsTheNetworkAndItsNewKeys) {
  TitledNetwork("Feeder").Write(DosFolder(), "ABC");
  RunImport(true);
  ASSERT_EQ(ConvertedKeyNames().size(), KeysBefore.size() + 1);
  Main->ActiveWindow()->Close();
  Main->SetActiveDiagramWindow(nullptr);
  for (const QString &file : ConvertedTables())
    QFile::remove(WorkDir() + "/" + file);

  TDosNetworkFiles other = TitledNetwork("Other");
  other.System[5].Single(56, 0.2f);
  other.Write(DosFolder(), "ABC");
  RunImport(false, true);
  EXPECT_EQ(SavedName, "New network, no name given");
  EXPECT_EQ(Main->ActiveWindow(), nullptr);
  EXPECT_TRUE(ConvertedTables().isEmpty());
  EXPECT_EQ(ConvertedKeyNames().size(), KeysBefore.size() + 1) << "the key of the first conversion stays";
}

TEST_F(ImportDosNetworkTest, AConversionThatFailsOpensNothing) {
  TDosNetworkFiles net = TitledNetwork("Feeder");
  net.System[0].Byte(12, 100);
  net.Write(DosFolder(), "ABC");
  RunImport(true);
  EXPECT_TRUE(SavedName.isEmpty());
  EXPECT_EQ(Main->ActiveWindow(), nullptr);
  EXPECT_TRUE(ConvertedTables().isEmpty());
  EXPECT_EQ(ConvertedKeyNames(), KeysBefore);
  int count = 0;
  EXPECT_EQ(Texts(), QStringList{FormatMessageText(2, 3000, 10, {"3002"}, count)});
}
