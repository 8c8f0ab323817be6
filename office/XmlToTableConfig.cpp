/*
 * Turns one TableConfiguration element of a libxml2 document into a TqvTableGridConfig. Parse
 * first reads the counts by XPath and checks them against the Row and Column elements present,
 * then builds the configuration with defaults and one additional column at the end. A
 * TTableConfigWalk next goes through the element tree, tracking row and column in the single
 * shared reader and collecting a setter with its text for each value element. Only when the whole
 * tree has been accepted does Apply convert and store those values. Because position and collected
 * setters live in that one reader, one parse has to finish before another begins.
 */
#include "office/XmlToTableConfig.h"

#include "office/qvTableGridConfig.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Defaults written before the walk's values are applied, so a Width or Height in the XML replaces
// them.
constexpr int TableConfigColumnWidth = 60;
constexpr int TableConfigRowHeight = 34;
constexpr int TableConfigIDColumnFlags = 21;

QString TableConfigName(const xmlNode *node) { return QString::fromUtf8(reinterpret_cast<const char *>(node->name)); }

// Null and non-element nodes, such as white space and comments, do not match. Case is ignored
// here, whereas the XPath selections in Parse match names exactly: "rowcount" is passed over by
// the walk but does not count as RowCount.
bool TableConfigNameIs(const xmlNode *node, const char *name) {
  return node && node->type == XML_ELEMENT_NODE &&
         TableConfigName(node).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The value of the element's first child node: the text it encloses, empty without children.
QString TableConfigText(const xmlNode *node) {
  // Only the first child is read, so mixed content is cut at the first inner node: a<b/>c gives
  // "a".
  if (!node || !node->children)
    return QString();
  // libxml2 hands out an allocated copy, which has to be released with xmlFree once the QString
  // holds its own.
  xmlChar *content = xmlNodeGetContent(node->children);
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(content));
  xmlFree(content);
  return text;
}

// Looks at direct children only; deeper elements of the same name are not found. The nodes still
// belong to the document.
std::vector<xmlNode *> TableConfigChildren(const xmlNode *parent, const char *name) {
  std::vector<xmlNode *> found;
  for (xmlNode *child = parent->children; child; child = child->next)
    if (TableConfigNameIs(child, name))
      found.push_back(child);
  return found;
}

