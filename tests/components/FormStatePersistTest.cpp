#include "components/FormStatePersist.h"

#include "foundation/Utils.h"
#include "platform/registry/IniFile.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QFile>

TEST(FormStatePersistRulesTest, RestoredExtent) {
  const struct {
    int Stored, Current, Desktop, Minimum, Maximum, Expected;
  } cases[] = {
      {0, 300, 1000, 0, 0, 300},    // nothing stored: the designed size stays
      {2000, 300, 1000, 0, 0, 1000}, // larger than the desktop
      {50, 300, 1000, 100, 0, 100},  {800, 300, 1000, 0, 600, 600}, {400, 300, 1000, 100, 600, 400},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TFormStatePersist::RestoredExtent(c.Stored, c.Current, c.Desktop, c.Minimum, c.Maximum), c.Expected)
        << c.Stored;
}

TEST(FormStatePersistRulesTest, PlacementOnTheDesktop) {
  const QRect desktop(0, 0, 1920, 1080);
  // Shown with its stored left beyond the desktop: its right edge meets the desktop's.
  EXPECT_EQ(TFormStatePersist::ClampToArea(QRect(2000, 100, 400, 300), desktop).topLeft(), QPoint(1520, 100));
  EXPECT_EQ(TFormStatePersist::ClampToArea(QRect(-20, -5, 400, 300), desktop).topLeft(), QPoint(0, 0));
  EXPECT_EQ(TFormStatePersist::ClampToArea(QRect(10, 1050, 400, 300), desktop).topLeft(), QPoint(10, 780));
  // Dragged off the left with 10 pixels left: 50 come back.
  EXPECT_EQ(TFormStatePersist::SnapToDesktop(QRect(-390, 100, 400, 300), desktop).topLeft(), QPoint(-350, 100));
  EXPECT_EQ(TFormStatePersist::SnapToDesktop(QRect(1900, -40, 400, 300), desktop).topLeft(), QPoint(1870, 0));
  EXPECT_EQ(TFormStatePersist::SnapToDesktop(QRect(100, 1060, 400, 300), desktop).topLeft(), QPoint(100, 1030));
  EXPECT_EQ(TFormStatePersist::CentreInOwner(QRect(0, 0, 201, 101), QRect(100, 100, 400, 300), desktop).topLeft(),
            QPoint(200, 200));
  EXPECT_EQ(TFormStatePersist::CentreInOwner(QRect(0, 0, 400, 300), QRect(-300, 0, 200, 100), desktop).topLeft(),
            QPoint(0, 0));
}

