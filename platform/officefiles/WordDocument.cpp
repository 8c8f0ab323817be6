#include "platform/officefiles/WordDocument.h"

#include "platform/officefiles/OfficeFileError.h"
#include "platform/officefiles/OfficeXml.h"
#include "platform/officefiles/ZipPackage.h"

#include <libxml/tree.h>

#include <QtEndian>

#include <atomic>
#include <functional>
#include <cmath>

namespace {

const char *const WordMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char *const ImageRelationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char *const SettingsRelationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
const char *const StylesRelationship = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char *const OfficeDocumentRelationship =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char *const TemplateMainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
const char *const DocumentMainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char *const SettingsType = "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";

// The schema's order of the children of the elements this layer writes into.
#define WORD_PPR_ORDER                                                                                            \
  {"pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl", "numPr", "suppressLineNumbers", \
   "pBdr", "shd", "tabs", "suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct", "topLinePunct",           \
   "autoSpaceDE", "autoSpaceDN", "bidi", "adjustRightInd", "snapToGrid", "spacing", "ind", "contextualSpacing",    \
   "mirrorIndents", "suppressOverlap", "jc", "textDirection", "textAlignment", "textboxTightWrap", "outlineLvl",   \
   "divId", "cnfStyle", "rPr", "sectPr", "pPrChange"}
#define WORD_RPR_ORDER                                                                                            \
  {"rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline", "shadow",      \
   "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing", "w", "kern",           \
   "position", "sz", "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em", \
   "lang", "eastAsianLayout", "specVanish", "oMath"}
#define WORD_TCPR_ORDER                                                                                           \
  {"cnfStyle", "tcW", "gridSpan", "hMerge", "vMerge", "tcBorders", "shd", "noWrap", "tcMar", "textDirection",     \
   "tcFitText", "vAlign", "hideMark"}
#define WORD_SECTPR_ORDER                                                                                         \
  {"headerReference", "footerReference", "footnotePr", "endnotePr", "type", "pgSz", "pgMar", "paperSrc",         \
   "pgBorders", "lnNumType", "pgNumType", "cols", "formProt", "vAlign", "noEndnote", "titlePg", "textDirection",  \
   "bidi", "rtlGutter", "docGrid", "printerSettings", "sectPrChange"}
#define WORD_BORDER_ORDER {"top", "left", "start", "bottom", "right", "end", "insideH", "insideV", "tl2br", "tr2bl"}
#define WORD_SETTINGS_ORDER                                                                                       \
  {"writeProtection", "view", "zoom", "removePersonalInformation", "removeDateAndTime",                           \
   "doNotDisplayPageBoundaries", "displayBackgroundShape", "printPostScriptOverText",                             \
   "printFractionalCharacterWidth", "printFormsData", "embedTrueTypeFonts", "embedSystemFonts", "saveSubsetFonts", \
   "saveFormsData", "mirrorMargins", "alignBordersAndEdges", "bordersDoNotSurroundHeader",                        \
   "bordersDoNotSurroundFooter", "gutterAtTop", "hideSpellingErrors", "hideGrammaticalErrors",                    \
   "activeWritingStyle", "proofState", "formsDesign", "attachedTemplate", "linkStyles", "stylePaneFormatFilter",  \
   "stylePaneSortMethod", "documentType", "mailMerge", "revisionView", "trackRevisions", "doNotTrackMoves",       \
   "doNotTrackFormatting", "documentProtection", "autoFormatOverride", "styleLockTheme", "styleLockQFSet",        \
   "defaultTabStop", "autoHyphenation", "consecutiveHyphenLimit", "hyphenationZone", "doNotHyphenateCaps",        \
   "showEnvelope", "summaryLength", "clickAndTypeStyle", "defaultTableStyle", "evenAndOddHeaders",                \
   "bookFoldRevPrinting", "bookFoldPrinting", "bookFoldPrintingSheets", "drawingGridHorizontalSpacing",           \
   "drawingGridVerticalSpacing", "displayHorizontalDrawingGridEvery", "displayVerticalDrawingGridEvery",          \
   "doNotUseMarginsForDrawingGridOrigin", "drawingGridHorizontalOrigin", "drawingGridVerticalOrigin",             \
   "doNotShadeFormData", "noPunctuationKerning", "characterSpacingControl", "printTwoOnOne",                      \
   "strictFirstAndLastChars", "noLineBreaksAfter", "noLineBreaksBefore", "savePreviewPicture",                   \
   "doNotValidateAgainstSchema", "saveInvalidXml", "ignoreMixedContent", "alwaysShowPlaceholderText",            \
   "doNotDemarcateInvalidXml", "saveXmlDataOnly", "useXSLTWhenSaving", "saveThroughXslt", "showXMLTags",         \
   "alwaysMergeEmptyNamespace", "updateFields", "hdrShapeDefaults", "footnotePr", "endnotePr", "compat",          \
   "docVars", "rsids", "mathPr", "attachedSchema", "themeFontLang", "clrSchemeMapping"}

// The border styles in the order the automation models number them.
const char *const WordBorderStyles[] = {"nil",       "single",    "dotted",       "dashSmallGap", "dashed",
                                        "dotDash",   "dotDotDash", "double",      "triple"};

std::atomic<int> WordUntitledCount{0};

// What CopyRows leaves for PasteTable, shared by all documents as a clipboard is.
QByteArray &WordTableClipboard() {
  static QByteArray clipboard;
  return clipboard;
}

QString WordTwips(double points) { return QString::number(std::lround(points * 20.0)); }

QString WordColourText(const TWordColour &colour) {
  if (colour.Automatic)
    return QStringLiteral("auto");
  return QStringLiteral("%1%2%3")
      .arg(colour.Red & 0xFF, 2, 16, QLatin1Char('0'))
      .arg(colour.Green & 0xFF, 2, 16, QLatin1Char('0'))
      .arg(colour.Blue & 0xFF, 2, 16, QLatin1Char('0'))
      .toUpper();
}

QByteArray WordEscaped(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

// The width and height of a PNG picture, from its header.
std::pair<quint32, quint32> WordPngSize(const QByteArray &png) {
  static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  if (png.size() < 24 || !png.startsWith(signature) || png.mid(12, 4) != "IHDR")
    throw EOfficeFile(QStringLiteral("The picture is not a PNG picture"));
  const auto *bytes = reinterpret_cast<const uchar *>(png.constData());
  const quint32 width = qFromBigEndian<quint32>(bytes + 16);
  const quint32 height = qFromBigEndian<quint32>(bytes + 20);
  if (width == 0 || height == 0 || width > 100000 || height > 100000)
    throw EOfficeFile(QStringLiteral("The picture is not a PNG picture"));
  return {width, height};
}

const QByteArray WordBlankContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";
const QByteArray WordBlankPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";
const QByteArray WordBlankDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body><w:p/>"
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
    "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
const QByteArray WordBlankRels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                 "<Relationships "
                                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
const QByteArray WordBlankSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>";

QString WordElementText(const xmlNode *node) {
  xmlChar *content = xmlNodeGetContent(node);
  const QString text = ox::Text(content);
  xmlFree(content);
  return text;
}

// The run keeps its properties and holds the text alone.
void WordSetRunText(xmlNode *run, const QString &text) {
  ox::RemoveChildren(run, "rPr");
  xmlNode *t = xmlNewDocNode(run->doc, run->ns, reinterpret_cast<const xmlChar *>("t"), nullptr);
  xmlNodeSetSpacePreserve(t, 1);
  const QByteArray utf8 = text.toUtf8();
  xmlAddChild(t, xmlNewDocTextLen(run->doc, reinterpret_cast<const xmlChar *>(utf8.constData()), utf8.size()));
  xmlAddChild(run, t);
}

// An insertion point: before a child of a paragraph, or at its end.
struct TWordPosition {
  xmlNode *Para = nullptr;
  xmlNode *Before = nullptr;
};

xmlNode *WordFirstContent(xmlNode *para) {
  for (xmlNode *child = para->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE && !ox::Is(child, "pPr"))
      return child;
  return nullptr;
}

} // namespace

struct TWordDocument::TImpl {
  TZipPackage Package;
  QString MainPart = QStringLiteral("word/document.xml");
  QString SettingsPart;
  ox::TXmlDocPtr Doc;
  ox::TXmlDocPtr Rels;
  ox::TXmlDocPtr ContentTypes;
  ox::TXmlDocPtr Settings;
  QString FileName;
  bool FromTemplate = false;
  int UntitledNumber = 0;

