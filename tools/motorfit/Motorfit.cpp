#include "tools/motorfit/Motorfit.h"

#include "components/FormStatePersist.h"
#include "components/ValidatedEdits.h"
#include "foundation/KavroInfo.h"
#include "foundation/MessageBoxes.h"
#include "tools/common/ToolProgram.h"
#include "foundation/Utils.h"
#include "foundation/WindowsInfo.h"
#include "harmonics/controls/IMChartPanel.h"
#include "interchange/import/LibImport.h"
#include "interchange/import/forms/ImportConvertForm.h"
#include "library/check/LibSelect.h"
#include "office/foundation/DelimitedString.h"
#include "platform/base/CodePage.h"
#include "platform/base/WholeFile.h"
#include "tools/motorfit/FrmDataPrint.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <complex>

namespace {

constexpr double StatorResistance = 0.005, StatorReactance = 0.08, MagnetisingReactance = 3.0;
constexpr double RoundingScale = 1e6;
constexpr int KeyNameLength = 12, DescriptionLength = 80;
constexpr int ImportFieldCount = 25;
const QString ImportFileName = QStringLiteral("IMLibData.csv");

// The seven impedances: their edits' names, their labels and the names their checks give.
struct TImpedanceRow {
  const char *Edit;
  const char *Label;
  const char *Quantity;
};
constexpr TImpedanceRow ImpedanceRows[] = {
    {"Ed_Rs", "Stator Resistance:", "stator resistance"},
    {"Ed_Xs", "Stator Reactance:", "stator reactance"},
    {"Ed_Xm", "Magnetising Reactance:", "magnetising reactance"},
    {"Ed_Xrs", "Stationary Rotor Reactance:", "stationary rotor reactance"},
    {"Ed_Rrs", "Stationary Rotor Resistance:", "stationary rotor resistance"},
    {"Ed_Xrr", "Rotor Running Reactance:", "running rotor reactance"},
    {"Ed_Rrr", "Rotor Running Resistance:", "running rotor resistance"},
};
// The order the derived values are compared and checked in: the rotor first.
constexpr TFrmMotorfit::TImpedance CheckOrder[] = {TFrmMotorfit::imXrs, TFrmMotorfit::imRrs, TFrmMotorfit::imXrr,
                                                   TFrmMotorfit::imRrr, TFrmMotorfit::imRs,  TFrmMotorfit::imXs,
                                                   TFrmMotorfit::imXm};

constexpr const char *InertiaUnits[] = {"kW.s / kVA",  "2 Pole GD²",  "2 Pole GR²",  "4 Pole GD²", "4 Pole GR²",
                                        "6 Pole GD²",  "6 Pole GR²",  "8 Pole GD²",  "8 Pole GR²", "10 Pole GD²",
                                        "10 Pole GR²", "12 Pole GD²", "12 Pole GR²"};

// Rounded to six decimals, halves to even.
double RoundToSixDecimals(double AValue) { return std::nearbyint(AValue * RoundingScale) / RoundingScale; }

// The demonstration chart of page 1: the current and torque of a typical motor against speed,
// with the four figures marked, drawn rather than shipped as a picture.
QPixmap DemonstrationGraph() {
  QPixmap picture(375, 351);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF plot(40, 20, 310, 290);
  p.setPen(QPen(Qt::black, 1.5));
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  const auto at = [&plot](double speed, double value) {
    return QPointF(plot.left() + speed * plot.width(), plot.bottom() - value / 6.5 * plot.height());
  };
  // A motor's circuit at 1 pu: its rotor resistance falls from standstill to running.
  const auto point = [](double speed) {
    const double slip = std::max(1 - speed, 1e-4);
    const double resistance = 0.04 + 0.02 * slip;
    const std::complex<double> rotor(resistance / slip, 0.12), magnetising(0, 3);
    const std::complex<double> current =
        1.0 / (std::complex<double>(0.005, 0.08) + magnetising * rotor / (magnetising + rotor));
    const std::complex<double> rotorCurrent = current * magnetising / (magnetising + rotor);
    return std::pair{std::abs(current), std::norm(rotorCurrent) * rotor.real()};
  };
  QPainterPath current, torque;
  for (int i = 0; i <= 200; ++i) {
    const double speed = i / 200.0 * 0.995;
    const auto [i1, t] = point(speed);
    if (i == 0) {
      current.moveTo(at(speed, i1));
      torque.moveTo(at(speed, t));
    } else {
      current.lineTo(at(speed, i1));
      torque.lineTo(at(speed, t));
    }
  }
  p.setPen(QPen(Qt::blue, 2));
  p.drawPath(current);
  p.setPen(QPen(Qt::red, 2));
  p.drawPath(torque);
  QFont font = p.font();
  font.setPointSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(at(0.02, point(0).first + 0.15), QStringLiteral("Is"));
  p.drawText(at(0.02, point(0).second + 0.15), QStringLiteral("Ts"));
  p.drawText(at(0.76, point(0.8).second + 0.2), QStringLiteral("Tp"));
  p.drawText(at(0.78, -0.35), QStringLiteral("vp"));
  p.setPen(QPen(Qt::black, 1, Qt::DashLine));
  p.drawLine(at(0.8, point(0.8).second), at(0.8, 0));
  font.setBold(false);
  font.setPointSize(9);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRectF(plot.left(), plot.bottom() + 18, plot.width(), 20), Qt::AlignCenter, QStringLiteral("Speed (pu)"));
  return picture;
}

} // namespace

