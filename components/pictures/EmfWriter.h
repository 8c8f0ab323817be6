#pragma once

class QByteArray;
class QPicture;
class QSize;

// The picture, drawn within (0, 0) and the size in pixels at 96 per inch, as the bytes of
// an enhanced metafile file written through libEMF. Raises EPictureFile when libEMF fails.
QByteArray EncodeEnhancedMetafile(const QPicture &picture, const QSize &size);
