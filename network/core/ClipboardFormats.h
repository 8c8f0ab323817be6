#pragma once

// The diagram's private clipboard formats: the registered names, kept as custom MIME types so
// that they stay distinct from every other program's data on the clipboard. Only the diagram
// editor and the protection models write and read their contents.
#define KAVRO_CLIPBOARD_FORMAT(name) "application/x-kavro-" name

// One copied element.
constexpr const char *CF_KAVRO_SECF = KAVRO_CLIPBOARD_FORMAT("CF_KAVRO_SECF");
// One copied diagram text.
constexpr const char *CF_KAVRO_TXCF = KAVRO_CLIPBOARD_FORMAT("CF_KAVRO_TXCF");
// A copied block of the diagram.
constexpr const char *CF_KAVRO_BLCF = KAVRO_CLIPBOARD_FORMAT("CF_KAVRO_BLCF");
// A copied protection stage, and a copied protection curve.
constexpr const char *CF_KAVRO_MSSTAGE = KAVRO_CLIPBOARD_FORMAT("CF_KAVRO_MSSTAGE");
constexpr const char *CF_KAVRO_MSCURVE = KAVRO_CLIPBOARD_FORMAT("CF_KAVRO_MSCURVE");

#undef KAVRO_CLIPBOARD_FORMAT