  TWordPosition Cursor;
  xmlNode *SelectedStart = nullptr;
  xmlNode *SelectedEnd = nullptr;
  std::vector<xmlNode *> SelectedRuns;
  QString TypingFont;
  double TypingSize = 0;

  xmlNs *Ns() const { return xmlDocGetRootElement(Doc.get())->ns; }
  xmlNode *Body() const {
    xmlNode *body = ox::Child(xmlDocGetRootElement(Doc.get()), "body");
    if (!body)
      throw EOfficeFile(QStringLiteral("The file is damaged: the document has no body"));
    return body;
  }
  xmlNode *NewElement(const char *name) const {
    return xmlNewDocNode(Doc.get(), Ns(), reinterpret_cast<const xmlChar *>(name), nullptr);
  }
  xmlNode *SetValue(xmlNode *element, const QString &value) const {
    ox::SetAttribute(element, "val", value);
    return element;
  }

  void Load(TZipPackage package, bool asTemplate);
  void LoadSettings();
  void SerializeParts();

  // --- the selection ---
  std::vector<xmlNode *> Paragraphs() const { return ox::Descendants(Body(), "p"); }
  TWordPosition &Position();
  // After an edit that may remove the paragraph of the insertion point.
  void Invalidate() {
    Cursor = {};
    ClearSelection();
  }
  void ClearSelection() {
    SelectedStart = SelectedEnd = nullptr;
    SelectedRuns.clear();
  }
  void ConsumeSelection();
  void DeleteBetween(xmlNode *start, xmlNode *end);
  void PlaceAfterMarker(xmlNode *marker);

  // --- inserting at a position ---
  void Insert(TWordPosition &at, xmlNode *node) const {
    if (at.Before)
      xmlAddPrevSibling(at.Before, node);
    else
      xmlAddChild(at.Para, node);
  }
  xmlNode *NewRun() const;
  xmlNode *SplitParagraph(TWordPosition &at) const;
  std::vector<xmlNode *> InsertText(TWordPosition &at, const QString &text) const;
  void InsertFragment(TWordPosition &at, const QByteArray &xml) const;
  QByteArray PictureRun(const QByteArray &png);
  int NextBookmarkId() const;
  int NextDrawingId() const;
  QString AddRelationship(const char *type, const QString &target);
  void EnsureContentDefault(const QString &extension, const QString &contentType);
  void EnsureOverride(const QString &partName, const QString &contentType);

