/*
 * Checks the table configuration and the XML reader that builds one. The first tests construct
 * TqvTableGridConfig directly and look at its defaults, title row, scaling and copying. The others
 * wrap XML with TableDefinitions, pass it to TXmlToTableConfig::ParseText with the position of the
 * wanted definition, counted from 1, and examine the returned configuration or the exception's
 * message. Rows and columns count from 0, and the reader appends an identifier column after the
 * declared ones. ParseText works through one shared reader, so a test also checks that no walk
 * state stays behind after a success or a failure.
 */
#include "office/XmlToTableConfig.h"
#include "office/qvTableGridConfig.h"

#include "tests/support/Throws.h"

#include <gtest/gtest.h>

namespace {

TEST(TableGridConfig, CreateFillsTheDefaults) {
  TqvTableGridConfig config(2, 1, 1, clRed);
  EXPECT_EQ(config.IDcol(), 1);
  EXPECT_FALSE(config.IncludeSaveAsEMF);
  EXPECT_EQ(config.OddRowColour, clWindow);
  EXPECT_EQ(config.EvenRowColour, clWindow);
  EXPECT_EQ(config.SelectedRowColour, clHighlight);
  // A new column is stretchable but has width 0, so it stays hidden until a width is set.
  EXPECT_TRUE(config.ColumnInfo(1).Stretch);
  EXPECT_EQ(config.ColumnInfo(1).Width, 0);
  EXPECT_EQ(config.ColumnInfo(1).FormatFlags, 1);
  EXPECT_EQ(config.HeadingRowInfo(0).Colour, clRed);
  EXPECT_EQ(config.HeadingRowInfo(0).Height, 20);
  const TqvHeadingCellInfo &cell = config.HeadingCellInfo(1, 0);
  // 37 is DT_CENTER 1 + DT_VCENTER 4 + DT_SINGLELINE 32. The column's own default above is
  // DT_CENTER alone.
  EXPECT_EQ(cell.FormatFlags, 37);
  EXPECT_EQ(cell.FontSize, 8);
  EXPECT_EQ(cell.FontStyle, 0u);
  EXPECT_EQ(config.Title.Height, 56);
  EXPECT_EQ(config.Title.Colour, clWhite);
  EXPECT_EQ(config.Title.FormatFlags, 37);
  EXPECT_EQ(config.Title.FontStyle, TFontStyles(fsBold));
  EXPECT_EQ(config.Title.FontSize, 18);
  EXPECT_FALSE(config.Title.Visible);
}

TEST(TableGridConfig, HiddenTitleLeavesTheHeadingRows) {
  TqvTableGridConfig config(3, 2, TableGridNoIDColumn, clBtnFace);
  config.HeadingCellInfo(0, 0).Text = QStringLiteral("Bus");
  config.Title.Text = QStringLiteral("Fault currents");
  // With Title.Visible left false, InsertTitleRow adds nothing, even though the title has a text.
  // The heading at row 0 must stay there, because callers address headings by row number.
  config.InsertTitleRow();
  EXPECT_EQ(config.NumHeadingRows(), 2);
  EXPECT_EQ(config.HeadingCellInfo(0, 0).Text, "Bus");
}

TEST(TableGridConfig, VisibleTitleBecomesRowZeroSpanningEveryColumn) {
  TqvTableGridConfig config(3, 1, TableGridNoIDColumn, clBtnFace);
  config.HeadingCellInfo(0, 0).Text = QStringLiteral("Bus");
  config.HeadingCellInfo(2, 0).Text = QStringLiteral("kA");
  // A height other than the default 20 shows that the row's properties move down together with its
  // cells when the title is put above it.
  config.HeadingRowInfo(0).Height = 25;
  config.Title.Visible = true;
  config.Title.Text = QStringLiteral("Fault currents");
  config.Title.Hint = QStringLiteral("All buses");
  config.Title.Colour = clYellow;
  config.Title.FontStyle = fsItalic;
  config.InsertTitleRow();

  ASSERT_EQ(config.NumHeadingRows(), 2);
  EXPECT_EQ(config.HeadingRowInfo(0).Colour, clYellow);
  EXPECT_EQ(config.HeadingRowInfo(0).Height, 56);
  EXPECT_EQ(config.HeadingRowInfo(1).Height, 25);
  const TqvHeadingCellInfo &title = config.HeadingCellInfo(0, 0);
  EXPECT_EQ(title.Text, "Fault currents");
  EXPECT_EQ(title.Hint, "All buses");
  EXPECT_EQ(title.FontStyle, TFontStyles(fsItalic));
  EXPECT_EQ(title.FontSize, 18);
  // CellsX and CellsY count the cells covered beyond the title's own, so a title over three
  // columns has 2 and 0, not 3 and 1.
  EXPECT_EQ(title.CellsX, 2);
  EXPECT_EQ(title.CellsY, 0);
  // The covered cells of the title row exist as ordinary empty cells with default flags. None of
  // the old row's texts may remain in them: "kA" was in column 2 and has to be found one row
  // lower.
  for (int col = 1; col < 3; ++col) {
    EXPECT_TRUE(config.HeadingCellInfo(col, 0).Text.isEmpty());
    EXPECT_EQ(config.HeadingCellInfo(col, 0).CellsX, 0);
    EXPECT_EQ(config.HeadingCellInfo(col, 0).FormatFlags, 37);
  }
  EXPECT_EQ(config.HeadingCellInfo(0, 1).Text, "Bus");
  EXPECT_EQ(config.HeadingCellInfo(2, 1).Text, "kA");
}

TEST(TableGridConfig, ScalingRoundsHalvesToEven) {
  struct TCase {
    int Value, PixelsPerInch, Expected;
  };
  // The scale is PixelsPerInch / 96. At 120, 75 gives 93.75 and so 94, while 10 gives 12.5 and 14
  // gives 17.5; these two halves go to the even neighbours 12 and 18. Plain rounding up would turn
  // the first into 13.
  const TCase cases[] = {{75, 96, 75}, {75, 120, 94}, {10, 120, 12}, {14, 120, 18}, {34, 144, 51}};
  for (const TCase &c : cases)
    EXPECT_EQ(TqvTableGridConfig::ScaleToPixelsPerInch(c.Value, c.PixelsPerInch), c.Expected)
        << c.Value << " at " << c.PixelsPerInch;

  TqvTableGridConfig config(2, 1, TableGridNoIDColumn, clBtnFace);
  config.ColumnInfo(0).Width = 75;
  config.ColumnInfo(1).Width = 10;
  // Scaling changes the stored values in place. The heading row was never given a height, so its
  // default of 20 is what becomes 25.
  config.ScaleHeightAndWidthsToPixelsPerInch(120);
  EXPECT_EQ(config.ColumnInfo(0).Width, 94);
  EXPECT_EQ(config.ColumnInfo(1).Width, 12);
  EXPECT_EQ(config.HeadingRowInfo(0).Height, 25);
}

TEST(TableGridConfig, AssignCopiesEveryMemberAndResizes) {
  TqvTableGridConfig source(4, 2, 3, clRed);
  source.IncludeSaveAsEMF = true;
  source.OddRowColour = clSilver;
  source.Title.Text = QStringLiteral("Title");
  source.HeadingCellInfo(3, 1).Text = QStringLiteral("Index");
  source.ColumnInfo(2).Width = 77;

  // The target starts smaller than the source and without an identifier column, so Assign has to
  // replace its dimensions and IDcol as well as the values.
  TqvTableGridConfig copy(1, 1, TableGridNoIDColumn, clBtnFace);
  copy.Assign(source);
  // Changing the source after the copy shows that the two share no heading cells: the copy must
  // still say "Index".
  source.HeadingCellInfo(3, 1).Text = QStringLiteral("changed afterwards");
  EXPECT_TRUE(copy.IncludeSaveAsEMF);
  EXPECT_EQ(copy.NumColumns(), 4);
  EXPECT_EQ(copy.NumHeadingRows(), 2);
  EXPECT_EQ(copy.IDcol(), 3);
  EXPECT_EQ(copy.OddRowColour, clSilver);
  EXPECT_EQ(copy.Title.Text, "Title");
  EXPECT_EQ(copy.HeadingCellInfo(3, 1).Text, "Index");
  EXPECT_EQ(copy.ColumnInfo(2).Width, 77);
  EXPECT_EQ(copy.HeadingRowInfo(1).Colour, clRed);
}

// Puts one or more TableConfiguration elements under the root element the reader expects. The
// position given to ParseText counts these elements in document order.
QByteArray TableDefinitions(const char *body) {
  return QByteArray("<?xml version=\"1.0\"?>\n<HeaderDefinitions>") + body + "</HeaderDefinitions>";
}

// Mixes the spellings the reader has to accept: an XML comment between elements, an element name
// in lower case, flag names in either case with blanks around the plus, and colours as a name, as
// hexadecimal after $ and as a decimal number. HeadingRowInfo stands directly in a Row, and the
// second column gets its ColumnInfo only in the second row.
const char TwoByTwoTable[] = R"(
<TableConfiguration>
  <KeysString>BUS_ID</KeysString>
  <!-- the results library's own notes -->
  <RowCount>2</RowCount>
  <ColumnCount>2</ColumnCount>
  <HeadingRowColour>clSilver</HeadingRowColour>
  <Title><Text>Fault currents (kA)</Text><Visible>True</Visible><FontStyle>[fsBold,fsUnderline]</FontStyle>
    <Colour>$00FF0000</Colour></Title>
  <OddRowColour>clRed</OddRowColour>
  <evenrowcolour>16711680</evenrowcolour>
  <IncludeSaveAsEMF>true</IncludeSaveAsEMF>
  <Row>
    <HeadingRowInfo><Colour>clBtnFace</Colour><Height>40</Height></HeadingRowInfo>
    <Column>
      <HeadingCellInfo><Text>Voltage</Text><CellsX>1</CellsX><FormatFlags>DT_CENTER+DT_VCENTER+DT_SINGLELINE</FormatFlags></HeadingCellInfo>
      <ColumnInfo><Width>90</Width><Stretch>False</Stretch><FormatFlags>dt_right + 16</FormatFlags></ColumnInfo>
    </Column>
    <Column><HeadingCellInfo><Hint>covered</Hint></HeadingCellInfo></Column>
  </Row>
  <Row>
    <Column><HeadingCellInfo><Text>[kV]</Text><FontSize>10</FontSize><FontStyle>fsItalic</FontStyle></HeadingCellInfo></Column>
    <Column><HeadingCellInfo><Text>[deg]</Text></HeadingCellInfo><ColumnInfo><Width>0</Width></ColumnInfo></Column>
  </Row>
  <Highlightable>True</Highlightable>
</TableConfiguration>)";

