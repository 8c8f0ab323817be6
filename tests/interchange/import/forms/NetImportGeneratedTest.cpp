// A generated network of every element kind carried through the export and the import: read
// through File > Import > CSV, stored in a network database of its own, exported there by the
// export form and imported again as another network, whose elements must be those stored.
#include "foundation/ProgramSettings.h"
#include "interchange/import/forms/ImportForm.h"
#include "netdb/NetworkDBCopy.h"
#include "netdb/WorkingSet.h"
#include "netdb/core/NetworkTemplates.h"
#include "platform/tables/Database.h"
#include "platform/tables/TableNames.h"
#include "tests/support/GeneratedNetImportFile.h"
#include "tests/support/NetImportRoundTrip.h"
#include "tests/support/NetworkElementRows.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/SampleProgram.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class NetImportGeneratedTest : public SampleProgramTest {
protected:
  void TearDown() override {
    TFrm_Import::SelectOrCreateLibrary() = nullptr;
    SampleProgramTest::TearDown();
  }
};

// 50 units of 28 elements, none with a library key: an element without a key is exported with
// an empty key name, which the import takes as no key; a keyless fuse or relay keeps the class
// of its record and a keyless transformer the neutral earth of its winding. The same holds
// for 20,000 elements (714 units), a run of about a minute, most of it in opening the two
// networks.
TEST_F(NetImportGeneratedTest, AGeneratedNetworkOfEveryKindComesBackThroughTheExport) {
  constexpr int Elements = 1400;
  TRecordedMessageBoxes boxes;
  ASSERT_NE(StartWithSample(), nullptr);
  InstallNetworkExport(*Main);
  InstallNetworkImport(*Main);
  const QString files = Root() + "/files", store = Root() + "/store", out = Root() + "/out";
  for (const QString &folder : {files, store, out})
    QDir().mkpath(folder);
  WriteGeneratedNetImportFile(files + "/generated.csv", Elements, QStringLiteral("Generated"));
  QStringList memo = ImportNetworkThroughMenu(*Main, files + "/generated.csv", QStringLiteral("GenKeys"), Root() + "/libs");
  ASSERT_TRUE(memo.isEmpty()) << memo.join('\n').toStdString();
  ASSERT_NE(Main->ActiveWindow(), nullptr);
  const int generated = Main->ActiveWindow()->NetworkID();

  // Stored in a database of its own and exported from there.
  CreateNetworkDatabase(store, QStringLiteral("Store"));
  CreateLibraryDatabase(QStringLiteral("Store"), store + "/", QStringLiteral("Stored keys"), 13);
  const int stored = TNetworkDBCopyBetween().CopyWorkingNetwork(generated, 0, nullptr, store, QStringLiteral("Store"));
  ASSERT_GT(stored, 0);
  ExportNetworkThroughForm(stored, 0, QStringLiteral("Store"), store, out + "/generated.csv");
  memo = ImportNetworkThroughMenu(*Main, out + "/generated.csv", QStringLiteral("TripKeys"), Root() + "/libs");
  ASSERT_TRUE(memo.isEmpty()) << memo.join('\n').toStdString();
  ASSERT_NE(Main->ActiveWindow(), nullptr);
  const int copyId = Main->ActiveWindow()->NetworkID();
  ASSERT_NE(copyId, generated);

  const TNetworkElementRows source(TDatabase(store), QStringLiteral("Store_ED.DB"), QStringLiteral("Store_GR.DB"), stored, 0);
  const TNetworkElementRows copy(WorkingDatabase(), WorkingTableName(TNetworkTableKind::ED, copyId, 0),
                                 WorkingTableName(TNetworkTableKind::GR, copyId), copyId, 0);
  ASSERT_GT(source.Count(), Elements);
  for (const int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 17, 41, 42, 1795, 2051, 2052, 2089, 2090})
    EXPECT_GT(source.CountOf(kind), 0) << "the generated network has elements of type code " << kind;
  EXPECT_EQ(copy.Count(), source.Count());
  const QStringList differences = TNetworkElementRows::Differences(source, copy, NetImportCarriedColumns());
  EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 40).join('\n').toStdString();
  EXPECT_EQ(copy.BrokenChains(), QStringList());
  for (const QString &text : boxes.Texts())
    ADD_FAILURE() << text.toStdString();
}

} // namespace
