// The password prompt and the wrong-password notice, on the offscreen
// platform with the test clock: the outcome left in PwdAccepted, the
// ten-second time-out from load, the notice, and where the pointer goes.
#include "fake_clock.h"
#include "password/frmGetPwd.h"
#include "platform/display/screen.h"
#include "startup/globals.h"
#include "startup/helpers.h"
#include "startup/settings.h"
#include "toolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::FakeClock;

// The mixed case and the inner space matter: Attempts() builds its near misses from them, so "open
// sesame" differs only in case and a trailing blank only in length.
const std::string kPassword = "Open Sesame";

// A verifier is slow to make on purpose: one for the whole file.
const std::string& Verifier() {
  // Initialised on the first call, so a run filtered to tests with a plain password does not pay
  // for it.
  static const std::string verifier = MakeVerifier(kPassword);
  return verifier;
}

// Negative, so it cannot equal the screen width that Parked() compares with.
constexpr float kUnparked = -7;  // LastX before each test; ParkCursor changes it

// The shown top-level window with this caption, or null.
QWidget* ShownWindow(const char* caption) {
  // A closed window can still be in the toolkit's list, hence the visibility check: null means
  // "not on screen now", not "never created".
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == caption) return w;
  return nullptr;
}

void PressKey(QWidget* target, int key) {
  // sendEvent delivers synchronously, so the handlers have run when this returns, and the event
  // can live on the stack because the toolkit does not take it over.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// An exact float comparison: it holds only when LastX was given the screen width itself, so a
// position near the right edge does not count as parked.
bool Parked() { return LastX == static_cast<float>(platform::ScreenWidthTwips()); }

// Each test stores a password in Settings, makes the prompt, schedules its steps on the clock and
// then calls ShowModal, which blocks while those steps run. Checks inside a step see the open
// prompt, those after ShowModal the outcome. The steps hold references to locals, so they must run
// before those locals go.
class Prompt : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureApplication();
    // Settings is shared by the whole program; without the copy put back in TearDown, a stored
    // password would leak into later tests.
    saved = Settings;
    Settings.PwdEnabled = "-1";
    LastX = kUnparked;
    PwdAccepted = "True";  // the prompt must set it itself
  }
  void TearDown() override { Settings = saved; }

  // Types `entry` into the prompt's field and presses Enter.
  static void Enter(frmGetPwd& prompt, const std::string& entry) {
    // SetText replaces the whole content at once. Enter then goes to the field and not to the Ok
    // button, so the test also covers the way from the field to the check.
    prompt.txtPwd.SetText(entry);
    PressKey(prompt.txtPwd.widget(), Qt::Key_Return);
  }

  FakeClock clock;
  SettingsRecord saved;
};

TEST_F(Prompt, LoadsCentredWithItsMessageAndFalseAndTheFocusInTheMaskedField) {
  Settings.PwdCurrent = "secret";
  frmGetPwd prompt;
  clock.At(50, [&] {
    // SetUp left "True" here, so "False" this early, before any answer, shows that loading the
    // prompt wrote it.
    EXPECT_EQ(PwdAccepted, "False");
    EXPECT_EQ(prompt.widget()->windowTitle().toStdString(), "Password");
    EXPECT_EQ(prompt.lblMsg.Caption(),
              "This screen saver is password protected.  You must type in the password to turn it off.");
    EXPECT_EQ(prompt.Label1.Caption(), "Password :");
    EXPECT_EQ(prompt.cmdOk.Caption(), "Ok");
    EXPECT_EQ(prompt.cmdCancel.Caption(), "Cancel");
    EXPECT_TRUE(prompt.Timer1.Enabled());
    EXPECT_EQ(prompt.Timer1.Interval(), 10000);
    EXPECT_TRUE(prompt.txtPwd.HasFocus());
    auto* field = static_cast<QLineEdit*>(prompt.txtPwd.widget());
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field), '-');
    const long top = RoundHalfEven((platform::ScreenHeightTwips() - prompt.Height()) / 2.0);
    // Window positions fall on whole pixels, so the twip value may be off by up to one pixel.
    EXPECT_NEAR(prompt.Top(), top, platform::TwipsPerPixel());
    // Ends the modal loop; otherwise the test would run on to the time-out.
    prompt.cmdCancel.Press();
  });
  prompt.ShowModal();
}

TEST_F(Prompt, TimesOutTenSecondsAfterLoadWhateverIsTyped) {
  Settings.PwdCurrent = "secret";
  frmGetPwd prompt;
  const double start = clock.NowMs();
  // If typing restarted the timer, the last change at 9900 ms would move the end to about 19900
  // ms, far outside the bounds checked below.
  for (double at : {3000.0, 6000.0, 9900.0}) {
    clock.At(at, [&] { prompt.txtPwd.SetText(prompt.txtPwd.Text() + "s"); });
  }
  prompt.ShowModal();
  EXPECT_GE(clock.NowMs() - start, 10000);
  // The fake clock moves in steps, so the close is allowed to come a few steps late, but not
  // early.
  EXPECT_LT(clock.NowMs() - start, 10000 + 5 * clock.step);
  EXPECT_EQ(PwdAccepted, "False");
  EXPECT_FALSE(Parked()) << "the time-out moved the pointer";
  EXPECT_EQ(prompt.txtPwd.Text(), "") << "the typed text outlived the prompt";
  EXPECT_FALSE(prompt.Timer1.Enabled());
}

