#include "engines/orvane/ShuntControllers.h"

namespace orvane {

namespace {

ShuntControllerFactory &ShuntFactory()
{
    static ShuntControllerFactory factory;
    return factory;
}

} // namespace

void SetShuntControllerFactory(ShuntControllerFactory factory) { ShuntFactory() = std::move(factory); }

const ShuntControllerFactory &ShuntControllers() { return ShuntFactory(); }

} // namespace orvane