// Surrounding blanks are accepted, but empty text, other characters or a value beyond int give no
// result, which callers turn into an error.
std::optional<int> TableConfigInteger(const QString &text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The names of the text-drawing flags, replaced in this order so that DT_VCENTER goes
// before DT_CENTER could match inside it.
struct TTableConfigFlagName {
  const char *Name;
  int Value;
};

const TTableConfigFlagName TableConfigFlagNames[] = {
    {"DT_LEFT", DT_LEFT},       {"DT_WORDBREAK", DT_WORDBREAK},
    {"DT_VCENTER", DT_VCENTER}, {"DT_SINGLELINE", DT_SINGLELINE},
    {"DT_CENTER", DT_CENTER},   {"DT_RIGHT", DT_RIGHT},
    {"DT_BOTTOM", DT_BOTTOM},
};

// Replaces flag names by their numbers, then adds up the terms between plus signs. With the
// Windows values, "DT_CENTER + DT_VCENTER" becomes "1 + 4" and gives 5. Plain numbers work too. An
// unknown name, an empty text or a trailing plus leaves a term that is no integer, and the whole
// text fails.
std::optional<int> TableConfigFormatFlags(const QString &text) {
  QString numbers = text;
  for (const TTableConfigFlagName &flag : TableConfigFlagNames)
    numbers.replace(QLatin1String(flag.Name), QString::number(flag.Value), Qt::CaseInsensitive);
  int sum = 0;
  for (const QString &term : numbers.split(QLatin1Char('+'))) {
    const std::optional<int> value = TableConfigInteger(term);
    if (!value)
      return std::nullopt;
    // Terms are added, not combined bitwise, so a flag must be named once only: DT_CENTER twice
    // gives 2, the value of DT_RIGHT.
    sum += *value;
  }
  return sum;
}

// Accepts True and False in any case, or a number, where anything but zero is true: "-1" gives
// true, "0" false. Empty text does not convert.
std::optional<bool> TableConfigBoolean(const QString &text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
    return true;
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    return false;
  bool ok = false;
  const double number = t.toDouble(&ok);
  return ok ? std::optional<bool>(number != 0) : std::nullopt;
}

// Tries a colour name first, then hexadecimal after a dollar sign, then a decimal integer: "$FF"
// and "255" give the same colour.
std::optional<TColor> TableConfigColour(const QString &text) {
  const QString t = text.trimmed();
  TColor colour = 0;
  if (IdentToColour(t, colour))
    return colour;
  if (t.startsWith(QLatin1Char('$'))) {
    bool ok = false;
    // Read as unsigned so that eight-digit values with the top bit set still convert; they would
    // overflow a signed int.
    const uint value = t.mid(1).toUInt(&ok, 16);
    return ok ? std::optional<TColor>(static_cast<TColor>(value)) : std::nullopt;
  }
  return TableConfigInteger(t);
}

// Searches for the style names anywhere in the text, so separators and brackets do not matter:
// "[fsBold,fsItalic]" sets both. Unlike the other converters it cannot fail; text without a known
// name gives no styles.
TFontStyles TableConfigFontStyle(const QString &text) {
  TFontStyles styles = 0;
  if (text.contains(QLatin1String("fsBold"), Qt::CaseInsensitive))
    styles |= fsBold;
  if (text.contains(QLatin1String("fsItalic"), Qt::CaseInsensitive))
    styles |= fsItalic;
  if (text.contains(QLatin1String("fsUnderline"), Qt::CaseInsensitive))
    styles |= fsUnderline;
  if (text.contains(QLatin1String("fsStrikeOut"), Qt::CaseInsensitive))
    styles |= fsStrikeOut;
  return styles;
}

[[noreturn]] void TableConfigCastFailed(const xmlNode *node, const char *typeName, const QString &text) {
  throw ETableConfigXml(QStringLiteral("Cast from XML string failed... Node Name: ") + TableConfigName(node) +
                        QStringLiteral(" (Expected type: ") + QLatin1String(typeName) +
                        QStringLiteral(") Value given: ") + text);
}

using TTableConfigSetter = std::function<void(const xmlNode *, const QString &)>;

// A setter converting the text by AConvert, raising the cast error with ATypeName when it
// does not convert.
template <class T>
TTableConfigSetter TableConfigConvertingSetter(T &target, std::optional<T> (*AConvert)(const QString &),
                                               const char *ATypeName) {
  // The target is captured by reference and written only when the setter runs, so the object
  // holding it must stay in place until then. A failed conversion throws before the assignment and
  // leaves the target as it was.
  return [&target, AConvert, ATypeName](const xmlNode *node, const QString &text) {
    const std::optional<T> value = AConvert(text);
    if (!value)
      TableConfigCastFailed(node, ATypeName, text);
    target = *value;
  };
}

TTableConfigSetter TableConfigIntSetter(int &target) {
  return TableConfigConvertingSetter(target, &TableConfigInteger, "Integer");
}

// Uses the flag converter, yet a failure is reported with "Integer" as the expected type.
TTableConfigSetter TableConfigFlagsSetter(int &target) {
  return TableConfigConvertingSetter(target, &TableConfigFormatFlags, "Integer");
}

TTableConfigSetter TableConfigBoolSetter(bool &target) {
  return TableConfigConvertingSetter(target, &TableConfigBoolean, "Boolean");
}

TTableConfigSetter TableConfigColourSetter(TColor &target) {
  return TableConfigConvertingSetter(target, &TableConfigColour, "TColor");
}

// Stores the text untrimmed, and an empty element stores an empty string over whatever was there.
TTableConfigSetter TableConfigStringSetter(QString &target) {
  return [&target](const xmlNode *, const QString &text) { target = text; };
}

TTableConfigSetter TableConfigStyleSetter(TFontStyles &target) {
  return [&target](const xmlNode *, const QString &text) { target = TableConfigFontStyle(text); };
}

// A member of the object or record the walk stands in, set from an element's text.
struct TTableConfigField {
  // Compared without regard to case; the pointer is kept, not copied, so it has to be a string
  // literal or live as long.
  const char *Name;
  TTableConfigSetter Store;
};
using TTableConfigFields = std::vector<TTableConfigField>;

// Each setter in these lists refers to a member of the given record, so the lists are built anew
// for the record the walk enters.
TTableConfigFields TableConfigFieldsOfTitle(TqvTableGridTitle &title) {
  return {{"Text", TableConfigStringSetter(title.Text)},
          {"Hint", TableConfigStringSetter(title.Hint)},
          {"Colour", TableConfigColourSetter(title.Colour)},
          {"Height", TableConfigIntSetter(title.Height)},
          {"FormatFlags", TableConfigFlagsSetter(title.FormatFlags)},
          {"FontStyle", TableConfigStyleSetter(title.FontStyle)},
          {"FontSize", TableConfigIntSetter(title.FontSize)},
          {"Visible", TableConfigBoolSetter(title.Visible)}};
}

TTableConfigFields TableConfigFieldsOfCell(TqvHeadingCellInfo &cell) {
  return {{"Text", TableConfigStringSetter(cell.Text)},
          {"Hint", TableConfigStringSetter(cell.Hint)},
          {"FormatFlags", TableConfigFlagsSetter(cell.FormatFlags)},
          {"CellsX", TableConfigIntSetter(cell.CellsX)},
          {"CellsY", TableConfigIntSetter(cell.CellsY)},
          {"FontStyle", TableConfigStyleSetter(cell.FontStyle)},
          {"FontSize", TableConfigIntSetter(cell.FontSize)}};
}

TTableConfigFields TableConfigFieldsOfColumn(TqvColumnInfo &column) {
  return {{"Stretch", TableConfigBoolSetter(column.Stretch)},
          {"Width", TableConfigIntSetter(column.Width)},
          {"FormatFlags", TableConfigFlagsSetter(column.FormatFlags)}};
}

TTableConfigFields TableConfigFieldsOfHeadingRow(TqvHeadingRowInfo &row) {
  return {{"Colour", TableConfigColourSetter(row.Colour)}, {"Height", TableConfigIntSetter(row.Height)}};
}

// The configuration's own members that take a value; its records and arrays are walked into.
TTableConfigFields TableConfigFieldsOfConfig(TqvTableGridConfig &config) {
  return {{"OddRowColour", TableConfigColourSetter(config.OddRowColour)},
          {"EvenRowColour", TableConfigColourSetter(config.EvenRowColour)},
          {"SelectedRowColour", TableConfigColourSetter(config.SelectedRowColour)},
          {"IncludeSaveAsEMF", TableConfigBoolSetter(config.IncludeSaveAsEMF)}};
}

// Elements whose content is read elsewhere or not at all.
const char *const TableConfigPassedOver[] = {"RowCount",   "ColumnCount",   "HeadingRowColour",
                                             "KeysString", "Highlightable", "HighlightableDescription"};

// The nodes a path selects from the document.
std::vector<xmlNode *> TableConfigSelect(xmlDoc *doc, const QString &path) {
  // Returns an empty list for a null document, an invalid path, a result that is no node set, or
  // no match, so callers cannot tell these apart. The nodes belong to the document and are valid
  // only as long as it is.
  std::vector<xmlNode *> found;
  if (!doc)
    return found;
  std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context(xmlXPathNewContext(doc), &xmlXPathFreeContext);
  if (!context)
    return found;
  // Paths are taken from the document node, so the first step names the root element.
  context->node = reinterpret_cast<xmlNode *>(doc);
  const QByteArray expression = path.toUtf8();
  std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression.constData()), context.get()),
      &xmlXPathFreeObject);
  // libxml2 may represent an empty node set by a null pointer, hence the test before the loop
  // reads its count.
  if (!result || result->type != XPATH_NODESET || !result->nodesetval)
    return found;
  for (int i = 0; i < result->nodesetval->nodeNr; ++i)
    found.push_back(result->nodesetval->nodeTab[i]);
  return found;
}

