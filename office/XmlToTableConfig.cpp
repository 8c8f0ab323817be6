#include "office/XmlToTableConfig.h"

#include "office/qvTableGridConfig.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int TableConfigColumnWidth = 60;
constexpr int TableConfigRowHeight = 34;
constexpr int TableConfigIDColumnFlags = 21;

QString TableConfigName(const xmlNode *node) { return QString::fromUtf8(reinterpret_cast<const char *>(node->name)); }

bool TableConfigNameIs(const xmlNode *node, const char *name) {
  return node && node->type == XML_ELEMENT_NODE && TableConfigName(node).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString TableConfigText(const xmlNode *node) {
  xmlChar *content = xmlNodeGetContent(node);
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(content));
  xmlFree(content);
  return text;
}

std::vector<xmlNode *> TableConfigChildren(const xmlNode *parent, const char *name) {
  std::vector<xmlNode *> found;
  for (xmlNode *child = parent->children; child; child = child->next)
    if (TableConfigNameIs(child, name))
      found.push_back(child);
  return found;
}

xmlNode *FindHeaderDefinitions(xmlNode *node) {
  for (; node; node = node->next) {
    if (TableConfigNameIs(node, "HeaderDefinitions"))
      return node;
    if (xmlNode *inner = FindHeaderDefinitions(node->children))
      return inner;
  }
  return nullptr;
}

