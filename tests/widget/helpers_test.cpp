// Centring windows and parking the pointer, on the offscreen screen.
#include "platform/forms/window.h"
#include "platform/screen.h"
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
  forms::WindowState state;
};

TEST_F(Helpers, CenterFormRoundsHalvesToEvenAndKeepsTheTopAndLeftOnScreen) {
  const int sw = platform::ScreenWidthTwips(), sh = platform::ScreenHeightTwips();
  const double tpp = platform::TwipsPerPixel();
  for (const CenterCase& c : {CenterCase{"small", 4515, 2025, forms::WindowState::Normal},
                              CenterCase{"taller than the screen", 3000, sh + 3000, forms::WindowState::Normal},
                              CenterCase{"wider than the screen", sw + 1500, 2000, forms::WindowState::Normal}}) {
    forms::Window w;
    w.Move(150, 150, c.width, c.height);
    CenterForm(w);
    const long top = RoundHalfEven((sh - w.Height()) / 2.0);
    const long left = RoundHalfEven((sw - w.Width()) / 2.0);
    EXPECT_NEAR(w.Top(), top < 0 ? 0 : top, tpp) << c.name;
    EXPECT_NEAR(w.Left(), left < 0 ? 0 : left, tpp) << c.name;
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