// Leaves out every optional setting, so whatever a test reads from it, apart from the text, is a
// default of the reader.
const char OneColumnTable[] = R"(
<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>
  <Row><Column><HeadingCellInfo><Text>Second</Text></HeadingCellInfo></Column></Row>
</TableConfiguration>)";

TEST(XmlToTableConfig, ReadsADefinitionWithItsIdentifierColumn) {
  const auto config = TXmlToTableConfig::ParseText(TableDefinitions(TwoByTwoTable), 1);
  // Two columns are declared; the third is the identifier column the reader appends. Its width of
  // 0 keeps it hidden, and since it does not stretch, spare width cannot make it appear.
  ASSERT_EQ(config->NumColumns(), 3);
  ASSERT_EQ(config->NumHeadingRows(), 2);
  EXPECT_EQ(config->IDcol(), 2);
  EXPECT_EQ(config->ColumnInfo(2).Width, 0);
  EXPECT_FALSE(config->ColumnInfo(2).Stretch);
  EXPECT_EQ(config->HeadingCellInfo(2, 0).Text, "Index");
  // 21 is DT_CENTER 1 + DT_VCENTER 4 + DT_WORDBREAK 16, so this heading may wrap, unlike one with
  // the default 37.
  EXPECT_EQ(config->HeadingCellInfo(2, 0).FormatFlags, 21);
  EXPECT_EQ(config->HeadingCellInfo(2, 0).CellsY, 2);

  EXPECT_EQ(config->ColumnInfo(0).Width, 90);
  EXPECT_FALSE(config->ColumnInfo(0).Stretch);
  // dt_right is 2, and 2 + 16 gives 18.
  EXPECT_EQ(config->ColumnInfo(0).FormatFlags, 18);
  // The definition says 0 outright, which must win over the width of 60 a column gets when none is
  // given. Stretch is not mentioned for this column and keeps its default of true.
  EXPECT_EQ(config->ColumnInfo(1).Width, 0);
  EXPECT_TRUE(config->ColumnInfo(1).Stretch);
  EXPECT_EQ(config->HeadingCellInfo(0, 0).FormatFlags, 37);
  EXPECT_EQ(config->HeadingCellInfo(0, 0).CellsX, 1);
  EXPECT_EQ(config->HeadingCellInfo(0, 0).Text, "Voltage");
  EXPECT_EQ(config->HeadingCellInfo(1, 0).Hint, "covered");
  EXPECT_EQ(config->HeadingCellInfo(0, 1).Text, "[kV]");
  EXPECT_EQ(config->HeadingCellInfo(0, 1).FontSize, 10);
  EXPECT_EQ(config->HeadingCellInfo(0, 1).FontStyle, TFontStyles(fsItalic));
  EXPECT_EQ(config->HeadingCellInfo(1, 1).Text, "[deg]");

  // Row 0 names its own colour, which wins over HeadingRowColour. Row 1 names none and takes
  // clSilver from it.
  EXPECT_EQ(config->HeadingRowInfo(0).Colour, clBtnFace);
  EXPECT_EQ(config->HeadingRowInfo(0).Height, 40);
  EXPECT_EQ(config->HeadingRowInfo(1).Colour, clSilver);
  // Row 1 gives no height. The reader then sets 34, not the 20 that a directly constructed
  // configuration has.
  EXPECT_EQ(config->HeadingRowInfo(1).Height, 34);

  EXPECT_EQ(config->OddRowColour, clRed);
  // 16711680 is hexadecimal FF0000. Blue is the high byte in these colours, so this and the
  // title's $00FF0000 both mean clBlue.
  EXPECT_EQ(config->EvenRowColour, clBlue);
  EXPECT_EQ(config->SelectedRowColour, clHighlight);
  EXPECT_TRUE(config->IncludeSaveAsEMF);
  EXPECT_EQ(config->Title.Text, "Fault currents (kA)");
  EXPECT_TRUE(config->Title.Visible);
  EXPECT_EQ(config->Title.FontStyle, TFontStyles(fsBold | fsUnderline));
  EXPECT_EQ(config->Title.Colour, clBlue);
}

