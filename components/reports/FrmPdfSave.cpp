#include "components/reports/FrmPdfSave.h"

#include "components/FormStatePersist.h"
#include "components/pictures/qvDialogs.h"
#include "components/reports/FrmMail.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Frees the form unless its owner already has.
struct TPdfSaveFormRelease {
  QPointer<TFrm_PdfSave> &Form;
  ~TPdfSaveFormRelease() { delete Form.data(); }
};

} // namespace

TFrm_PdfSave::TFrm_PdfSave(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Frm_PdfSave"));
  setWindowTitle(QStringLiteral("Save PDF"));
  Ed_FileName = new QLineEdit(this);
  Ed_FileName->setObjectName(QStringLiteral("Ed_FileName"));
  Ed_FileName->setMinimumWidth(300);
  But_Select = new QPushButton(QStringLiteral("Select..."), this);
  But_Select->setObjectName(QStringLiteral("But_Select"));
  Cbo_PostSaveAction = new QComboBox(this);
  Cbo_PostSaveAction->setObjectName(QStringLiteral("Cbo_PostSaveAction"));
  Cbo_PostSaveAction->addItems({QStringLiteral("Do Nothing"), QStringLiteral("Email PDF"), QStringLiteral("Open PDF")});
  But_OK = new QPushButton(QStringLiteral("&OK"), this);
  But_OK->setObjectName(QStringLiteral("But_OK"));
  But_OK->setDefault(true);
  But_Close = new QPushButton(QStringLiteral("&Close"), this);
  But_Close->setObjectName(QStringLiteral("But_Close"));

  auto *name = new QHBoxLayout;
  name->addWidget(Ed_FileName, 1);
  name->addWidget(But_Select);
  auto *fields = new QFormLayout;
  fields->addRow(new QLabel(QStringLiteral("File name:"), this), name);
  fields->addRow(new QLabel(QStringLiteral("Action to take after saving:"), this), Cbo_PostSaveAction);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(But_OK);
  buttons->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  connect(But_Select, &QPushButton::clicked, this, &TFrm_PdfSave::But_SelectClick);
  connect(But_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(But_Close, &QPushButton::clicked, this, &QDialog::reject);

  FormStatePersist1 = new TFormStatePersist(this);
  FormStatePersist1->SectionName = QStringLiteral("FrmPdfSave");
  FormStatePersist1->AutoCenterInOwner = true;
  FormStatePersist1->Resize = false;
  FormStatePersist1->AutoPosition = false;
  FormStatePersist1->OnRestoreExtraData = [this](TFormStatePersist &persist) {
    const int option = persist.ReadValue(QStringLiteral("PdfPostSaveOption"), static_cast<int>(psaOpen));
    Cbo_PostSaveAction->setCurrentIndex(option >= psaNothing && option <= psaOpen ? option : psaOpen);
  };
  FormStatePersist1->OnSaveExtraData = [this](TFormStatePersist &persist) {
    persist.WriteValue(QStringLiteral("PdfPostSaveOption"), Cbo_PostSaveAction->currentIndex());
  };
  FormStatePersist1->Loaded();
}

TFrm_PdfSave::~TFrm_PdfSave() = default;

QString TFrm_PdfSave::PdfFileName(const QString &AName, const QString &AFolder) {
  if (AName.trimmed().isEmpty())
    return AFolder + QStringLiteral("PdfPrint.pdf");
  const QFileInfo info(AName.trimmed());
  QString file = info.fileName();
  if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
    const QString suffix = info.suffix();
    if (!suffix.isEmpty())
      file.chop(suffix.size() + 1);
    file += QStringLiteral(".pdf");
  }
  file = MakeValidFileName(file);
  const QString folder = info.path();
  return info.isAbsolute() ? AddTrailingBackslash(folder) + file : AFolder + file;
}

QString TFrm_PdfSave::DefaultFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QDir().mkpath(documents))
    return AddTrailingBackslash(documents);
  return AddTrailingBackslash(QDir::homePath());
}

void TFrm_PdfSave::SetFileName(const QString &AName) {
  const QString name = PdfFileName(AName, DefaultFolder());
  Ed_FileName->setText(name);
  Ed_FileName->setToolTip(name);
}

QString TFrm_PdfSave::GetFileName() const {
  // A typed name without a folder stays in the folder of the name proposed.
  const QString proposed = Ed_FileName->toolTip();
  const QString folder = proposed.isEmpty() ? DefaultFolder() : AddTrailingBackslash(QFileInfo(proposed).path());
  return PdfFileName(Ed_FileName->text(), folder);
}

TPdfPostSaveAction TFrm_PdfSave::PostSaveAction() const {
  return static_cast<TPdfPostSaveAction>(Cbo_PostSaveAction->currentIndex());
}

bool TFrm_PdfSave::Execute() {
  FClosedWithOK = exec() == QDialog::Accepted;
  return FClosedWithOK;
}

void TFrm_PdfSave::AfterSave() {
  if (!FClosedWithOK)
    return;
  switch (PostSaveAction()) {
  case psaNothing: ShowInfoMessage(QStringLiteral("The PDF was saved as\n\n") + GetFileName()); break;
  case psaEmail:
    ShowMailForm(QStringLiteral("Send PDF"), QString(), QStringLiteral("PDF"),
                 QStringLiteral("Please see the attached pdf file."), GetFileName(), true,
                 QApplication::activeWindow());
    break;
  case psaOpen: OpenWithAssociatedApp(GetFileName()); break;
  }
}

void TFrm_PdfSave::But_SelectClick() {
  TqvSaveDialog dialog(this);
  dialog.SetFilter(QStringLiteral("PDF File (*.pdf)|*.PDF"));
  dialog.SetDefaultExt(QStringLiteral("pdf"));
  dialog.SetFileName(GetFileName());
  if (!dialog.Execute())
    return;
  Ed_FileName->setText(dialog.FileName());
  Ed_FileName->setToolTip(Ed_FileName->text());
}

QString TFrm_PdfSave::FolderRefusal(const QString &AFileName) {
  const QFileInfo folder(QFileInfo(AFileName).path());
  if (!folder.isDir())
    return QStringLiteral("The folder %1 does not exist. Please choose another.").arg(DoubleQuoteStr(folder.filePath()));
  if (!folder.isWritable())
    return QStringLiteral("The folder %1 cannot be written to. Please choose another.").arg(DoubleQuoteStr(folder.filePath()));
  return {};
}

void TFrm_PdfSave::done(int r) {
  // A name typed into a folder that cannot take it keeps the form open, the name in place.
  if (r == QDialog::Accepted) {
    if (const QString refusal = FolderRefusal(GetFileName()); !refusal.isEmpty()) {
      ShowErrorMessage(refusal);
      Ed_FileName->setFocus();
      return;
    }
    const QString name = GetFileName();
    Ed_FileName->setText(name);
    Ed_FileName->setToolTip(name);
  }
  // A dialog closed by its buttons gets no close event, and the chosen action must be kept.
  FormStatePersist1->Save();
  QDialog::done(r);
}

void SavePdfThroughForm(const QString &AProposedName, const std::function<void(const QString &AFileName)> &AWrite) {
  // Owned by the active window, which may go while the form shows: held by a guard, not
  // on the stack.
  QPointer<TFrm_PdfSave> form = new TFrm_PdfSave(QApplication::activeWindow());
  const TPdfSaveFormRelease release{form};
  form->SetFileName(AProposedName);
  if (!form->Execute() || !form)
    return;
  AWrite(form->GetFileName());
  form->AfterSave();
}
