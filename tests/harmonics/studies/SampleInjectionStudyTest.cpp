// The harmonic injection study of the shipped sample, run as a user runs it (Calculate,
// Harmonic Injection, a 7th-harmonic current source of 10 A on the grid infeed) on the real
// engine; the voltage stored for PRIMARY checked against the infeed's impedance at the 7th
// harmonic worked out by hand from the sample's data.
#include "harmonics/studies/StudyInjection.h"

#include "components/qvGrid.h"
#include "diagram/NetDiagWin.h"
#include "diagram/StudyQueue.h"
#include "foundation/BlobRoutines.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Utils.h"
#include "diagram/ResultForms.h"
#include "harmonics/studies/HarmonicWaveformInterface.h"
#include "components/listings/DllInterfacePrinter.h"
#include "harmonics/controls/HarmonicChart.h"
#include "harmonics/controls/PhasorChart.h"
#include "harmonics/controls/SpectrumCharts.h"
#include "harmonics/studies/HarmonicProfile.h"
#include "harmonics/studies/HarmonicWaveforms.h"
#include "platform/charts/ChartAxis.h"
#include "library/core/LibraryTables.h"
#include "network/StudyData.h"
#include "network/core/ElementRecords.h"
#include "network/Network.h"
#include "platform/tables/Database.h"
#include "office/foundation/DelimitedString.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/SampleLibraryKeys.h"
#include "tests/support/SampleLoadFlow.h"
#include "tests/support/SourcePaths.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

namespace {

using Complex = std::complex<double>;

constexpr int SpectrumKey = 40;

class SampleInjectionStudyTest : public SampleLoadFlowTest {
protected:
  void SetUp() override {
    SampleLoadFlowTest::SetUp();
    InstallInjectionStudyCommands();
  }
  void TearDown() override {
    RegisterStudyStarter(stHarmonicInjection, nullptr);
    RegisterResultForm(stHarmonicInjection, nullptr);
    SampleLoadFlowTest::TearDown();
  }
  static TFrm_StudyInjection *InjectionForm() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TFrm_StudyInjection *>(w); form && form->isVisible())
        return form;
    return nullptr;
  }
  // A current-injection key of the sample's library: 10 A of the 7th harmonic at 0 degrees, a
  // spectrum in amperes. Its library code.
  static int32_t AddSpectrumKey() {
    QByteArray spectrum;
    WriteIntegerToBlob(spectrum, 1, 0);
    WriteSingleToBlob(spectrum, 7, 4);
    WriteSingleToBlob(spectrum, 10, 8);
    WriteSingleToBlob(spectrum, 0, 12);
    return AddSampleLibraryKey(SpectrumKey, tcHarmonicData, 0, QStringLiteral("VSD-7TH"),
                               QStringLiteral("Drive, 10 A of the 7th harmonic"),
                               {{"INTVAL1", 0}, {"REALVAL1", 10.0}, {"EXTRADATA1", spectrum}});
  }
};

// The impedance PRIMARY shows at order h, in ohms: the grid infeed, 250 MVA at X/R 10 on the
// 100 MVA base with its reactance h times the fundamental's, and the loads, 0.72 MW at 0.95 pf
// in all, as a resistance beside a reactance h times theirs; the branches between add nothing
// worth counting (the cable's charging at the 7th is some 400 pu).
double PrimaryImpedanceOhms(int h) {
  const double zBase = 11.0 * 11.0 / 100;
  const Complex grid1 = std::polar(100.0 / 250, std::atan(10.0));
  const Complex grid(grid1.real(), h * grid1.imag());
  const Complex loads(0.72 / 100, -0.72 * std::tan(std::acos(0.95)) / 100 / h);
  return std::abs(1.0 / (1.0 / grid + loads)) * zBase;
}

