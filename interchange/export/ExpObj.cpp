#include "interchange/export/ExpObj.h"

#include "foundation/MarkupWriter.h"
#include "interchange/export/ExportFile.h"

TExpObj::TExpObj(bool isXml) : FIsXml(isXml) {}

TExpObj::~TExpObj() = default;

void TExpObj::WriteDocumentHead(TExportFile &file, int level) {
  const QString tag = GetTableTag();
  file.Add(MarkupOpenTag(level, tag));
  if (HasTitle())
    file.Add(XmlTextElement(level + 1, QStringLiteral("title"), GetTitle()));
  if (HasLookupLists()) {
    file.Add(MarkupOpenTag(level + 1, QStringLiteral("lookup_lists")));
    WriteLookupLists(file, level + 2);
    file.Add(MarkupCloseTag(level + 1, QStringLiteral("lookup_lists")));
  } else {
    file.Add(MarkupEmptyTag(level + 1, QStringLiteral("lookup_lists")));
  }
  WriteColumnCaptions(file, level + 1);
  file.Add(MarkupCloseTag(level, tag));
}

void TExpObj::WriteColumnCaptions(TExportFile &, int) {}
void TExpObj::WriteLookupLists(TExportFile &, int) {}
bool TExpObj::HasLookupLists() const { return false; }
bool TExpObj::HasTitle() const { return true; }
QString TExpObj::GetTitle() const { return Title; }
QString TExpObj::GetTableTag() const { return TableTag; }

void TNetExpObj::WriteTextSectionHead(TExportFile &file) {
  if (!SectionHeadPending)
    return;
  SectionHeadPending = false;
  const QString rule = QStringLiteral("!") + QString(35, u'=');
  file.Add(QStringLiteral("!"));
  file.Add(rule);
  file.Add(QStringLiteral("! Data for ") + Title + QStringLiteral(" is next."));
  file.Add(QStringLiteral("! They use the following format..."));
  file.Add(QStringLiteral("! ") + Keyword + GetTextFormat());
  file.Add(rule);
}