// XPath positions start at 1, so AIndex 1 is the first TableConfiguration. Index 0 selects
// nothing, and Parse then reports missing counts.
QString TableConfigEntryPath(int AIndex) {
  return QStringLiteral("HeaderDefinitions/TableConfiguration[%1]").arg(AIndex);
}

QString TableConfigSelectedText(xmlDoc *doc, const QString &path) {
  const std::vector<xmlNode *> nodes = TableConfigSelect(doc, path);
  return nodes.empty() ? QString() : TableConfigText(nodes.front());
}

// Initialised as a constant, so it is already null when the constructor of the static reader below
// tests it.
TXmlToTableConfig *TableConfigReaderInstance = nullptr;

} // namespace

// A value waiting to be stored. Node serves the error message and belongs to the document, which
// therefore has to outlive Apply.
struct TValueSetters::TEntry {
  const xmlNode *Node;
  QString Text;
  TTableConfigSetter Store;
};

// Defined here rather than where the class is declared, because the container's members need the
// complete TEntry.
TValueSetters::TValueSetters() = default;
TValueSetters::~TValueSetters() = default;
int TValueSetters::Count() const { return static_cast<int>(FSetters.size()); }
void TValueSetters::Clear() { FSetters.clear(); }

// The walk over one TableConfiguration element, its position kept in the reader.
class TTableConfigWalk {
public:
  // Expects the reader at rest, with row and column at -1, since the walk only counts upwards from
  // there.
  TTableConfigWalk(TXmlToTableConfig &AReader, TqvTableGridConfig &AConfig) : FReader(AReader), FConfig(AConfig) {}