// PRIMARY's profile: 11 kV with the 7th of the given volts; the chain's tip at t = 0 is the
// sum of the two phasors, sqrt(2) times each kilovolt magnitude at its angle; the export, the
// play and the print as the window gives them.
void CheckPrimaryProfile(THarmonicProfile &profile, double volts) {
  EXPECT_EQ(profile.lblFrequency->text(), "Fundamental Frequency: 50Hz");
  EXPECT_TRUE(profile.lblElementDetails->text().startsWith("Element Name: PRIMARY (")) << profile.lblElementDetails->text().toStdString();
  EXPECT_TRUE(profile.pnlNoFundamental->isHidden());
  const THarmonicResults &results = profile.Results();
  ASSERT_EQ(results.Count(), 2);
  EXPECT_NEAR(results.GetItem(1).KiloMagnitude, volts / 1000, 1e-6);
  double x = 0, y = 0;
  for (int j = 0; j < results.Count(); ++j) {
    const THarmonicFrequency &e = results.GetItem(j);
    x += std::sqrt(2.0) * e.KiloMagnitude * std::cos(e.Angle * std::numbers::pi / 180);
    y += std::sqrt(2.0) * e.KiloMagnitude * std::sin(e.Angle * std::numbers::pi / 180);
  }
  EXPECT_NEAR(profile.PhasorChart->Phasor(0, 1).EndX, x, 1e-4);
  EXPECT_NEAR(profile.PhasorChart->Phasor(0, 1).EndY, y, 1e-4);
  EXPECT_NEAR(profile.WaveformChart->BottomAxis().Maximum(), 20.02, 1e-9);
  // The magnitudes start in percent of the fundamental without it: the 7th alone.
  ASSERT_EQ(profile.MagnitudeChart->Bars().Count(), 2) << "the distortion and the 7th";
  EXPECT_NEAR(profile.MagnitudeChart->Bars().YValue(1) * profile.MagnitudeChart->Factor(), results.GetItem(1).Percent, 1e-4);

  const QStringList lines = profile.ExportLines(2);
  ASSERT_EQ(lines.size(), 2 + 2 + 2 + 1 + 2 + 513);
  EXPECT_EQ(lines[0], "Harmonic Profile - Frequency-domain and Time-domain data");
  EXPECT_EQ(lines[1], DoubleQuoteStr(profile.lblElementDetails->text()));
  EXPECT_EQ(lines[2], "Harmonic Number,Voltage (% of fundamental),Voltage (V),Voltage (kV),Phase (degrees)");
  EXPECT_TRUE(lines[3].startsWith("THD,"));
  EXPECT_TRUE(lines[4].startsWith("1,100,"));
  EXPECT_TRUE(lines[5].startsWith("7,"));
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "Periodic Waveform Data,,Phasor Diagram Data");
  EXPECT_EQ(lines[8], "Time (ms),Voltage (kV),Re (kV),Im (kV)");
  EXPECT_TRUE(lines[9].startsWith("0,")) << lines[9].toStdString();
  // The fields are joined by the list separator in use.
  const QChar separator = ListSeparator();
  SetListSeparator(QLatin1Char(';'));
  const QStringList semicolons = profile.ExportLines(1);
  SetListSeparator(separator);
  ASSERT_GE(semicolons.size(), 3);
  EXPECT_EQ(semicolons[2], "Harmonic Number;Voltage (% of fundamental);Voltage (V);Voltage (kV);Phase (degrees)");

  // A play draws the cycle point by point and leaves it whole; Stop ends it at the next point.
  profile.PlayStepMs = 0;
  profile.TBut_PlayClick();
  EXPECT_FALSE(profile.Playing());
  EXPECT_EQ(profile.WaveformChart->SeriesOf(0)->Count(), 512);
  QTimer::singleShot(0, &profile, [&profile] { profile.TBut_StopClick(); });
  profile.TBut_PlayClick();
  EXPECT_FALSE(profile.Playing());
  EXPECT_EQ(profile.WaveformChart->SeriesOf(0)->Count(), 512);
  profile.resize(1000, 560);
  QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
  profile.grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_profile_waveforms.png");
  profile.PCtrl_HarmonicProfile->setCurrentWidget(profile.tabSpectrums);
  EXPECT_TRUE(profile.TBut_Play->isHidden());
  profile.grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_profile_spectrums.png");

  // The print: graph kind 8 without a legend; a choice outside 0 to 2 prints all four.
  std::optional<TGraphPrintRequest> asked;
  profile.PrintRoutine = [&](const TGraphPrintRequest &request) { asked = request; };
  profile.Tbut_Print->click();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->Value, 8);
  EXPECT_FALSE(asked->Legend);
  const auto page = [&](int choice) {
    QImage image(800, 750, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter canvas(&image);
    asked->GraphRoutine(canvas, 0, choice, false, 1.0, image.rect());
    return image;
  };
  const QImage all = page(2);
  EXPECT_EQ(page(5), all);
  all.save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_profile_print.png");
}

} // namespace