  // --- formatting ---
  std::vector<xmlNode *> SelectedParagraphs();
  xmlNode *ParagraphProperties(xmlNode *para) const {
    xmlNode *pPr = ox::EnsureOrderedChild(para, "pPr", {"pPr"});
    return pPr;
  }
  xmlNode *RunProperties(xmlNode *run) const { return ox::EnsureOrderedChild(run, "rPr", {"rPr"}); }
  void ApplyFont(xmlNode *rPr) const;
  xmlNode *BlockOf(xmlNode *node) const;
  xmlNode *SectionOf(xmlNode *para);
  xmlNode *SettingsRoot();
  QString StyleIdOf(const QString &styleName) const;
};

// --- loading and saving ---

void TWordDocument::TImpl::Load(TZipPackage package, bool asTemplate) {
  Package = std::move(package);
  if (!Package.HasPart(QStringLiteral("[Content_Types].xml")))
    throw EOfficeFile(QStringLiteral("The file is damaged or is not a Word document: it has no content types"));
  ContentTypes = ox::Parse(Package.Part(QStringLiteral("[Content_Types].xml")), QStringLiteral("[Content_Types].xml"));
  if (Package.HasPart(QStringLiteral("_rels/.rels"))) {
    const ox::TXmlDocPtr packageRels = ox::Parse(Package.Part(QStringLiteral("_rels/.rels")), QStringLiteral("_rels/.rels"));
    for (xmlNode *rel : ox::Children(xmlDocGetRootElement(packageRels.get()), "Relationship"))
      if (ox::Attribute(rel, "Type") == QLatin1String(OfficeDocumentRelationship))
        MainPart = ox::ResolveTarget(QString(), ox::Attribute(rel, "Target"));
  }
  if (!Package.HasPart(MainPart))
    throw EOfficeFile(QStringLiteral("The file is damaged or is not a Word document: it has no part ") + MainPart);
  Doc = ox::Parse(Package.Part(MainPart), MainPart);
  const xmlNode *root = xmlDocGetRootElement(Doc.get());
  if (!ox::Is(root, "document") || !root->ns ||
      qstrcmp(reinterpret_cast<const char *>(root->ns->href), WordMainNamespace) != 0)
    throw EOfficeFile(QStringLiteral("The file is damaged or is not a Word document: ") + MainPart +
                      QStringLiteral(" holds no document"));
  Body();
  const QString relsPart = ox::RelationshipsPartName(MainPart);
  Rels = ox::Parse(Package.HasPart(relsPart) ? Package.Part(relsPart) : WordBlankRels, relsPart);
  LoadSettings();
  FromTemplate = asTemplate;
  if (asTemplate) {
    // A document made from a template is a document, not another template.
    for (xmlNode *entry : ox::Children(xmlDocGetRootElement(ContentTypes.get()), "Override"))
      if (ox::Attribute(entry, "ContentType") == QLatin1String(TemplateMainType))
        ox::SetAttribute(entry, "ContentType", QLatin1String(DocumentMainType));
  }
}

void TWordDocument::TImpl::LoadSettings() {
  for (xmlNode *rel : ox::Children(xmlDocGetRootElement(Rels.get()), "Relationship"))
    if (ox::Attribute(rel, "Type") == QLatin1String(SettingsRelationship))
      SettingsPart = ox::ResolveTarget(MainPart, ox::Attribute(rel, "Target"));
  if (!SettingsPart.isEmpty() && Package.HasPart(SettingsPart))
    Settings = ox::Parse(Package.Part(SettingsPart), SettingsPart);
}

xmlNode *TWordDocument::TImpl::SettingsRoot() {
  if (!Settings) {
    SettingsPart = ox::ResolveTarget(MainPart, QStringLiteral("settings.xml"));
    Settings = ox::Parse(WordBlankSettings, SettingsPart);
    AddRelationship(SettingsRelationship, QStringLiteral("settings.xml"));
    EnsureOverride(QLatin1Char('/') + SettingsPart, QLatin1String(SettingsType));
  }
  return xmlDocGetRootElement(Settings.get());
}

void TWordDocument::TImpl::SerializeParts() {
  Package.SetPart(MainPart, ox::Serialize(Doc.get()));
  Package.SetPart(ox::RelationshipsPartName(MainPart), ox::Serialize(Rels.get()));
  Package.SetPart(QStringLiteral("[Content_Types].xml"), ox::Serialize(ContentTypes.get()));
  if (Settings)
    Package.SetPart(SettingsPart, ox::Serialize(Settings.get()));
}

QString TWordDocument::TImpl::AddRelationship(const char *type, const QString &target) {
  xmlNode *root = xmlDocGetRootElement(Rels.get());
  QStringList ids;
  for (xmlNode *rel : ox::Children(root, "Relationship"))
    ids << ox::Attribute(rel, "Id");
  int number = ids.size() + 1;
  while (ids.contains(QStringLiteral("rId%1").arg(number)))
    ++number;
  const QString id = QStringLiteral("rId%1").arg(number);
  xmlNode *rel = ox::NewChildElement(root, "Relationship");
  xmlAddChild(root, rel);
  ox::SetAttribute(rel, "Id", id);
  ox::SetAttribute(rel, "Type", QLatin1String(type));
  ox::SetAttribute(rel, "Target", target);
  return id;
}

void TWordDocument::TImpl::EnsureContentDefault(const QString &extension, const QString &contentType) {
  xmlNode *root = xmlDocGetRootElement(ContentTypes.get());
  for (xmlNode *entry : ox::Children(root, "Default"))
    if (ox::Attribute(entry, "Extension").compare(extension, Qt::CaseInsensitive) == 0)
      return;
  xmlNode *entry = ox::NewChildElement(root, "Default");
  if (xmlNode *first = ox::Child(root, "Default"))
    xmlAddPrevSibling(first, entry);
  else
    xmlAddChild(root, entry);
  ox::SetAttribute(entry, "Extension", extension);
  ox::SetAttribute(entry, "ContentType", contentType);
}

void TWordDocument::TImpl::EnsureOverride(const QString &partName, const QString &contentType) {
  xmlNode *root = xmlDocGetRootElement(ContentTypes.get());
  for (xmlNode *entry : ox::Children(root, "Override"))
    if (ox::Attribute(entry, "PartName") == partName)
      return;
  xmlNode *entry = ox::NewChildElement(root, "Override");
  xmlAddChild(root, entry);
  ox::SetAttribute(entry, "PartName", partName);
  ox::SetAttribute(entry, "ContentType", contentType);
}

// --- the selection ---

TWordPosition &TWordDocument::TImpl::Position() {
  if (!Cursor.Para) {
    const std::vector<xmlNode *> paragraphs = Paragraphs();
    if (paragraphs.empty()) {
      xmlNode *para = NewElement("p");
      if (xmlNode *sectPr = ox::Child(Body(), "sectPr"))
        xmlAddPrevSibling(sectPr, para);
      else
        xmlAddChild(Body(), para);
      Cursor = {para, nullptr};
    } else {
      Cursor = {paragraphs.back(), nullptr};
    }
  }
  return Cursor;
}

void TWordDocument::TImpl::PlaceAfterMarker(xmlNode *marker) {
  if (ox::Is(marker->parent, "p")) {
    Cursor = {marker->parent, marker->next};
    while (Cursor.Before && Cursor.Before->type != XML_ELEMENT_NODE)
      Cursor.Before = Cursor.Before->next;
    return;
  }
  // A bookmark between paragraphs: the text goes into the paragraph that follows it.
  xmlNode *next = ox::NextElement(marker);
  if (!ox::Is(next, "p")) {
    next = NewElement("p");
    xmlAddNextSibling(marker, next);
  }
  Cursor = {next, WordFirstContent(next)};
}

void TWordDocument::TImpl::DeleteBetween(xmlNode *start, xmlNode *end) {
  const auto removeSiblingsBetween = [](xmlNode *from, xmlNode *to) {
    for (xmlNode *node = from ? from->next : nullptr; node && node != to;) {
      xmlNode *next = node->next;
      ox::RemoveNode(node);
      node = next;
    }
  };
  if (start->parent == end->parent) {
    removeSiblingsBetween(start, end);
    return;
  }
  xmlNode *first = start->parent;
  xmlNode *last = end->parent;
  if (!ox::Is(first, "p") || !ox::Is(last, "p") || first->parent != last->parent)
    throw EOfficeFile(QStringLiteral("The bookmark spans parts of the document whose text cannot be replaced"));
  removeSiblingsBetween(start, nullptr);
  removeSiblingsBetween(first, last);
  ox::RemoveChildren(last, "pPr", end);
  // What follows the end of the range joins the paragraph where the range began.
  ox::MoveChildren(last, first, "pPr");
  ox::RemoveNode(last);
}

void TWordDocument::TImpl::ConsumeSelection() {
  if (SelectedStart) {
    DeleteBetween(SelectedStart, SelectedEnd);
    PlaceAfterMarker(SelectedStart);
  }
  ClearSelection();
}

// --- inserting ---

xmlNode *TWordDocument::TImpl::NewRun() const {
  xmlNode *run = NewElement("r");
  if (!TypingFont.isEmpty() || TypingSize > 0) {
    xmlNode *rPr = NewElement("rPr");
    xmlAddChild(run, rPr);
    ApplyFont(rPr);
  }
  return run;
}

void TWordDocument::TImpl::ApplyFont(xmlNode *rPr) const {
  if (!TypingFont.isEmpty()) {
    xmlNode *fonts = ox::EnsureOrderedChild(rPr, "rFonts", WORD_RPR_ORDER);
    for (const char *slot : {"ascii", "hAnsi", "cs", "eastAsia"})
      ox::SetAttribute(fonts, slot, TypingFont);
  }
  if (TypingSize > 0) {
    const QString halfPoints = QString::number(std::lround(TypingSize * 2));
    SetValue(ox::EnsureOrderedChild(rPr, "sz", WORD_RPR_ORDER), halfPoints);
    SetValue(ox::EnsureOrderedChild(rPr, "szCs", WORD_RPR_ORDER), halfPoints);
  }
}

xmlNode *TWordDocument::TImpl::SplitParagraph(TWordPosition &at) const {
  xmlNode *first = NewElement("p");
  if (xmlNode *pPr = ox::Child(at.Para, "pPr")) {
    xmlNode *copy = xmlDocCopyNode(pPr, Doc.get(), 1);
    if (xmlNode *sectPr = ox::Child(copy, "sectPr"))
      ox::RemoveNode(sectPr);
    xmlAddChild(first, copy);
  }
  for (xmlNode *node = at.Para->children; node && node != at.Before;) {
    xmlNode *next = node->next;
    if (node->type != XML_ELEMENT_NODE) {
      ox::RemoveNode(node);
    } else if (!ox::Is(node, "pPr")) {
      xmlUnlinkNode(node);
      xmlAddChild(first, node);
    }
    node = next;
  }
  xmlAddPrevSibling(at.Para, first);
  return first;
}

std::vector<xmlNode *> TWordDocument::TImpl::InsertText(TWordPosition &at, const QString &text) const {
  std::vector<xmlNode *> runs;
  xmlNode *run = nullptr;
  QString pending;
  const auto flushText = [&] {
    if (pending.isEmpty())
      return;
    xmlNode *t = xmlNewDocNode(Doc.get(), Ns(), reinterpret_cast<const xmlChar *>("t"), nullptr);
    xmlNodeSetSpacePreserve(t, 1);
    const QByteArray utf8 = pending.toUtf8();
    xmlAddChild(t, xmlNewDocTextLen(Doc.get(), reinterpret_cast<const xmlChar *>(utf8.constData()), utf8.size()));
    xmlAddChild(run, t);
    pending.clear();
  };
  const auto ensureRun = [&] {
    if (!run) {
      run = NewRun();
      Insert(at, run);
      runs.push_back(run);
    }
  };
  const auto endRun = [&] {
    flushText();
    run = nullptr;
  };
  const auto addBreak = [&](const char *type) {
    ensureRun();
    flushText();
    xmlNode *br = NewElement("br");
    if (type)
      ox::SetAttribute(br, "type", QLatin1String(type));
    xmlAddChild(run, br);
  };
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
        ++i;
      endRun();
      SplitParagraph(at);
    } else if (c == QLatin1Char('\t')) {
      ensureRun();
      flushText();
      xmlAddChild(run, NewElement("tab"));
    } else if (c == QLatin1Char('\f')) {
      addBreak("page");
    } else if (c == QLatin1Char('\v')) {
      addBreak(nullptr);
    } else if (c.unicode() >= 0x20 && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF) {
      // Other control characters have no place in XML text and are dropped.
      ensureRun();
      pending += c;
    }
  }
  endRun();
  return runs;
}