std::optional<int> TableConfigInteger(const QString &text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

struct TTableConfigFlagName {
  const char *Name;
  int Value;
};

const TTableConfigFlagName TableConfigFlagNames[] = {
    {"DT_LEFT", DT_LEFT},         {"DT_CENTER", DT_CENTER},       {"DT_RIGHT", DT_RIGHT},
    {"DT_VCENTER", DT_VCENTER},   {"DT_BOTTOM", DT_BOTTOM},       {"DT_WORDBREAK", DT_WORDBREAK},
    {"DT_SINGLELINE", DT_SINGLELINE},
};

std::optional<int> TableConfigFormatFlags(const QString &text) {
  int sum = 0;
  for (const QString &rawTerm : text.split(QLatin1Char('+'))) {
    const QString term = rawTerm.trimmed();
    std::optional<int> value;
    for (const TTableConfigFlagName &flag : TableConfigFlagNames)
      if (term.compare(QLatin1String(flag.Name), Qt::CaseInsensitive) == 0)
        value = flag.Value;
    if (!value)
      value = TableConfigInteger(term);
    if (!value)
      return std::nullopt;
    sum += *value;
  }
  return sum;
}

std::optional<bool> TableConfigBoolean(const QString &text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
    return true;
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    return false;
  return std::nullopt;
}

std::optional<TColor> TableConfigColour(const QString &text) {
  const QString t = text.trimmed();
  TColor colour = 0;
  if (IdentToColour(t, colour))
    return colour;
  if (t.startsWith(QLatin1Char('$'))) {
    bool ok = false;
    const uint value = t.mid(1).toUInt(&ok, 16);
    return ok ? std::optional<TColor>(static_cast<TColor>(value)) : std::nullopt;
  }
  return TableConfigInteger(t);
}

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

// One value found in the walk, stored after the walk has seen the whole definition.
struct TTableConfigPending {
  const xmlNode *Node;
  std::function<void(const xmlNode *, const QString &)> Store;
};

using TTableConfigSetter = std::function<void(const xmlNode *, const QString &)>;

// A setter converting the text by AConvert, raising the cast error with ATypeName when it
// does not convert.
template <class T>
TTableConfigSetter TableConfigConvertingSetter(T &target, std::optional<T> (*AConvert)(const QString &),
                                               const char *ATypeName) {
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

TTableConfigSetter TableConfigFlagsSetter(int &target) {
  return TableConfigConvertingSetter(target, &TableConfigFormatFlags, "Integer");
}

TTableConfigSetter TableConfigBoolSetter(bool &target) {
  return TableConfigConvertingSetter(target, &TableConfigBoolean, "Boolean");
}

TTableConfigSetter TableConfigColourSetter(TColor &target) {
  return TableConfigConvertingSetter(target, &TableConfigColour, "TColor");
}

TTableConfigSetter TableConfigStringSetter(QString &target) {
  return [&target](const xmlNode *, const QString &text) { target = text; };
}

TTableConfigSetter TableConfigStyleSetter(TFontStyles &target) {
  return [&target](const xmlNode *, const QString &text) { target = TableConfigFontStyle(text); };
}

// The walk over one TableConfiguration element.
class TTableConfigWalk {
public:
  explicit TTableConfigWalk(TqvTableGridConfig &AConfig) : FConfig(AConfig) {}

  void Walk(const xmlNode *AParent) {
    for (const xmlNode *node = AParent->children; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
        continue;
      if (TableConfigNameIs(node, "RowCount") || TableConfigNameIs(node, "ColumnCount") ||
          TableConfigNameIs(node, "HeadingRowColour") || IsSkipped(node))
        continue;
      Element(node);
    }
  }

  void Store() {
    for (const TTableConfigPending &pending : FPending)
      pending.Store(pending.Node, TableConfigText(pending.Node));
  }

private:
  static bool IsSkipped(const xmlNode *node) {
    return TableConfigNameIs(node, "KeysString") || TableConfigNameIs(node, "Highlightable") ||
           TableConfigNameIs(node, "HighlightableDescription");
  }

  void Children(const xmlNode *AParent) {
    for (const xmlNode *node = AParent->children; node; node = node->next)
      if (node->type == XML_ELEMENT_NODE && !IsSkipped(node))
        Element(node);
  }

  [[noreturn]] static void Unknown(const xmlNode *node) {
    throw ETableConfigXml(QStringLiteral("Unknown table configuration node in XML: ") + TableConfigName(node));
  }

  [[noreturn]] void NoIndex(const xmlNode *node) const {
    throw ETableConfigXml(QStringLiteral("No array index for ") + TableConfigName(node) +
                          QStringLiteral(" (uses row:") + QString::number(FRow) + QStringLiteral(" and column:") +
                          QString::number(FCol) + QStringLiteral(")"));
  }

  // The index an element of a per-row or per-column array takes from its parent.
  int ArrayIndex(const xmlNode *node, int ASize) const {
    int index;
    if (TableConfigNameIs(node->parent, "Row"))
      index = FRow;
    else if (TableConfigNameIs(node->parent, "Column"))
      index = FCol;
    else
      throw ETableConfigXml(QStringLiteral("Parent node for ") + TableConfigName(node) +
                            QStringLiteral(" should be either Row or Column"));
    if (index < 0 || index >= ASize)
      NoIndex(node);
    return index;
  }

  void Defer(const xmlNode *node, TTableConfigSetter AStore) { FPending.push_back({node, std::move(AStore)}); }

  void Element(const xmlNode *node) {
    const xmlNode *parent = node->parent;
    if (TableConfigNameIs(node, "Row")) {
      ++FRow;
      FCol = -1;
      Children(node);
    } else if (TableConfigNameIs(node, "Column")) {
      ++FCol;
      Children(node);
    } else if (TableConfigNameIs(node, "Title")) {
      Fields(node, FieldsOfTitle(FConfig.Title));
    } else if (TableConfigNameIs(node, "HeadingCellInfo")) {
      if (FCol < 0 || FCol >= FConfig.NumColumns() || FRow < 0 || FRow >= FConfig.NumHeadingRows())
        NoIndex(node);
      Fields(node, FieldsOfCell(FConfig.HeadingCellInfo(FCol, FRow)));
    } else if (TableConfigNameIs(node, "HeadingRowInfo")) {
      TqvHeadingRowInfo &row = FConfig.HeadingRowInfo(ArrayIndex(node, FConfig.NumHeadingRows()));
      Fields(node, {{"Colour", TableConfigColourSetter(row.Colour)}, {"Height", TableConfigIntSetter(row.Height)}});
    } else if (TableConfigNameIs(node, "ColumnInfo")) {
      TqvColumnInfo &column = FConfig.ColumnInfo(ArrayIndex(node, FConfig.NumColumns()));
      Fields(node, {{"Stretch", TableConfigBoolSetter(column.Stretch)},
                    {"Width", TableConfigIntSetter(column.Width)},
                    {"FormatFlags", TableConfigFlagsSetter(column.FormatFlags)}});
    } else if (TableConfigNameIs(parent, "TableConfiguration")) {
      if (TableConfigNameIs(node, "OddRowColour"))
        Defer(node, TableConfigColourSetter(FConfig.OddRowColour));
      else if (TableConfigNameIs(node, "EvenRowColour"))
        Defer(node, TableConfigColourSetter(FConfig.EvenRowColour));
      else if (TableConfigNameIs(node, "SelectedRowColour"))
        Defer(node, TableConfigColourSetter(FConfig.SelectedRowColour));
      else if (TableConfigNameIs(node, "IncludeSaveAsEMF"))
        Defer(node, TableConfigBoolSetter(FConfig.IncludeSaveAsEMF));
      else
        Unknown(node);
    } else {
      Unknown(node);
    }
  }

  struct TField {
    const char *Name;
    TTableConfigSetter Store;
  };

  static std::vector<TField> FieldsOfTitle(TqvTableGridTitle &title) {
    return {{"Text", TableConfigStringSetter(title.Text)},
            {"Hint", TableConfigStringSetter(title.Hint)},
            {"Colour", TableConfigColourSetter(title.Colour)},
            {"Height", TableConfigIntSetter(title.Height)},
            {"FormatFlags", TableConfigFlagsSetter(title.FormatFlags)},
            {"FontStyle", TableConfigStyleSetter(title.FontStyle)},
            {"FontSize", TableConfigIntSetter(title.FontSize)},
            {"Visible", TableConfigBoolSetter(title.Visible)}};
  }

  static std::vector<TField> FieldsOfCell(TqvHeadingCellInfo &cell) {
    return {{"Text", TableConfigStringSetter(cell.Text)},
            {"Hint", TableConfigStringSetter(cell.Hint)},
            {"FormatFlags", TableConfigFlagsSetter(cell.FormatFlags)},
            {"CellsX", TableConfigIntSetter(cell.CellsX)},
            {"CellsY", TableConfigIntSetter(cell.CellsY)},
            {"FontStyle", TableConfigStyleSetter(cell.FontStyle)},
            {"FontSize", TableConfigIntSetter(cell.FontSize)}};
  }

  // The children of a record element, each one of the record's fields.
  void Fields(const xmlNode *ARecord, const std::vector<TField> &AFields) {
    for (const xmlNode *node = ARecord->children; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
        continue;
      const TField *field = nullptr;
      for (const TField &candidate : AFields)
        if (TableConfigNameIs(node, candidate.Name))
          field = &candidate;
      if (!field)
        Unknown(node);
      Defer(node, field->Store);
    }
  }

  TqvTableGridConfig &FConfig;
  int FRow = -1;
  int FCol = -1;
  std::vector<TTableConfigPending> FPending;
};

struct TTableConfigDocFree {
  void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

} // namespace

void TXmlToTableConfig::Parse(std::unique_ptr<TqvTableGridConfig> &AConfig, xmlDoc *AXmlDoc, int AIndex) {
  AConfig.reset();
  AConfig = Parse(AXmlDoc, AIndex);
}

std::unique_ptr<TqvTableGridConfig> TXmlToTableConfig::Parse(xmlDoc *AXmlDoc, int AIndex) {
  xmlNode *definitions = AXmlDoc ? FindHeaderDefinitions(xmlDocGetRootElement(AXmlDoc)) : nullptr;
  const std::vector<xmlNode *> tables =
      definitions ? TableConfigChildren(definitions, "TableConfiguration") : std::vector<xmlNode *>();
  if (AIndex < 1 || AIndex > static_cast<int>(tables.size()))
    throw ETableConfigXml(QStringLiteral("No table configuration ") + QString::number(AIndex) +
                          QStringLiteral(" in XML definition"));
  const xmlNode *table = tables[AIndex - 1];

  const std::vector<xmlNode *> rowCounts = TableConfigChildren(table, "RowCount");
  const std::vector<xmlNode *> columnCounts = TableConfigChildren(table, "ColumnCount");
  const std::optional<int> rowCount =
      rowCounts.empty() ? std::nullopt : TableConfigInteger(TableConfigText(rowCounts.front()));
  const std::optional<int> columnCount =
      columnCounts.empty() ? std::nullopt : TableConfigInteger(TableConfigText(columnCounts.front()));
  if (!rowCount || !columnCount || *rowCount < 0 || *columnCount < 1)
    throw ETableConfigXml(QStringLiteral("RowCount and ColumnCount must be provided in XML definition (Index ") +
                          QString::number(AIndex) + QStringLiteral(")"));

  const std::vector<xmlNode *> rows = TableConfigChildren(table, "Row");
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

  TColor headingColour = clBtnFace;
  const std::vector<xmlNode *> headingColours = TableConfigChildren(table, "HeadingRowColour");
  if (!headingColours.empty() && !TableConfigText(headingColours.front()).trimmed().isEmpty())
    TableConfigColourSetter(headingColour)(headingColours.front(), TableConfigText(headingColours.front()));

  auto config = std::make_unique<TqvTableGridConfig>(*columnCount + 1, *rowCount, *columnCount, headingColour);
  for (int col = 0; col < *columnCount; ++col)
    config->ColumnInfo(col).Width = TableConfigColumnWidth;
  for (int row = 0; row < *rowCount; ++row)
    config->HeadingRowInfo(row).Height = TableConfigRowHeight;
  TqvColumnInfo &idColumn = config->ColumnInfo(*columnCount);
  idColumn.Width = 0;
  idColumn.Stretch = false;
  if (*rowCount > 0) {
    TqvHeadingCellInfo &idHeading = config->HeadingCellInfo(*columnCount, 0);
    idHeading.Text = QStringLiteral("Index");
    idHeading.FormatFlags = TableConfigIDColumnFlags;
    idHeading.CellsY = *rowCount - 1;
  }

  TTableConfigWalk walk(*config);
  walk.Walk(table);
  walk.Store();
  return config;
}

std::unique_ptr<TqvTableGridConfig> TXmlToTableConfig::ParseText(const QByteArray &AXml, int AIndex) {
  // No XML_PARSE_NOENT and no DTD loading: entities stay unexpanded and nothing is fetched.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, TTableConfigDocFree> doc(
      xmlReadMemory(AXml.constData(), static_cast<int>(AXml.size()), nullptr, nullptr, options));
  if (!doc || !xmlDocGetRootElement(doc.get()))
    throw ETableConfigXml(QStringLiteral("The table definitions are not well-formed XML"));
  if (doc->intSubset || doc->extSubset)
    throw ETableConfigXml(QStringLiteral("The table definitions declare a document type, which is not allowed"));
  return Parse(doc.get(), AIndex);
}
