#pragma once

#include <QByteArray>
#include <QString>

// A small word-processing template: a heading, a paragraph holding the bookmark "Name"
// around "old name", an empty bookmark "TOCHere", and a 3 x 2 table whose second row has
// only one (merged) cell.
QByteArray WordFixtureDocumentXml();
// Writes the template (or the same content as a document) to path.
void WriteWordFixture(const QString &path, bool asTemplate);
// The same package around another main part.
void WriteWordPackage(const QString &path, bool asTemplate, const QByteArray &documentXml);
// A 2 x 3 pixel PNG picture.
QByteArray TinyPng();
