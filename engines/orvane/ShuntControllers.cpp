#include "engines/orvane/ShuntControllers.h"

namespace orvane {

namespace {

ShuntControllerFactory &Factory()
{
    static ShuntControllerFactory factory;
    return factory;
}

} // namespace

void SetShuntControllerFactory(ShuntControllerFactory factory) { Factory() = std::move(factory); }

const ShuntControllerFactory &ShuntControllers() { return Factory(); }

} // namespace orvane
