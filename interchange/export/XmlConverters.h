#pragma once

#include "platform/base/Exception.h"

#include <QString>

KAVRO_EXCEPTION(EXmlConverter, Exception)

// The companion converters of the export's XML files, each loaded from the program folder on
// first use and kept to the end of the program. A library that is missing, or lacks its
// entry, raises the loader's EqvDllLoader, and the next call tries again; a conversion that
// fails raises EXmlConverter with the converter's reason.

// The JSON form of an XML file; the XML file is deleted afterwards when asked.
void ConvertXmlToJson(const QString &xmlFile, const QString &jsonFile, bool deleteXml);
// A DXF drawing of a network XML file; the XML file is always deleted afterwards.
void ConvertXmlToDxf(const QString &xmlFile, const QString &dxfFile);
