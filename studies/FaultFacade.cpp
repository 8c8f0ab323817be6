#include "studies/FaultFacade.h"

void PackFaultSettings(const TFaultSettings &settings, TQfSetupData &setup) {
  setup.LocationOption = settings.LocationOption;
  setup.FaultType = settings.FaultType;
  setup.ElementTypeCode = settings.ElementTypeCode;
  setup.ElementSeqno = settings.ElementSeqNo;
  setup.Position = float(settings.PositionPercent);
  setup.FaultResistance = float(settings.FaultResistanceOhm);
  setup.FaultReactance = float(settings.FaultReactanceOhm);
  setup.EarthResistance = float(settings.EarthResistanceOhm);
  setup.EarthReactance = float(settings.EarthReactanceOhm);
  setup.ReactanceOption = settings.ReactanceOption;
  setup.OutputOption = settings.OutputOption;
  setup.RealVal6 = float(settings.Option6);
  setup.MotorContribution = settings.MotorContribution;
}

void PackIec60909Settings(const TFaultSettings &settings, TTkSetupData &setup) {
  setup.BusbarSeqno = settings.ElementSeqNo;
  setup.FaultType = settings.FaultType;
  setup.OutputOption = settings.OutputOption;
  setup.LocationOption = settings.LocationOption;
  setup.FaultResistance = float(settings.FaultResistanceOhm);
  setup.FaultReactance = float(settings.FaultReactanceOhm);
  setup.EarthResistance = float(settings.EarthResistanceOhm);
  setup.EarthReactance = float(settings.EarthReactanceOhm);
  setup.BreakTime = int32_t(settings.Option6);
}

void PackProtectionSettings(const TFaultSettings &settings, galdric::TProtSetupRec &setup) {
  setup.FaultType = settings.FaultType;
  setup.FaultedTypeCode = settings.ElementTypeCode;
  setup.FaultedSeqno = settings.ElementSeqNo;
  setup.FaultPosition = float(settings.PositionPercent);
  setup.Rph = float(settings.FaultResistanceOhm);
  setup.Xph = float(settings.FaultReactanceOhm);
  setup.Rgrnd = float(settings.EarthResistanceOhm);
  setup.Xgrnd = float(settings.EarthReactanceOhm);
  setup.ReactanceOption = settings.ReactanceOption;
  setup.OutputOption = settings.OutputOption;
  setup.ProtectionTableOption = settings.ProtectionTableOption;
  setup.MotorContribution = settings.MotorContribution;
}