void TWordDocument::TImpl::InsertFragment(TWordPosition &at, const QByteArray &xml) const {
  for (xmlNode *node : ox::Fragment(Doc.get(), xml)) {
    Insert(at, node);
    xmlReconciliateNs(Doc.get(), node);
  }
}

int TWordDocument::TImpl::NextBookmarkId() const {
  int id = 0;
  for (xmlNode *start : ox::Descendants(Body(), "bookmarkStart"))
    id = std::max(id, ox::Attribute(start, "id").toInt() + 1);
  return id;
}

int TWordDocument::TImpl::NextDrawingId() const {
  int id = 1;
  for (xmlNode *docPr : ox::Descendants(Body(), "docPr"))
    id = std::max(id, ox::Attribute(docPr, "id").toInt() + 1);
  return id;
}

QByteArray TWordDocument::TImpl::PictureRun(const QByteArray &png) {
  const auto [width, height] = WordPngSize(png);
  int number = 1;
  while (Package.HasPart(QStringLiteral("word/media/picture%1.png").arg(number)))
    ++number;
  const QString partName = QStringLiteral("word/media/picture%1.png").arg(number);
  Package.SetPart(partName, png);
  EnsureContentDefault(QStringLiteral("png"), QStringLiteral("image/png"));
  const QString relId = AddRelationship(ImageRelationship, ox::ResolveTarget(QString(), partName).mid(5));
  // Pictures are placed at 96 pixels to the inch: 9525 EMU a pixel.
  const QByteArray cx = QByteArray::number(qint64(width) * 9525);
  const QByteArray cy = QByteArray::number(qint64(height) * 9525);
  const QByteArray id = QByteArray::number(NextDrawingId());
  return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" + cx +
         "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + id + "\" name=\"Picture " + id +
         "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"picture" +
         QByteArray::number(number) +
         ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + relId.toUtf8() +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"" +
         cx + "\" cy=\"" + cy +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
         "</a:graphic></wp:inline></w:drawing></w:r>";
}

// --- formatting ---

std::vector<xmlNode *> TWordDocument::TImpl::SelectedParagraphs() {
  std::vector<xmlNode *> paragraphs;
  for (xmlNode *run : SelectedRuns)
    if (run->parent && (paragraphs.empty() || paragraphs.back() != run->parent))
      paragraphs.push_back(run->parent);
  if (paragraphs.empty())
    paragraphs.push_back(Position().Para);
  return paragraphs;
}

xmlNode *TWordDocument::TImpl::BlockOf(xmlNode *node) const {
  const xmlNode *body = Body();
  while (node && node->parent != body)
    node = node->parent;
  return node;
}

xmlNode *TWordDocument::TImpl::SectionOf(xmlNode *para) {
  for (xmlNode *block = BlockOf(para); block; block = ox::NextElement(block)) {
    if (ox::Is(block, "sectPr"))
      return block;
    if (ox::Is(block, "p"))
      if (xmlNode *sectPr = ox::Child(ox::Child(block, "pPr"), "sectPr"))
        return sectPr;
  }
  xmlNode *sectPr = NewElement("sectPr");
  xmlAddChild(Body(), sectPr);
  return sectPr;
}

QString TWordDocument::TImpl::StyleIdOf(const QString &styleName) const {
  for (xmlNode *rel : ox::Children(xmlDocGetRootElement(Rels.get()), "Relationship")) {
    if (ox::Attribute(rel, "Type") != QLatin1String(StylesRelationship))
      continue;
    const QString part = ox::ResolveTarget(MainPart, ox::Attribute(rel, "Target"));
    if (!Package.HasPart(part))
      break;
    const ox::TXmlDocPtr styles = ox::Parse(Package.Part(part), part);
    for (xmlNode *style : ox::Children(xmlDocGetRootElement(styles.get()), "style"))
      if (ox::Attribute(ox::Child(style, "name"), "val").compare(styleName, Qt::CaseInsensitive) == 0)
        return ox::Attribute(style, "styleId");
  }
  throw EOfficeFile(QStringLiteral("The document has no style named ") + styleName);
}

// --- TWordDocument ---

TWordDocument::TWordDocument() : FImpl(std::make_unique<TImpl>()) {}
TWordDocument::~TWordDocument() = default;

std::unique_ptr<TWordDocument> TWordDocument::Open(const QString &path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("doc") || suffix == QLatin1String("dot"))
    throw EOfficeFile(QStringLiteral("Only Word documents and templates in the open format (.docx, .dotx) can be "
                                     "read; save this file in that format first: ") +
                      path);
  if (suffix != QLatin1String("docx") && suffix != QLatin1String("dotx"))
    throw EOfficeFile(QStringLiteral("Not a Word document or template (.docx, .dotx): ") + path);
  std::unique_ptr<TWordDocument> document(new TWordDocument());
  const bool asTemplate = suffix == QLatin1String("dotx");
  document->FImpl->Load(TZipPackage::Read(path), asTemplate);
  if (asTemplate)
    document->FImpl->UntitledNumber = ++WordUntitledCount;
  else
    document->FImpl->FileName = QFileInfo(path).absoluteFilePath();
  return document;
}

std::unique_ptr<TWordDocument> TWordDocument::NewBlank() {
  TZipPackage package;
  package.SetPart(QStringLiteral("[Content_Types].xml"), WordBlankContentTypes);
  package.SetPart(QStringLiteral("_rels/.rels"), WordBlankPackageRels);
  package.SetPart(QStringLiteral("word/document.xml"), WordBlankDocument);
  std::unique_ptr<TWordDocument> document(new TWordDocument());
  document->FImpl->Load(std::move(package), false);
  document->FImpl->UntitledNumber = ++WordUntitledCount;
  return document;
}

const QString &TWordDocument::FileName() const { return FImpl->FileName; }

QString TWordDocument::Name() const {
  if (FImpl->FileName.isEmpty())
    return QStringLiteral("Document%1").arg(FImpl->UntitledNumber);
  return QFileInfo(FImpl->FileName).fileName();
}

