#pragma once

#include <QCheckBox>
#include <QLabel>

enum THintStyle { hsNormal, hsAuto };
enum TEllipsisStyle { esNone, esPath, esEnd };
enum TLinkType { ltHttp, ltHttps, ltMailTo, ltFile, ltFtp };

// A label whose hint follows its caption: each kind decides how, with HintStyle hsAuto.
class TqvLabel : public QLabel {
  Q_OBJECT
public:
  explicit TqvLabel(QWidget *AParent = nullptr);
  THintStyle HintStyle() const { return FHintStyle; }
  void SetHintStyle(THintStyle AStyle);
  QString Caption() const { return text(); }
  void SetCaption(const QString &ACaption);

protected:
  virtual void AdjustHint() = 0;

private:
  THintStyle FHintStyle = hsAuto;
};

// Shortens its text with an ellipsis (in the middle of a path, or at the end) and offers
// the whole text as its hint when it does not fit.
class TqvEllipsisLabel : public TqvLabel {
  Q_OBJECT
public:
  explicit TqvEllipsisLabel(QWidget *AParent = nullptr);
  TEllipsisStyle EllipsisStyle() const { return FEllipsisStyle; }
  void SetEllipsisStyle(TEllipsisStyle AStyle);
  // The text as it is drawn at the label's width.
  QString ShownText() const;
  QSize minimumSizeHint() const override;

protected:
  void AdjustHint() override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  TEllipsisStyle FEllipsisStyle = esPath;
};

// Opens its web, mail, file or FTP link when clicked.
class TqvHyperlinkLabel : public TqvLabel {
  Q_OBJECT
public:
  explicit TqvHyperlinkLabel(QWidget *AParent = nullptr);
  TLinkType LinkType() const { return FLinkType; }
  void SetLinkType(TLinkType AType);
  bool CaptionSameAsLink() const { return FCaptionSameAsLink; }
  void SetCaptionSameAsLink(bool AValue);
  // Kept without the prefix of the link type.
  const QString &Link() const { return FLink; }
  void SetLink(const QString &ALink);
  // The prefix of the link type followed by the link.
  QString FullLink() const;
  static QString LinkPrefix(TLinkType AType);

signals:
  void clicked();

protected:
  void AdjustHint() override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  TLinkType FLinkType = ltHttp;
  bool FCaptionSameAsLink = true;
  QString FLink;
};

// A check box whose caption it paints itself, so that a long caption wraps and ends in an
// ellipsis, and a read-only box keeps a caption in the normal colour.
class TqvCheckBox : public QCheckBox {
  Q_OBJECT
public:
  explicit TqvCheckBox(QWidget *AParent = nullptr);

  bool ReadOnly() const { return FReadOnly; }
  // Setting it disables an enabled box; clearing it does not enable the box again.
  void SetReadOnly(bool AValue);
  void SetEnabled(bool AValue);
  const QString &Text() const { return FText; }
  void SetText(const QString &AText);
  // A box disabled other than by ReadOnly draws its caption embossed.
  bool CaptionEmbossed() const;
  QWidget *CaptionBox() const { return FPaintBox; }
  void LayoutCaption();

  void PaintCaption(QPainter &APainter);
  void CaptionClick();

protected:
  void resizeEvent(QResizeEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

private:
  QWidget *FPaintBox;
  QString FText;
  bool FReadOnly = false;
  bool FDisabledByReadOnly = false;
  bool FShowFocusRect = false;
};
