#include "engines/orvane/MachineControllers.h"

namespace orvane {

namespace {

MachineControllerFactory &Factory()
{
    static MachineControllerFactory factory;
    return factory;
}

} // namespace

void SetMachineControllerFactory(MachineControllerFactory factory) { Factory() = std::move(factory); }

const MachineControllerFactory &MachineControllers() { return Factory(); }

} // namespace orvane
