#pragma once

#include <QDialog>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TDiagram;

// "Simulation Properties": a diagram's element type, key, description, block count, dates and
// file. A new diagram is editable: OK gives it the key, the description and the chosen
// element type (its SimType too where the type names one). Otherwise the dialog shows the
// diagram read-only, shortened to end below the block count.
class TfrmDiagramProperties : public QDialog {
public:
  explicit TfrmDiagramProperties(QWidget *AOwner);
  ~TfrmDiagramProperties() override;

  void LoadDiagram(bool AEditable, TDiagram &ADiagram);
  void But_OKClick();

  bool RowVisible(QWidget *AField) const;

private:
  TDiagram *FDiagram = nullptr;
  bool FEditable = false;
  QFormLayout *FRows;
  QComboBox *cb_ElementType;
  QLabel *lab_ElementType;
  QLineEdit *Ed_Key;
  QLabel *lab_Key;
  QLineEdit *Ed_Description;
  QLabel *lab_Description;
  QLabel *lab_NumberOfBlocks;
  QLabel *lab_DateCreated;
  QLabel *lab_DateModified;
  QLabel *lab_FileName;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
};
