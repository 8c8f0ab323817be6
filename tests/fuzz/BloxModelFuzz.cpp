// Block models as model files, the socket and pasted text bring them: the record reader of
// both layouts and the text reader, each followed by writing the model back.
#include "FuzzInput.h"
#include "blox/core/RecObj.h"
#include "blox/core/laColls.h"
#include "blox/model/BlockKinds.h"
#include "blox/model/Diagram.h"
#include "foundation/MessageBoxes.h"

#include <QString>

namespace {

// Boxes are answered at once and shown nowhere.
class TSilentBoxes : public TMessageBoxService {
public:
  TMessageButton Ask(const TMessageRequest &request) override { return DefaultAnswer(request); }
};

// A few kinds with the base's text form and inputs, so that text lines make blocks; every
// other kind is read as a placeholder.
bool RegisterKinds() {
  static TSilentBoxes boxes;
  SetMessageBoxService(&boxes);
  for (const auto &kind : {std::pair{10, 0}, {11, 1}, {24, 3}, {36, 1}, {38, 1}}) {
    const int inputs = kind.second;
    RegisterBlockKind(uint8_t(kind.first), [inputs](uint8_t c, TDiagramWindowLink *owner, int w, int h) {
      auto block = std::make_unique<TbMain>(c, owner, w, h);
      block->MaxInputs = inputs;
      return block;
    });
  }
  return true;
}

void WriteBack(TDiagram &ADiagram) {
  ADiagram.WriteDataToBloxCollection(ModelModeEdit);
  ADiagram.TextLines();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool registered = RegisterKinds();
  (void)registered;
  TFuzzInput in(data, size);
  const bool text = in.Take() % 2 == 1;
  const QByteArray bytes = in.Rest();
  DecodeExpectingClearErrors([&] {
    TDiagram diagram;
    if (text) {
      for (const QByteArray &line : bytes.split('\n'))
        diagram.ReadTextLine(QString::fromLatin1(line));
    } else {
      TBloxRecCollection records;
      for (qsizetype at = 0; at + RecObjSize <= bytes.size(); at += RecObjSize)
        records.AddBytes(bytes.constData() + at);
      diagram.ReadFromCollection(records);
    }
    WriteBack(diagram);
  });
  return 0;
}
