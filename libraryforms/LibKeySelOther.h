/*
 * Declares small form classes, one for each kind of key, that do no more than hand on a type code,
 * a subclass and a bitmap name to TFrm_LibKeySelOther, which does the loading, filling and
 * sorting. Kinds with several subclasses can come in two levels: the public constructor of the
 * middle class asks for any subclass, and its protected one lets the classes below fix a single
 * one. A new kind with the same columns needs such a class and no new list code.
 */
#pragma once

#include "libraryforms/LibKeySel.h"

class TLibKeySortedCollOther;

// The key selection of the kinds whose keys are told apart by name and description only:
// the keys of both libraries in one grid, the Library column telling them apart, without
// the explorer tree.
class TFrm_LibKeySelOther : public TFrm_LibKeySel {
public:
  ~TFrm_LibKeySelOther() override;

protected:
  // Protected, so a form is made through a class that names its kind. The forms that span several
  // subclasses pass an empty kindBitmap, Shunt and WindTurbineModel aside.
  TFrm_LibKeySelOther(QWidget *owner, int typeCode, int subclass, const QString &kindBitmap);
  const std::vector<TColumnSetup> &FamilyColumns() const override;
  void LoadLibraryKeys() override;
  void FillKeyGrid() override;
  void ResortKeys() override;

private:
  // Filled by successive loads and read for every grid row, so it has to hold the keys of both
  // libraries at once.
  std::unique_ptr<TLibKeySortedCollOther> FKeys;
};

// Passes the definite subclass 0 and not AnyLibKeySubclass; TapChanger, AVR, Governor and
// MechanicalLoad do the same.
class TFrm_LibKeySelOther_Line : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_Line(QWidget *owner = nullptr) : TFrm_LibKeySelOther(owner, 2, 0, "Line.bmp") {}
};

// Created directly, it lists type 4 keys of any subclass, and so names no bitmap of a single one.
class TFrm_LibKeySelOther_Transformer : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_Transformer(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther(owner, 4, AnyLibKeySubclass, QString()) {}

protected:
  // The type code stays fixed here, so a derived class cannot pass a different one. The number of
  // arguments picks this constructor over the public one.
  TFrm_LibKeySelOther_Transformer(QWidget *owner, int subclass, const QString &kindBitmap)
      : TFrm_LibKeySelOther(owner, 4, subclass, kindBitmap) {}
};

