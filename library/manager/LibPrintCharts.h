#pragma once

#include "protection/models/charts/ReportCurves.h"

class TDataSet;
class TLibPrintContext;

// A protection device's time-current curves by its subclass: the IDMT curves computed from
// the relay's constants, the curve rows of the devices given by points (only the first and
// the last of more than ten), and the axes set by the current units INTVAL2.
TLibPrintCurves ProtectionDeviceCurves(const TLibPrintContext &context, TDataSet &row);
// A cable's adiabatic short-circuit withstand, from the current it carries for 10 s upwards,
// on the decades around its rating and that curve; no curve where the key's data do not
// define one.
TLibPrintCurves CableWithstandCurve(TDataSet &row);