bool TWordDocument::FromTemplate() const { return FImpl->FromTemplate; }

void TWordDocument::Save() {
  if (FImpl->FileName.isEmpty())
    throw EOfficeFile(QStringLiteral("The document ") + Name() + QStringLiteral(" has no file name yet"));
  SaveAs(FImpl->FileName);
}

void TWordDocument::SaveAs(const QString &path) {
  SaveCopyAs(path);
  FImpl->FileName = QFileInfo(path).absoluteFilePath();
}

void TWordDocument::SaveCopyAs(const QString &path) {
  FImpl->SerializeParts();
  FImpl->Package.Write(path);
}

void TWordDocument::GoToStart() {
  FImpl->ClearSelection();
  const std::vector<xmlNode *> paragraphs = FImpl->Paragraphs();
  if (paragraphs.empty()) {
    FImpl->Cursor = {};
    FImpl->Position();
    return;
  }
  FImpl->Cursor = {paragraphs.front(), WordFirstContent(paragraphs.front())};
}

void TWordDocument::GoToEnd() {
  FImpl->ClearSelection();
  FImpl->Cursor = {};
  FImpl->Position();
}

void TWordDocument::TypeText(const QString &text) {
  FImpl->ConsumeSelection();
  FImpl->InsertText(FImpl->Position(), text);
}

void TWordDocument::TypeParagraph() {
  FImpl->ConsumeSelection();
  FImpl->SplitParagraph(FImpl->Position());
}

void TWordDocument::InsertPageBreak() { TypeText(QStringLiteral("\f")); }

void TWordDocument::InsertSectionBreak(bool nextPage) {
  FImpl->ConsumeSelection();
  TWordPosition &at = FImpl->Position();
  if (at.Para->parent != FImpl->Body())
    throw EOfficeFile(QStringLiteral("A section break cannot be put inside a table"));
  xmlNode *section = FImpl->SectionOf(at.Para);
  xmlNode *first = FImpl->SplitParagraph(at);
  xmlAddChild(FImpl->ParagraphProperties(first), xmlDocCopyNode(section, FImpl->Doc.get(), 1));
  // The section that now begins at the insertion point starts the way the break asks.
  FImpl->SetValue(ox::EnsureOrderedChild(section, "type", WORD_SECTPR_ORDER),
                  nextPage ? QStringLiteral("nextPage") : QStringLiteral("continuous"));
}

void TWordDocument::InsertPicture(const QByteArray &png) {
  FImpl->ConsumeSelection();
  const QByteArray run = FImpl->PictureRun(png);
  FImpl->InsertFragment(FImpl->Position(), run);
}

void TWordDocument::MoveParagraphs(int count) {
  const std::vector<xmlNode *> paragraphs = FImpl->Paragraphs();
  const auto at = std::find(paragraphs.begin(), paragraphs.end(), FImpl->Position().Para);
  const qsizetype index = std::clamp<qsizetype>((at - paragraphs.begin()) + count, 0, paragraphs.size() - 1);
  FImpl->ClearSelection();
  FImpl->Cursor = {paragraphs[index], WordFirstContent(paragraphs[index])};
}

void TWordDocument::PasteTable() {
  if (WordTableClipboard().isEmpty())
    throw EOfficeFile(QStringLiteral("There is nothing to paste"));
  FImpl->ConsumeSelection();
  TWordPosition &at = FImpl->Position();
  // In a table cell the table goes into the cell, a table nested in it; elsewhere it goes
  // before the body's block that holds the insertion point.
  const bool inCell = at.Para && at.Para->parent && ox::Is(at.Para->parent, "tc");
  xmlNode *block = inCell ? at.Para : FImpl->BlockOf(at.Para);
  // Text before the insertion point stays in a paragraph of its own above the table.
  if (block == at.Para && WordFirstContent(at.Para) != at.Before)
    FImpl->SplitParagraph(at);
  for (xmlNode *node : ox::Fragment(FImpl->Doc.get(), WordTableClipboard())) {
    xmlAddPrevSibling(block, node);
    xmlReconciliateNs(FImpl->Doc.get(), node);
  }
}

void TWordDocument::SelectTableCell(const TWordTable &table, int row, int column) {
  if (!table.CellExists(row, column))
    throw EOfficeFile(QStringLiteral("The requested member of the collection does not exist."));
  auto *tbl = static_cast<xmlNode *>(table.Node());
  xmlNode *cell = ox::Children(ox::Children(tbl, "tr")[row - 1], "tc")[column - 1];
  std::vector<xmlNode *> paragraphs = ox::Children(cell, "p");
  if (paragraphs.empty()) {
    paragraphs.push_back(FImpl->NewElement("p"));
    xmlAddChild(cell, paragraphs.back());
  }
  FImpl->ClearSelection();
  FImpl->Cursor = {paragraphs.back(), nullptr};
}

QStringList TWordDocument::BookmarkNames() const {
  QStringList names;
  for (xmlNode *start : ox::Descendants(FImpl->Body(), "bookmarkStart"))
    names << ox::Attribute(start, "name");
  return names;
}

bool TWordDocument::BookmarkExists(const QString &name) const {
  return BookmarkNames().contains(name, Qt::CaseInsensitive);
}

bool TWordDocument::SelectBookmark(const QString &name) {
  for (xmlNode *start : ox::Descendants(FImpl->Body(), "bookmarkStart")) {
    if (ox::Attribute(start, "name").compare(name, Qt::CaseInsensitive) != 0)
      continue;
    const QString id = ox::Attribute(start, "id");
    for (xmlNode *end : ox::Descendants(FImpl->Body(), "bookmarkEnd")) {
      if (ox::Attribute(end, "id") != id)
        continue;
      FImpl->ClearSelection();
      FImpl->PlaceAfterMarker(start);
      FImpl->SelectedStart = start;
      FImpl->SelectedEnd = end;
      return true;
    }
  }
  return false;
}

void TWordDocument::ReplaceSelection(const QString &text, bool recreateBookmark) {
  xmlNode *start = FImpl->SelectedStart;
  xmlNode *end = FImpl->SelectedEnd;
  const QString name = start ? ox::Attribute(start, "name") : QString();
  FImpl->ConsumeSelection();
  std::vector<xmlNode *> runs = FImpl->InsertText(FImpl->Position(), text);
  if (start) {
    ox::RemoveNode(start);
    ox::RemoveNode(end);
  }
  FImpl->SelectedRuns = std::move(runs);
  if (start && recreateBookmark)
    AddBookmark(name);
}

QString TWordDocument::TextBeforeCursor() const {
  const TWordPosition &at = FImpl->Position();
  QString text;
  for (xmlNode *node = at.Para->children; node && node != at.Before; node = node->next)
    if (ox::Is(node, "r"))
      for (xmlNode *t : ox::Children(node, "t"))
        text += WordElementText(t);
  return text;
}

void TWordDocument::SelectBack(int characters) {
  TWordPosition &at = FImpl->Position();
  FImpl->ClearSelection();
  std::vector<xmlNode *> selected;
  xmlNode *node = at.Before ? at.Before->prev : at.Para->last;
  for (; node && characters > 0; node = node->prev) {
    if (!ox::Is(node, "r"))
      continue;
    const QString text = [node] {
      QString all;
      for (xmlNode *t : ox::Children(node, "t"))
        all += WordElementText(t);
      return all;
    }();
    if (text.size() > characters) {
      // The run is cut in two: the part before the selection stays as it was.
      xmlNode *head = xmlDocCopyNode(node, FImpl->Doc.get(), 1);
      WordSetRunText(head, text.left(text.size() - characters));
      WordSetRunText(node, text.right(characters));
      xmlAddPrevSibling(node, head);
      characters = 0;
    } else {
      characters -= static_cast<int>(text.size());
    }
    selected.insert(selected.begin(), node);
  }
  FImpl->SelectedRuns = std::move(selected);
}

