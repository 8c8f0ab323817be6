/*
 * Checks the writer that turns a text description of symbols into the symbol table, and then the
 * table installed with the program. The writer's tests pass source text through Write, which gives
 * back the error text, and on success open the resulting table and compare attachment points,
 * sizes and images. The last test writes nothing: it opens the installed table read-only and looks
 * up the symbols by type code and block.
 */
#include "network/SymbolCatalogue.h"

#include "foundation/ElementTypes.h"
#include "platform/tables/Database.h"
#include "platform/tables/Field.h"
#include "platform/tables/Table.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QVariant>

#include <vector>

namespace {

class SymbolCatalogueTest : public TempEnvTest {
protected:
  // Writes the table from the source text into the test folder; the error text, or empty.
  QString Write(const QByteArray &source) {
    // Each call replaces the source file of the one before. It is closed before the writer runs,
    // so that the whole text is on disk.
    QFile file(Root() + "/symbols.txt");
    file.open(QIODevice::WriteOnly);
    file.write(source);
    file.close();
    try {
      WriteSymbolTable(Root() + "/symbols.txt", Root());
    } catch (const ESymbolCatalogue &e) {
      return e.Message();
    }
    return {};
  }
};

QImage Image(TTable &table, const char *field) {
  QImage image;
  image.loadFromData(table.FieldByName(field).AsBytes());
  return image;
}

// Takes the colour depth from the BMP header itself, where it is a little-endian 16-bit value at
// offset 28; the low byte is enough for the depths checked here. Data too short for a header gives
// 0, which no check accepts.
int StoredBitCount(const QByteArray &bytes) { return bytes.size() > 29 ? uint8_t(bytes[28]) : 0; }

} // namespace

TEST_F(SymbolCatalogueTest, SymbolHangsBeyondTheEndOfItsLine) {
  ASSERT_EQ(Write("symbol 7 1 20 10\nbox 0 0 20 10\nend\n"
                  "symbol 9 2 12 12 rotate\nline 6 0 6 11\nat 3 -6 -14\nend\n"),
            QString());
  TTable table(TDatabase(Root()), "KAVROSYM.DB");
  table.Open();
  ASSERT_TRUE(table.FindKey({7, 1, 0}));
  // Each pair is the image's offset that brings the middle of one side onto the line's end. For 20
  // by 10 the top middle gives (-10, 0), the right (-20, -5), the bottom (-10, -10) and the left
  // (0, -5).
  const struct {
    const char *field;
    int value;
  } wide[] = {{"AT1X", -10}, {"AT1Y", 0}, {"AT2X", -20}, {"AT2Y", -5}, {"AT3X", -10}, {"AT3Y", -10}, {"AT4X", 0}, {"AT4Y", -5},
              {"BMWidth", 20}, {"BMHeight", 10}, {"Rotation", 0}, {"WipeLine", 0}};
  for (const auto &c : wide)
    EXPECT_EQ(table.FieldByName(c.field).AsInteger(), c.value) << c.field;
  EXPECT_TRUE(table.FieldByName("Bitmap2").AsBytes().isEmpty()) << "a symbol that does not turn has one image";
  EXPECT_EQ(StoredBitCount(table.FieldByName("Bitmap1").AsBytes()), 1);

  ASSERT_TRUE(table.FindKey({9, 2, 0}));
  // The source's own "at 3" line replaces the computed point, which for a 12 by 12 symbol would
  // have been (-6, -12).
  EXPECT_EQ(table.FieldByName("AT3X").AsInteger(), -6);
  EXPECT_EQ(table.FieldByName("AT3Y").AsInteger(), -14);
  // Drawn for a line arriving downwards (a vertical stroke); turned a quarter for the others.
  const QImage down = Image(table, "Bitmap1"), left = Image(table, "Bitmap2");
  // Strokes are stored white on black. The stroke down column 6 becomes one along row 6 when
  // turned, so pixel (3, 6) is black in the first image and white in the second.
  EXPECT_EQ(qGray(down.pixel(6, 3)), 255);
  EXPECT_EQ(qGray(down.pixel(3, 6)), 0);
  EXPECT_EQ(qGray(left.pixel(3, 6)), 255);
  EXPECT_FALSE(table.FieldByName("Bitmap4").AsBytes().isEmpty());
}

