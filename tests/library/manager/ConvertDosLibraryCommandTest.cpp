#include "libraryforms/records/ConvertDosLibrary.h"

#include "components/QelShellTreeView.h"
#include "foundation/LibDBTables.h"
#include "foundation/ProgramSettings.h"
#include "library/core/DosLibRecords.h"
#include "library/core/LibraryTables.h"
#include "library/manager/LibMan_Manager.h"
#include "library/manager/LibSelectionForm.h"
#include "libraryforms/records/LibraryAVRsAndGovernors.h"
#include "netdb/WorkingSet.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/DosLibraryFiles.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalDialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <map>

namespace {

using TRow = std::map<QString, QVariant>;

class ConvertDosLibraryCommandTest : public MainAppWinTest {
protected:
  void SetUp() override {
    MainAppWinTest::SetUp();
    WriteLibraryTemplates(Root() + "/templates");
    ProgramSettings.TemplateFolder = Root() + "/templates/";
    ProgramSettings.UserName = "tester";
    SetCurrentDataVersion(13);
    for (const QString &folder : {DosFolder(), LibrariesFolder(), ProgramFolder()})
      QDir().mkpath(folder);
    WriteAvrTemplates(ProgramFolder());
    SetAvrTemplateFolder(ProgramFolder());
    InstallLibraryKeyManagement(*Main);
  }
  void TearDown() override {
    SetAvrTemplateFolder(QString());
    SetCurrentDataVersion(0);
    ProgramSettings.TemplateFolder = QString();
    LastLibraryFolder().clear();
    MainAppWinTest::TearDown();
  }
  QString DosFolder() const { return Root() + "/dos"; }
  QString LibrariesFolder() const { return Root() + "/libs"; }
  QString ProgramFolder() const { return Root() + "/program"; }

  // The stored keys of the library by name: type code and the data row's columns asked for.
  std::map<QString, TRow> Keys(const QString &library) {
    TTable keys(TDatabase(LibrariesFolder()), library + "_KT.DB");
    TTable data(TDatabase(LibrariesFolder()), library + "_LD.DB");
    keys.Open();
    data.Open();
    std::map<QString, TRow> found;
    for (keys.First(); !keys.Eof(); keys.Next()) {
      const int id = keys.FieldByName("KEYID").AsInteger();
      TRow row{{"TYPECODE", keys.FieldByName("TYPECODE").Value()}};
      if (data.FindKey({id, 1, 0}))
        for (const char *column : {"INTVAL1", "INTVAL2", "INTVAL3", "EXTRADATA1", "EXTRADATA2"})
          row[column] = data.FieldByName(column).Value();
      found[keys.FieldByName("KEYNAME").AsString()] = row;
    }
    return found;
  }
};

} // namespace

TEST_F(ConvertDosLibraryCommandTest, TheLibraryMenuConvertsADosLibraryIntoANewLibrary) {
  TDosLibraryFiles dos;
  dos.Key(2, "LN01", dos.AddChain({DosLineRecord()}));
  dos.Key(9, "SH01", dos.AddChain({DosShuntRecord(1)}));
  dos.Key(12, "EXC1", dos.AddChain(DosAvrKey(1)));
  dos.Key(12, "EXC2", dos.AddChain(DosAvrKey(2)));
  dos.Key(12, "SIM1", dos.AddChain(DosSimulation()));
  dos.Key(13, "GOV5", dos.AddChain(DosGovernorKey(5, 4.0f)));
  dos.Write(DosFolder(), "abclib.inx", "abclib.dta");
  TDosLibraryFiles::WriteFile(DosFolder() + "/abclib.sgf",
                              DosSignalFile({{0, 1, "SIM1", 0}, {0, 1, "OTHR", 0}, {0, 2, "SIM1", 1, 2}}));

  QStringList seen;
  TModalDialogAnswerer answerer([&](QDialog &dialog) {
    seen << dialog.objectName();
    if (auto *source = dynamic_cast<TDosLibSelectionForm *>(&dialog)) {
      source->Tree->SelectFolder(DosFolder());
      source->ListView->setCurrentItem(source->ListView->topLevelItem(0));
      source->LoadButton->click();
    } else if (auto *target = dynamic_cast<TLibSelectionForm *>(&dialog)) {
      target->Tree->SelectFolder(LibrariesFolder());
      target->NewRadioButton->click();
      target->NameEdit->setText("Converted");
      target->LoadButton->click();
    }
  });
  Main->RunCommand("m_10_51");
  EXPECT_EQ(seen, (QStringList{"DosLibSelectionForm", "LibSelectionForm"}));
  EXPECT_EQ(Texts(), QStringList{"The AVR EXC1 is of type 1, which is not converted: the key is skipped."});

  const std::map<QString, TRow> keys = Keys("Converted");
  for (const auto &[name, typeCode] : {std::pair{"LN01", 2}, {"SH01", 9}, {"EXC2", 12}, {"SIM1", 12}, {"GOV5", 13}})
    EXPECT_EQ(keys.count(name) ? keys.at(name).at("TYPECODE").toInt() : 0, typeCode) << name;
  EXPECT_EQ(keys.count("EXC1"), 0u);
  // AS21's record 2 takes 1.0 and r36; SSG5's record 5 takes 100 / r36.
  const QByteArray avr = keys.at("EXC2").at("EXTRADATA1").toByteArray();
  EXPECT_EQ(TDosBytes(avr.mid(2 * 128, 128)).Single(12), 1.0f);
  EXPECT_EQ(TDosBytes(avr.mid(2 * 128, 128)).Single(16), 0.04f);
  EXPECT_EQ(TDosBytes(keys.at("GOV5").at("EXTRADATA1").toByteArray().mid(5 * 128, 128)).Single(12), 25.0f);
  // The simulation: its own four records, blocks 3 and 12 named, its two signals.
  EXPECT_EQ(keys.at("SIM1").at("INTVAL1").toInt(), 4);
  EXPECT_EQ(keys.at("SIM1").at("INTVAL2").toInt(), 2);
  EXPECT_EQ(keys.at("SIM1").at("INTVAL3").toInt(), 2);
  const QByteArray signalRecords = keys.at("SIM1").at("EXTRADATA2").toByteArray();
  EXPECT_EQ(TDosBytes(signalRecords.mid(96, 96)).Int16(52), 1);
  EXPECT_EQ(TDosBytes(signalRecords.mid(96, 96)).Int16(54), 0) << "OTHR's signal is not the model's";
}

TEST_F(ConvertDosLibraryCommandTest, CancellingEitherDialogConvertsNothing) {
  TDosLibraryFiles dos;
  dos.Key(2, "LN01", dos.AddChain({DosLineRecord()}));
  dos.Write(DosFolder(), "ABCLIB.INX", "ABCLIB.DTA");
  for (const bool cancelTarget : {false, true}) {
    TModalDialogAnswerer answerer([&](QDialog &dialog) {
      if (auto *source = dynamic_cast<TDosLibSelectionForm *>(&dialog); source && cancelTarget) {
        source->Tree->SelectFolder(DosFolder());
        source->ListView->setCurrentItem(source->ListView->topLevelItem(0));
        source->LoadButton->click();
      } else
        dialog.reject();
    });
    Main->RunCommand("m_10_51");
  }
  EXPECT_TRUE(QDir(LibrariesFolder()).isEmpty());
  EXPECT_TRUE(Texts().isEmpty());
}