void TWordDocument::AddBookmark(const QString &name) {
  const QString id = QString::number(FImpl->NextBookmarkId());
  xmlNode *start = FImpl->NewElement("bookmarkStart");
  ox::SetAttribute(start, "id", id);
  ox::SetAttribute(start, "name", name);
  xmlNode *end = FImpl->NewElement("bookmarkEnd");
  ox::SetAttribute(end, "id", id);
  if (FImpl->SelectedRuns.empty()) {
    TWordPosition &at = FImpl->Position();
    FImpl->Insert(at, start);
    FImpl->Insert(at, end);
    return;
  }
  xmlAddPrevSibling(FImpl->SelectedRuns.front(), start);
  xmlAddNextSibling(FImpl->SelectedRuns.back(), end);
}

void TWordDocument::SetFontName(const QString &name) {
  FImpl->TypingFont = name;
  for (xmlNode *run : FImpl->SelectedRuns)
    FImpl->ApplyFont(FImpl->RunProperties(run));
}

void TWordDocument::SetFontSize(double points) {
  FImpl->TypingSize = points;
  for (xmlNode *run : FImpl->SelectedRuns)
    FImpl->ApplyFont(FImpl->RunProperties(run));
}

void TWordDocument::SetParagraphIndent(double leftPoints, double rightPoints) {
  for (xmlNode *para : FImpl->SelectedParagraphs()) {
    xmlNode *ind = ox::EnsureOrderedChild(FImpl->ParagraphProperties(para), "ind", WORD_PPR_ORDER);
    ox::SetAttribute(ind, "left", WordTwips(leftPoints));
    ox::SetAttribute(ind, "right", WordTwips(rightPoints));
  }
}

void TWordDocument::SetParagraphSpacing(double beforePoints, double afterPoints) {
  for (xmlNode *para : FImpl->SelectedParagraphs()) {
    xmlNode *spacing = ox::EnsureOrderedChild(FImpl->ParagraphProperties(para), "spacing", WORD_PPR_ORDER);
    ox::SetAttribute(spacing, "before", WordTwips(beforePoints));
    ox::SetAttribute(spacing, "beforeAutospacing", QStringLiteral("0"));
    ox::SetAttribute(spacing, "after", WordTwips(afterPoints));
    ox::SetAttribute(spacing, "afterAutospacing", QStringLiteral("0"));
  }
}

void TWordDocument::SetAlignment(TWordAlignment alignment) {
  static const char *const values[] = {"left", "center", "right", "both"};
  for (xmlNode *para : FImpl->SelectedParagraphs())
    FImpl->SetValue(ox::EnsureOrderedChild(FImpl->ParagraphProperties(para), "jc", WORD_PPR_ORDER),
                    QLatin1String(values[static_cast<int>(alignment)]));
}

void TWordDocument::SetLineSpacing(double linePoints) {
  // Line spacing is kept in 240ths of a line, 12 points being one line.
  const QString line = linePoints > 0 ? QString::number(std::lround(linePoints / 12.0 * 240.0)) : QStringLiteral("240");
  for (xmlNode *para : FImpl->SelectedParagraphs()) {
    xmlNode *spacing = ox::EnsureOrderedChild(FImpl->ParagraphProperties(para), "spacing", WORD_PPR_ORDER);
    ox::SetAttribute(spacing, "line", line);
    ox::SetAttribute(spacing, "lineRule", QStringLiteral("auto"));
  }
}

void TWordDocument::SetStyle(const QString &styleName) {
  const QString styleId = FImpl->StyleIdOf(styleName);
  for (xmlNode *para : FImpl->SelectedParagraphs())
    FImpl->SetValue(ox::EnsureOrderedChild(FImpl->ParagraphProperties(para), "pStyle", WORD_PPR_ORDER), styleId);
}

