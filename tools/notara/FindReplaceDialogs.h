#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The Find dialog and, with its replacement row and buttons, the Replace dialog: modeless,
// over the editor they search. The search always runs downwards, so neither offers a
// direction.
class TFindDialog : public QDialog {
  Q_OBJECT
public:
  // AReplace: the Replace dialog.
  TFindDialog(QWidget *AOwner, bool AReplace);

  QString FindText() const;
  void SetFindText(const QString &AText);
  QString ReplaceText() const;
  bool MatchCase() const;
  bool WholeWord() const;
  // The Replace dialog's find text and options, copied into this dialog.
  void TakeSearchFrom(const TFindDialog &AOther);

  std::function<void()> OnFind, OnReplace, OnReplaceAll;

  QLineEdit *Ed_Find, *Ed_Replace = nullptr;
  QCheckBox *Cb_WholeWord, *Cb_MatchCase;
  QPushButton *But_FindNext, *But_Replace = nullptr, *But_ReplaceAll = nullptr, *But_Cancel;
};
