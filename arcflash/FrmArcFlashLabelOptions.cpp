#include "arcflash/FrmArcFlashLabelOptions.h"

#include "arcflash/ArcFlashLabelBookmarkNames.h"
#include "arcflash/common/ArcFlashCommonMessages.h"
#include "components/qvComboBox.h"
#include "components/viewers/Frm_HTMLViewer.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "office/MSWord.h"
#include "shell/UserConfigForm.h"
#include "platform/base/Folders.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int LabelFormatContext = 12;

// The default template of each label format: the first edition's, and from the second
// edition on the "_2015" ones; label formats beyond the table take the last row.
struct TDefaultTemplate {
  const char *Earlier, *Later;
};
constexpr TDefaultTemplate DefaultTemplates[] = {
    {"ArcFlashHazardLabels_European.dotx", "ArcFlashHazardLabels_European_2015.dotx"},
    {"ArcFlashHazardLabels_American.dotx", "ArcFlashHazardLabels_American_2015.dotx"},
    {"ArcFlashHazardLabels_Option4.dotx", "ArcFlashHazardLabels_Option4_2015.dotx"}};

const TDefaultTemplate &DefaultTemplateOf(int format) { return DefaultTemplates[format == 0 || format == 1 ? format : 2]; }

// The cells the first table of a label format's template must hold, as row and column
// pairs, and the message that refuses a template without them; an empty list passes.
struct TLabelTableRule {
  std::vector<int> Cells;
  int Message;
};
const TLabelTableRule &LabelTableRuleOf(int format) {
  static const TLabelTableRule European{{1, 1, 1, 2, 2, 1, 2, 2}, 15};
  static const TLabelTableRule American{{1, 1, 1, 2, 2, 1}, 16};
  static const TLabelTableRule Any{{}, 0};
  return format == 0 ? European : format == 1 ? American : Any;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &caption) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  // Enter answers the dialog with OK; it never opens the template chooser or a help page
  // because one of those buttons happened to take the focus first.
  button->setAutoDefault(false);
  return button;
}

} // namespace

