#include "components/listings/Exporting.h"

#include "components/listings/StudyResultsHandOver.h"
#include "components/pictures/qvDialogs.h"
#include "tests/components/listings/ListingFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ModalDialogs.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

class ExportingTest : public ListingTest {
protected:
  const TStudyResultKey Study{Net, State, 1, 2, 0};
  const QByteArray Results = "Busbar,kV\nB1,11.02\n";
  const QByteArray Data = "Busbar,Nominal kV\r\nB1,11\r\n";

  // Exports the listing, choosing the file name in the save dialog (none: cancels it).
  bool Export(int number, const QString &fileName) {
    TModalDialogAnswerer answer([this, fileName](QDialog &dialog) {
      // The dialog asks before it replaces a file: the user says yes.
      if (auto *replace = qobject_cast<QMessageBox *>(&dialog)) {
        replace->button(QMessageBox::Yes)->click();
        return;
      }
      auto *save = qobject_cast<TqvSaveDialog *>(&dialog);
      ASSERT_NE(save, nullptr);
      ++Dialogs;
      Filters << save->Filter();
      EXPECT_EQ(save->DefaultExt(), "csv");
      if (fileName.isEmpty())
        return;
      save->setDirectory(QFileInfo(fileName).path());
      save->SetTypedName(QFileInfo(fileName).fileName());
      QMetaObject::invokeMethod(save, "accept");
    });
    Dialogs = 0;
    return ShowExportingForm(Study, number);
  }
  static QByteArray ReadFile(const QString &name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
  }
  QStringList Filters;
  int Dialogs = 0;
  QTemporaryDir Out;
};

TEST_F(ExportingTest, EachNumberSavesItsListingUnchanged) {
  AddStudyResults({{"CSVLIST_1", Results}, {"CSVLIST_2", Data}});
  struct TCase {
    int Number;
    QByteArray Saved;
    QString Filter;
  };
  const TCase cases[] = {
      {1, Results, "Loadflow Study Results Files (*.csv)|*.csv"},
      {2, Data, "Loadflow Study Data Files (*.csv)|*.csv"},
      {3, Data, "Loadflow Study Data Files (*.csv)|*.csv"}, // a load flow has no device results
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Number);
    Filters.clear();
    const QString name = Out.filePath(QStringLiteral("listing%1.csv").arg(c.Number));
    EXPECT_TRUE(Export(c.Number, name));
    EXPECT_EQ(ReadFile(name), c.Saved);
    EXPECT_EQ(Filters, QStringList{c.Filter});
  }
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(ExportingTest, AMissingRecordOrListingIsReportedWithoutADialog) {
  EXPECT_FALSE(Export(1, Out.filePath("a.csv")));
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"Failed to find study record"});
  AddStudyResults({{"CSVLIST_1", Results}});
  Boxes.Clear();
  EXPECT_FALSE(Export(2, Out.filePath("a.csv")));
  EXPECT_EQ(Boxes.Texts(), std::vector<QString>{"No file was produced by this study"});
  EXPECT_EQ(Dialogs, 0);
  EXPECT_FALSE(QFile::exists(Out.filePath("a.csv")));
}

TEST_F(ExportingTest, CancellingWritesAndReportsNothing) {
  AddStudyResults({{"CSVLIST_1", Results}});
  EXPECT_TRUE(Export(1, QString()));
  EXPECT_EQ(Dialogs, 1);
  EXPECT_TRUE(QDir(Out.path()).isEmpty());
  EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(ExportingTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  AddStudyResults({{"CSVLIST_1", QByteArray(4096, 'x')}});
  const QString name = Out.filePath("old.csv");
  {
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the earlier listing\n");
  }
  {
    TFileSizeLimit limit(1024);
    EXPECT_FALSE(Export(1, name));
  }
  EXPECT_EQ(ReadFile(name), "the earlier listing\n");
  EXPECT_EQ(QDir(Out.path()).entryList(QDir::Files), QStringList{"old.csv"}) << "no half-written file is left";
  ASSERT_EQ(Boxes.Texts().size(), 1u);
  EXPECT_TRUE(Boxes.Texts()[0].contains("ShowExportingForm"));
  EXPECT_TRUE(Boxes.Texts()[0].contains(name));

  EXPECT_FALSE(ShowExportingForm(Study, 4));
  EXPECT_TRUE(Boxes.Texts().back().contains("There is no CSV listing 4"));
}

} // namespace
