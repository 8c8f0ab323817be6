#include "foundation/KavroApplication.h"

#include "platform/base/Exception.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// An object whose event handler fails as a handler of the program may.
class TFailingReceiver : public QObject {
public:
  int Events = 0;
  bool event(QEvent *e) override {
    if (e->type() != QEvent::User)
      return QObject::event(e);
    ++Events;
    throw Exception(QStringLiteral("Not a valid number: abc"));
  }
};

} // namespace

// The failure of a handler comes to the user as a box; the program, the object and the next
// event go on.
TEST(KavroApplication, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
  TRecordedMessageBoxes boxes;
  TFailingReceiver receiver;
  QEvent event(QEvent::User);
  const auto deliver = [&] { return QCoreApplication::instance()->QCoreApplication::notify(&receiver, &event); };
  bool handled = true;
  EXPECT_NO_THROW(handled = DeliverGuarded(&receiver, &event, deliver));
  EXPECT_FALSE(handled);
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Kind, TMessageKind::Error);
  EXPECT_TRUE(boxes.Texts()[0].contains("Not a valid number: abc"));
  EXPECT_NO_THROW(DeliverGuarded(&receiver, &event, deliver));
  EXPECT_EQ(receiver.Events, 2);
  EXPECT_EQ(boxes.Requests().size(), 2u);
}