TFrm_ArcFlashLabelOptions::TFrm_ArcFlashLabelOptions(QWidget *AOwner)
    : QDialog(AOwner), FTemplateLocation(new QLabel(this)), FMetric(new QRadioButton(QStringLiteral("Metric"))),
      FImperial(new QRadioButton(QStringLiteral("Imperial"))), FFormatRow(new QWidget(this)),
      FViewer(std::make_unique<TFrm_HTMLViewer>()) {
  setWindowTitle(QStringLiteral("Study Options"));
  FTemplateLocation->setObjectName(QStringLiteral("Lab_TemplateLocation"));
  FTemplateLocation->setTextFormat(Qt::PlainText);

  auto *templateGroup = new QGroupBox(QStringLiteral("Warning Label Template (for publishing labels only)"), this);
  auto *templateLayout = new QVBoxLayout(templateGroup);
  auto *locationRow = new QHBoxLayout;
  locationRow->addWidget(new QLabel(QStringLiteral("Label Template:")));
  locationRow->addWidget(FTemplateLocation, 1);
  templateLayout->addLayout(locationRow);
  for (const char *text :
       {"A custom Arc Flash Hazard Warning Label template can be selected using the control below. The selected "
        "template should contain bookmark placeholders (see View Custom Template Information below) corresponding "
        "to the desired label data fields.",
        "Additionally, the custom template should occupy no more than a quarter of a landscape A4 page, as KAVRO "
        "generates 4 labels per page."}) {
    auto *label = new QLabel(QString::fromLatin1(text));
    label->setWordWrap(true);
    templateLayout->addWidget(label);
  }
  auto *templateButtons = new QHBoxLayout;
  QPushButton *select = Button(templateGroup, "But_TemplateSelect", QStringLiteral("Select..."));
  QPushButton *byDefault = Button(templateGroup, "But_TemplateDefault", QStringLiteral("Default"));
  templateButtons->addWidget(select);
  templateButtons->addWidget(byDefault);
  templateButtons->addStretch();
  templateLayout->addLayout(templateButtons);

  auto *customGroup = new QGroupBox(QStringLiteral("Instructions for creating custom Warning Label templates"), this);
  auto *customLayout = new QVBoxLayout(customGroup);
  QPushButton *customInfo =
      Button(customGroup, "But_ViewCustomTemplateInfo", QStringLiteral("View Custom Template Information"));
  customLayout->addWidget(customInfo);

  auto *units = new QGroupBox(QStringLiteral("Units for Distance and Incident Energy Results"), this);
  units->setObjectName(QStringLiteral("RGrp_UnitSelector"));
  auto *unitsLayout = new QHBoxLayout(units);
  unitsLayout->addWidget(FMetric);
  unitsLayout->addWidget(FImperial);
  FMetric->setChecked(true);

  auto *formatGroup = new QGroupBox(QStringLiteral("Warning Label Format (for printing && publishing labels)"), this);
  auto *formatLayout = new QVBoxLayout(formatGroup);
  FFormatRow->setLayout(new QHBoxLayout);
  FFormatRow->layout()->setContentsMargins(0, 0, 0, 0);
  FFormatRow->layout()->addWidget(new QLabel(QStringLiteral("Label Format:")));
  formatLayout->addWidget(FFormatRow);
  auto *explanation = new QLabel(GetArcFlashCommonMessage(2, 3), formatGroup);
  explanation->setObjectName(QStringLiteral("Lab_LabelFormatExplanation"));
  explanation->setWordWrap(true);
  formatLayout->addWidget(explanation);
  QPushButton *formatInfo = Button(formatGroup, "But_ViewLabelFormatInfo", QStringLiteral("View Label Format Information"));
  formatLayout->addWidget(formatInfo);

  QPushButton *ok = Button(this, "But_OK", QStringLiteral("OK"));
  QPushButton *cancel = Button(this, "But_Cancel", QStringLiteral("&Cancel"));
  ok->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto *layout = new QVBoxLayout(this);
  for (QWidget *w : std::initializer_list<QWidget *>{templateGroup, customGroup, units, formatGroup})
    layout->addWidget(w);
  layout->addLayout(buttons);

  connect(select, &QPushButton::clicked, this, &TFrm_ArcFlashLabelOptions::But_TemplateSelectClick);
  connect(byDefault, &QPushButton::clicked, this, &TFrm_ArcFlashLabelOptions::But_TemplateDefaultClick);
  connect(customInfo, &QPushButton::clicked, this, &TFrm_ArcFlashLabelOptions::But_ViewCustomTemplateInfoClick);
  connect(formatInfo, &QPushButton::clicked, this, &TFrm_ArcFlashLabelOptions::But_ViewLabelFormatInfoClick);
  connect(ok, &QPushButton::clicked, this, &TFrm_ArcFlashLabelOptions::But_OKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  ChooseTemplateFile = [this](const QString &folder, const QString &file) {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Select Label Template File"), folder + QLatin1Char('/') + file,
                                        QStringLiteral("All Microsoft Word Templates (*.dotx *.dot)"));
  };
}

TFrm_ArcFlashLabelOptions::~TFrm_ArcFlashLabelOptions() = default;

QString TFrm_ArcFlashLabelOptions::GetTemplateLocation() const { return FTemplateLocation->text(); }

void TFrm_ArcFlashLabelOptions::SetTemplateLocation(const QString &APath) { FTemplateLocation->setText(APath); }

int TFrm_ArcFlashLabelOptions::GetUnits() const { return FImperial->isChecked() ? 1 : 0; }

void TFrm_ArcFlashLabelOptions::SetUnits(int AUnits) { ((AUnits & 0x7F) == 1 ? FImperial : FMetric)->setChecked(true); }

void TFrm_ArcFlashLabelOptions::But_TemplateSelectClick() { SelectTemplate(); }

