#pragma once

#include <QByteArray>
#include <QPainter>
#include <QPicture>

class QRectF;
class QString;

// The metafile of the suite: a QPicture with the size it is drawn at, enhanced (written as
// ".emf") or not (a Windows metafile, kept only as the bytes it was read from: nothing
// writes ".wmf"). A metafile read from a file or blob keeps those bytes until it is drawn
// on again, so saving it back loses nothing.
//
// Its scale factor makes up for a desktop whose applied resolution differs from the
// screen's: setting the width or height stores the value times the factor, rounded.
class TqvMetafile {
public:
  // The factor of the running desktop.
  TqvMetafile();
  explicit TqvMetafile(double AScaleFactor);
  // 1 when the applied resolution is the screen's, else 96 / the applied resolution.
  static double ScaleFactorFor(int AAppliedDPI, double AScreenDPI);

  double ScaleFactor() const { return FScaleFactor; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int AWidth);
  void SetHeight(int AHeight);
  bool Enhanced() const { return FEnhanced; }
  void SetEnhanced(bool AEnhanced) { FEnhanced = AEnhanced; }
  bool Empty() const { return FPicture.isNull() && FWidth == 0 && FHeight == 0; }
  const QPicture &Picture() const { return FPicture; }

  void Clear();
  void Assign(const TqvMetafile &ASource);
  // Reads an enhanced or Windows metafile; EPictureFile for anything else or damaged bytes.
  void LoadFromBytes(const QByteArray &AData);
  void LoadFromFile(const QString &AFileName);
  // An SVG drawing (as pasted) becomes an enhanced metafile of its size.
  void LoadFromSvg(const QByteArray &ASvg);
  // The file form by Enhanced; EPictureFile for a Windows metafile that was not read in.
  QByteArray SaveToBytes() const;
  void SaveToFile(const QString &AFileName) const;
  // Draws the picture stretched from (0, 0, Width, Height) onto the target.
  void Draw(QPainter &APainter, const QRectF &ATarget) const;

private:
  friend class TMetafileCanvas;
  void SetRecording(const QPicture &APicture);

  QPicture FPicture;
  int FWidth = 0;
  int FHeight = 0;
  bool FEnhanced = true;
  double FScaleFactor = 1;
  QByteArray FSource; // the bytes read, while the picture is unchanged
};

// Records drawing into a metafile, replacing its picture when the canvas ends.
class TMetafileCanvas : public QPainter {
public:
  explicit TMetafileCanvas(TqvMetafile &AMetafile);
  ~TMetafileCanvas();
  TMetafileCanvas(const TMetafileCanvas &) = delete;
  TMetafileCanvas &operator=(const TMetafileCanvas &) = delete;

private:
  TqvMetafile &FMetafile;
  QPicture FRecording;
};