TEST(XmlToTableConfig, PicksTheDefinitionByPosition) {
  std::unique_ptr<TqvTableGridConfig> config = std::make_unique<TqvTableGridConfig>(9, 9, 0, clRed);
  const QByteArray xml = TableDefinitions((QByteArray(TwoByTwoTable) + OneColumnTable).constData());
  // The returned configuration is a new object that replaces the nine by nine one, so nothing of
  // the old dimensions can show in the checks below.
  config = TXmlToTableConfig::ParseText(xml, 2);
  // One declared column and the identifier column.
  ASSERT_EQ(config->NumColumns(), 2);
  EXPECT_EQ(config->NumHeadingRows(), 1);
  EXPECT_EQ(config->HeadingCellInfo(0, 0).Text, "Second");
  // The first definition asks for clSilver heading rows. Reading the second must not pick that up,
  // so its row has the default clBtnFace.
  EXPECT_EQ(config->HeadingRowInfo(0).Colour, clBtnFace);
  EXPECT_EQ(config->ColumnInfo(0).Width, 60);
}

// One faulty definition: a label printed when the check fails, a single TableConfiguration
// element, and the exact message expected.
struct TDefinitionError {
  const char *Name;
  const char *Table;
  const char *Message;
};

// Messages give rows and columns from 0, with -1 for none entered yet: a Column placed before any
// Row is reported as row:-1 and column:0. A count that is absent and one that is not a number
// share one message, whose index is the definition's position. The last entry also serves as the
// failing input of the test on the reader's state, so keep a definition that is refused in that
// place.
const TDefinitionError DefinitionErrors[] = {
    {"no column count", "<TableConfiguration><RowCount>1</RowCount></TableConfiguration>",
     "RowCount and ColumnCount must be provided in XML definition (Index 1)"},
    {"row count not a number",
     "<TableConfiguration><RowCount>one</RowCount><ColumnCount>1</ColumnCount></TableConfiguration>",
     "RowCount and ColumnCount must be provided in XML definition (Index 1)"},
    {"rows missing", "<TableConfiguration><RowCount>2</RowCount><ColumnCount>1</ColumnCount><Row><Column/></Row>"
                     "</TableConfiguration>",
     "Row count (2) doesnt match number of rows defined (1)"},
    {"columns missing", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>3</ColumnCount>"
                        "<Row><Column/><Column/></Row></TableConfiguration>",
     "Column count (3) doesnt match number of columns defined (2)"},
    {"unknown element", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                        "<Row><Column><Shading>1</Shading></Column></Row></TableConfiguration>",
     "Unknown table configuration node in XML: Shading"},
    {"field of another record", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                                "<Title><Width>5</Width></Title><Row><Column/></Row></TableConfiguration>",
     "Unknown table configuration node in XML: Width"},
    {"column info at the top", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                               "<Row><Column/></Row><ColumnInfo><Width>5</Width></ColumnInfo></TableConfiguration>",
     "Parent node for ColumnInfo should be either Row or Column"},
    {"row info beyond the rows", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>3</ColumnCount>"
                                 "<Row><Column/><Column/><Column><HeadingRowInfo><Height>9</Height></HeadingRowInfo>"
                                 "</Column></Row></TableConfiguration>",
     "No array index for HeadingRowInfo (uses row:0 and column:2)"},
    {"bad integer", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                    "<Row><Column><ColumnInfo><Width>wide</Width></ColumnInfo></Column></Row></TableConfiguration>",
     "Cast from XML string failed... Node Name: Width (Expected type: Integer) Value given: wide"},
    {"bad colour", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                   "<OddRowColour>clPink</OddRowColour><Row><Column/></Row></TableConfiguration>",
     "Cast from XML string failed... Node Name: OddRowColour (Expected type: TColor) Value given: clPink"},
    {"bad flag name", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                      "<Row><Column><HeadingCellInfo><FormatFlags>DT_MIDDLE</FormatFlags></HeadingCellInfo>"
                      "</Column></Row></TableConfiguration>",
     "Cast from XML string failed... Node Name: FormatFlags (Expected type: Integer) Value given: DT_MIDDLE"},
    {"bad boolean", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                    "<IncludeSaveAsEMF>yes</IncludeSaveAsEMF><Row><Column/></Row></TableConfiguration>",
     "Cast from XML string failed... Node Name: IncludeSaveAsEMF (Expected type: Boolean) Value given: yes"},
    // Values are converted only after the walk, so a later misplaced element is reported first.
    {"walk before conversion", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                               "<IncludeSaveAsEMF>yes</IncludeSaveAsEMF><Row><Column/></Row><Footer/>"
                               "</TableConfiguration>",
     "Unknown table configuration node in XML: Footer"},
    {"more rows than counted", "<TableConfiguration><RowCount>2</RowCount><ColumnCount>1</ColumnCount>"
                               "<Row><Column/></Row><Row><Column/></Row><Row><Column/></Row></TableConfiguration>",
     "Row count (2) doesnt match number of rows defined (3)"},
    // The paths to the counts and rows are matched with case.
    {"count in lower case", "<TableConfiguration><rowcount>1</rowcount><ColumnCount>1</ColumnCount>"
                            "<Row><Column/></Row></TableConfiguration>",
     "RowCount and ColumnCount must be provided in XML definition (Index 1)"},
    {"column outside a row", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                             "<Column><HeadingCellInfo><Text>A</Text></HeadingCellInfo></Column>"
                             "<Row><Column/></Row></TableConfiguration>",
     "No array index for HeadingCellInfo (uses row:-1 and column:0)"},
    {"misspelt column", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                        "<Row><Column/><Colum/></Row></TableConfiguration>",
     "Unknown table configuration node in XML: Colum"},
    {"flag part not a number", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                               "<Row><Column><ColumnInfo><FormatFlags>DT_CENTER+x</FormatFlags></ColumnInfo>"
                               "</Column></Row></TableConfiguration>",
     "Cast from XML string failed... Node Name: FormatFlags (Expected type: Integer) Value given: DT_CENTER+x"},
    {"read-only member", "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>"
                         "<IDcol>0</IDcol><Row><Column/></Row></TableConfiguration>",
     "Unknown table configuration node in XML: IDcol"},
};

