#pragma once

#include "blox/core/RecObj.h"
#include "foundation/MessageTable.h"
#include "foundation/Utils.h"
#include "tests/support/NetworkRowsFixture.h"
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

  // A block's head record: its type code, and the signal of an input (word 2) or output
  // (word 3) block.
  static TRecObj Head(int32_t typeCode, int32_t word2 = 0, int32_t word3 = 0) {
    TRecObj r;
    r.WriteI4(RecObjTypeOffset, typeCode);
    r.WriteI4(8, word2);
    r.WriteI4(12, word3);
    return r;
  }
  static TRecObj Body() { return Head(RecObjBodyType); }
  static TRecObj Connection() { return Head(RecObjConnectionType, 1, 2); }
  static TRecObj End(const QString &label) {
    TRecObj r;
    r.WriteI4(RecObjTypeOffset, RecObjEndType);
    r.AddTitle(label);
    return r;
  }
  // A whole block: head, end.
  static std::vector<TRecObj> Block(int32_t typeCode, const QString &label, int32_t word2 = 0, int32_t word3 = 0) {
    return {Head(typeCode, word2, word3), End(label)};
  }
  static std::vector<TRecObj> Join(std::initializer_list<std::vector<TRecObj>> parts) {
    std::vector<TRecObj> all;
    for (const auto &p : parts)
      all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  // The header announcing the blocks, then the records, as the model's library blob of a
  // current row (the header carries the record count).
  static QByteArray ModelBlob(int announcedBlocks, const std::vector<TRecObj> &records, int format = 4) {
    TRecObj header;
    header.WriteI4(32, announcedBlocks);
    header.WriteI4(48, format);
    header.WriteI4(52, 1);
    header.WriteI4(92, int32_t(records.size()) + 1);
    QByteArray blob(reinterpret_cast<const char *>(header.Data()), RecObjSize);
    for (const TRecObj &r : records)
      blob.append(reinterpret_cast<const char *>(r.Data()), RecObjSize);
    return blob;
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
