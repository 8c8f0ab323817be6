/*
 * Builds the load-flow adapters' context; the engine it refers to must outlive it.
 */
#include "studies/LfStudyContext.h"

TLfStudyContext::TLfStudyContext(TLoadflowModule &module, TStudyTables &tables, TStudyMessageSink &sink,
                                 TStudyResultWriter &writer)
    : TElementStudyContext(tables, sink, writer), FModule(module) {}
