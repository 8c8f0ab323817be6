#include "blox/model/LabelEditor.h"

std::unique_ptr<TBlockLabelEditor> CreateLabelEditor(TDiagramWindowLink *AWindow) {
  if (AWindow)
    return AWindow->CreateLabelEditor();
  return std::make_unique<TLabelTextHolder>();
}
