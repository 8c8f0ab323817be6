#include "protection/studies/RefVolt.h"

#include "tests/support/CatalogueFixture.h"
#include "tests/support/Controls.h"
#include "tests/support/ModalDialogs.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

class RefVoltTest : public CatalogueTest {
protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    WriteCatalogue("5\t8025\t63\tReference Voltage\n5\t8025\t64\tPlease enter the reference voltage (kV):\n");
  }
};

} // namespace

TEST_F(RefVoltTest, OkWaitsForAVoltageAboveZero) {
  TRVForm form;
  form.Setup(0);
  EXPECT_EQ(form.windowTitle(), "Reference Voltage");
  auto *ok = Control<QPushButton>(form, "But_OK");
  auto *ed = Control<QLineEdit>(form, "Ed");
  const std::pair<const char *, bool> cases[] = {{"0", false}, {"11", true}, {"", false}, {"0.4", true}};
  for (const auto &[text, enabled] : cases) {
    ed->setText(text);
    EXPECT_EQ(ok->isEnabled(), enabled) << text;
  }
  form.reject();
  EXPECT_EQ(form.result(), 0);
}

TEST_F(RefVoltTest, TheConfirmedVoltageComesBack) {
  TModalDialogAnswerer answerer([](QDialog &dialog) {
    Control<QLineEdit>(dialog, "Ed")->setText("33");
    Control<QPushButton>(dialog, "But_OK")->click();
  });
  EXPECT_FLOAT_EQ(ShowRefVoltageForm(11), 33.0f);
}
