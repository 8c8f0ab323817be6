#pragma once

#include "foundation/MessageTable.h"
#include "foundation/QelAppRegistry.h"
#include "foundation/Utils.h"
#include "office/foundation/qvRegistry.h"
#include "interchange/printing/NetPrintBands.h"
#include "interchange/printing/NetPrintEngine.h"
#include "platform/tables/Field.h"
#include "platform/tables/Query.h"
#include "tests/support/NetworkRowsFixture.h"

#include <memory>

// A data state of network 17 whose library RELAYS stands in the network database folder, with
// the shipped catalogue, and the network data report made over it without a diagram window.
class NetPrintTest : public NetworkRowsTest {
protected:
  void SetUp() override {
    NetworkRowsTest::SetUp();
    // The unit names of lengths are read from the installation the registry names.
    EnsureFolderExists(GetConfigurationFolder());
    {
      TqvRegistry machine(pkLocalMachine, raAll);
      machine.SetCurSubKey(QString::fromLatin1(QelCompanyKey) + TKavroRegistry::ProductKeyName);
      machine.WriteString("Configuration Directory", GetConfigurationFolder());
    }
    InstallMessageCatalogue();
    CreateLib("RELAYS", NetDBFolder());
    InstallNetPrintBands();
  }
  void TearDown() override {
    FreeMessageTable();
    NetworkRowsTest::TearDown();
  }
  QString Lib() const { return NetDBFolder(); }
  // The code an element row keeps for version 1 of library key id.
  static int LibCode(int id) { return (id << 16) | 1; }

  // The report of the kinds (type code -1) or of one element, prepared as it is run.
  std::unique_ptr<TNetPrintEngine> Engine(const QStringList &kinds, int typeCode = -1, int seqNo = -1) {
    auto engine = std::make_unique<TNetPrintEngine>(TNetPrintSubject{nullptr, Net, 0, typeCode, seqNo, kinds});
    engine->PrepareReport();
    return engine;
  }
  // The bands the section lays out for the element.
  TNetPrintBands LayOut(TNetPrintEngine &engine, size_t section, int typeCode, int seqNo) {
    TQuery &master = engine.Master();
    for (master.First(); !master.Eof(); master.Next())
      if (master.FieldByName("TYPECODE").AsInteger() == typeCode && master.FieldByName("SEQNO").AsInteger() == seqNo) {
        TNetPrintBands bands;
        NetPrintSectionLayout(section)(engine, master, bands);
        return bands;
      }
    ADD_FAILURE() << "no row " << typeCode << "/" << seqNo;
    return {};
  }
  TNetPrintBands LayOut(size_t section, int typeCode, int seqNo) {
    auto engine = Engine({QString::number(typeCode)});
    return LayOut(*engine, section, typeCode, seqNo);
  }
public:
  // The texts of a band in the order they were laid out.
  static QStringList Texts(const TNetPrintBand &band) {
    QStringList texts;
    for (const TLibPrintSheet::TText &t : band.Sheet.Texts)
      texts << t.Text;
    return texts;
  }
  // The text laid out right after the caption (its value); null when the caption is missing.
  static QString After(const TNetPrintBand &band, const QString &caption) {
    const QStringList texts = Texts(band);
    const qsizetype at = texts.indexOf(caption);
    return at >= 0 && at + 1 < texts.size() ? texts[at + 1] : QString();
  }
  // The last caption a band shows.
  static QString LastCaption(const TNetPrintBand &band) {
    const auto &texts = band.Sheet.Texts;
    double bottom = -1;
    QString last;
    for (const TLibPrintSheet::TText &t : texts)
      if (t.Box.left() == 0 && t.Box.top() > bottom) {
        bottom = t.Box.top();
        last = t.Text;
      }
    return last;
  }
};