TEST(XmlToTableConfig, EachFaultOfTheDefinitionHasItsMessage) {
  // Every entry is parsed by itself as definition 1, which is why the messages about counts all
  // say Index 1.
  for (const TDefinitionError &error : DefinitionErrors)
    EXPECT_EQ(ExceptionText([&] { TXmlToTableConfig::ParseText(TableDefinitions(error.Table), 1); }),
              QString::fromLatin1(error.Message))
        << error.Name;
}

// One heading cell of a one-column table set from the XML of its HeadingCellInfo fields.
TqvHeadingCellInfo HeadingCellFrom(const QByteArray &AFields) {
  const QByteArray table = "<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount><Row><Column>"
                           "<HeadingCellInfo>" +
                           AFields + "</HeadingCellInfo></Column></Row></TableConfiguration>";
  // The cell is returned by value because the configuration that owns it is a temporary and is
  // destroyed at the end of this statement; a reference to the cell would dangle.
  return TXmlToTableConfig::ParseText(TableDefinitions(table.constData()), 1)->HeadingCellInfo(0, 0);
}

TEST(XmlToTableConfig, FormatFlagsSumNamesAndNumbers) {
  // Names and plain numbers are added together, whatever the case of the names: DT_CENTER + 4 is 1
  // + 4 = 5, and DT_SINGLELINE+DT_BOTTOM+DT_RIGHT is 32 + 8 + 2 = 42. DT_LEFT is 0, so it adds
  // nothing. An unknown part is an error, as the table of faults shows.
  const struct {
    const char *Text;
    int Flags;
  } cases[] = {{"dt_vcenter+dt_center", 5},
               {"DT_CENTER+DT_VCENTER+DT_WORDBREAK", 21},
               {"DT_CENTER + 4", 5},
               {"DT_LEFT", 0},
               {"DT_SINGLELINE+DT_BOTTOM+DT_RIGHT", 42},
               {"37", 37}};
  for (const auto &c : cases)
    EXPECT_EQ(HeadingCellFrom(QByteArray("<FormatFlags>") + c.Text + "</FormatFlags>").FormatFlags, c.Flags) << c.Text;
}

