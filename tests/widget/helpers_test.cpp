// Centring windows and parking the pointer, on the offscreen screen.
#include "platform/display/screen.h"
#include "platform/forms/window.h"
#include "startup/helpers.h"
#include "toolkit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

class Helpers : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureApplication(); }
};

struct CenterCase {
  const char* name;
  int width, height;  // twips
  int top, left;      // twips, as the arithmetic gives them
};

TEST_F(Helpers, CenterFormPutsTheWindowInTheMiddleAndNeverOffTheTopOrLeft) {
  // The offscreen screen: 800 x 800 pixels at 96 DPI, 12000 x 12000 twips.
  ASSERT_EQ(platform::ScreenWidthTwips(), 12000);
  ASSERT_EQ(platform::ScreenHeightTwips(), 12000);
  const double onePixel = platform::TwipsPerPixel();
  for (const CenterCase& c : {CenterCase{"small", 4515, 2025, 4988, 3742},
                              CenterCase{"taller than the screen", 3000, 13500, 0, 4500},
                              CenterCase{"wider than the screen", 13500, 2010, 4995, 0}}) {
    forms::Window w;
    w.Move(150, 150, c.width, c.height);
    CenterForm(w);
    // Positions land on whole pixels, so they are read back to the pixel.
    EXPECT_NEAR(w.Top(), c.top, onePixel) << c.name;
    EXPECT_NEAR(w.Left(), c.left, onePixel) << c.name;
  }
}

TEST_F(Helpers, CenterFormLeavesAMaximisedWindowWhereItIs) {
  forms::Window w;
  w.Move(150, 300, 3000, 2000);
  w.SetWindowState(forms::WindowState::Maximized);
  CenterForm(w);
  EXPECT_EQ(w.Left(), 150);
  EXPECT_EQ(w.Top(), 300);
}

TEST_F(Helpers, ParkCursorSendsThePointerToTheCornerAndRecordsTheScreenSize) {
  QScreen* screen = QGuiApplication::primaryScreen();
  for (int i = 0; i < 2; ++i) {
    ParkCursor();
    EXPECT_EQ(LastX, static_cast<float>(platform::ScreenWidthTwips()));
    EXPECT_EQ(LastY, static_cast<float>(platform::ScreenHeightTwips()));
    EXPECT_EQ(QCursor::pos(screen), screen->geometry().bottomRight());
  }
}

}  // namespace
