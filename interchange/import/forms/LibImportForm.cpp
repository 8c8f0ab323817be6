#include "interchange/import/forms/LibImportForm.h"

#include "foundation/ElementTypes.h"
#include "foundation/MemoPrinting.h"
#include "foundation/MessageBoxes.h"
#include "interchange/import/LibImport.h"
#include "shell/MainAppWin.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A stage that ended with line errors in the memo.
class EImportAborted : public Exception {
public:
  EImportAborted() : Exception(QStringLiteral("Operation aborted")) {}
};

QString Escaped(const QString &name) {
  QString text = name;
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

// The key's name and its differences in a memo with a print button, above the answers.
struct TReplaceDialog {
  QDialog Dialog;
  QGridLayout *Grid;
  QVBoxLayout *Body;
  QHBoxLayout *Buttons = nullptr;
  int Answer = -1;

  // topLines: pairs of a label and its value.
  TReplaceDialog(const char *name, const QString &caption, const QStringList &topLines) {
    Dialog.setObjectName(QLatin1String(name));
    Dialog.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&Dialog);
    Grid = new QGridLayout;
    layout->addLayout(Grid);
    for (int i = 0; i < topLines.size(); i += 2) {
      Grid->addWidget(new QLabel(topLines[i], &Dialog), i / 2, 0);
      auto *value = new QLabel(topLines[i + 1], &Dialog);
      value->setObjectName(QStringLiteral("Lab_Value%1").arg(i / 2));
      Grid->addWidget(value, i / 2, 1);
    }
    Body = layout;
  }
  void AddText(const QString &text) {
    auto *label = new QLabel(text, &Dialog);
    label->setWordWrap(true);
    Body->addWidget(label);
  }
  void AddDifferences(const QStringList &differences) {
    Body->addWidget(new QLabel(QStringLiteral("Differences:"), &Dialog));
    auto *memo = new QPlainTextEdit(&Dialog);
    memo->setObjectName(QStringLiteral("Memo"));
    memo->setReadOnly(true);
    memo->setPlainText(differences.join(QLatin1Char('\n')));
    Body->addWidget(memo, 1);
    auto *print = new QPushButton(QStringLiteral("&Print"), &Dialog);
    print->setObjectName(QStringLiteral("But_Print"));
    QObject::connect(print, &QPushButton::clicked, &Dialog, [memo] { PrintMemoLines(memo); });
    Buttons = new QHBoxLayout;
    Buttons->addWidget(print);
    Buttons->addStretch();
    Body->addLayout(Buttons);
  }
  QPushButton *AddAnswer(const char *name, const QString &caption, int answer) {
    auto *button = new QPushButton(caption, &Dialog);
    button->setObjectName(QLatin1String(name));
    QObject::connect(button, &QPushButton::clicked, &Dialog, [this, answer] {
      Answer = answer;
      Dialog.accept();
    });
    Buttons->addWidget(button);
    return button;
  }
};

} // namespace

TFrm_LibImportCsv::TFrm_LibImportCsv(QWidget *AParent) : TFrm_Import(AParent, QStringLiteral("Frm_LibImportCsv")) {
  setWindowTitle(QStringLiteral("Import Library"));
  FLab_OutFile->setText(QStringLiteral("File containing your library data:"));
}

void TFrm_LibImportCsv::But_OKClick() {
  TFrm_ImportConvert::But_OKClick();
  const TLibImportOutput output = ImportOutput();
  QString stage;
  try {
    TLibImport importer;
    importer.Configure(FEd_InFile->text(), FLibName, FLibFolder, &output, TLibImport::emAsk, TLibImport::nmAsk, true);
    stage = QStringLiteral("loading");
    if (!importer.LoadData())
      throw EImportAborted();
    stage = QStringLiteral("validating");
    if (!importer.ValidateData())
      throw EImportAborted();
    stage = QStringLiteral("writing");
    if (!importer.WriteData())
      throw EImportAborted();
    FMemo->appendPlainText(QStringLiteral("Data successfully imported."));
  } catch (const EImportAborted &e) {
    FMemo->appendPlainText(e.Message());
    ShowInfoMessage(QStringLiteral("Errors were encountered %1 your library data.\nPlease refer to the memo for "
                                   "further information.")
                        .arg(stage));
    RememberErrorFile(FEd_InFile->text());
  } catch (const Exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrm_LibImportCsv.But_OKClick"), QString(), e.Message());
    RememberErrorFile(FEd_InFile->text());
  } catch (const std::exception &e) {
    ShowAdviseIssueError(QStringLiteral("TFrm_LibImportCsv.But_OKClick"), QString(), QString::fromLocal8Bit(e.what()));
    RememberErrorFile(FEd_InFile->text());
  }
  FLab_PBar->setText(QStringLiteral("Progress:"));
  FPBar->setValue(0);
}