struct Attempt {
  const char* name;
  std::string stored;  // PwdCurrent
  std::string entry;
  bool accepted;
};

std::vector<Attempt> Attempts() {
  const std::string& v = Verifier();
  std::string damaged = v;
  // Swaps one character for a different one, whichever it was: 'A' becomes 'B', anything else
  // becomes 'A'. The length and the marker at the front stay intact, so only the content is wrong.
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  // The rows cover a whole verifier, a plain password, no password, and text that starts like a
  // verifier but is incomplete. That last kind must not fall back to plain comparison, so even
  // typing the stored text itself is refused. The long plain row is the 11 right characters plus
  // 9989 of filler, which a comparison of the beginning alone would accept.
  return {
      {"verifier, exact", v, kPassword, true},
      {"verifier, other case", v, "open sesame", false},
      {"verifier, trailing space", v, kPassword + " ", false},
      {"verifier, leading space", v, " " + kPassword, false},
      {"verifier, empty", v, "", false},
      {"verifier, the verifier itself", v, v, false},
      {"verifier, 10000 characters", v, std::string(10000, 'x'), false},
      {"plain, exact", kPassword, kPassword, true},
      {"plain, other case", kPassword, "OPEN SESAME", false},
      {"plain, trailing space", kPassword, kPassword + " ", false},
      {"plain, 10000 characters", kPassword, kPassword + std::string(10000 - kPassword.size(), 'x'), false},
      {"none, empty", "", "", true},
      {"none, a blank", "", " ", false},
      {"cut verifier, the password", v.substr(0, v.size() - 10), kPassword, false},
      {"cut verifier, empty", v.substr(0, v.size() - 10), "", false},
      {"cut verifier, itself", v.substr(0, v.size() - 10), v.substr(0, v.size() - 10), false},
      {"marker only, itself", "$argon2id$", "$argon2id$", false},
      {"damaged verifier, the password", damaged, kPassword, false},
  };
}

// A right entry closes the prompt with "True"; a wrong one brings the
// notice, whose Ok parks the pointer and leaves the prompt as it was, the
// entry still in the field and the time-out stopped.
TEST_F(Prompt, OnlyTheIdenticalEntryIsAcceptedAWrongOneShowsTheNotice) {
  for (const Attempt& a : Attempts()) {
    SCOPED_TRACE(a.name);
    Settings.PwdCurrent = a.stored;
    // A refused attempt in the previous round parked the pointer, so the mark is reset for each
    // row.
    LastX = kUnparked;
    frmGetPwd prompt;
    bool noticeShown = false;
    clock.At(50, [&] { Enter(prompt, a.entry); });
    clock.At(100, [&] {
      QWidget* notice = ShownWindow("Bad Password!");
      // An accepted entry brings no notice; the flag then stays false and is compared with the row
      // after the loop.
      if (!notice) return;
      noticeShown = true;
      EXPECT_EQ(notice->findChild<QLabel*>()->text().toStdString(), "Check your password and try again.");
      EXPECT_FALSE(prompt.Timer1.Enabled()) << "the notice left the prompt's time-out running";
      notice->findChild<QPushButton*>()->click();
    });
    clock.At(150, [&] {
      // After a right entry the prompt is already closed, and there is nothing left to inspect or
      // cancel.
      if (!prompt.IsLoaded()) return;
      EXPECT_TRUE(Parked()) << "the notice's Ok did not park the pointer";
      EXPECT_EQ(prompt.txtPwd.Text(), a.entry);
      EXPECT_EQ(PwdAccepted, "False");
      // Forgets the parking done by the notice's Ok, so that the last check of the round measures
      // Cancel alone.
      LastX = kUnparked;
      prompt.cmdCancel.Press();
    });
    prompt.ShowModal();
    // A right entry closes the prompt at about 50 ms with the steps for 100 and 150 ms pending.
    // They refer to this round's locals and would otherwise run in the next round.
    clock.Advance(200);  // what is still due runs while the prompt exists
    EXPECT_EQ(noticeShown, !a.accepted);
    EXPECT_EQ(PwdAccepted, a.accepted ? "True" : "False");
    EXPECT_EQ(Parked(), !a.accepted) << "only Cancel parks here";
  }
}

