// The missing-image notice on its own: where it sits, what it says, and that
// only its timer closes it.
#include "platform/display/screen.h"
#include "saver/frmFileError.h"
#include "startup/helpers.h"
#include "tests/support/fake_clock.h"
#include "tests/support/toolkit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Each test schedules its steps first and then blocks in ShowModal until the notice closes. The
// notice object outlives its window, so its properties can still be read afterwards.
class Notice : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureApplication(); }
  testing_support::FakeClock clock;
};

TEST_F(Notice, SaysThePictureIsMissingInTheMiddleOfTheScreen) {
  frmFileError notice;
  // Closes the notice from code well before its own two seconds, as only the layout matters here.
  clock.At(100, [&] { notice.Unload(); });
  notice.ShowModal();
  EXPECT_EQ(notice.Panel3D1.Caption(), "\nThe selected image file could not be found.\nBlanking screen.");
  // Sizes are in twips but land on whole pixels, hence the tolerance of one pixel throughout.
  EXPECT_NEAR(notice.Width(), 5265, platform::TwipsPerPixel());
  EXPECT_NEAR(notice.Height(), 1725, platform::TwipsPerPixel());
  EXPECT_NEAR(notice.Left(), RoundHalfEven((platform::ScreenWidthTwips() - notice.Width()) / 2.0),
              platform::TwipsPerPixel());
  EXPECT_NEAR(notice.Top(), RoundHalfEven((platform::ScreenHeightTwips() - notice.Height()) / 2.0),
              platform::TwipsPerPixel());
  EXPECT_EQ(notice.BackColor(), forms::RGB(192, 192, 192));
  EXPECT_EQ(notice.Panel3D1.BackColor(), forms::RGB(224, 224, 224));
  EXPECT_EQ(notice.Panel3D1.ForeColor(), forms::RGB(0, 0, 128));
  EXPECT_DOUBLE_EQ(notice.Panel3D1.FontSize(), 9.75);
  // The panel sits centred across the notice: 105 on the left plus 5055 of width leaves 5265 -
  // 5160 = 105 on the right.
  EXPECT_NEAR(notice.Panel3D1.Left(), 105, platform::TwipsPerPixel());
  EXPECT_NEAR(notice.Panel3D1.Width(), 5055, platform::TwipsPerPixel());
  EXPECT_NEAR(notice.Panel3D1.Height(), 1485, platform::TwipsPerPixel());
}

TEST_F(Notice, ClosesItselfAfterTwoSecondsAndNotBeforeWhateverTheInput) {
  frmFileError notice;
  const double start = clock.NowMs();
  bool upBeforeTwoSeconds = false;
  clock.At(300, [&] {
    QWidget* w = notice.widget();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    for (QEvent* e : std::initializer_list<QEvent*>{&escape, &enter, &letter, &click}) {
      // Each event goes to the focused control and then to the window itself, so neither can hide
      // a handler in the other. Sending does not consume the event, so it can be used twice.
      QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, e);
      QApplication::sendEvent(w, e);
    }
    w->close();  // closing from outside (a window manager) is refused too
  });
  // Five milliseconds before the end; kept in a flag because the window is gone once ShowModal
  // returns.
  clock.At(1995, [&] { upBeforeTwoSeconds = notice.IsLoaded() && notice.Visible(); });
  notice.ShowModal();
  EXPECT_TRUE(upBeforeTwoSeconds);
  // Checks both sides: had any of the input at 300 ms closed the notice or restarted its timer,
  // the end would be near 300 or 2300 ms.
  EXPECT_NEAR(clock.NowMs() - start, 2000, clock.step);
  EXPECT_FALSE(notice.Visible());
}

}  // namespace
