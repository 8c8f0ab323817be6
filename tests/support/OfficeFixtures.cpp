#include "tests/support/OfficeFixtures.h"

#include "platform/officefiles/ZipPackage.h"

QByteArray WordFixtureDocumentXml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>"
         "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Report</w:t></w:r></w:p>"
         "<w:p><w:r><w:t xml:space=\"preserve\">Name: </w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"Name\"/>"
         "<w:r><w:t>old name</w:t></w:r><w:bookmarkEnd w:id=\"0\"/><w:r><w:t>.</w:t></w:r></w:p>"
         "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"TOCHere\"/><w:bookmarkEnd w:id=\"1\"/></w:p>"
         "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
         "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\"/></w:tcPr><w:p><w:r><w:t>A1</w:t></w:r></w:p></w:tc>"
         "<w:tc><w:p><w:r><w:t>B1</w:t></w:r></w:p></w:tc></w:tr>"
         "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r><w:t>merged</w:t></w:r></w:p></w:tc></w:tr>"
         "<w:tr><w:tc><w:p><w:r><w:t>A3</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B3</w:t></w:r></w:p></w:tc></w:tr>"
         "</w:tbl><w:p/>"
         "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
         "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>"
         "</w:body></w:document>";
}

void WriteWordFixture(const QString &path, bool asTemplate) { WriteWordPackage(path, asTemplate, WordFixtureDocumentXml()); }

void WriteWordPackage(const QString &path, bool asTemplate, const QByteArray &documentXml) {
  const QByteArray mainType = asTemplate ? "template.main+xml" : "document.main+xml";
  TZipPackage package;
  package.SetPart(QStringLiteral("[Content_Types].xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/word/document.xml\" "
                  "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." +
                      mainType +
                      "\"/><Override PartName=\"/word/styles.xml\" "
                      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
                      "</Types>");
  package.SetPart(QStringLiteral("_rels/.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"word/document.xml\"/></Relationships>");
  package.SetPart(QStringLiteral("word/_rels/document.xml.rels"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                  "Target=\"styles.xml\"/></Relationships>");
  package.SetPart(QStringLiteral("word/styles.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles "
                  "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                  "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
                  "</w:styles>");
  package.SetPart(QStringLiteral("word/document.xml"), documentXml);
  package.Write(path);
}

QByteArray TinyPng() {
  return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAIAAAA2iEnWAAAAEElEQVR4nGP4z8AARAwoFABE0AX7pM/egAAAAABJRU5ErkJggg==");
}
