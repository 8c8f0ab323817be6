#include "platform/officefiles/OfficeXml.h"

#include "platform/officefiles/OfficeFileError.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cstring>

namespace OfficeXml {

TXmlDocPtr Parse(const QByteArray &data, const QString &partName) {
  // No XML_PARSE_NOENT and no DTD loading: entities stay unexpanded and nothing is fetched.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  TXmlDocPtr doc(xmlReadMemory(data.constData(), static_cast<int>(data.size()), nullptr, nullptr, options));
  if (!doc || !xmlDocGetRootElement(doc.get()))
    throw EOfficeFile(QStringLiteral("The file is damaged: its part ") + partName +
                      QStringLiteral(" is not well-formed XML"));
  if (doc->intSubset || doc->extSubset)
    throw EOfficeFile(QStringLiteral("The file is damaged: its part ") + partName +
                      QStringLiteral(" declares a document type"));
  return doc;
}

QByteArray Serialize(xmlDoc *doc) {
  xmlChar *buffer = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &buffer, &size, "UTF-8");
  QByteArray data(reinterpret_cast<const char *>(buffer), size);
  xmlFree(buffer);
  return data;
}

QString Text(const xmlChar *text) { return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString(); }

QString LocalName(const xmlNode *node) { return Text(node->name); }

bool Is(const xmlNode *node, const char *localName) {
  return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(node->name), localName) == 0;
}

xmlNode *Child(const xmlNode *parent, const char *localName) {
  for (xmlNode *child = parent ? parent->children : nullptr; child; child = child->next)
    if (Is(child, localName))
      return child;
  return nullptr;
}

std::vector<xmlNode *> Children(const xmlNode *parent, const char *localName) {
  std::vector<xmlNode *> found;
  for (xmlNode *child = parent ? parent->children : nullptr; child; child = child->next)
    if (Is(child, localName))
      found.push_back(child);
  return found;
}

namespace {
void CollectOfficeXmlDescendants(const xmlNode *node, const char *localName, std::vector<xmlNode *> &found) {
  for (xmlNode *child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE)
      continue;
    if (Is(child, localName))
      found.push_back(child);
    CollectOfficeXmlDescendants(child, localName, found);
  }
}
} // namespace

std::vector<xmlNode *> Descendants(const xmlNode *node, const char *localName) {
  std::vector<xmlNode *> found;
  if (node)
    CollectOfficeXmlDescendants(node, localName, found);
  return found;
}

QString Attribute(const xmlNode *node, const char *localName) {
  for (xmlAttr *attr = node ? node->properties : nullptr; attr; attr = attr->next) {
    if (std::strcmp(reinterpret_cast<const char *>(attr->name), localName) != 0)
      continue;
    xmlChar *value = xmlNodeListGetString(node->doc, attr->children, 1);
    const QString text = Text(value);
    xmlFree(value);
    return text;
  }
  return {};
}

void SetAttribute(xmlNode *node, const char *localName, const QString &value) {
  const QByteArray utf8 = value.toUtf8();
  const auto *name = reinterpret_cast<const xmlChar *>(localName);
  const auto *text = reinterpret_cast<const xmlChar *>(utf8.constData());
  // Attributes take a namespace only through a prefix; a default namespace is not theirs.
  if (node->ns && node->ns->prefix)
    xmlSetNsProp(node, node->ns, name, text);
  else
    xmlSetProp(node, name, text);
}

xmlNode *NextElement(xmlNode *node) {
  for (node = node ? node->next : nullptr; node && node->type != XML_ELEMENT_NODE; node = node->next) {
  }
  return node;
}

xmlNode *PreviousElement(xmlNode *node) {
  for (node = node ? node->prev : nullptr; node && node->type != XML_ELEMENT_NODE; node = node->prev) {
  }
  return node;
}

xmlNode *NewChildElement(xmlNode *parent, const char *localName) {
  return xmlNewDocNode(parent->doc, parent->ns, reinterpret_cast<const xmlChar *>(localName), nullptr);
}

xmlNode *EnsureOrderedChild(xmlNode *parent, const char *localName, std::initializer_list<const char *> order) {
  if (xmlNode *existing = Child(parent, localName))
    return existing;
  const auto rankOf = [&order](const xmlNode *node) {
    const auto at = std::find_if(order.begin(), order.end(), [node](const char *name) { return Is(node, name); });
    return static_cast<int>(at - order.begin());
  };
  xmlNode *created = NewChildElement(parent, localName);
  const int rank = rankOf(created);
  for (xmlNode *child = parent->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && rankOf(child) > rank)
      return xmlAddPrevSibling(child, created);
  }
  return xmlAddChild(parent, created);
}

void RemoveNode(xmlNode *node) {
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

void RemoveChildren(xmlNode *parent, const char *keep, xmlNode *stop) {
  for (xmlNode *node = parent->children; node && node != stop;) {
    xmlNode *next = node->next;
    if (!Is(node, keep))
      RemoveNode(node);
    node = next;
  }
}

void MoveChildren(xmlNode *from, xmlNode *to, const char *keep) {
  for (xmlNode *node = from->children; node;) {
    xmlNode *next = node->next;
    if (node->type == XML_ELEMENT_NODE && !Is(node, keep)) {
      xmlUnlinkNode(node);
      xmlAddChild(to, node);
    }
    node = next;
  }
}

std::vector<xmlNode *> Fragment(xmlDoc *doc, const QByteArray &xml) {
  static const QByteArray wrapperStart =
      "<fragment xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">";
  const TXmlDocPtr parsed = Parse(wrapperStart + xml + "</fragment>", QStringLiteral("fragment"));
  std::vector<xmlNode *> copies;
  for (xmlNode *child = xmlDocGetRootElement(parsed.get())->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE)
      copies.push_back(xmlDocCopyNode(child, doc, 1));
  return copies;
}

} // namespace OfficeXml

namespace OfficeXml {

QString RelationshipsPartName(const QString &partName) {
  const int slash = partName.lastIndexOf(QLatin1Char('/'));
  return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

QString ResolveTarget(const QString &partName, const QString &target) {
  if (target.startsWith(QLatin1Char('/')))
    return target.mid(1);
  QStringList parts = partName.split(QLatin1Char('/'));
  parts.removeLast();
  for (const QString &step : target.split(QLatin1Char('/'))) {
    if (step == QLatin1String("..")) {
      if (!parts.isEmpty())
        parts.removeLast();
    } else if (step != QLatin1String(".") && !step.isEmpty()) {
      parts << step;
    }
  }
  return parts.join(QLatin1Char('/'));
}

} // namespace OfficeXml