  void Walk(const xmlNode *ATable) { Children(ATable, nullptr); }

  // Every collected value converted and stored, in the order found.
  void Apply() {
    // Conversion errors surface here, after the whole tree was walked. When an element occurs
    // twice for the same member, the later one wins.
    for (const TValueSetters::TEntry &entry : FReader.FAllSetters->FSetters)
      entry.Store(entry.Node, entry.Text);
  }

private:
  // ARecord is the record the walk stands in; none for the configuration itself.
  void Children(const xmlNode *AParent, const TTableConfigFields *ARecord) {
    for (const xmlNode *node = AParent->children; node; node = node->next)
      if (node->type == XML_ELEMENT_NODE)
        Element(node, ARecord);
  }

  // Members of the current record or configuration are tried first, then Row and Column, then the
  // names passed over. A Row or Column hands the record it stands in on to its children.
  void Element(const xmlNode *node, const TTableConfigFields *ARecord) {
    if (ARecord ? RecordMember(node, *ARecord) : ConfigMember(node))
      return;
    if (TableConfigNameIs(node, "Row")) {
      ++FReader.FCurrentRow;
      // Columns count anew in each row: the first Column of the second Row is column 0 of row 1.
      FReader.FCurrentColumn = -1;
      Children(node, ARecord);
    } else if (TableConfigNameIs(node, "Column")) {
      ++FReader.FCurrentColumn;
      // Keeps the maximum over the rows, as FCurrentColumn itself falls back to -1 at each Row.
      FReader.FHighestColumn = std::max(FReader.FHighestColumn, FReader.FCurrentColumn);
      Children(node, ARecord);
    } else if (std::none_of(std::begin(TableConfigPassedOver), std::end(TableConfigPassedOver),
                            [node](const char *name) { return TableConfigNameIs(node, name); })) {
      // One unknown name ends the parse, and as Apply has not run yet, no collected value has been
      // stored.
      throw ETableConfigXml(QStringLiteral("Unknown table configuration node in XML: ") + TableConfigName(node));
    }
  }

