#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

// The list separator and decimal symbol an import file is read with. One character cannot
// be both: OK waits until they differ.
class TFrm_ImportCsvSettings : public QDialog {
public:
  explicit TFrm_ImportCsvSettings(QWidget *AParent = nullptr);

  // Selects the first item equal to the character, adding it as a last item when there is none.
  static void SelectComboChar(QComboBox *ABox, QChar AChar);
  void UpdateOK();

  QComboBox *ListSeparatorBox() const { return FListSeparator; }
  QComboBox *DecimalSymbolBox() const { return FDecimalSymbol; }
  QPushButton *But_OK() const { return FBut_OK; }
  QChar ListSeparator() const;
  QChar DecimalSymbol() const;

private:
  QComboBox *FListSeparator;
  QComboBox *FDecimalSymbol;
  QPushButton *FBut_OK;
};
