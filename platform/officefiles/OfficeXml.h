#pragma once

#include <libxml/tree.h>

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

// The XML parts of Office files as libxml2 trees. Parts come from files from outside, so a
// part is parsed without network access and without substituting entities, and a part
// that declares a document type (which no Office part does) is refused.
namespace OfficeXml {

struct TXmlDocFree {
  void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using TXmlDocPtr = std::unique_ptr<xmlDoc, TXmlDocFree>;

// Raises EOfficeFile naming the part when it is not well-formed.
TXmlDocPtr Parse(const QByteArray &data, const QString &partName);
QByteArray Serialize(xmlDoc *doc);

QString Text(const xmlChar *text);
QString LocalName(const xmlNode *node);
bool Is(const xmlNode *node, const char *localName);
// The first element child with that local name, or nullptr.
xmlNode *Child(const xmlNode *parent, const char *localName);
std::vector<xmlNode *> Children(const xmlNode *parent, const char *localName);
// Every element below the node, in document order, with that local name.
std::vector<xmlNode *> Descendants(const xmlNode *node, const char *localName);
// The attribute of that local name in the element's own namespace or none.
QString Attribute(const xmlNode *node, const char *localName);
void SetAttribute(xmlNode *node, const char *localName, const QString &value);
xmlNode *NextElement(xmlNode *node);
xmlNode *PreviousElement(xmlNode *node);

// The child with that local name, created in the parent's namespace at the place the
// schema orders it among the names in order (names not listed go last).
xmlNode *EnsureOrderedChild(xmlNode *parent, const char *localName, std::initializer_list<const char *> order);
xmlNode *NewChildElement(xmlNode *parent, const char *localName);
void RemoveNode(xmlNode *node);
// Removes the children before stop (all when stop is nullptr), keeping elements named keep.
void RemoveChildren(xmlNode *parent, const char *keep, xmlNode *stop = nullptr);
// Moves the element children, but those named keep, to the end of to.
void MoveChildren(xmlNode *from, xmlNode *to, const char *keep);

// Elements written as text with their namespace declarations, copied into the document.
std::vector<xmlNode *> Fragment(xmlDoc *doc, const QByteArray &xml);

} // namespace OfficeXml

namespace ox = OfficeXml;

namespace OfficeXml {
// The relationships part of a part ("word/document.xml" -> "word/_rels/document.xml.rels").
QString RelationshipsPartName(const QString &partName);
// A relationship's target, relative to the part's folder, as a part name.
QString ResolveTarget(const QString &partName, const QString &target);
} // namespace OfficeXml