  bool RecordMember(const xmlNode *node, const TTableConfigFields &ARecord) {
    for (const TTableConfigField &field : ARecord)
      if (TableConfigNameIs(node, field.Name)) {
        Collect(node, field.Store);
        return true;
      }
    return false;
  }

  // Handles an element met outside a record. The indexed and titled ones open a record and walk
  // their children with its fields; the rest are looked up among the configuration's own values.
  // False lets Element try its other names.
  bool ConfigMember(const xmlNode *node) {
    if (TableConfigNameIs(node, "Title")) {
      const TTableConfigFields title = TableConfigFieldsOfTitle(FConfig.Title);
      Children(node, &title);
    } else if (TableConfigNameIs(node, "HeadingCellInfo")) {
      const int col = FReader.FCurrentColumn;
      const int row = FReader.FCurrentRow;
      // Tested before the cell is fetched. A HeadingCellInfo placed in a Row ahead of its first
      // Column has column -1 and ends in the error.
      if (col < 0 || col >= FConfig.NumColumns() || row < 0 || row >= FConfig.NumHeadingRows())
        NoIndex(node);
      const TTableConfigFields cell = TableConfigFieldsOfCell(FConfig.HeadingCellInfo(col, row));
      Children(node, &cell);
    } else if (TableConfigNameIs(node, "ColumnInfo")) {
      // Indexed by column alone, so a ColumnInfo for the same column in several rows sets one
      // shared record, the last row's values standing.
      const TTableConfigFields column =
          TableConfigFieldsOfColumn(FConfig.ColumnInfo(ArrayIndex(node, FConfig.NumColumns())));
      Children(node, &column);
    } else if (TableConfigNameIs(node, "HeadingRowInfo")) {
      const TTableConfigFields row =
          TableConfigFieldsOfHeadingRow(FConfig.HeadingRowInfo(ArrayIndex(node, FConfig.NumHeadingRows())));
      Children(node, &row);
    } else {
      return RecordMember(node, TableConfigFieldsOfConfig(FConfig));
    }
    return true;
  }

  void Collect(const xmlNode *node, const TTableConfigSetter &AStore) {
    // The setter is copied because the field list it comes from is a local of ConfigMember and is
    // gone before Apply. The text is read now, its conversion left for later.
    FReader.FAllSetters->FSetters.push_back({node, TableConfigText(node), AStore});
  }

  [[noreturn]] void NoIndex(const xmlNode *node) const {
    // Shows the counters as kept, from 0, with -1 meaning that no Row or Column has been entered:
    // "uses row:0 and column:-1".
    throw ETableConfigXml(QStringLiteral("No array index for ") + TableConfigName(node) +
                          QStringLiteral(" (uses row:") + QString::number(FReader.FCurrentRow) +
                          QStringLiteral(" and column:") + QString::number(FReader.FCurrentColumn) +
                          QStringLiteral(")"));
  }

  // The index an element of a per-row or per-column array takes from its parent.
  int ArrayIndex(const xmlNode *node, int ASize) const {
    // The direct parent alone decides which counter is used, whichever array is asked for; inside
    // the third Column of a row the index is 2. ASize then bounds it.
    int index;
    if (TableConfigNameIs(node->parent, "Row"))
      index = FReader.FCurrentRow;
    else if (TableConfigNameIs(node->parent, "Column"))
      index = FReader.FCurrentColumn;
    else
      throw ETableConfigXml(QStringLiteral("Parent node for ") + TableConfigName(node) +
                            QStringLiteral(" should be either Row or Column"));
    if (index < 0 || index >= ASize)
      NoIndex(node);
    return index;
  }