TEST(XmlToTableConfig, FontStylesAreFoundByTheirNames) {
  // Style names are looked for anywhere in the text, so brackets, commas, blanks and case make no
  // difference. A text with no full name in it gives no style and no error: "bold" lacks the fs
  // and yields 0. This is more lenient than FormatFlags, where an unknown name throws.
  const struct {
    const char *Text;
    TFontStyles Style;
  } cases[] = {{"fsBold", fsBold},
               {"bold", 0},
               {"[FSITALIC, fsBold]", fsBold | fsItalic},
               {"fsUnderline fsStrikeOut", fsUnderline | fsStrikeOut},
               {"", 0}};
  for (const auto &c : cases)
    EXPECT_EQ(HeadingCellFrom(QByteArray("<FontStyle>") + c.Text + "</FontStyle>").FontStyle, c.Style) << c.Text;
}

TEST(XmlToTableConfig, BooleansAndHeadingColours) {
  // A number is true unless it is 0, so -2 counts as true, and the word true is accepted in any of
  // the cases tried here. An empty HeadingRowColour is no error but leaves clBtnFace, the same as
  // when the element is absent. $0000FF is clRed because red is the low byte.
  const struct {
    const char *Members;
    bool SaveAsEMF;
    TColor HeadingColour;
  } cases[] = {{"<IncludeSaveAsEMF>1</IncludeSaveAsEMF><HeadingRowColour>clSilver</HeadingRowColour>", true, clSilver},
               {"<IncludeSaveAsEMF>0</IncludeSaveAsEMF><HeadingRowColour></HeadingRowColour>", false, clBtnFace},
               {"<IncludeSaveAsEMF>TRUE</IncludeSaveAsEMF><HeadingRowColour>$0000FF</HeadingRowColour>", true, clRed},
               {"<IncludeSaveAsEMF>-2</IncludeSaveAsEMF>", true, clBtnFace}};
  for (const auto &c : cases) {
    const QByteArray table = QByteArray("<TableConfiguration><RowCount>1</RowCount><ColumnCount>1</ColumnCount>") +
                             c.Members + "<Row><Column/></Row></TableConfiguration>";
    const auto config = TXmlToTableConfig::ParseText(TableDefinitions(table.constData()), 1);
    EXPECT_EQ(config->IncludeSaveAsEMF, c.SaveAsEMF) << c.Members;
    EXPECT_EQ(config->HeadingRowInfo(0).Colour, c.HeadingColour) << c.Members;
  }
}

