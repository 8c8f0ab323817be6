#pragma once

#include <QDialog>

class QColor;
class QTextEdit;

// A small read-only window of notes in rich text: a heading line, then the body lines the
// caller adds to Re_Info.
class TFrm_HelpMemo : public QDialog {
  Q_OBJECT
public:
  // Font styles as the notes use them.
  enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

  explicit TFrm_HelpMemo(QWidget *AOwner = nullptr);

  QTextEdit *Re_Info() const { return FInfo; }
  const QString &Heading() const { return FHeading; }
  // Clears the notes and starts them with the heading ("General Notes" when blank); the
  // design size is scaled to the screen's dots per inch.
  void Prepare(const QString &ACaption, const QString &AHeading, bool AUnderline, int AWidth, int AHeight);
  void UnderlineHeading();
  // Each finds the first occurrence of the text, with matching case; a text not found
  // changes nothing.
  void UnderlineText(const QString &AText);
  void SetTextStyle(const QString &AText, int AFontStyles);
  void SetTextColour(const QString &AText, const QColor &AColour);

private:
  template <class F> void FormatFirst(const QString &AText, F &&format);

  QTextEdit *FInfo;
  QString FHeading;
};