  TXmlToTableConfig &FReader;
  TqvTableGridConfig &FConfig;
};

namespace {

// The reader of the library's lifetime.
TXmlToTableConfig TableConfigReaderOfLibrary;

} // namespace

// The static reader above is constructed while the library loads and takes the place, so
// constructing another one later throws.
TXmlToTableConfig::TXmlToTableConfig() : FAllSetters(std::make_unique<TValueSetters>()) {
  if (TableConfigReaderInstance)
    throw ETableConfigXml(QStringLiteral(
        "TXmlToTableConfig is a singleton class, and shouldnt be instantiated. Use the static method Parse."));
  TableConfigReaderInstance = this;
}

TXmlToTableConfig::~TXmlToTableConfig() {
  if (TableConfigReaderInstance == this)
    TableConfigReaderInstance = nullptr;
}

// Valid only while the static reader exists, that is after its construction and before its
// destruction at exit.
const TXmlToTableConfig &TXmlToTableConfig::Reader() { return *TableConfigReaderInstance; }

void TXmlToTableConfig::Rest() {
  // Back to -1, not 0, since Row and Column increment before use and the first of each must get
  // index 0.
  FCurrentRow = -1;
  FCurrentColumn = -1;
  FHighestColumn = -1;
  FAllSetters->Clear();
}

void TXmlToTableConfig::Parse(std::unique_ptr<TqvTableGridConfig> &AConfig, xmlDoc *AXmlDoc, int AIndex) {
  // The old configuration is freed before parsing starts, so AConfig is empty if Parse throws.
  AConfig.reset();
  AConfig = Parse(AXmlDoc, AIndex);
}

