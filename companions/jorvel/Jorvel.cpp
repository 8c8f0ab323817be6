// The JSON converter: an XML document as JSON, element by element in document order. An
// element holding elements is an object of its children; children of one name are an array
// in the place of the first of them; an element holding only text is its value, a number
// where the text is one, else a string.

#include "companions/common/CompanionExport.h"
#include "foundation/MarkupWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace {

struct TNode {
  QString Name;
  QString Text;
  std::vector<std::unique_ptr<TNode>> Children;
};

std::unique_ptr<TNode> ReadElement(QXmlStreamReader &xml) {
  auto node = std::make_unique<TNode>();
  node->Name = xml.name().toString();
  while (xml.readNext() != QXmlStreamReader::EndElement && !xml.atEnd()) {
    if (xml.isStartElement())
      node->Children.push_back(ReadElement(xml));
    else if (xml.isCharacters() && !xml.isWhitespace())
      node->Text += xml.text();
  }
  return node;
}

void WriteNode(const TNode &node, const QString &name, int level, bool last, QStringList &lines);

// The value of an element without a name: as an array item.
void WriteValue(const TNode &node, int level, bool last, QStringList &lines) {
  WriteNode(node, QString(), level, last, lines);
}

void WriteChildren(const TNode &node, int level, QStringList &lines) {
  // Each name once, at its first place, with all the children of that name.
  std::vector<std::pair<QString, std::vector<const TNode *>>> groups;
  for (const auto &child : node.Children) {
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == child->Name; });
    if (group == groups.end())
      groups.push_back({child->Name, {child.get()}});
    else
      group->second.push_back(child.get());
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    const bool last = g + 1 == groups.size();
    const auto &[name, members] = groups[g];
    if (members.size() == 1) {
      WriteNode(*members[0], name, level, last, lines);
      continue;
    }
    lines << JsonArrayStart(level, name);
    for (size_t k = 0; k < members.size(); ++k)
      WriteValue(*members[k], level + 1, k + 1 == members.size(), lines);
    lines << JsonArrayEnd(level, last);
  }
}

void WriteNode(const TNode &node, const QString &name, int level, bool last, QStringList &lines) {
  if (node.Children.empty()) {
    QString line = name.isEmpty() ? MarkupIndent(level) : JsonMemberStart(level, name);
    AppendJsonTextValue(line, node.Text);
    lines << line + (last ? QString() : QStringLiteral(","));
    return;
  }
  lines << JsonObjectStart(level, name);
  WriteChildren(node, level + 1, lines);
  lines << JsonObjectEnd(level, last);
}

void Convert(const char *xmlFile, const char *jsonFile) {
  QFile in(QFile::decodeName(xmlFile));
  if (!in.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot open the XML file " + std::string(xmlFile));
  QXmlStreamReader xml(&in);
  std::unique_ptr<TNode> root;
  while (!xml.atEnd() && !root)
    if (xml.readNext() == QXmlStreamReader::StartElement)
      root = ReadElement(xml);
  if (xml.hasError() || !root)
    throw std::runtime_error("the XML file " + std::string(xmlFile) + " does not read: " +
                             xml.errorString().toStdString());
  QStringList lines{QStringLiteral("{")};
  WriteNode(*root, root->Name, 1, true, lines);
  lines << QStringLiteral("}");
  QSaveFile out(QFile::decodeName(jsonFile));
  const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw std::runtime_error("cannot write the JSON file " + std::string(jsonFile));
}

} // namespace

COMPANION_LAST_ERROR_TEXT_ENTRY

COMPANION_EXPORT int32_t ConvertXMLDoc2Json(const char *AXmlFile, const char *AJsonFile) {
  return CompanionGuard([&] { Convert(AXmlFile, AJsonFile); });
}