void TFrm_ArcFlashLabelOptions::SelectTemplate() {
  const QFileInfo current(GetTemplateLocation());
  const QString chosen = ChooseTemplateFile(current.absolutePath(), current.fileName());
  if (chosen.isEmpty() || chosen == GetTemplateLocation())
    return;
  if (CheckTemplate(chosen))
    SetTemplateLocation(chosen);
}

bool TFrm_ArcFlashLabelOptions::CheckTemplate(const QString &APath) {
  FTemplateAccepted = false;
  TMSWord word;
  if (!word.OpenDoc(APath))
    return false;
  TMSWordDoc &document = word.ActiveDoc();
  struct TClose {
    TMSWordDoc &Document;
    ~TClose() { Document.Close(); }
  } close{document};
  if (!TemplateHasBookmarks(document)) {
    ShowInfoMessage(GetArcFlashCommonMessage(2, 13));
    return false;
  }
  if (FLabelEdition >= 2 && document.BookmarkExists(QStringLiteral("HazardRiskCategory")))
    ShowInfoMessage(GetArcFlashCommonMessage(2, 19));
  CheckHeadlineBookmarks(document);
  FTemplateAccepted = CheckLabelTable(document);
  return FTemplateAccepted;
}

void TFrm_ArcFlashLabelOptions::CheckHeadlineBookmarks(TMSWordDoc &ADocument) {
  const int format = GetLabelFormat();
  if (format != 0 && format != 1)
    return;
  for (const char *name : {"Headline1", "Headline2", "Headline3"})
    if (!ADocument.BookmarkExists(QLatin1String(name))) {
      ShowInfoMessage(GetArcFlashCommonMessage(2, 14).replace(QStringLiteral("%s"), GetLabelFormatText()));
      return;
    }
}

bool TFrm_ArcFlashLabelOptions::CheckLabelTable(TMSWordDoc &ADocument) {
  if (ADocument.Tables().Count() == 0) {
    ShowInfoMessage(GetArcFlashCommonMessage(2, 17));
    return false;
  }
  const TLabelTableRule &rule = LabelTableRuleOf(GetLabelFormat());
  if (rule.Cells.empty() || ADocument.Tables().Items(1)->CellsExist(rule.Cells))
    return true;
  ShowInfoMessage(GetArcFlashCommonMessage(2, rule.Message));
  return false;
}

void TFrm_ArcFlashLabelOptions::ChangeLabelFormat(const QString &AFormatText) {
  if (ConfirmYesNo(GetArcFlashCommonMessage(2, 18).replace(QStringLiteral("%s"), AFormatText))) {
    const TDefaultTemplate &t = DefaultTemplateOf(GetLabelFormat());
    SetTemplateLocation(AddTrailingBackslash(GetTemplatesFolder()) +
                        QLatin1String(FLabelEdition >= 2 ? t.Later : t.Earlier));
  }
  FTemplateAccepted = false;
}

void TFrm_ArcFlashLabelOptions::But_TemplateDefaultClick() {
  const TDefaultTemplate &t = DefaultTemplateOf(2);
  SetTemplateLocation(AddTrailingBackslash(GetTemplatesFolder()) + QLatin1String(FLabelEdition >= 2 ? t.Later : t.Earlier));
}

void TFrm_ArcFlashLabelOptions::ShowInfoPage(const QString &AFileName, const QString &ATitle) {
  FViewer->setWindowTitle(ATitle);
  FViewer->Navigate(AddTrailingBackslash(GetProgramFolder()) + QStringLiteral("ArcFlashInfo/") + AFileName);
  FViewer->show();
}

void TFrm_ArcFlashLabelOptions::But_ViewCustomTemplateInfoClick() { ShowCustomTemplateInfo(); }

void TFrm_ArcFlashLabelOptions::But_ViewLabelFormatInfoClick() {
  ShowInfoPage(FLabelEdition >= 2 ? QStringLiteral("ArcFlashLabelFormats_2015.htm") : QStringLiteral("ArcFlashLabelFormats.htm"),
               QStringLiteral("Arc Flash Hazard Warning Label Formats"));
}

