#include "diagram/TextEditNetworkDialog.h"

#include "components/qvFontDialog.h"
#include "diagram/NetDiagWin.h"
#include "foundation/NetworkRowMarkers.h"
#include "network/Text.h"
#include "network/core/ElementRecords.h"

#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QRadioButton *LevelButton(QWidget *owner, const char *name, const char *caption) {
  auto *button = new QRadioButton(QString::fromLatin1(caption), owner);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// What the dialog can change of a text.
struct TTextLook {
  QString Text;
  TTextAttributes Attributes;
  bool operator==(const TTextLook &o) const {
    const TTextAttributes &a = Attributes, &b = o.Attributes;
    return Text == o.Text && a.FontName == b.FontName && a.Size == b.Size && a.Colour == b.Colour &&
           a.RecType == b.RecType && a.Rotation == b.Rotation && a.BgColour == b.BgColour && a.Style == b.Style;
  }
};

void SetLevelKey(TElementHeaderRec &key, int level, const TTextLevelPlace &place) {
  const bool ofState = level == RecTypeStateText || level == RecTypeResultsText;
  const bool ofStudy = level == RecTypeResultsText;
  key.TextRecType = level;
  key.TextStateId = ofState ? place.StateId : 0;
  key.TextStudyType = ofStudy ? place.StudyType : 0;
  key.TextStudySeq = ofStudy ? place.StudySeq : 0;
  key.TextStudyStage = ofStudy ? place.StudyStage : 0;
}

} // namespace

TTextEditNetworkDialog::TTextEditNetworkDialog(QWidget *owner)
    : TTextEditDialog(owner), LevelGroup(new QGroupBox(QStringLiteral("Level"), this)),
      NetworkLevel(LevelButton(LevelGroup, "NetworkLevel", "Network")),
      DatastateLevel(LevelButton(LevelGroup, "DatastateLevel", "Data State")),
      ResultsLevel(LevelButton(LevelGroup, "ResultsLevel", "Results")) {
  setObjectName(QStringLiteral("TextEditNetworkDialog"));
  LevelGroup->setObjectName(QStringLiteral("LevelGroup"));
  auto *levels = new QVBoxLayout(LevelGroup);
  for (QRadioButton *button : {NetworkLevel, DatastateLevel, ResultsLevel})
    levels->addWidget(button);
  ResultsLevel->setEnabled(false);
  if (auto *box = qobject_cast<QBoxLayout *>(layout()))
    box->insertWidget(box->count() - 1, LevelGroup);
}

int TTextEditNetworkDialog::Level() const {
  if (ResultsLevel->isChecked())
    return RecTypeResultsText;
  return DatastateLevel->isChecked() ? RecTypeStateText : RecTypeNetworkText;
}

void TTextEditNetworkDialog::SetLevel(int level) {
  QRadioButton *button = level == RecTypeResultsText ? ResultsLevel
                         : level == RecTypeStateText ? DatastateLevel
                                                     : NetworkLevel;
  button->setChecked(true);
}

void TTextEditNetworkDialog::SetResultsShown(bool shown) { ResultsLevel->setEnabled(shown); }

bool EditNetworkText(TDrawElementRec &text, TElementHeaderRec &key, QWidget *owner, const TTextLevelPlace &place,
                     bool &changed) {
  changed = false;
  const TTextLook before{text.Text.value_or(QString()), text.TextAttr};
  TTextEditNetworkDialog dialog(owner);
  const TTextAttributes &a = text.TextAttr;
  dialog.Setup(before.Text, a.FontName, a.Size, TColor(a.Colour), a.Style, a.Rotation, TColor(a.BgColour));
  dialog.SetLevel(a.RecType);
  dialog.SetResultsShown(place.StudyType > 0);
  dialog.SetProperties(TextProperties());
  if (dialog.exec() != QDialog::Accepted)
    return false;

  TTextLook after{dialog.Text().left(MaxDrawTextLength), text.TextAttr};
  TTextAttributes &b = after.Attributes;
  b.RecType = dialog.Level();
  b.FontName = dialog.Font().family().left(TextFontNameLength);
  b.Size = dialog.Font().pointSize();
  b.Colour = int32_t(dialog.FontColour());
  b.Style = dialog.GetStyleFlags();
  b.Rotation = dialog.GetAngle();
  b.BgColour = int32_t(dialog.GetBackgroundColour());
  text.Text = after.Text;
  text.TextAttr = b;
  SetLevelKey(key, b.RecType, place);
  changed = !(after == before);
  if (changed)
    TText::MeasureTextRecord(text);
  return true;
}

bool EditNetworkText(TDrawElementRec &text, TElementHeaderRec &key, TNetDiagWin &window, bool &changed) {
  return EditNetworkText(text, key, &window,
                         {window.DataStateID(), window.ShownStudyType(), window.ShownStudySeq(), window.ShownStudyStage()},
                         changed);
}
