#include "interchange/export/forms/LibExportForm.h"

#include "components/pictures/OperationCompleteForm.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Utils.h"
#include "interchange/export/ExportLibKeyList.h"
#include "interchange/export/LibExport.h"
#include "interchange/export/NetExport.h"
#include "interchange/export/NetExportToFile.h"
#include "interchange/export/XmlConverters.h"
#include "interchange/export/qvDomDocument.h"
#include "netdb/WorkingSet.h"
#include "platform/base/Folders.h"

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

constexpr const char *LibFileFilter = "Comma Delimited File (*.csv)|*.csv|XML Document (*.xml)|*.xml|JavaScript Object "
                                   "Notation File (*.json)|*.json|Web Formatted Data Table (*.htm)|*.htm";
constexpr const char *StyleSheet = "library_data_file.xsl";
// The XML a web table is made from, in the export's own work folder.
constexpr const char *HtmlSourceName = "KAVROLibFile.xml";

// The export's progress in whole percent on the bar (0 to 100), repainted at once when the
// percent moves: a repaint for each key would cost more than writing it.
class TLibExportProgress : public TExportProgress {
public:
  explicit TLibExportProgress(QProgressBar *bar) : FBar(bar) { FBar->setRange(0, 100); }
  void SetMax(int max) override { FMax = std::max(1, max); }
  void SetPosition(int position) override {
    const int percent = int(std::clamp(qint64(position) * 100 / FMax, qint64(0), qint64(100)));
    if (percent == FBar->value())
      return;
    FBar->setValue(percent);
    FBar->repaint();
  }

private:
  QProgressBar *FBar;
  int FMax = 1;
};

bool HasExtension(const QString &extension, const char *wanted) {
  return extension.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

TForm_LibExport::TForm_LibExport(QWidget *owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Form_LibExport"));
  setWindowTitle(QStringLiteral("Export Library Data"));
  auto *layout = new QVBoxLayout(this);
  // The form's size follows its layout, so hiding the options shortens it by their height.
  MakeExportFormParts(*this, *layout);
  connect(But_Select, &QPushButton::clicked, this, &TForm_LibExport::But_SelectClick);
  connect(But_OK, &QPushButton::clicked, this, &TForm_LibExport::But_OKClick);
  connect(But_Close, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, this, &TForm_LibExport::FormClose);
  FormCreate();
}

TForm_LibExport::~TForm_LibExport() = default;

void TForm_LibExport::FormCreate() {
  FilterIndex = 1;
  CurrentExt = QStringLiteral(".csv");
  IsHtml = false;
  IsJson = false;
}

void TForm_LibExport::Setup(const QString &libName, const QString &libFolder, const TExport_LibKeyList &keys) {
  SetOutputFile(AddTrailingBackslash(libFolder) + libName + QStringLiteral("_Lib.csv"));
  FKeys = &keys;
  ProgressBar->setValue(0);
  FExporter = std::make_unique<TLibExport>(libName, libFolder);
  RegisterLibraryExporters(*FExporter);
}

void TForm_LibExport::SetOutputFile(const QString &fileName) {
  Ed_OutFile->setText(fileName);
  Ed_OutFile->setToolTip(fileName);
  const QString suffix = QFileInfo(fileName).suffix();
  CurrentExt = suffix.isEmpty() ? QString() : u'.' + suffix;
  IsHtml = HasExtension(CurrentExt, ".htm");
  IsJson = HasExtension(CurrentExt, ".json");
  for (QCheckBox *box : {Chk_IncKeyIDandVersion, Chk_IncMemo, Chk_IncDocList})
    box->setVisible(!IsHtml);
  adjustSize();
}

void TForm_LibExport::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (FShown)
    return;
  FShown = true;
  // The dialog opens with the file choice.
  QMetaObject::invokeMethod(this, &TForm_LibExport::But_SelectClick, Qt::QueuedConnection);
}

void TForm_LibExport::But_SelectClick() {
  QString fileName;
  if (SelectExportFile(*this, QString::fromLatin1(LibFileFilter), FilterIndex, CurrentExt, fileName))
    SetOutputFile(fileName);
}

void TForm_LibExport::But_OKClick() {
  for (QPushButton *button : {But_OK, But_Select, But_Close})
    button->setEnabled(false);
  setCursor(Qt::WaitCursor);
  bool written = false;
  try {
    written = RunExport();
  } catch (const std::exception &e) {
    ShowErrorMessage(QStringLiteral("We were unable to export the library keys as the following error occurred: ") +
                     MessageOf(e));
  }
  unsetCursor();
  But_Close->setEnabled(true);
  if (written) {
    ShowExportComplete(Ed_OutFile->text());
    accept();
    return;
  }
  // Nothing was written: the user may choose another file and try again.
  But_OK->setEnabled(true);
  But_Select->setEnabled(true);
}

bool TForm_LibExport::RunExport() {
  const QString outFile = Ed_OutFile->text();
  TLibExportOptions options{Chk_IncKeyIDandVersion->isChecked(), Chk_IncMemo->isChecked(), Chk_IncDocList->isChecked(),
                            IsHtml};
  if (IsHtml)
    options = {false, false, false, true};
  // The XML that a web table or JSON is made from goes into a fresh folder of the user's
  // private work folder, never beside the output where a file of the user's may stand.
  Folders::EnsurePrivateFolder(Folders::UserWorkFolder());
  const QTemporaryDir work(Folders::UserWorkFolder() + QStringLiteral("/LibExport-XXXXXX"));
  if (!work.isValid())
    throw Exception(QStringLiteral("Unable to make a work folder for the export: ") + work.errorString());
  QString exportFile = outFile;
  if (IsHtml)
    exportFile = QDir(work.path()).filePath(QString::fromLatin1(HtmlSourceName));
  else if (IsJson)
    exportFile = QDir(work.path()).filePath(QFileInfo(outFile).completeBaseName() + QStringLiteral(".xml"));
  TLibExportProgress progress(ProgressBar);
  FExporter->ExportKeys(exportFile, *FKeys, &progress, options);
  if (IsHtml) {
    try {
      TqvDomDocument document;
      document.TransformToFile(exportFile, TemplateFolder() + QString::fromLatin1(StyleSheet), outFile);
    } catch (const EqvDomDocument &e) {
      ShowInfoMessage(QStringLiteral("We were unable to create the ") + CurrentExt +
                      QStringLiteral(" file as the following error occurred: ") + e.Message());
      return false;
    }
  } else if (IsJson) {
    ConvertXmlToJson(exportFile, outFile, true);
  }
  return true;
}

void TForm_LibExport::FormClose() { FExporter.reset(); }

bool ShowLibExportForm(const QString &libName, const QString &libFolder, const TExport_LibKeyList &keys) {
  TForm_LibExport form(QApplication::activeWindow());
  form.Setup(libName, libFolder, keys);
  return form.exec() == QDialog::Accepted;
}
