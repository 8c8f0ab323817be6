#include "studies/LfStudyContext.h"

TLfStudyContext::TLfStudyContext(TLoadflowModule &module, TStudyMainForm &form)
    : TElementStudyContext(form), FModule(module) {}
