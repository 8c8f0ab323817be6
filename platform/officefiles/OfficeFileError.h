#pragma once

#include "platform/base/Exception.h"

// Every failure of the office file layer: a file that is not an Office file, a damaged
// part, a request the document or workbook cannot satisfy.
KAVRO_EXCEPTION(EOfficeFile, Exception)
