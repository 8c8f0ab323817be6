#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class TqvFloatEdit;
class TqvIntegerEdit;
class TUserDefinedField;
class TUserDefinedFieldMgr;

// Shows one user-defined field definition: caption, type, the type's own settings, required,
// symbol and units. Only the page of the chosen type is shown.
class TFrm_UserDefinedField : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_UserDefinedField(QWidget *AOwner = nullptr);
  ~TFrm_UserDefinedField() override;

  // Copies a definition into the form's own field.
  void SetField(const TUserDefinedField &ADefinition);
  TUserDefinedField &Field() const { return *FField; }

public slots:
  void FormShow();
  void Cbo_TypeChange();
  void Tab_IntegerPropertiesShow();
  void Tab_FloatPropertiesShow();
  void Chk_AllowNegativeClick();
  void Cbo_ValidationChange();

protected:
  void showEvent(QShowEvent *event) override;
  QLineEdit *Ed_Caption;
  QComboBox *Cbo_Type;
  QStackedWidget *PageControl1;
  QWidget *Tab_StringProperties, *Tab_IntegerProperties, *Tab_FloatProperties;
  TqvIntegerEdit *Ed_MaxChar;
  QCheckBox *Chk_AllowNegative;
  QLabel *Lab_Validation;
  QComboBox *Cbo_Validation;
  QLabel *Lab_MaxVal, *Lab_MinVal;
  TqvIntegerEdit *Ed_IntMaxVal, *Ed_IntMinVal;
  TqvFloatEdit *Ed_FloatMaxVal, *Ed_FloatMinVal;
  QCheckBox *Chk_Required;
  QLineEdit *Ed_Symbol;
  QComboBox *Cbo_Units;
  QPushButton *But_Cancel;
  QWidget *Pan_Definition;

private:
  void FormCreate();
  void FillUnits();
  // Puts the controls both numeric pages share onto the page being shown.
  void MoveSharedControls(QWidget *APage);

  std::unique_ptr<TUserDefinedField> FField;
};

// A definition shown with every control disabled.
class TFrm_UserDefinedFieldView : public TFrm_UserDefinedField {
  Q_OBJECT
public:
  explicit TFrm_UserDefinedFieldView(QWidget *AOwner = nullptr);
};

// Adds a definition to a manager, or edits one the manager holds.
class TFrm_UserDefinedFieldAddEdit : public TFrm_UserDefinedField {
  Q_OBJECT
public:
  explicit TFrm_UserDefinedFieldAddEdit(QWidget *AOwner = nullptr);

  // Shown modally; true when closed with OK.
  bool Add(TUserDefinedFieldMgr &AManager, int ATypecode);
  bool Edit(TUserDefinedFieldMgr &AManager, int ATypecode, int ATabOrder);

public slots:
  void But_OKClick();

private:
  void ReadControls();
  void AddToManager();
  void ReplaceInManager();

  QPushButton *But_OK;
  TUserDefinedFieldMgr *FManager = nullptr;
  bool FEditing = false;
};