TEST(FormStatePersistRulesTest, KeepClearOfTheDesktopPanel) {
  const struct {
    QRect Form;
    TTaskbarInfo Taskbar;
    QPoint Expected;
  } cases[] = {
      {{100, 1020, 400, 300}, {false, {0, 1040, 1920, 40}, tpBottom}, {100, 990}},
      {{100, 900, 400, 300}, {false, {0, 1040, 1920, 40}, tpBottom}, {100, 900}},
      {{100, 10, 400, 300}, {false, {0, 0, 1920, 30}, tpTop}, {100, 30}},
      {{-380, 10, 400, 300}, {false, {0, 0, 60, 1080}, tpLeft}, {-290, 10}},
      {{1700, 10, 400, 300}, {false, {1860, 0, 60, 1080}, tpRight}, {1700, 10}},
      {{1830, 10, 400, 300}, {false, {1860, 0, 60, 1080}, tpRight}, {1810, 10}},
      {{100, 1020, 400, 300}, {}, {100, 1020}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TFormStatePersist::KeepClearOfTaskbar(c.Form, c.Taskbar, 1920).topLeft(), c.Expected)
        << c.Form.x() << "," << c.Form.y();
}

class FormStatePersistTest : public TempEnvTest {
protected:
  // A form named Frm_Test with its state component, restored as the form is made.
  std::unique_ptr<QDialog> MakeForm(const QString &section = QString()) {
    auto form = std::make_unique<QDialog>();
    form->setObjectName("Frm_Test");
    form->resize(300, 200);
    auto *persist = new TFormStatePersist(form.get());
    persist->SectionName = section;
    persist->Loaded();
    return form;
  }
  TFormStatePersist *Persist(QDialog &form) { return form.findChild<TFormStatePersist *>(); }
  void Store(const QString &section, const QString &name, const QString &value) {
    const QString file = Persist(*MakeForm())->INIFileName();
    TIniFile ini(file);
    ini.WriteString(section, name, value);
    ini.UpdateFile();
  }
};

TEST_F(FormStatePersistTest, SavesOnCloseAndRestores) {
  {
    auto form = MakeForm();
    EXPECT_TRUE(Persist(*form)->INIFileName().startsWith(ConfigDir()));
    EXPECT_TRUE(QFile::exists(Persist(*form)->INIFileName()));
    form->show();
    form->resize(350, 250);
    form->close();
  }
  TIniFile ini(Persist(*MakeForm())->INIFileName());
  EXPECT_EQ(ini.ReadInteger("Frm_Test", "Width", 0), 350);
  EXPECT_EQ(ini.ReadInteger("Frm_Test", "Height", 0), 250);
  EXPECT_EQ(ini.ReadInteger("Frm_Test", "WindowState", -9), 0);
  EXPECT_EQ(MakeForm()->size(), QSize(350, 250));
}

TEST_F(FormStatePersistTest, StoredStatesAndZeroHeight) {
  Store("Frm_Test", "Height", "0");
  Store("Frm_Test", "Width", "320");
  Store("Frm_Test", "WindowState", "1");
  auto form = MakeForm();
  EXPECT_EQ(form->height(), 200) << "a stored height of 0 keeps the designed height";
  EXPECT_EQ(form->width(), 320);
  EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
  Store("Frm_Test", "WindowState", "2");
  EXPECT_TRUE(MakeForm()->windowState() & Qt::WindowMaximized);
}

TEST_F(FormStatePersistTest, LastOfTwoFormsInOneSectionWins) {
  auto first = MakeForm("Shared");
  auto second = MakeForm("Shared");
  first->show();
  second->show();
  first->resize(410, 210);
  second->resize(420, 220);
  second->close();
  first->close();
  TIniFile ini(Persist(*MakeForm())->INIFileName());
  EXPECT_EQ(ini.ReadInteger("Shared", "Width", 0), 410);
}

TEST_F(FormStatePersistTest, ExtraValuesAndBooleans) {
  auto form = MakeForm();
  TFormStatePersist &persist = *Persist(*form);
  persist.WriteValue("Flag", true);
  persist.WriteValue("Off", false);
  persist.WriteValue("Ratio", 2.5);
  persist.WriteValue("Name", "abc");
  TIniFile ini(persist.INIFileName());
  EXPECT_EQ(ini.ReadString("Frm_Test", "Flag", ""), "-1");
  EXPECT_EQ(ini.ReadString("Frm_Test", "Off", ""), "0");
  EXPECT_TRUE(persist.ReadValue("Flag", false));
  EXPECT_FALSE(persist.ReadValue("Off", true));
  EXPECT_EQ(persist.ReadValue("Ratio", 0.0), 2.5);
  EXPECT_EQ(persist.ReadValue("Name", "x"), "abc");
  EXPECT_EQ(persist.ReadValue("Missing", 7), 7);
  persist.DeleteValue("Name");
  EXPECT_EQ(persist.ReadValue("Name", "x"), "x");

  int restoredWith = 0;
  auto next = std::make_unique<QDialog>();
  next->setObjectName("Frm_Test");
  auto *extra = new TFormStatePersist(next.get());
  extra->OnRestoreExtraData = [&](TFormStatePersist &sender) { restoredWith = sender.ReadValue("Flag", false) ? 1 : 2; };
  extra->OnSaveExtraData = [](TFormStatePersist &sender) { sender.WriteValue("Saved", 5); };
  extra->Loaded();
  EXPECT_EQ(restoredWith, 1);
  extra->Save();
  EXPECT_EQ(TIniFile(persist.INIFileName()).ReadInteger("Frm_Test", "Saved", 0), 5);
}

TEST_F(FormStatePersistTest, ReadOnlyFileIsNotWritten) {
  auto form = MakeForm();
  const QString file = Persist(*form)->INIFileName();
  QFile::setPermissions(file, QFile::ReadOwner);
  form->resize(333, 222);
  Persist(*form)->Save();
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(TIniFile(file).ReadInteger("Frm_Test", "Width", 0), 0);
}

TEST_F(FormStatePersistTest, CreateAtRunTimeRefusesOwners) {
  const struct {
    QObject *Owner;
    const char *Message;
  } cases[] = {{nullptr, "TFormStatePersist.Create: AOwner is not assigned."},
               {new QObject, "TFormStatePersist.Create: AOwner must be a TForm."}};
  for (const auto &c : cases) {
    std::unique_ptr<QObject> owned(c.Owner);
    try {
      TFormStatePersist::CreateAtRunTime(c.Owner);
      ADD_FAILURE() << c.Message;
    } catch (const EFormStatePersist &e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  QDialog form;
  form.setObjectName("Frm_Run");
  EXPECT_EQ(TFormStatePersist::CreateAtRunTime(&form)->INISectionName(), "Frm_Run");
}

#include "components/qvDPIHelper.h"

#include <QMenu>
#include <QStyleOptionMenuItem>

TEST(FormStatePersistRulesTest, ScalingByResolution) {
  for (const double dpi : {96.0, 144.0}) {
    QDialog form;
    form.setMinimumHeight(100);
    TFormStatePersist::ScaleConstraints(&form, dpi);
    EXPECT_EQ(form.minimumHeight(), dpi == 96.0 ? 100 : 150);
    EXPECT_EQ(TqvDPIMenuStyle::MenuItemHeight(dpi), dpi == 96.0 ? 20 : 30);
  }
  // Halves go to the even neighbour: 3 x 1.5 = 4.5 gives 4.
  EXPECT_EQ(ScaleToDpi(3, 144), 4);

  QDialog form;
  auto *menu = new QMenu(&form);
  menu->addAction("Open");
  menu->addSeparator();
  TqvDPIHelper helper(&form);
  helper.ScaleOwnerComponents(144);
  ASSERT_NE(helper.MenuStyle(), nullptr);
  QStyleOptionMenuItem item;
  item.menuItemType = QStyleOptionMenuItem::Normal;
  EXPECT_EQ(helper.MenuStyle()->sizeFromContents(QStyle::CT_MenuItem, &item, QSize(50, 10), menu).height(), 30);
  QStyleOptionMenuItem separator;
  separator.menuItemType = QStyleOptionMenuItem::Separator;
  EXPECT_NE(helper.MenuStyle()->sizeFromContents(QStyle::CT_MenuItem, &separator, QSize(50, 10), menu).height(), 30)
      << "a separator keeps the style's own drawing";
}
