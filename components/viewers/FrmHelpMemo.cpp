#include "components/viewers/FrmHelpMemo.h"

#include "components/FormStatePersist.h"
#include "foundation/Utils.h"

#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

TFrm_HelpMemo::TFrm_HelpMemo(QWidget *AOwner) : QDialog(AOwner, Qt::Tool), FInfo(new QTextEdit(this)) {
  setObjectName(QStringLiteral("Frm_HelpMemo"));
  FInfo->setObjectName(QStringLiteral("Re_Info"));
  FInfo->setReadOnly(true);
  QPalette palette = FInfo->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
  FInfo->setPalette(palette);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FInfo);
  auto *persist = new TFormStatePersist(this);
  persist->AutoCenterInOwner = true;
  persist->Loaded();
}

void TFrm_HelpMemo::Prepare(const QString &ACaption, const QString &AHeading, bool AUnderline, int AWidth,
                            int AHeight) {
  FInfo->clear();
  setWindowTitle(ACaption);
  resize(ScaleToScreenDpi(AWidth), ScaleToScreenDpi(AHeight));
  FHeading = AHeading.trimmed().isEmpty() ? QStringLiteral("General Notes") : AHeading;
  FInfo->append(FHeading);
  if (AUnderline)
    UnderlineHeading();
}

void TFrm_HelpMemo::UnderlineHeading() { UnderlineText(FHeading); }

template <class F> void TFrm_HelpMemo::FormatFirst(const QString &AText, F &&format) {
  if (AText.isEmpty())
    return;
  QTextCursor found = FInfo->document()->find(AText, 0, QTextDocument::FindCaseSensitively);
  if (found.isNull())
    return;
  QTextCharFormat charFormat;
  format(charFormat);
  found.mergeCharFormat(charFormat);
  // Lines the caller adds afterwards start plain, not in the style just given.
  QTextCursor end(FInfo->document());
  end.movePosition(QTextCursor::End);
  FInfo->setTextCursor(end);
  FInfo->setCurrentCharFormat(QTextCharFormat());
}

void TFrm_HelpMemo::UnderlineText(const QString &AText) {
  FormatFirst(AText, [](QTextCharFormat &f) { f.setFontUnderline(true); });
}

void TFrm_HelpMemo::SetTextStyle(const QString &AText, int AFontStyles) {
  FormatFirst(AText, [AFontStyles](QTextCharFormat &f) {
    f.setFontWeight(AFontStyles & fsBold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(AFontStyles & fsItalic);
    f.setFontUnderline(AFontStyles & fsUnderline);
    f.setFontStrikeOut(AFontStyles & fsStrikeOut);
  });
}

void TFrm_HelpMemo::SetTextColour(const QString &AText, const QColor &AColour) {
  FormatFirst(AText, [&AColour](QTextCharFormat &f) { f.setForeground(AColour); });
}
