#pragma once

#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "tests/support/NetworkRowsFixture.h"
#include "tests/support/SimModelRecords.h"
#include "transient/models/SimBlocks.h"

#include <QFile>

// A network whose library 1 holds dynamic models written record by record, and block type
// names read from a small catalogue that names the input, output, parameter and gain blocks
// only.
class SimModelTest : public NetworkRowsTest {
protected:
  static constexpr int Lib = 1;

  void SetUp() override {
    NetworkRowsTest::SetUp();
    CreateLib("RELAYS", NetDBFolder());
    QFile source(Root() + "/messages.txt");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("5\t8200\t100\tInputSignal\n5\t8200\t101\tOutput\n5\t8200\t104\tExternalParameter\n"
                 "5\t8200\t23\tGain\n5\t8000\t999\tNot a block name\n");
    source.close();
    EnsureFolderExists(GetConfigurationFolder());
    WriteMessageCatalogue(Root() + "/messages.txt", GetConfigurationFolder() + "messages.db");
    LoadSimulationCodeNames();
  }
  void TearDown() override {
    FreeSimulationCodeNames();
    NetworkRowsTest::TearDown();
  }

  // A model key of the library type (12 AVR, 13 governor, ...) holding the blob.
  void AddModel(int keyId, int typeCode, int subclass, const QByteArray &blob, double version = 13,
                const QString &name = QStringLiteral("MODEL")) {
    AddKey(NetDBFolder(), "RELAYS", KeyBase + keyId, name + QString::number(keyId), typeCode, subclass, 1);
    AddData(NetDBFolder(), "RELAYS", KeyBase + keyId, 1, 0, typeCode, subclass, {{"EXTRADATA1", blob}, {"VERSION", version}});
  }
  // Key 1 is the library's header row, so the models' keys start above it.
  static constexpr int KeyBase = 100;
  static int32_t Code(int keyId) { return TqvLibCode::Make(KeyBase + keyId, 1); }
  // An element row of the state with the key in slot 1.
  void AddElement(int typeCode, int seqNo, int32_t keyCode, const QByteArray &extraData = QByteArray()) {
    TValues values{{"KEY1LIB", Lib}, {"KEY1CODE", keyCode}};
    if (!extraData.isEmpty())
      values["EXTRADATA"] = extraData;
    Element(typeCode, seqNo, values, false);
  }
};