// The subclass is the digit in the class name: 2 here, 3 and 4 in the next two.
class TFrm_LibKeySelOther_Transformer2Wdg : public TFrm_LibKeySelOther_Transformer {
public:
  explicit TFrm_LibKeySelOther_Transformer2Wdg(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_Transformer(owner, 2, "Transformer2Wdg.bmp") {}
};

class TFrm_LibKeySelOther_Transformer3Wdg : public TFrm_LibKeySelOther_Transformer {
public:
  explicit TFrm_LibKeySelOther_Transformer3Wdg(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_Transformer(owner, 3, "Transformer3Wdg.bmp") {}
};

class TFrm_LibKeySelOther_Transformer4Wdg : public TFrm_LibKeySelOther_Transformer {
public:
  explicit TFrm_LibKeySelOther_Transformer4Wdg(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_Transformer(owner, 4, "Transformer4Wdg.bmp") {}
};

class TFrm_LibKeySelOther_TapChanger : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_TapChanger(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther(owner, 5, 0, "TapChanger.bmp") {}
};

// Takes any subclass but still names a bitmap; there is no second constructor for narrower
// classes.
class TFrm_LibKeySelOther_Shunt : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_Shunt(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther(owner, 9, AnyLibKeySubclass, "Shunt.bmp") {}
};

class TFrm_LibKeySelOther_AVR : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_AVR(QWidget *owner = nullptr) : TFrm_LibKeySelOther(owner, 12, 0, "AVR.bmp") {}
};

class TFrm_LibKeySelOther_Governor : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_Governor(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther(owner, 13, 0, "Governor.bmp") {}
};

// Type 14 with any subclass; the inductor, capacitor and resistor classes below narrow it to 0, 1
// and 2.
class TFrm_LibKeySelOther_SeriesElement : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_SeriesElement(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther(owner, 14, AnyLibKeySubclass, QString()) {}

protected:
  TFrm_LibKeySelOther_SeriesElement(QWidget *owner, int subclass, const QString &kindBitmap)
      : TFrm_LibKeySelOther(owner, 14, subclass, kindBitmap) {}
};

// Subclass 0 is a real choice here: it narrows the list to inductors, where the parent class asks
// for any.
class TFrm_LibKeySelOther_SeriesElementInductor : public TFrm_LibKeySelOther_SeriesElement {
public:
  explicit TFrm_LibKeySelOther_SeriesElementInductor(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_SeriesElement(owner, 0, "Inductor.bmp") {}
};

class TFrm_LibKeySelOther_SeriesElementCapacitor : public TFrm_LibKeySelOther_SeriesElement {
public:
  explicit TFrm_LibKeySelOther_SeriesElementCapacitor(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_SeriesElement(owner, 1, "Capacitor.bmp") {}
};

class TFrm_LibKeySelOther_SeriesElementResistor : public TFrm_LibKeySelOther_SeriesElement {
public:
  explicit TFrm_LibKeySelOther_SeriesElementResistor(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_SeriesElement(owner, 2, "Resistor.bmp") {}
};

class TFrm_LibKeySelOther_MechanicalLoad : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_MechanicalLoad(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther(owner, 18, 0, "MechanicalLoad.bmp") {}
};

// Type 19 with any subclass; the torque class narrows it to 0 and the wind class to 1.
class TFrm_LibKeySelOther_TimeVariantFunction : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_TimeVariantFunction(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther(owner, 19, AnyLibKeySubclass, QString()) {}

protected:
  TFrm_LibKeySelOther_TimeVariantFunction(QWidget *owner, int subclass, const QString &kindBitmap)
      : TFrm_LibKeySelOther(owner, 19, subclass, kindBitmap) {}
};

class TFrm_LibKeySelOther_TimeVariantFunctionTorque : public TFrm_LibKeySelOther_TimeVariantFunction {
public:
  explicit TFrm_LibKeySelOther_TimeVariantFunctionTorque(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_TimeVariantFunction(owner, 0, "TorqueTVF.bmp") {}
};

class TFrm_LibKeySelOther_TimeVariantFunctionWind : public TFrm_LibKeySelOther_TimeVariantFunction {
public:
  explicit TFrm_LibKeySelOther_TimeVariantFunctionWind(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_TimeVariantFunction(owner, 1, "WindSpeedTVF.bmp") {}
};

// Both constructors name the same bitmap, so the protected one takes just a subclass, unlike those
// of the other two-level kinds.
class TFrm_LibKeySelOther_WindTurbineModel : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_WindTurbineModel(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther(owner, 21, AnyLibKeySubclass, "WindTurbineModel.bmp") {}

protected:
  TFrm_LibKeySelOther_WindTurbineModel(QWidget *owner, int subclass)
      : TFrm_LibKeySelOther(owner, 21, subclass, "WindTurbineModel.bmp") {}
};

class TFrm_LibKeySelOther_WindTurbineModelDFIG : public TFrm_LibKeySelOther_WindTurbineModel {
public:
  explicit TFrm_LibKeySelOther_WindTurbineModelDFIG(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_WindTurbineModel(owner, 0) {}
};

class TFrm_LibKeySelOther_WindTurbineModelTurbine : public TFrm_LibKeySelOther_WindTurbineModel {
public:
  explicit TFrm_LibKeySelOther_WindTurbineModelTurbine(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_WindTurbineModel(owner, 1) {}
};

// Type 102 in the same two levels, with no bitmap for the general form; the two classes below
// bring their own.
class TFrm_LibKeySelOther_HarmonicData : public TFrm_LibKeySelOther {
public:
  explicit TFrm_LibKeySelOther_HarmonicData(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther(owner, 102, AnyLibKeySubclass, QString()) {}

protected:
  TFrm_LibKeySelOther_HarmonicData(QWidget *owner, int subclass, const QString &kindBitmap)
      : TFrm_LibKeySelOther(owner, 102, subclass, kindBitmap) {}
};

class TFrm_LibKeySelOther_CurrentInjection : public TFrm_LibKeySelOther_HarmonicData {
public:
  explicit TFrm_LibKeySelOther_CurrentInjection(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_HarmonicData(owner, 0, "CurrentInjection.bmp") {}
};

// Subclass numbers have a meaning within their type code alone: 1 is measured voltage distortion
// under type 102, but a capacitor under type 14 and a turbine under type 21.
class TFrm_LibKeySelOther_MeasuredVoltageDistortion : public TFrm_LibKeySelOther_HarmonicData {
public:
  explicit TFrm_LibKeySelOther_MeasuredVoltageDistortion(QWidget *owner = nullptr)
      : TFrm_LibKeySelOther_HarmonicData(owner, 1, "MeasuredVoltageDistortion.bmp") {}
};