TEST_F(SampleInjectionStudyTest, ASourceOnTheInfeedRaisesPrimarysVoltageByItsImpedance) {
  TNetDiagWin *window = RunLoadFlow();
  ASSERT_NE(window, nullptr);
  const int32_t key = AddSpectrumKey();
  Boxes.Clear();
  Main->RunCommand(QStringLiteral("m_5_4"));
  TFrm_StudyInjection *form = InjectionForm();
  ASSERT_NE(form, nullptr) << BoxTexts(Boxes);
  form->DBEd_StudyTitle->setText(QStringLiteral("Drive at the infeed"));
  emit form->DBEd_StudyTitle->textEdited(form->DBEd_StudyTitle->text());
  ASSERT_NE(form->Sources().AddSource(tcSynchronousMachine, 1, false, 0, 1.0f, key, 1), nullptr);
  form->RefreshSourceGrid();
  form->Waveforms().AddHarmonicWaveform(tcBusbar, 1);
  form->RefreshWaveformGrid();
  QDir().mkpath(QString::fromUtf8(sourcepaths::RenderDir()));
  form->grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_injection_setup.png");
  EXPECT_EQ(form->Sg_InjSum->GetCellText(3, 1), "GRID");
  form->But_Run->click();
  Settle();
  ASSERT_EQ(InjectionForm(), nullptr);
  // The diagram's harmonic track bar cannot step through the orders yet, and says so.
  for (const QString &text : Boxes.Texts())
    if (text != QLatin1String("The harmonic orders of the results cannot be stepped through in this version."))
      ADD_FAILURE() << "message shown: " << text.toStdString();

  TTable sr(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::SR, SampleNet, SampleState));
  sr.SetReadOnly(true);
  sr.Open();
  ASSERT_TRUE(sr.FindKey({SampleNet, SampleState, stHarmonicInjection, 1, 0, 0}));
  EXPECT_EQ(sr.FieldByName("INTVAL1").AsInteger(), 1);
  EXPECT_FALSE(sr.FieldByName("LISTING_1").AsBytes().isEmpty());
  EXPECT_FALSE(sr.FieldByName("CSVLIST_1").AsBytes().isEmpty());

  TTable er(QString(WorkingDBAlias), WorkingTableName(TNetworkTableKind::ER, SampleNet, SampleState));
  er.SetReadOnly(true);
  er.Open();
  ASSERT_TRUE(er.FindKey({SampleNet, SampleState, stHarmonicInjection, 1, 0, tcBusbar, 1, 0, 0}));
  const QByteArray items = er.FieldByName("EXTRADATA").AsBytes();
  ASSERT_EQ(items.size(), 16);
  // 10 A into |Z(7)| ohms per phase: line to line sqrt(3) times that.
  const double expected = std::sqrt(3.0) * 10 * PrimaryImpedanceOhms(7);
  const float volts = qFromLittleEndian<float>(items.constData() + 8);
  EXPECT_NEAR(volts, expected, 0.02 * expected);
  EXPECT_NEAR(qFromLittleEndian<float>(items.constData()), expected / 1000, 0.02 * expected / 1000);
  // The distortion at PRIMARY: the 7th against 11 kV.
  EXPECT_NEAR(er.FieldByName("REALVAL1").AsFloat(), volts / 11000 * 100, 0.05);

  // The waveform window came up with the results, showing PRIMARY's voltage: the 11 kV
  // fundamental with the 7th on it, over one 20 ms cycle.
  auto *waves = window->findChild<THarmonicWaveforms *>(QStringLiteral("HarmonicWaveforms"));
  ASSERT_NE(waves, nullptr);
  EXPECT_TRUE(waves->isVisible());
  ASSERT_EQ(waves->VChart->SeriesCount(), 1);
  const TLineSeries &wave = *waves->VChart->SeriesOf(0);
  double peak = 0;
  for (int i = 0; i < wave.Count(); ++i)
    peak = std::max(peak, wave.YValue(i));
  const double fundamental = Real(tcBusbar, 1, 2) * 1000;
  EXPECT_LE(peak, std::sqrt(2.0) * (fundamental + volts) * 1.001);
  EXPECT_GE(peak, std::sqrt(2.0) * (fundamental - volts) * 0.999);
  EXPECT_NEAR(waves->VChart->BottomAxis().Maximum(), 20.02, 1e-6);
  waves->grab().save(QString::fromUtf8(sourcepaths::RenderDir()) + "/harmonic_waveforms_sample.png");

  // The source's own row: the net current the infeed takes in.
  ASSERT_TRUE(er.FindKey({SampleNet, SampleState, stHarmonicInjection, 1, 0, tcSynchronousMachine, 1, 0, 0}));
  EXPECT_EQ(er.FieldByName("EXTRADATA").AsBytes().size(), 8);

  // PRIMARY's pop-up menu offers its harmonic profile, which opens on the same results.
  const TDrawElementRec *primary = window->Network()->DrawRecords->FindElement(tcBusbar, 1);
  ASSERT_NE(primary, nullptr);
  QTest::mouseClick(window, Qt::RightButton, {},
                    window->View().ToClient(QPoint(primary->SymbolX + primary->Width / 2, primary->SymbolY + primary->Height / 2)));
  QAction *item = window->PopupMenu()->findChild<QAction *>(QStringLiteral("miHarmonicProfile"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isVisible());
  window->PopupMenu()->hide();
  bool checked = false;
  TModalDialogAnswerer answer([&](QDialog &dialog) {
    auto *profile = qobject_cast<THarmonicProfile *>(&dialog);
    ASSERT_NE(profile, nullptr);
    CheckPrimaryProfile(*profile, volts);
    checked = true;
    profile->close();
  });
  item->trigger();
  EXPECT_TRUE(checked);
}