void TWordDocument::SetOrientation(bool landscape) {
  xmlNode *pgSz = ox::EnsureOrderedChild(FImpl->SectionOf(FImpl->Position().Para), "pgSz", WORD_SECTPR_ORDER);
  int width = ox::Attribute(pgSz, "w").toInt();
  int height = ox::Attribute(pgSz, "h").toInt();
  if (width <= 0 || height <= 0) {
    width = 11906;
    height = 16838;
  }
  if ((width > height) != landscape)
    std::swap(width, height);
  ox::SetAttribute(pgSz, "w", QString::number(width));
  ox::SetAttribute(pgSz, "h", QString::number(height));
  ox::SetAttribute(pgSz, "orient", landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
}

void TWordDocument::SetMargins(double topPoints, double bottomPoints, double leftPoints, double rightPoints) {
  xmlNode *pgMar = ox::EnsureOrderedChild(FImpl->SectionOf(FImpl->Position().Para), "pgMar", WORD_SECTPR_ORDER);
  ox::SetAttribute(pgMar, "top", WordTwips(topPoints));
  ox::SetAttribute(pgMar, "bottom", WordTwips(bottomPoints));
  ox::SetAttribute(pgMar, "left", WordTwips(leftPoints));
  ox::SetAttribute(pgMar, "right", WordTwips(rightPoints));
  for (const char *other : {"header", "footer"})
    if (ox::Attribute(pgMar, other).isEmpty())
      ox::SetAttribute(pgMar, other, QStringLiteral("708"));
  if (ox::Attribute(pgMar, "gutter").isEmpty())
    ox::SetAttribute(pgMar, "gutter", QStringLiteral("0"));
}

void TWordDocument::InsertTableOfContents(int upperLevel, int lowerLevel) {
  FImpl->ConsumeSelection();
  const QByteArray instruction = " TOC \\o \"" + QByteArray::number(upperLevel) + '-' +
                                 QByteArray::number(lowerLevel) + "\" ";
  FImpl->InsertFragment(FImpl->Position(),
                        "<w:r><w:fldChar w:fldCharType=\"begin\" w:dirty=\"true\"/></w:r>"
                        "<w:r><w:instrText xml:space=\"preserve\">" +
                            WordEscaped(QString::fromUtf8(instruction)) +
                            "</w:instrText></w:r>"
                            "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                            "<w:r><w:t>Contents</w:t></w:r>"
                            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
  UpdateFieldsOnOpen();
}

void TWordDocument::UpdateFieldsOnOpen() {
  for (xmlNode *field : ox::Descendants(FImpl->Body(), "fldChar"))
    if (ox::Attribute(field, "fldCharType") == QLatin1String("begin"))
      ox::SetAttribute(field, "dirty", QStringLiteral("true"));
  FImpl->SetValue(ox::EnsureOrderedChild(FImpl->SettingsRoot(), "updateFields", WORD_SETTINGS_ORDER),
                  QStringLiteral("true"));
}

void TWordDocument::SetProofingDone() {
  xmlNode *proof = ox::EnsureOrderedChild(FImpl->SettingsRoot(), "proofState", WORD_SETTINGS_ORDER);
  ox::SetAttribute(proof, "spelling", QStringLiteral("clean"));
  ox::SetAttribute(proof, "grammar", QStringLiteral("clean"));
}

int TWordDocument::TableCount() const { return static_cast<int>(ox::Descendants(FImpl->Body(), "tbl").size()); }

TWordTable TWordDocument::Table(int index) const {
  const std::vector<xmlNode *> tables = ox::Descendants(FImpl->Body(), "tbl");
  if (index < 1 || index > static_cast<int>(tables.size()))
    return {};
  return {const_cast<TWordDocument *>(this), tables[index - 1]};
}

namespace {
QString WordParagraphText(const xmlNode *para) {
  QString text;
  std::function<void(const xmlNode *)> walk = [&](const xmlNode *node) {
    for (xmlNode *child = node->children; child; child = child->next) {
      if (child->type != XML_ELEMENT_NODE)
        continue;
      if (ox::Is(child, "t") || ox::Is(child, "instrText")) {
        if (ox::Is(child, "t"))
          text += WordElementText(child);
      } else if (ox::Is(child, "tab")) {
        text += QLatin1Char('\t');
      } else if (ox::Is(child, "br")) {
        text += ox::Attribute(child, "type") == QLatin1String("page") ? QLatin1Char('\f') : QLatin1Char('\v');
      } else if (!ox::Is(child, "p")) {
        walk(child);
      }
    }
  };
  walk(para);
  return text;
}
} // namespace

QString TWordDocument::Text() const {
  QStringList lines;
  for (xmlNode *para : FImpl->Paragraphs())
    lines << WordParagraphText(para);
  return lines.join(QLatin1Char('\n'));
}

QByteArray TWordDocument::DocumentXml() const { return ox::Serialize(FImpl->Doc.get()); }

QByteArray TWordDocument::PartXml(const QString &partName) const {
  FImpl->SerializeParts();
  return FImpl->Package.Part(partName);
}

// --- TWordTable ---

namespace {

std::vector<xmlNode *> WordRows(void *table) { return ox::Children(static_cast<xmlNode *>(table), "tr"); }

xmlNode *WordCellOrNull(void *table, int row, int column) {
  const std::vector<xmlNode *> rows = WordRows(table);
  if (row < 1 || row > static_cast<int>(rows.size()))
    return nullptr;
  const std::vector<xmlNode *> cells = ox::Children(rows[row - 1], "tc");
  if (column < 1 || column > static_cast<int>(cells.size()))
    return nullptr;
  return cells[column - 1];
}

xmlNode *WordCell(void *table, int row, int column) {
  xmlNode *cell = WordCellOrNull(table, row, column);
  if (!cell)
    throw EOfficeFile(QStringLiteral("The requested member of the collection does not exist."));
  return cell;
}

xmlNode *WordNewElementLike(const xmlNode *like, const char *name) {
  return xmlNewDocNode(like->doc, like->ns, reinterpret_cast<const xmlChar *>(name), nullptr);
}

// The cell keeps its properties and one empty paragraph with its paragraph properties.
void WordClearCell(xmlNode *cell) {
  xmlNode *keep = ox::Child(cell, "p");
  for (xmlNode *node = cell->children; node;) {
    xmlNode *next = node->next;
    if (node != keep && !ox::Is(node, "tcPr"))
      ox::RemoveNode(node);
    node = next;
  }
  if (!keep) {
    xmlAddChild(cell, WordNewElementLike(cell, "p"));
    return;
  }
  ox::RemoveChildren(keep, "pPr");
}

xmlNode *WordBlankRowLike(xmlNode *row) {
  xmlNode *copy = xmlDocCopyNode(row, row->doc, 1);
  for (xmlNode *cell : ox::Children(copy, "tc"))
    WordClearCell(cell);
  return copy;
}

void WordMoveCellContent(xmlNode *from, xmlNode *to) {
  ox::RemoveChildren(to, "tcPr");
  ox::MoveChildren(from, to, "tcPr");
  WordClearCell(from);
}

void WordForEachCell(void *table, int firstRow, int firstColumn, int lastRow, int lastColumn,
                     const std::function<void(xmlNode *, int, int)> &action) {
  for (int row = firstRow; row <= lastRow; ++row)
    for (int column = firstColumn; column <= lastColumn; ++column)
      if (xmlNode *cell = WordCellOrNull(table, row, column))
        action(cell, row, column);
}

} // namespace

int TWordTable::RowCount() const { return static_cast<int>(WordRows(FTable).size()); }

int TWordTable::ColumnCount() const {
  const int grid = static_cast<int>(ox::Children(ox::Child(static_cast<xmlNode *>(FTable), "tblGrid"), "gridCol").size());
  if (grid > 0)
    return grid;
  int widest = 0;
  for (xmlNode *row : WordRows(FTable))
    widest = std::max(widest, static_cast<int>(ox::Children(row, "tc").size()));
  return widest;
}

bool TWordTable::CellExists(int row, int column) const { return WordCellOrNull(FTable, row, column) != nullptr; }

QString TWordTable::CellText(int row, int column) const {
  QStringList lines;
  for (xmlNode *para : ox::Children(WordCell(FTable, row, column), "p"))
    lines << WordParagraphText(para);
  return lines.join(QLatin1Char('\n'));
}

void TWordTable::AppendCellText(int row, int column, const QString &text) {
  FDocument->SelectTableCell(*this, row, column);
  FDocument->TypeText(text);
}

void TWordTable::SetCellText(int row, int column, const QString &text) {
  WordClearCell(WordCell(FTable, row, column));
  AppendCellText(row, column, text);
}

void TWordTable::InsertCellPicture(int row, int column, const QByteArray &png) {
  FDocument->SelectTableCell(*this, row, column);
  FDocument->InsertPicture(png);
}

void TWordTable::InsertRowsAbove(int row, int count) {
  xmlNode *at = WordRows(FTable).at(row - 1);
  for (int i = 0; i < count; ++i)
    xmlAddPrevSibling(at, WordBlankRowLike(at));
}

void TWordTable::InsertRowsBelow(int row, int count) {
  xmlNode *at = WordRows(FTable).at(row - 1);
  for (int i = 0; i < count; ++i)
    xmlAddNextSibling(at, WordBlankRowLike(at));
}

void TWordTable::DeleteRows(int firstRow, int count) {
  const std::vector<xmlNode *> rows = WordRows(FTable);
  const int last = std::min<int>(firstRow + count - 1, static_cast<int>(rows.size()));
  for (int row = std::max(firstRow, 1); row <= last; ++row)
    ox::RemoveNode(rows[row - 1]);
  FDocument->Impl().Invalidate();
}

void TWordTable::DeleteColumn(int column) {
  for (xmlNode *row : WordRows(FTable)) {
    const std::vector<xmlNode *> cells = ox::Children(row, "tc");
    if (column >= 1 && column <= static_cast<int>(cells.size()))
      ox::RemoveNode(cells[column - 1]);
  }
  const std::vector<xmlNode *> grid = ox::Children(ox::Child(static_cast<xmlNode *>(FTable), "tblGrid"), "gridCol");
  if (column >= 1 && column <= static_cast<int>(grid.size()))
    ox::RemoveNode(grid[column - 1]);
  FDocument->Impl().Invalidate();
}

void TWordTable::CopyColumn(int column, int count) {
  const auto copyAfter = [count](xmlNode *node, bool clear) {
    for (int i = 0; i < count; ++i) {
      xmlNode *copy = xmlCopyNode(node, 1);
      if (clear)
        WordClearCell(copy);
      xmlAddNextSibling(node, copy);
    }
  };
  for (xmlNode *row : WordRows(FTable)) {
    const std::vector<xmlNode *> cells = ox::Children(row, "tc");
    if (column >= 1 && column <= static_cast<int>(cells.size()))
      copyAfter(cells[column - 1], true);
  }
  const std::vector<xmlNode *> grid = ox::Children(ox::Child(static_cast<xmlNode *>(FTable), "tblGrid"), "gridCol");
  if (column >= 1 && column <= static_cast<int>(grid.size()))
    copyAfter(grid[column - 1], false);
  FDocument->Impl().Invalidate();
}

void TWordTable::DeleteCells(int firstRow, int firstColumn, int lastRow, int lastColumn, TWordDeleteCells mode) {
  FDocument->Impl().Invalidate();
  switch (mode) {
  case TWordDeleteCells::ShiftLeft:
    for (int row = firstRow; row <= lastRow; ++row)
      for (int column = lastColumn; column >= firstColumn; --column)
        if (xmlNode *cell = WordCellOrNull(FTable, row, column))
          ox::RemoveNode(cell);
    break;
  case TWordDeleteCells::ShiftUp: {
    const int height = lastRow - firstRow + 1;
    for (int column = firstColumn; column <= lastColumn; ++column)
      for (int row = firstRow; row <= RowCount(); ++row) {
        xmlNode *target = WordCellOrNull(FTable, row, column);
        xmlNode *source = WordCellOrNull(FTable, row + height, column);
        if (target && source)
          WordMoveCellContent(source, target);
        else if (target)
          WordClearCell(target);
      }
    break;
  }
  case TWordDeleteCells::EntireRow:
    DeleteRows(firstRow, lastRow - firstRow + 1);
    break;
  case TWordDeleteCells::EntireColumn:
    for (int column = lastColumn; column >= firstColumn; --column)
      DeleteColumn(column);
    break;
  }
}

void TWordTable::SetBorder(int firstRow, int firstColumn, int lastRow, int lastColumn, TWordBorderEdge edge,
                           int lineStyle, int lineWidth, const TWordColour *colour) {
  const char *style = lineStyle >= 0 && lineStyle < static_cast<int>(std::size(WordBorderStyles))
                          ? WordBorderStyles[lineStyle]
                          : "single";
  const auto setEdge = [&](xmlNode *cell, const char *side) {
    xmlNode *tcPr = ox::EnsureOrderedChild(cell, "tcPr", {"tcPr"});
    xmlNode *borders = ox::EnsureOrderedChild(tcPr, "tcBorders", WORD_TCPR_ORDER);
    xmlNode *border = ox::EnsureOrderedChild(borders, side, WORD_BORDER_ORDER);
    ox::SetAttribute(border, "val", QLatin1String(style));
    ox::SetAttribute(border, "sz", QString::number(lineWidth));
    ox::SetAttribute(border, "space", QStringLiteral("0"));
    if (colour)
      ox::SetAttribute(border, "color", WordColourText(*colour));
    else if (ox::Attribute(border, "color").isEmpty())
      ox::SetAttribute(border, "color", QStringLiteral("auto"));
  };
  WordForEachCell(FTable, firstRow, firstColumn, lastRow, lastColumn, [&](xmlNode *cell, int row, int column) {
    switch (edge) {
    case TWordBorderEdge::Top:
      if (row == firstRow)
        setEdge(cell, "top");
      break;
    case TWordBorderEdge::Left:
      if (column == firstColumn)
        setEdge(cell, "left");
      break;
    case TWordBorderEdge::Bottom:
      if (row == lastRow)
        setEdge(cell, "bottom");
      break;
    case TWordBorderEdge::Right:
      if (column == lastColumn)
        setEdge(cell, "right");
      break;
    case TWordBorderEdge::InsideHorizontal:
      if (row > firstRow)
        setEdge(cell, "top");
      if (row < lastRow)
        setEdge(cell, "bottom");
      break;
    case TWordBorderEdge::InsideVertical:
      if (column > firstColumn)
        setEdge(cell, "left");
      if (column < lastColumn)
        setEdge(cell, "right");
      break;
    }
  });
}

void TWordTable::SetShading(int firstRow, int firstColumn, int lastRow, int lastColumn, const TWordColour &colour) {
  WordForEachCell(FTable, firstRow, firstColumn, lastRow, lastColumn, [&](xmlNode *cell, int, int) {
    xmlNode *tcPr = ox::EnsureOrderedChild(cell, "tcPr", {"tcPr"});
    xmlNode *shading = ox::EnsureOrderedChild(tcPr, "shd", WORD_TCPR_ORDER);
    ox::SetAttribute(shading, "val", QStringLiteral("clear"));
    ox::SetAttribute(shading, "color", QStringLiteral("auto"));
    ox::SetAttribute(shading, "fill", WordColourText(colour));
  });
}

void TWordTable::SetFontColour(int firstRow, int firstColumn, int lastRow, int lastColumn, const TWordColour &colour) {
  const QString value = WordColourText(colour);
  WordForEachCell(FTable, firstRow, firstColumn, lastRow, lastColumn, [&](xmlNode *cell, int, int) {
    for (xmlNode *run : ox::Descendants(cell, "r"))
      ox::SetAttribute(ox::EnsureOrderedChild(ox::EnsureOrderedChild(run, "rPr", {"rPr"}), "color", WORD_RPR_ORDER),
                       "val", value);
    // The paragraph marks carry the colour on to text typed into the cell later.
    for (xmlNode *para : ox::Descendants(cell, "p")) {
      xmlNode *pPr = ox::EnsureOrderedChild(para, "pPr", {"pPr"});
      xmlNode *rPr = ox::EnsureOrderedChild(pPr, "rPr", WORD_PPR_ORDER);
      ox::SetAttribute(ox::EnsureOrderedChild(rPr, "color", WORD_RPR_ORDER), "val", value);
    }
  });
}

void TWordTable::SetColumnAlignment(int column, TWordAlignment alignment) {
  static const char *const values[] = {"left", "center", "right", "both"};
  WordForEachCell(FTable, 1, column, RowCount(), column, [&](xmlNode *cell, int, int) {
    for (xmlNode *para : ox::Descendants(cell, "p"))
      ox::SetAttribute(ox::EnsureOrderedChild(ox::EnsureOrderedChild(para, "pPr", {"pPr"}), "jc", WORD_PPR_ORDER),
                       "val", QLatin1String(values[static_cast<int>(alignment)]));
  });
}

void TWordTable::CopyRows(int firstRow, int count) {
  auto *table = static_cast<xmlNode *>(FTable);
  ox::TXmlDocPtr scratch(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
  xmlNode *copy = xmlDocCopyNode(table, scratch.get(), 1);
  xmlDocSetRootElement(scratch.get(), copy);
  if (count > 0) {
    const std::vector<xmlNode *> rows = ox::Children(copy, "tr");
    for (int row = 1; row <= static_cast<int>(rows.size()); ++row)
      if (row < firstRow || row >= firstRow + count)
        ox::RemoveNode(rows[row - 1]);
  }
  xmlBuffer *buffer = xmlBufferCreate();
  xmlNodeDump(buffer, scratch.get(), copy, 0, 0);
  WordTableClipboard() = QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
}

void TWordTable::Remove() {
  ox::RemoveNode(static_cast<xmlNode *>(FTable));
  FDocument->Impl().Invalidate();
  FTable = nullptr;
}