void ShowLibImportCsv() {
  TFrm_LibImportCsv window(MainAppWindow());
  window.exec();
}

TReplaceExistingAnswer ShowReplaceExistingKey(const TLibImpKey &AKey) {
  TReplaceDialog d("Frm_ReplaceExistingKey", QStringLiteral("Replace Existing Library Key?"),
                   {QStringLiteral("Library Key Name:"), Escaped(AKey.KeyName()), QStringLiteral("Type of Library Key:"),
                    ElementTypeName(AKey.Typecode, AKey.Subclass())});
  d.AddText(QStringLiteral("This key was exported from KAVRO and has been modified. Are you sure you want to replace "
                           "the existing data, bearing in mind that the library key could be used by multiple "
                           "networks?"));
  d.AddDifferences(AKey.Differences());
  d.AddAnswer("But_Cancel", QStringLiteral("&Cancel"), int(TReplaceExistingAnswer::Cancel));
  d.AddAnswer("But_No", QStringLiteral("&No"), int(TReplaceExistingAnswer::No))->setDefault(true);
  d.AddAnswer("But_All", QStringLiteral("Yes to &All"), int(TReplaceExistingAnswer::YesToAll));
  d.AddAnswer("But_Yes", QStringLiteral("&Yes"), int(TReplaceExistingAnswer::Yes));
  d.Dialog.exec();
  return d.Answer < 0 ? TReplaceExistingAnswer::Cancel : TReplaceExistingAnswer(d.Answer);
}

TReplaceNewAnswer ShowReplaceNewKey(const TLibImpKey &AKey) {
  TReplaceDialog d("Frm_ReplaceNewKey", QStringLiteral("Replace New Library Key?"),
                   {QStringLiteral("Key Name:"), Escaped(AKey.KeyName())});
  d.AddText(QStringLiteral("A key with this name already exists in your import library and the listed data "
                           "differences have been found."));
  d.AddDifferences(AKey.Differences());
  d.AddText(QStringLiteral("What action would you like to take?"));
  d.AddAnswer("But_Cancel", QStringLiteral("&Cancel"), int(TReplaceNewAnswer::Cancel));
  d.AddAnswer("But_Skip", QStringLiteral("&Skip"), int(TReplaceNewAnswer::Skip));
  d.AddAnswer("But_RenameAll", QStringLiteral("Rename &All"), int(TReplaceNewAnswer::RenameAll));
  d.AddAnswer("But_Rename", QStringLiteral("&Rename"), int(TReplaceNewAnswer::Rename));
  d.AddAnswer("But_Replace", QStringLiteral("Re&place"), int(TReplaceNewAnswer::Replace));
  d.AddAnswer("But_ReplaceAll", QStringLiteral("Replace A&ll"), int(TReplaceNewAnswer::ReplaceAll));
  d.Dialog.exec();
  return d.Answer < 0 ? TReplaceNewAnswer::Skip : TReplaceNewAnswer(d.Answer);
}

void InstallLibraryImport(TMainAppWin &AMain) {
  AMain.HandOvers.ShowLibImportCsv = &ShowLibImportCsv;
  TFrm_Import::SelectOrCreateLibrary() = [&AMain](QString &name, QString &folder) {
    return AMain.HandOvers.SelectOrCreateLibrary && AMain.HandOvers.SelectOrCreateLibrary(name, folder);
  };
  TFrm_ImportConvert::StartTextEditor() = [&AMain] { AMain.RunCommand(QStringLiteral("m_7_11")); };
  SetLibImportQuestions({&ShowReplaceExistingKey, &ShowReplaceNewKey});
}