void TFrm_ArcFlashLabelOptions::But_OKClick() {
  if (!FTemplateAccepted && !CheckTemplate(GetTemplateLocation()))
    return;
  accept();
}

// ---- TFrm_ArcFlashLabelOptions_Main ----

TFrm_ArcFlashLabelOptions_Main::TFrm_ArcFlashLabelOptions_Main(QWidget *AOwner, int ABookmarkEdition)
    : TFrm_ArcFlashLabelOptions(AOwner), FBookmarkEdition(ABookmarkEdition),
      FLabelFormat(new TqvMessagesLookupComboBox(FormatRow())) {
  FLabelFormat->setObjectName(QStringLiteral("Cbo_LabelFormat_Main"));
  FLabelFormat->SetMessageType(12);
  FLabelFormat->SetMessageContext(LabelFormatContext);
  FLabelFormat->Loaded();
  FormatRow()->layout()->addWidget(FLabelFormat);
  SetLabelFormat(ProgramSettings.ArcFlashLabelFormat);
  SetTemplateLocation(ProgramSettings.ArcFlashLabelTemplate.Text());
  SetUnits(ProgramSettings.ArcFlashUnits);
  connect(FLabelFormat, qOverload<int>(&QComboBox::activated), this,
          &TFrm_ArcFlashLabelOptions_Main::Cbo_LabelFormat_MainChange);
}

bool TFrm_ArcFlashLabelOptions_Main::TemplateHasBookmarks(TMSWordDoc &ADocument) {
  for (const QString &name : TArcFlashLabelBookmarkNames_Main(FBookmarkEdition))
    if (ADocument.BookmarkExists(name))
      return true;
  return false;
}

// The information pages are installation data.
QString TFrm_ArcFlashLabelOptions_Main::GetProgramFolder() const { return Folders::InstallDataFolder(); }

int TFrm_ArcFlashLabelOptions_Main::GetLabelFormat() const { return FLabelFormat->GetSelectedKey(); }

QString TFrm_ArcFlashLabelOptions_Main::GetLabelFormatText() const { return FLabelFormat->currentText(); }

QString TFrm_ArcFlashLabelOptions_Main::GetTemplatesFolder() const { return ProgramSettings.TemplateFolder.Text(); }

void TFrm_ArcFlashLabelOptions_Main::SetLabelFormat(int AFormat) { FLabelFormat->SetSelectedKey(AFormat & 0x7F); }

void TFrm_ArcFlashLabelOptions_Main::ShowCustomTemplateInfo() {
  ShowInfoPage(FBookmarkEdition >= 2 ? QStringLiteral("ArcFlashCustomLabels_2015.htm") : QStringLiteral("ArcFlashCustomLabels.htm"),
               QStringLiteral("Creating Custom Arc Flash Hazard Warning Label Templates"));
}

void TFrm_ArcFlashLabelOptions_Main::Cbo_LabelFormat_MainChange() { ChangeLabelFormat(GetLabelFormatText()); }

bool EditArcFlashLabelOptions(QWidget *AOwner, int ABookmarkEdition, int ALabelEdition,
                              TArcFlashLabelChoices &AChoices) {
  TFrm_ArcFlashLabelOptions_Main dialog(AOwner, ABookmarkEdition);
  dialog.SetLabelFormat(AChoices.Format);
  dialog.SetTemplateLocation(AChoices.Template);
  dialog.SetUnits(AChoices.Units);
  if (ALabelEdition > 0)
    dialog.SetLabelEdition(ALabelEdition);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  AChoices = {dialog.GetLabelFormat(), dialog.GetTemplateLocation(), dialog.GetUnits()};
  return true;
}

void InstallArcFlashOptionsEditor() {
  // Any owner but an arc-flash results window recognises templates by the first edition's
  // bookmark names.
  ArcFlashOptionsEditor() = [](QWidget *owner, TArcFlashLabelChoices &choices) {
    return EditArcFlashLabelOptions(owner, 1, 0, choices);
  };
}
