#include "engines/orvane/MachineControllers.h"

namespace orvane {

namespace {

MachineControllerFactory &Factory()
{
    static MachineControllerFactory factory;
    return factory;
}

WtgControllerFactory &WtgFactory()
{
    static WtgControllerFactory factory;
    return factory;
}

} // namespace

void SetWtgControllerFactory(WtgControllerFactory factory) { WtgFactory() = std::move(factory); }

const WtgControllerFactory &WtgControllers() { return WtgFactory(); }

void SetMachineControllerFactory(MachineControllerFactory factory) { Factory() = std::move(factory); }

const MachineControllerFactory &MachineControllers() { return Factory(); }

} // namespace orvane
