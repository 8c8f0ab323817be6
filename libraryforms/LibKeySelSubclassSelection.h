/*
 * Declares a dialog base that turns a list position into a subclass number, and one small class
 * per kind of element. The derived classes add nothing but a constructor, which passes their texts
 * and first subclass to SetChoices. A caller runs the dialog and reads GetSubclass once it has
 * been accepted.
 */
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TFormStatePersist;

// Asks which subclass a new library key of a kind with several subclasses shall have. Each
// kind sets its caption, label and choices; the answer is the chosen item's index added to
// the kind's first subclass.
class TFrm_LibKeySel_SubclassSelection : public QDialog {
  Q_OBJECT
public:
  explicit TFrm_LibKeySel_SubclassSelection(QWidget *owner = nullptr);
  ~TFrm_LibKeySel_SubclassSelection() override;

  // Reads the combo box directly, so the dialog must still exist when this is called.
  int GetSubclass() const;
  // Accepts the dialog if an item is selected; otherwise it shows a message and stays open.
  void But_OKClick();

protected:
  // A choice read from the message catalogue: type, context and number.
  struct TMessageRef {
    // The three numbers are passed in this order to GetMessageText, and the braced lists in the
    // constructors rely on it.
    int Type;
    int Context;
    int Number;
  };
  static QStringList MessageItems(std::initializer_list<TMessageRef> messages);
  // To be called by each derived constructor; until then the box is empty and OK can't succeed.
  void SetChoices(const QString &caption, const QString &label, const QStringList &items, int firstSubclass);

  // The widgets are children of the dialog or its footer, so Qt deletes them with it.
  QLabel *Lab_Type;
  QComboBox *Cb_Type;
  QWidget *Pan_Footer;
  QPushButton *But_OK;
  QPushButton *But_Cancel;
  TFormStatePersist *FormStatePersist1;

private:
  // Subclass of the item at index 0; it differs by kind, being 0, 1, 2 or 17.
  int FFirstSubclass = 0;
};

class TFrm_LibKeySel_SubclassSelection_Shunt : public TFrm_LibKeySel_SubclassSelection {
public:
  explicit TFrm_LibKeySel_SubclassSelection_Shunt(QWidget *owner = nullptr);
};

class TFrm_LibKeySel_SubclassSelection_Machine : public TFrm_LibKeySel_SubclassSelection {
public:
  explicit TFrm_LibKeySel_SubclassSelection_Machine(QWidget *owner = nullptr);
};

class TFrm_LibKeySel_SubclassSelection_Tx : public TFrm_LibKeySel_SubclassSelection {
public:
  explicit TFrm_LibKeySel_SubclassSelection_Tx(QWidget *owner = nullptr);
};

class TFrm_LibKeySel_SubclassSelection_SeriesElement : public TFrm_LibKeySel_SubclassSelection {
public:
  explicit TFrm_LibKeySel_SubclassSelection_SeriesElement(QWidget *owner = nullptr);
};

class TFrm_LibKeySel_SubclassSelection_HarmonicData : public TFrm_LibKeySel_SubclassSelection {
public:
  explicit TFrm_LibKeySel_SubclassSelection_HarmonicData(QWidget *owner = nullptr);
};

class TFrm_LibKeySel_SubclassSelection_TimeVariantFunction : public TFrm_LibKeySel_SubclassSelection {
public:
  explicit TFrm_LibKeySel_SubclassSelection_TimeVariantFunction(QWidget *owner = nullptr);
};

class TFrm_LibKeySel_SubclassSelection_WindTurbineModel : public TFrm_LibKeySel_SubclassSelection {
public:
  explicit TFrm_LibKeySel_SubclassSelection_WindTurbineModel(QWidget *owner = nullptr);
};

class TFrm_LibKeySel_SubclassSelection_Switch : public TFrm_LibKeySel_SubclassSelection {
public:
  explicit TFrm_LibKeySel_SubclassSelection_Switch(QWidget *owner = nullptr);
};

class TFrm_LibKeySel_SubclassSelection_TripUnit : public TFrm_LibKeySel_SubclassSelection {
public:
  explicit TFrm_LibKeySel_SubclassSelection_TripUnit(QWidget *owner = nullptr);
};
