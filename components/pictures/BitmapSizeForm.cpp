#include "components/pictures/BitmapSizeForm.h"

#include "components/FormStatePersist.h"
#include "components/pictures/qvDialogs.h"
#include "components/pictures/qvMetafile.h"
#include "foundation/MessageBoxes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString MonochromeValue = QStringLiteral("Monochrome");
constexpr int TrackBarStart = 10;
const char *const SaveImageFilter = "Windows Bitmap (*.bmp)|*.BMP|JPEG File (*.jpg)|*.JPG|Portable Network Graphics "
                                    "File (*.png)|*.PNG|Windows Metafile (*.wmf)|*.WMF|Enhanced Metafile (*.emf)|*.EMF";

QPushButton *BitmapSizeButton(QWidget *owner, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, owner);
  button->setObjectName(QLatin1String(name));
  return button;
}

} // namespace

TBitmapSizeForm::TBitmapSizeForm(QWidget *AOwner)
    : QDialog(AOwner), FTrackBar(new QSlider(Qt::Horizontal, this)),
      FChk_Monochrome(new QCheckBox(QStringLiteral("Save image in Black && White."), this)),
      FLab_Width(AddLabel(QStringLiteral("Lab_Width"), {})), FLab_Height(AddLabel(QStringLiteral("Lab_Height"), {})),
      FLab_Ratio(AddLabel(QStringLiteral("Lab_Ratio"), {})) {
  setObjectName(QStringLiteral("BitmapSizeForm"));
  FTrackBar->setObjectName(QStringLiteral("TrackBar"));
  FTrackBar->setRange(1, 20);
  FTrackBar->setValue(TrackBarStart);
  FChk_Monochrome->setObjectName(QStringLiteral("Chk_Monochrome"));

  auto *sizes = new QFormLayout;
  sizes->addRow(QStringLiteral("Width:"), FLab_Width);
  sizes->addRow(QStringLiteral("Height:"), FLab_Height);
  sizes->addRow(QStringLiteral("Ratio:"), FLab_Ratio);
  sizes->addRow(QStringLiteral("Scale by (for bmp & jpg files):"), FTrackBar);
  auto *layout = new QVBoxLayout(this);
  for (const QString &note :
       {QStringLiteral("Your image can be saved to the clipboard or to a file."),
        QStringLiteral("If you use the clipboard the image will be saved in an emf format."),
        QStringLiteral("When the image is saved to file you can use emf, wmf, jpg or bmp format. Please note that "
                       "the scaling control will only affect the size of bmp or jpg images that are saved to file.")}) {
    QLabel *label = AddLabel({}, note);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  layout->addLayout(sizes);
  layout->addWidget(FChk_Monochrome);
  auto *buttons = new QHBoxLayout;
  QPushButton *copy = BitmapSizeButton(this, "But_Copy", QStringLiteral("Copy to &Clipboard"));
  QPushButton *save = BitmapSizeButton(this, "But_Save", QStringLiteral("Save to &File As..."));
  QPushButton *close = BitmapSizeButton(this, "But_Close", QStringLiteral("C&lose"));
  copy->setDefault(true);
  buttons->addWidget(copy);
  buttons->addWidget(save);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  connect(FTrackBar, &QSlider::valueChanged, this, &TBitmapSizeForm::TrackBarChange);
  connect(copy, &QPushButton::clicked, this, &TBitmapSizeForm::But_CopyClick);
  connect(save, &QPushButton::clicked, this, &TBitmapSizeForm::But_SaveClick);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto *persist = new TFormStatePersist(this);
  persist->AutoCenterInOwner = true;
  persist->Resize = false;
  persist->AutoPosition = false;
  persist->OnRestoreExtraData = [this](TFormStatePersist &ASender) {
    FChk_Monochrome->setChecked(ASender.ReadValue(MonochromeValue, false));
  };
  persist->OnSaveExtraData = [this](TFormStatePersist &ASender) {
    ASender.WriteValue(MonochromeValue, FChk_Monochrome->isChecked());
  };
  persist->Loaded();
}

QLabel *TBitmapSizeForm::AddLabel(const QString &AName, const QString &AText) {
  auto *label = new QLabel(AText, this);
  label->setObjectName(AName);
  return label;
}

void TBitmapSizeForm::Setup(const TDrawImageProc &ADrawProc, const QString &ACaption, const QRect &AImageRect) {
  FDrawProc = ADrawProc;
  FImageRect = AImageRect;
  FRatio = 1;
  FRatioStep = FRatio / 10;
  setWindowTitle(ACaption);
  FTrackBar->setValue(TrackBarStart);
  UpdateLabels();
}

void TBitmapSizeForm::TrackBarChange(int APosition) {
  FRatio = APosition * FRatioStep;
  UpdateLabels();
}

void TBitmapSizeForm::UpdateLabels() {
  FLab_Ratio->setText(QString::number(FRatio, 'f', 2));
  FLab_Width->setText(QString::number(std::lround(FImageRect.width() * FRatio)));
  FLab_Height->setText(QString::number(std::lround(FImageRect.height() * FRatio)));
}

void TBitmapSizeForm::But_CopyClick() {
  try {
    const auto metafile =
        CreateMetafileAndCopyImageToIt(FImageRect, FChk_Monochrome->isChecked(), FDrawProc, DesktopSize());
    CopyMetafileToClipboard(*metafile);
    accept();
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TBitmapSizeForm::But_SaveClick() {
  TqvSaveDialog dialog(this);
  dialog.SetFilter(QString::fromLatin1(SaveImageFilter));
  dialog.SetFilterIndex(5);
  dialog.SetDefaultExt(QStringLiteral("emf"));
  if (dialog.Execute()) {
    try {
      CopyImageToMetafileAndSave(FDrawProc, FImageRect, FChk_Monochrome->isChecked(), dialog.FileName(), FRatio,
                                 DesktopSize());
    } catch (const std::exception &e) {
      ShowErrorMessage(MessageOf(e));
    }
  }
  accept();
}
