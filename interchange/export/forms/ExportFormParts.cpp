#include "interchange/export/forms/ExportFormParts.h"

#include "components/FormStatePersist.h"
#include "components/pictures/qvDialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

template <typename TControl, typename... TArgs> TControl *Named(const char *name, TArgs &&...args) {
  auto *control = new TControl(std::forward<TArgs>(args)...);
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

struct TKeptOption {
  const char *Value;
  QCheckBox *TExportFormParts::*Box;
};
constexpr TKeptOption KeptOptions[] = {{"IncKeyIDandVersion", &TExportFormParts::Chk_IncKeyIDandVersion},
                                       {"IncMemo", &TExportFormParts::Chk_IncMemo},
                                       {"IncDocList", &TExportFormParts::Chk_IncDocList}};

} // namespace

void TExportFormParts::MakeExportFormParts(QDialog &form, QVBoxLayout &layout, QWidget *optionsBox) {
  auto *grid = new QGridLayout;
  Lab_OutFile = Named<QLabel>("Lab_OutFile", QStringLiteral("Output File:"), &form);
  Ed_OutFile = Named<QLineEdit>("Ed_OutFile", &form);
  Ed_OutFile->setReadOnly(true);
  Ed_OutFile->setMinimumWidth(360);
  But_Select = Named<QPushButton>("But_Select", QStringLiteral("Select..."), &form);
  Lab_Progress = Named<QLabel>("Lab_Progress", QStringLiteral("Progress:"), &form);
  ProgressBar = Named<QProgressBar>("ProgressBar", &form);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  grid->addWidget(Lab_OutFile, 0, 0);
  grid->addWidget(Ed_OutFile, 0, 1);
  grid->addWidget(But_Select, 0, 2);
  grid->addWidget(Lab_Progress, 1, 0);
  grid->addWidget(ProgressBar, 1, 1, 1, 2);
  layout.addLayout(grid);
  QWidget *optionsParent = optionsBox ? optionsBox : &form;
  QVBoxLayout *options = optionsBox ? new QVBoxLayout(optionsBox) : &layout;
  Chk_IncKeyIDandVersion =
      Named<QCheckBox>("Chk_IncKeyIDandVersion", QStringLiteral("Include Key ID and Version Number"), optionsParent);
  Chk_IncMemo = Named<QCheckBox>("Chk_IncMemo", QStringLiteral("Include Memo"), optionsParent);
  Chk_IncDocList = Named<QCheckBox>("Chk_IncDocList", QStringLiteral("Include Document List"), optionsParent);
  for (QCheckBox *box : {Chk_IncKeyIDandVersion, Chk_IncMemo, Chk_IncDocList}) {
    box->setChecked(true);
    options->addWidget(box);
  }
  if (optionsBox)
    layout.addWidget(optionsBox);
  auto *buttons = new QHBoxLayout;
  But_OK = Named<QPushButton>("But_OK", QStringLiteral("&OK"), &form);
  But_OK->setDefault(true);
  But_Close = Named<QPushButton>("But_Close", QStringLiteral("&Close"), &form);
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Close);
  layout.addLayout(buttons);
  layout.setSizeConstraint(QLayout::SetFixedSize);
  FormStatePersist1 = new TFormStatePersist(&form);
  FormStatePersist1->Resize = false;
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &persist) {
    for (const TKeptOption &option : KeptOptions)
      (this->*option.Box)->setChecked(persist.ReadValue(QString::fromLatin1(option.Value), true));
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &persist) {
    for (const TKeptOption &option : KeptOptions)
      persist.WriteValue(QString::fromLatin1(option.Value), (this->*option.Box)->isChecked());
  };
  FormStatePersist1->Loaded();
}

bool TExportFormParts::SelectExportFile(QDialog &form, const QString &filter, int &filterIndex,
                                        const QString &currentExt, QString &fileName) const {
  TqvSaveDialog dialog(&form);
  dialog.SetFilter(filter);
  dialog.SetFilterIndex(filterIndex);
  dialog.SetDefaultExt(currentExt.mid(1));
  const QFileInfo current(Ed_OutFile->text());
  dialog.setDirectory(current.absolutePath());
  dialog.SetFileName(current.fileName());
  if (!dialog.Execute())
    return false;
  fileName = dialog.FileName();
  filterIndex = dialog.FilterIndex();
  return true;
}