TEST_F(SymbolCatalogueTest, FaultsInTheSourceNameTheirLine) {
  // Lines count from 1. A fault of the symbol as a whole, such as a missing end, is reported at
  // its opening line, a faulty primitive at its own.
  const struct {
    QByteArray source;
    QString says;
  } cases[] = {
      {"symbol 1 0 10 10\ncurve 1 2\nend\n", "line 2: unknown primitive"},
      {"symbol 1 0 10 12 rotate\nend\n", "line 1: a symbol that turns with its line must be square"},
      {"symbol 1 0 10 10\nline 1 2 3\nend\n", "line 2: 4 numbers expected"},
      {"symbol 1 0 10 10\nline 0 0 9 9\n", "line 1: the symbol has no end"},
      {"symbol 1 0 8 8\nend\nsymbol 1 0 8 8\nend\n", "line 3: symbol 1 variant 0 is given twice"},
      {"symbol 131 0 8 8 decoration\nline 0 7 7 7\nend\n", "line 1: a decoration's bottom-left pixel"},
      {"symbol 1 0 8 8\ntext 0 0 6 Kx\nend\n", "line 2: no strokes for the letter"},
      {"line 0 0 1 1\n", "line 1: a primitive outside a symbol"},
  };
  for (const auto &c : cases) {
    const QString error = Write(c.source);
    // An accepted source gives an empty text, which contains none of the expected messages, so a
    // fault that goes unnoticed fails here too.
    EXPECT_TRUE(error.contains(c.says)) << error << " / " << c.says;
  }
}

// The table the build installs holds every symbol the handlers and the handler base read.
TEST(InstalledSymbolTable, HoldsTheSymbolsOfEveryKind) {
  const QString folder = QCoreApplication::applicationDirPath() + "/../data/Configuration";
  TTable table(TDatabase(folder), "KAVROSYM.DB");
  table.SetReadOnly(true);
  table.Open();
  const struct {
    int32_t typecode;
    int blocks;
  } kinds[] = {{tcTapChanger, 1}, {tcSwitch, 16},      {tcInductionMachine, 2},     {tcSynchronousMachine, 3}, {tcShunt, 6},
               {tcBusSection, 2}, {tcProtectionDevice, 8}, {tcSeriesElement, 3}, {tcWindTurbineGenerator, 1}};
  for (const auto &kind : kinds)
    for (int block = 0; block < kind.blocks; ++block) {
      ASSERT_TRUE(table.FindKey({kind.typecode, block, 0})) << kind.typecode << " block " << block;
      const QByteArray image = table.FieldByName("Bitmap1").AsBytes();
      EXPECT_EQ(StoredBitCount(image), 1) << kind.typecode << " block " << block;
      const int width = table.FieldByName("BMWidth").AsInteger(), height = table.FieldByName("BMHeight").AsInteger();
      // The size fields are stored apart from the image, so they have to agree with the picture
      // actually decoded.
      EXPECT_EQ(Image(table, "Bitmap1").size(), QSize(width, height));
      if (table.FieldByName("Rotation").AsInteger())
        EXPECT_FALSE(table.FieldByName("Bitmap4").AsBytes().isEmpty()) << kind.typecode << " block " << block;
    }
  for (int32_t decoration : {12, 13, 18, 131, 132, 10001, 10002}) {
    ASSERT_TRUE(table.FindKey({decoration, 0, 0})) << decoration;
    EXPECT_EQ(StoredBitCount(table.FieldByName("Bitmap1").AsBytes()), 24) << decoration;
    const QImage screen = Image(table, "Bitmap1");
    EXPECT_EQ(screen.pixel(0, screen.height() - 1), qRgb(255, 255, 255)) << decoration;
    EXPECT_FALSE(Image(table, "Bitmap2").isNull()) << decoration;
  }
}
