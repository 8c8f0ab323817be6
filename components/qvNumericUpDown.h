#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;
class TqvFloatEdit;
class TqvIntegerEdit;
class TqvUpDown;

// The number fields of the page setup and print dialogs: an edit, a pair of arrows and a units
// label kept together. The name TqvUpDown stands both for the spin button (the arrows, in
// the global namespace) and for this composite, which lives here as numeric::TqvUpDown.
namespace numeric {

class TqvUpDown : public QObject {
public:
  ~TqvUpDown() override;

  // The row of leading label (if given), edit, arrows and units label, to put in a layout.
  QWidget *Row() const { return FRow; }
  ::TqvUpDown *Arrows() const { return FArrows; }
  QLabel *UnitsLabel() const { return FUnits; }
  QLabel *LeadingLabel() const { return FLeading; }
  virtual QLineEdit *Edit() const = 0;
  int Tag() const { return FTag; }

  void SetEnabled(bool AOn);
  // Called with the up-down after every change.
  void SetOnChange(std::function<void(TqvUpDown *)> AOnChange) { FOnChange = std::move(AOnChange); }

protected:
  TqvUpDown(QWidget *AParent, const QString &AName, const QString &AUnits, int AEditWidth, int ATag,
            QLabel *ALeading);
  // Makes the edit (the derived class's kind) and puts the parts in their row.
  void Build(const QString &AName, const QString &AUnits, int AEditWidth);
  virtual QLineEdit *CreateEdit(QWidget *AParent, const QString &AName, int AEditWidth) = 0;
  // An arrow click towards the arrows' new position (up or down); AAllow says whether the
  // arrows take it.
  virtual void Changing(bool &AAllow, int ANewPosition, bool AUp) = 0;
  // Leaving the edit sets the value again from its own text.
  virtual void TakeTypedValue() = 0;
  void Changed();

private:
  QWidget *FRow;
  ::TqvUpDown *FArrows = nullptr;
  QLabel *FUnits = nullptr;
  QLabel *FLeading;
  int FTag;
  std::function<void(TqvUpDown *)> FOnChange;
};

// A real value with 1, 2 or 3 decimals (precision 0, 1, 2), stepped by one unit of the last.
class TqvRealUpDown : public TqvUpDown {
public:
  TqvRealUpDown(QWidget *AParent, const QString &AName, const QString &AUnits, int AEditWidth, int ATag = 0,
                QLabel *ALeading = nullptr);

  double Value() const;
  // Kept within the limits; the edit shows it and the change is reported.
  void SetValue(double AValue);
  int Precision() const { return FPrecision; }
  void SetPrecision(int APrecision);
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  void SetLimits(double AMin, double AMax);
  QLineEdit *Edit() const override;

protected:
  QLineEdit *CreateEdit(QWidget *AParent, const QString &AName, int AEditWidth) override;
  void Changing(bool &AAllow, int ANewPosition, bool AUp) override;
  void TakeTypedValue() override;

private:
  double Step() const;
  TqvFloatEdit *FEdit = nullptr;
  double FMin = 0;
  double FMax = 10;
  int FPrecision = 0;
};

// An integer value within the arrows' limits (1 to 100 unless set).
class TqvIntegerUpDown : public TqvUpDown {
public:
  TqvIntegerUpDown(QWidget *AParent, const QString &AName, const QString &AUnits, int AEditWidth, int ATag = 0,
                   QLabel *ALeading = nullptr);

  int Value() const;
  void SetValue(int AValue);
  int Min() const;
  int Max() const;
  void SetMin(int AMin);
  void SetMax(int AMax);
  QLineEdit *Edit() const override;

protected:
  QLineEdit *CreateEdit(QWidget *AParent, const QString &AName, int AEditWidth) override;
  void Changing(bool &AAllow, int ANewPosition, bool AUp) override;
  void TakeTypedValue() override;

private:
  TqvIntegerEdit *FEdit = nullptr;
  bool FSettingPosition = false;
};

} // namespace numeric