TEST_F(Prompt, AfterAWrongEntryItWaitsForeverAndTheNoticeGoesByItselfWithoutParking) {
  Settings.PwdCurrent = kPassword;
  frmGetPwd prompt;
  const double start = clock.NowMs();
  clock.At(1000, [&] { Enter(prompt, "wrong"); });
  // The notice opens at 1000 ms and lasts ten seconds, so this look and the one at 11100 ms
  // bracket its end at 11000 ms.
  clock.At(10900, [&] { EXPECT_NE(ShownWindow("Bad Password!"), nullptr) << "the notice went early"; });
  clock.At(11100, [&] {
    EXPECT_EQ(ShownWindow("Bad Password!"), nullptr) << "the notice is still up after 10 s";
    EXPECT_TRUE(prompt.IsLoaded());
    // Pressing the notice's Ok parks the pointer; its own time-out must not, and this is where the
    // two differ.
    EXPECT_FALSE(Parked());
  });
  clock.At(120000, [&] {
    EXPECT_TRUE(prompt.IsLoaded()) << "the prompt timed out after a wrong entry";
    // Two minutes on, far beyond the prompt's ten seconds, the same prompt must still take the
    // right password.
    Enter(prompt, kPassword);
  });
  prompt.ShowModal();
  EXPECT_GE(clock.NowMs() - start, 120000);
  EXPECT_EQ(PwdAccepted, "True");
}

struct GiveUp {
  const char* name;
  // A plain function pointer is enough because the lambdas below capture nothing.
  void (*act)(frmGetPwd&);
};

TEST_F(Prompt, CancelAndEscParkThePointerAndLeaveFalse) {
  Settings.PwdCurrent = kPassword;
  for (const GiveUp& g : {GiveUp{"Cancel", [](frmGetPwd& p) { p.cmdCancel.Press(); }},
                          GiveUp{"Esc", [](frmGetPwd& p) { PressKey(p.txtPwd.widget(), Qt::Key_Escape); }}}) {
    SCOPED_TRACE(g.name);
    LastX = kUnparked;
    // The first round ends with "False"; without this reset the second could pass on that
    // leftover.
    PwdAccepted = "True";
    frmGetPwd prompt;
    const double start = clock.NowMs();
    clock.At(50, [&] {
      // The right password is in the field, so "False" afterwards shows that giving up does not
      // check what was typed.
      prompt.txtPwd.SetText(kPassword);  // typed but not confirmed
      g.act(prompt);
    });
    prompt.ShowModal();
    // The time-out leaves "False" too, but only after 10000 ms; the bound keeps it from passing
    // for a cancel.
    EXPECT_LT(clock.NowMs() - start, 1000) << "it did not close at once";
    EXPECT_EQ(PwdAccepted, "False");
    EXPECT_TRUE(Parked());
  }
}

// The field takes only what is typed into it: with the password on the
// clipboard and in the selection, no paste, drop or context menu brings it
// in, and no popup opens.
TEST_F(Prompt, TheFieldTakesNoPasteNoDropAndHasNoContextMenu) {
  Settings.PwdCurrent = kPassword;
  QApplication::clipboard()->setText(QString::fromStdString(kPassword));
  // Keyboard paste reads the clipboard, a middle click the selection where the platform has one,
  // so both are filled.
  QApplication::clipboard()->setText(QString::fromStdString(kPassword), QClipboard::Selection);
  frmGetPwd prompt;
  clock.At(50, [&] {
    QWidget* field = prompt.txtPwd.widget();
    const QPointF middle = QRectF(field->rect()).center();
    for (auto [key, modifiers] : {std::pair{Qt::Key_V, Qt::ControlModifier},
                                  std::pair{Qt::Key_Insert, Qt::ShiftModifier}}) {
      // For a real key the toolkit asks about shortcuts before it sends the press, so both events
      // are sent in that order.
      QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers);
      QApplication::sendEvent(field, &shortcut);
      QKeyEvent press(QEvent::KeyPress, key, modifiers);
      QApplication::sendEvent(field, &press);
    }
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The button state is the one after the event, hence no button on the release.
      QMouseEvent click(type, middle, field->mapToGlobal(middle), Qt::MiddleButton,
                        type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(field, &click);
    }
    // The drop event only points to this data, so it must outlive the sendEvent below.
    QMimeData dragged;
    dragged.setText(QString::fromStdString(kPassword));
    QDropEvent drop(middle, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle.toPoint(), field->mapToGlobal(middle.toPoint()));
    QApplication::sendEvent(field, &menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a popup opened over the prompt";
    EXPECT_EQ(prompt.txtPwd.Text(), "");
    // A control check: a field that refused everything would also have been empty above.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(field, &typed);
    EXPECT_EQ(prompt.txtPwd.Text(), "x") << "typing no longer works";
    PressKey(field, Qt::Key_Return);
  });
  clock.At(200, [&] {
    // The "x" is a wrong entry, so Enter raised the notice; it has to go before Cancel at 400 ms
    // can close the prompt.
    if (QWidget* notice = ShownWindow("Bad Password!")) PressKey(notice, Qt::Key_Return);
  });
  clock.At(400, [&] { prompt.cmdCancel.Press(); });
  prompt.ShowModal();
  EXPECT_EQ(PwdAccepted, "False");
}

}  // namespace