TFrmMotorfit::TFrmMotorfit(QWidget *AParent) : QWidget(AParent), FWindowsInfo(std::make_unique<TWindowsInfo>()) {
  setObjectName(QStringLiteral("FrmMotorfit"));
  setWindowTitle(QStringLiteral("Induction Machine Data Modeller"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->addWidget(CreateInputsPage());
  PageControl1->addWidget(CreateOutputsPage());
  PageControl1->addWidget(CreateLibDataPage());

  But_Help = NamedButton(this, "But_Help", QStringLiteral("&Manual"));
  But_Help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
  But_Back = NamedButton(this, "But_Back", QStringLiteral("&Back"));
  But_Next = NamedButton(this, "But_Next", QStringLiteral("&Next"));
  But_Next->setDefault(true);
  But_Close = NamedButton(this, "But_Close", QStringLiteral("Close"));
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(But_Help);
  bottom->addStretch();
  bottom->addWidget(But_Back);
  bottom->addWidget(But_Next);
  bottom->addWidget(But_Close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(bottom);

  connect(But_Next, &QPushButton::clicked, this, [this] { But_NextClick(); });
  connect(But_Back, &QPushButton::clicked, this, [this] { But_BackClick(); });
  connect(But_Close, &QPushButton::clicked, this, &QWidget::close);
  connect(But_Help, &QPushButton::clicked, this, [this] { But_HelpClick(); });
  connect(But_Refresh, &QPushButton::clicked, this, [this] { AcceptDerivedValues(); });
  connect(But_PrintGraphs, &QPushButton::clicked, this, [this] { But_PrintGraphsClick(); });
  connect(But_FileSelect, &QPushButton::clicked, this, [this] { But_FileSelectClick(); });
  connect(Cb_InertiaUnits, &QComboBox::activated, this, [this] { Cb_InertiaUnitsChange(); });

  // FormCreate; the program loaded the suite's registry options before it made the window.
  FChartPanel = std::make_unique<TIMChartPanel>(Panel4);
  auto *persist = new TFormStatePersist(this);
  persist->Resize = false;
  persist->Loaded();
  ShowPage(pgInputs);
  setFixedSize(sizeHint().expandedTo(QSize(594, 456)));
}

TFrmMotorfit::~TFrmMotorfit() = default;

QWidget *TFrmMotorfit::CreateInputsPage() {
  Tab_Inputs = new QWidget(this);
  Tab_Inputs->setObjectName(QStringLiteral("Tab_Inputs"));
  auto *inputs = new QGroupBox(QStringLiteral("Input Values"), Tab_Inputs);
  auto *form = new QFormLayout(inputs);
  Ed_Is = BlankableFloatEdit(inputs, "Ed_Is");
  Ed_Ts = BlankableFloatEdit(inputs, "Ed_Ts");
  Ed_Tp = BlankableFloatEdit(inputs, "Ed_Tp");
  Ed_sp = BlankableFloatEdit(inputs, "Ed_sp");
  form->addRow(QStringLiteral("Locked Rotor Current (pu):"), Ed_Is);
  form->addRow(QStringLiteral("Locked Rotor Torque (pu):"), Ed_Ts);
  form->addRow(QStringLiteral("Breakdown Torque (pu):"), Ed_Tp);
  form->addRow(QStringLiteral("Speed at Peak Torque (pu):"), Ed_sp);
  auto *key = new QGroupBox(QStringLiteral("Graph Key"), Tab_Inputs);
  auto *grid = new QGridLayout(key);
  const std::pair<const char *, const char *> symbols[] = {{"Is", "= locked rotor current"},
                                                           {"Ts", "= locked rotor torque"},
                                                           {"Tp", "= breakdown torque"},
                                                           {"vp", "= speed at peak torque"}};
  for (int row = 0; row < 4; ++row) {
    auto *symbol = new QLabel(QLatin1String(symbols[row].first), key);
    QFont font = symbol->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    symbol->setFont(font);
    grid->addWidget(symbol, row, 0);
    grid->addWidget(new QLabel(QLatin1String(symbols[row].second), key), row, 1);
  }
  auto *image = new QLabel(Tab_Inputs);
  image->setObjectName(QStringLiteral("Image1"));
  image->setPixmap(DemonstrationGraph());
  image->setToolTip(QStringLiteral("Demonstration Graph - showing Is, Tp, Ts & sp"));
  auto *left = new QVBoxLayout;
  left->addWidget(inputs);
  left->addWidget(key);
  left->addStretch();
  auto *row = new QHBoxLayout(Tab_Inputs);
  row->addLayout(left);
  row->addWidget(image, 0, Qt::AlignTop);
  return Tab_Inputs;
}

QWidget *TFrmMotorfit::CreateOutputsPage() {
  Tab_Outputs = new QWidget(this);
  Tab_Outputs->setObjectName(QStringLiteral("Tab_Outputs"));
  Panel4 = new QWidget(Tab_Outputs);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setFixedSize(400, 337);
  auto *derived = new QGroupBox(QStringLiteral("Derived Values (pu)"), Tab_Outputs);
  auto *form = new QFormLayout(derived);
  for (int i = 0; i < ImpedanceCount; ++i) {
    Ed_Z[size_t(i)] = BlankableFloatEdit(derived, ImpedanceRows[i].Edit);
    form->addRow(QLatin1String(ImpedanceRows[i].Label), Ed_Z[size_t(i)]);
  }
  But_Refresh = NamedButton(derived, "But_Refresh", QStringLiteral("Refresh Graph"));
  form->addRow(But_Refresh);
  But_PrintGraphs = NamedButton(Tab_Outputs, "But_PrintGraphs", QStringLiteral("Print Graphs and Data"));
  auto *right = new QVBoxLayout;
  right->addWidget(derived);
  right->addWidget(But_PrintGraphs);
  right->addStretch();
  auto *row = new QHBoxLayout(Tab_Outputs);
  row->addWidget(Panel4, 0, Qt::AlignTop);
  row->addLayout(right);
  return Tab_Outputs;
}

QWidget *TFrmMotorfit::CreateLibDataPage() {
  Tab_LibData = new QWidget(this);
  Tab_LibData->setObjectName(QStringLiteral("Tab_LibData"));
  auto *intro = new QLabel(QStringLiteral("If you want to save this dataset to an KAVRO library then complete the "
                                          "information below and click the Save button."),
                           Tab_LibData);
  intro->setObjectName(QStringLiteral("Label10"));
  intro->setWordWrap(true);
  intro->setStyleSheet(QStringLiteral("color: maroon"));
  Ed_LibName = new QLineEdit(Tab_LibData);
  Ed_LibName->setObjectName(QStringLiteral("Ed_LibName"));
  Ed_LibName->setReadOnly(true);
  But_FileSelect = NamedButton(Tab_LibData, "But_FileSelect", QStringLiteral("..."));
  auto *library = new QHBoxLayout;
  library->addWidget(Ed_LibName, 1);
  library->addWidget(But_FileSelect);
  Ed_LibKey = new QLineEdit(Tab_LibData);
  Ed_LibKey->setObjectName(QStringLiteral("Ed_LibKey"));
  Ed_LibKey->setMaxLength(KeyNameLength);
  Ed_LibDesc = new QLineEdit(Tab_LibData);
  Ed_LibDesc->setObjectName(QStringLiteral("Ed_LibDesc"));
  Ed_LibDesc->setMaxLength(DescriptionLength);
  Ed_MVA = BlankableFloatEdit(Tab_LibData, "Ed_MVA");
  Ed_MW = BlankableFloatEdit(Tab_LibData, "Ed_MW");
  Ed_kV = BlankableFloatEdit(Tab_LibData, "Ed_kV");
  Ed_Hz = BlankableFloatEdit(Tab_LibData, "Ed_Hz");
  Ed_Hz->SetValue(50.0);
  Cb_InertiaUnits = new QComboBox(Tab_LibData);
  Cb_InertiaUnits->setObjectName(QStringLiteral("Cb_InertiaUnits"));
  for (const char *units : InertiaUnits)
    Cb_InertiaUnits->addItem(QString::fromUtf8(units));
  Cb_InertiaUnits->setMaxVisibleItems(int(std::size(InertiaUnits)));
  Cb_InertiaUnits->setCurrentIndex(-1);
  Lab_Inertia = new QLabel(QStringLiteral("Inertia:"), Tab_LibData);
  Lab_Inertia->setObjectName(QStringLiteral("Lab_Inertia"));
  Ed_Inertia = BlankableFloatEdit(Tab_LibData, "Ed_Inertia");
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Library Name:"), library);
  form->addRow(QStringLiteral("Library Key:"), Ed_LibKey);
  form->addRow(QStringLiteral("Description (optional):"), Ed_LibDesc);
  form->addRow(QStringLiteral("Rating (MVA):"), Ed_MVA);
  form->addRow(QStringLiteral("Power Rating (MW):"), Ed_MW);
  form->addRow(QStringLiteral("Voltage Rating (kV):"), Ed_kV);
  form->addRow(QStringLiteral("Frequency (Hz):"), Ed_Hz);
  form->addRow(QStringLiteral("Inertia Units:"), Cb_InertiaUnits);
  form->addRow(Lab_Inertia, Ed_Inertia);
  Memo1 = new QPlainTextEdit(Tab_LibData);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Lab_Progress = new QLabel(Tab_LibData);
  Lab_Progress->setObjectName(QStringLiteral("Lab_Progress"));
  ProgressBar1 = new QProgressBar(Tab_LibData);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  auto *column = new QVBoxLayout(Tab_LibData);
  column->addWidget(intro);
  column->addLayout(form);
  column->addWidget(Memo1, 1);
  column->addWidget(Lab_Progress);
  column->addWidget(ProgressBar1);
  return Tab_LibData;
}

// Enter presses Next wherever the focus is, as the window's default button.
void TFrmMotorfit::keyPressEvent(QKeyEvent *AEvent) {
  if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && But_Next->isEnabled()) {
    But_Next->click();
    return;
  }
  QWidget::keyPressEvent(AEvent);
}

int TFrmMotorfit::Page() const { return PageControl1->currentIndex(); }

// The page show handlers: the Next button's caption, Back, and the control that takes the focus.
void TFrmMotorfit::ShowPage(TPage APage) {
  PageControl1->setCurrentIndex(APage);
  But_Next->setText(APage == pgLibData ? QStringLiteral("Save") : QStringLiteral("Next"));
  But_Back->setEnabled(APage != pgInputs);
  QWidget *focus[] = {Ed_Is, Ed_Z[imRs], But_FileSelect};
  focus[APage]->setFocus();
}

bool TFrmMotorfit::CheckValue(TqvFloatEdit *AEdit, const QString &AQuantity, double ALimit) {
  if (AEdit->Value() > ALimit)
    return true;
  MessageDialog(TMessageKind::Warning,
                QStringLiteral("Please ensure that ") + AQuantity + QStringLiteral(" is greater than ") +
                    FloatToGeneral(ALimit, 15),
                mbOK);
  AEdit->setFocus();
  AEdit->selectAll();
  return false;
}

bool TFrmMotorfit::CheckAll(std::initializer_list<std::pair<TqvFloatEdit *, const char *>> AChecks, double ALimit) {
  for (const auto &check : AChecks)
    if (!CheckValue(check.first, QLatin1String(check.second), ALimit))
      return false;
  return true;
}

bool TFrmMotorfit::InputsChanged() const {
  return !FloatsEqual(Ed_Is->Value(), FIs, 0) || !FloatsEqual(Ed_Ts->Value(), FTs, 0) ||
         !FloatsEqual(Ed_Tp->Value(), FTp, 0) || !FloatsEqual(Ed_sp->Value(), 1 - FSlip, 0);
}

bool TFrmMotorfit::DerivedValuesChanged() const {
  for (TImpedance z : CheckOrder)
    if (!FloatsEqual(Ed_Z[z]->Value(), FZ[z], 0))
      return true;
  return false;
}

bool TFrmMotorfit::DeriveValues() {
  const bool valid = CheckAll({{Ed_Is, "locked rotor current"},
                               {Ed_Ts, "locked rotor torque"},
                               {Ed_Tp, "breakdown torque"},
                               {Ed_sp, "speed at peak torque"}},
                              0) &&
                     Ed_sp->Value() < 1;
  if (!valid) {
    if (FloatGreaterOrEqual(Ed_sp->Value(), 1.0)) {
      ShowInfoMessage(QStringLiteral("Please ensure that the speed at peak torque is less than 1.0."));
      Ed_sp->setFocus();
    }
    return false;
  }
  if (!InputsChanged())
    return true;
  FZ[imRs] = StatorResistance;
  FZ[imXs] = StatorReactance;
  FZ[imXm] = MagnetisingReactance;
  FIs = Ed_Is->Value();
  FTs = Ed_Ts->Value();
  FTp = Ed_Tp->Value();
  const double sp = Ed_sp->Value();
  FSlip = 1 - sp;
  FZ[imXrr] = 1 / (2 * FTp) - FZ[imXs];
  FZ[imXrs] = 1 / FIs - FZ[imXs];
  FZ[imRrr] = (FZ[imXs] + FZ[imXrr]) * (1 - sp);
  FZ[imRrs] = FTs / (FIs * FIs);
  RoundAndShow();
  return true;
}

TIMEquivalentCircuit TFrmMotorfit::Circuit() const { return motorfit::CircuitOf({FZ.begin(), FZ.end()}); }

void TFrmMotorfit::RoundAndShow() {
  for (int i = 0; i < ImpedanceCount; ++i) {
    FZ[size_t(i)] = RoundToSixDecimals(FZ[size_t(i)]);
    Ed_Z[size_t(i)]->SetValue(FZ[size_t(i)]);
  }
  FChartPanel->UpdateProfiles(nullptr, nullptr, TComplex(1, 0), Circuit());
}

bool TFrmMotorfit::AcceptDerivedValues() {
  bool accepted = true;
  if (DerivedValuesChanged()) {
    for (TImpedance z : CheckOrder)
      if (!CheckValue(Ed_Z[z], QLatin1String(ImpedanceRows[z].Quantity), 0)) {
        accepted = false;
        break;
      }
    if (accepted) {
      for (int i = 0; i < ImpedanceCount; ++i)
        FZ[size_t(i)] = Ed_Z[size_t(i)]->Value();
      RoundAndShow();
    }
  }
  But_PrintGraphs->setEnabled(accepted);
  return accepted;
}

bool TFrmMotorfit::LibraryDataValid() {
  const auto refuse = [](const QString &AText, QWidget *AFocus) {
    MessageDialog(TMessageKind::Warning, AText, mbOK);
    AFocus->setFocus();
    return false;
  };
  if (FLibName.trimmed().isEmpty())
    return refuse(QStringLiteral("Please select a library to add your data to."), But_FileSelect);
  if (Ed_LibKey->text().trimmed().isEmpty())
    return refuse(QStringLiteral("Please specify the library key name."), Ed_LibKey);
  if (Cb_InertiaUnits->currentIndex() < 0)
    return refuse(QStringLiteral("Please specify how the inertia is defined."), Cb_InertiaUnits);
  return CheckValue(Ed_MVA, QStringLiteral("rating (MVA)"), Ed_MW->Value()) &&
         CheckAll({{Ed_MW, "power rating"}, {Ed_kV, "voltage rating"}, {Ed_Hz, "frequency"}, {Ed_Inertia, "inertia"}},
                  0);
}

QStringList TFrmMotorfit::ImportLines() const {
  TDelimitedString header;
  header.SetText(QString(2, ListSeparator()));
  header.SetStrField(0, QStringLiteral("KAVRO library import file"));
  header.SetStrField(1, QStringLiteral("3.3.0"));
  header.SetStrField(2, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
  TDelimitedString key;
  key.SetText(QString(ImportFieldCount - 1, ListSeparator()));
  const auto number = [](double AValue) { return FloatToGeneral(AValue, 15); };
  const std::pair<int, QString> fields[] = {
      {0, QStringLiteral("IndMachine")},
      {1, Ed_LibKey->text()},
      {4, Ed_LibDesc->text()},
      {9, QStringLiteral("1")},
      {10, Ed_MVA->text()},
      {11, Ed_MW->text()},
      {12, Ed_kV->text()},
      {13, Ed_Hz->text()},
      {14, QString::number(Cb_InertiaUnits->currentIndex() + 1)},
      {15, Ed_Inertia->text()},
      {16, QStringLiteral("1")},
      {17, number(FZ[imRs])},
      {18, number(FZ[imXs])},
      {19, number(FZ[imXm])},
      {20, QStringLiteral("0")},
      {21, number(FZ[imRrs])},
      {22, number(FZ[imXrs])},
      {23, number(FZ[imRrr])},
      {24, number(FZ[imXrr])},
  };
  for (const auto &field : fields)
    key.SetStrField(field.first, field.second);
  return {header.Text(), key.Text()};
}

void TFrmMotorfit::SaveToLibrary() {
  Memo1->setStyleSheet(QString());
  try {
    const QString fileName = QDir(FWindowsInfo->TempFolder()).filePath(ImportFileName);
    const QByteArray bytes = ToWindows1252(ImportLines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (QString reason; !WriteWholeFile(fileName, bytes, &reason))
      throw Exception(QStringLiteral("Cannot write %1: %2").arg(fileName, reason));
    const TLibImportOutput output = WidgetImportOutput(Memo1, Lab_Progress, ProgressBar1);
    TLibImport importer;
    importer.Configure(fileName, FLibName, FLibFolder, &output, TLibImport::emAsk, TLibImport::nmAsk, true);
    if (!importer.LoadData()) {
      MessageDialog(TMessageKind::Warning, QStringLiteral("Errors loading library data"), mbOK);
    } else if (!importer.ValidateData()) {
      MessageDialog(TMessageKind::Warning, QStringLiteral("Errors validating library data"), mbOK);
    } else if (!importer.WriteData()) {
      MessageDialog(TMessageKind::Warning, QStringLiteral("Errors writing library data"), mbOK);
    } else {
      MessageDialog(TMessageKind::Confirmation, QStringLiteral("Data successfully saved to KAVRO library"), mbOK);
    }
  } catch (const std::exception &e) {
    ShowErrorMessage(MessageOf(e));
  }
}

void TFrmMotorfit::But_NextClick() {
  switch (Page()) {
  case pgInputs:
    if (DeriveValues()) {
      ShowPage(pgOutputs);
      AcceptDerivedValues();
    }
    break;
  case pgOutputs:
    if (AcceptDerivedValues())
      ShowPage(pgLibData);
    break;
  default:
    if (LibraryDataValid())
      SaveToLibrary();
    break;
  }
}

void TFrmMotorfit::But_BackClick() {
  if (Page() != pgInputs)
    ShowPage(TPage(Page() - 1));
}

void TFrmMotorfit::But_FileSelectClick() {
  QString name, folder;
  if (!SelectLibrary(name, folder, false))
    return;
  FLibName = name;
  FLibFolder = folder;
  Ed_LibName->setText(folder + name);
}

void TFrmMotorfit::But_PrintGraphsClick() {
  motorfit::TFrm_DataPrint page;
  page.SetData({FZ.begin(), FZ.end()});
  page.Preview();
}

void TFrmMotorfit::Cb_InertiaUnitsChange() {
  Lab_Inertia->setText(Cb_InertiaUnits->currentIndex() == 0 ? QStringLiteral("Inertia Constant, H:")
                                                            : QStringLiteral("Inertia (kg.m²):"));
}

void TFrmMotorfit::But_HelpClick() {
  QString manual;
  try {
    const TKavroInfo info(false);
    manual = QDir(info.InstallFolder() + QStringLiteral("Manuals")).filePath(QStringLiteral("MotorfitManual.pdf"));
  } catch (const std::exception &) {
    // Without the suite installed there is no manual, and a missing manual does nothing.
    return;
  }
  if (QFileInfo(manual).isFile())
    OpenWithAssociatedApp(manual);
}