std::unique_ptr<TqvTableGridConfig> TXmlToTableConfig::Parse(xmlDoc *AXmlDoc, int AIndex) {
  const QString entry = TableConfigEntryPath(AIndex);
  const std::optional<int> rowCount =
      TableConfigInteger(TableConfigSelectedText(AXmlDoc, entry + QStringLiteral("/RowCount")));
  const std::optional<int> columnCount =
      TableConfigInteger(TableConfigSelectedText(AXmlDoc, entry + QStringLiteral("/ColumnCount")));
  // No heading rows at all is allowed, but at least one column is required. Absent, empty and
  // non-numeric counts end here alike, as does an AIndex without an element.
  if (!rowCount || !columnCount || *rowCount < 0 || *columnCount < 1)
    throw ETableConfigXml(QStringLiteral("RowCount and ColumnCount must be provided in XML definition (Index ") +
                          QString::number(AIndex) + QStringLiteral(")"));

  const std::vector<xmlNode *> rows = TableConfigSelect(AXmlDoc, entry + QStringLiteral("/Row"));
  // The walk derives its indices by counting Row and Column elements, while the arrays are sized
  // from the declared counts, so both have to agree before it starts.
  if (static_cast<int>(rows.size()) != *rowCount)
    throw ETableConfigXml(QStringLiteral("Row count (") + QString::number(*rowCount) +
                          QStringLiteral(") doesnt match number of rows defined (") + QString::number(rows.size()) +
                          QStringLiteral(")"));
  for (const xmlNode *row : rows) {
    const auto columns = TableConfigChildren(row, "Column").size();
    if (static_cast<int>(columns) != *columnCount)
      throw ETableConfigXml(QStringLiteral("Column count (") + QString::number(*columnCount) +
                            QStringLiteral(") doesnt match number of columns defined (") + QString::number(columns) +
                            QStringLiteral(")"));
  }

  // Read ahead of the walk because the constructor below takes it, which is why the walk passes
  // HeadingRowColour over. A missing or empty element keeps the default; other text that is no
  // colour throws.
  TColor headingColour = clBtnFace;
  const std::vector<xmlNode *> headingColours = TableConfigSelect(AXmlDoc, entry + QStringLiteral("/HeadingRowColour"));
  if (!headingColours.empty() && !TableConfigText(headingColours.front()).isEmpty())
    TableConfigColourSetter(headingColour)(headingColours.front(), TableConfigText(headingColours.front()));

  // One column more than the XML declares: with ColumnCount 3, columns 0 to 2 come from the XML
  // and column 3 is the additional one filled in below.
  auto config = std::make_unique<TqvTableGridConfig>(*columnCount + 1, *rowCount, *columnCount, headingColour);
  for (int col = 0; col < *columnCount; ++col)
    config->ColumnInfo(col).Width = TableConfigColumnWidth;
  for (int row = 0; row < *rowCount; ++row)
    config->HeadingRowInfo(row).Height = TableConfigRowHeight;
  TqvColumnInfo &idColumn = config->ColumnInfo(*columnCount);
  idColumn.Width = 0;
  idColumn.Stretch = false;
  // Without heading rows there is no cell at row 0 to fill.
  if (*rowCount > 0) {
    TqvHeadingCellInfo &idHeading = config->HeadingCellInfo(*columnCount, 0);
    idHeading.Text = QStringLiteral("Index");
    idHeading.FormatFlags = TableConfigIDColumnFlags;
    // With a RowCount of 2 this is 2, so the one cell at row 0 accounts for all heading rows.
    idHeading.CellsY = *rowCount;
  }

  // The walk's state is back at rest however the walk ends.
  TXmlToTableConfig &reader = *TableConfigReaderInstance;
  // Used as a scope guard: its deleter calls Rest and frees nothing, as the reader is a static
  // object. An exception from the walk or from Apply passes through it too.
  const std::unique_ptr<TXmlToTableConfig, void (*)(TXmlToTableConfig *)> rest(&reader,
                                                                               [](TXmlToTableConfig *r) { r->Rest(); });
  TTableConfigWalk walk(reader, *config);
  // Taking the first node needs no test: the counts above were found beneath this same path, so
  // the element exists.
  walk.Walk(TableConfigSelect(AXmlDoc, entry).front());
  walk.Apply();
  return config;
}

TXmlToTableConfig::TXmlDocument TXmlToTableConfig::ReadDocument(const QByteArray &AXml) {
  // No XML_PARSE_NOENT and no DTD loading: entities stay unexpanded and nothing is fetched.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  // The document is owned from here on, so the exceptions below free it as well.
  TXmlDocument doc(xmlReadMemory(AXml.constData(), static_cast<int>(AXml.size()), nullptr, nullptr, options),
                   &xmlFreeDoc);
  if (!doc || !xmlDocGetRootElement(doc.get()))
    throw ETableConfigXml(QStringLiteral("The table definitions are not well-formed XML"));
  // Any DOCTYPE creates an internal subset in libxml2, so even one without declarations is
  // refused.
  if (doc->intSubset || doc->extSubset)
    throw ETableConfigXml(QStringLiteral("The table definitions declare a document type, which is not allowed"));
  return doc;
}

// Gives one text per selected node, empty ones included, so the positions match those of the
// nodes; no match gives an empty list.
QStringList TXmlToTableConfig::SelectTexts(xmlDoc *AXmlDoc, const QString &APath) {
  QStringList texts;
  for (const xmlNode *node : TableConfigSelect(AXmlDoc, APath))
    texts.append(TableConfigText(node));
  return texts;
}

std::unique_ptr<TqvTableGridConfig> TXmlToTableConfig::ParseText(const QByteArray &AXml, int AIndex) {
  // The temporary document lives until Parse returns. That is long enough, as the configuration
  // keeps copies of the texts and no nodes.
  return Parse(ReadDocument(AXml).get(), AIndex);
}