TEST(XmlToTableConfig, OneReaderWhoseWalkIsAtRestBetweenCalls) {
  EXPECT_EQ(ExceptionText([] { TXmlToTableConfig second; }),
            "TXmlToTableConfig is a singleton class, and shouldnt be instantiated. Use the static method Parse.");
  const TXmlToTableConfig &reader = TXmlToTableConfig::Reader();
  // The first definition is read successfully and the second is refused, so both ways out of
  // ParseText are followed by the checks below.
  const char *const tables[] = {TwoByTwoTable, DefinitionErrors[std::size(DefinitionErrors) - 1].Table};
  for (const char *table : tables) {
    // ExceptionText catches what the refused definition throws, which lets the loop go on to look
    // at the reader afterwards.
    ExceptionText([&] { TXmlToTableConfig::ParseText(TableDefinitions(table), 1); });
    // -1 means that no row or column has been entered. The reader is shared, so a position or a
    // setter left over from one call could reach into the next definition read.
    EXPECT_EQ(reader.CurrentRow(), -1);
    EXPECT_EQ(reader.CurrentColumn(), -1);
    EXPECT_EQ(reader.HighestColumn(), -1);
    EXPECT_EQ(reader.AllSetters().Count(), 0);
  }
}

TEST(XmlToTableConfig, RefusesMissingDefinitionsAndDocumentTypes) {
  // A position past the last definition is not told apart from a definition without counts; only
  // the index in the message, here 2, shows which one was asked for.
  EXPECT_EQ(ExceptionText([] { TXmlToTableConfig::ParseText(TableDefinitions(OneColumnTable), 2); }),
            "RowCount and ColumnCount must be provided in XML definition (Index 2)");
  // The root element is never closed.
  EXPECT_EQ(ExceptionText([] { TXmlToTableConfig::ParseText("<HeaderDefinitions>", 1); }),
            "The table definitions are not well-formed XML");
  // The heading text refers to an external entity, so resolving it would bring a file's content
  // into the table. The whole document is refused because it has a DOCTYPE, whatever that
  // declares, and no configuration is returned.
  const QByteArray entity = "<?xml version=\"1.0\"?><!DOCTYPE HeaderDefinitions [<!ENTITY secret SYSTEM "
                            "\"file:///etc/passwd\">]><HeaderDefinitions>" +
                            QByteArray(OneColumnTable).replace("Second", "&secret;") + "</HeaderDefinitions>";
  EXPECT_EQ(ExceptionText([&] { TXmlToTableConfig::ParseText(entity, 1); }),
            "The table definitions declare a document type, which is not allowed");
}

} // namespace
