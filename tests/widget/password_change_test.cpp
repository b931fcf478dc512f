// The password change dialog on the offscreen platform: which fields are
// open when, the old-password check on leaving the field and on OK (and its
// silence when Cancel is being pressed), the exact messages, and what ends
// up in PwdCurrent.
#include "fake_clock.h"
#include "password/frmSetPwd.h"
#include "platform/forms/msgbox.h"
#include "startup/settings.h"
#include "toolkit.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// As Qt's own test library does: marks an event as coming from the window
// system, so that the toolkit treats it like the user's (a mouse press then
// moves the focus before the control hears of it).
class QSpontaneKeyEvent {
 public:
  static void setSpontaneous(QEvent* event) { event->setSpontaneous(); }
};

// Qt's entry to its shortcut map (exported for its test library).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

using testing_support::FakeClock;

struct Shown {
  std::string text;
  int style;
  std::string title;
};
std::vector<Shown> messages;

int RecordMessage(const std::string& text, int style, const std::string& title) {
  messages.push_back({text, style, title});
  return forms::kOk;
}

const char* const kWrongOld = "That is not correct.\n\nTry Again.  You did write it down, didn't you.";
const char* const kMismatch = "The retype value does not match the first value.\nTry again.";

void PressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
}

// A press (or release) of the left button on the control, as the window
// system delivers it: the focus moves as it does for the user's click.
void Mouse(forms::Control& control, QEvent::Type type) {
  QWidget* w = control.widget();
  QWindow* window = w->window()->windowHandle();
  const QPointF local = w->mapTo(w->window(), w->rect().center());
  const bool press = type == QEvent::MouseButtonPress;
  QMouseEvent event(type, local, w->mapToGlobal(w->rect().center()), Qt::LeftButton,
                    press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::sendEvent(window, &event);
}

class ChangeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureApplication();
    saved = Settings;
    messages.clear();
    forms::SetMsgBoxHook(RecordMessage);
  }
  void TearDown() override {
    forms::SetMsgBoxHook(nullptr);
    Settings = saved;
  }

  // Shows the dialog and runs `steps` inside it, 50 ms apart; the dialog is
  // cancelled after them if it is still open. Returns whether a step closed it.
  bool Run(frmSetPwd& dialog, const std::vector<std::function<void()>>& steps) {
    bool closedByStep = true;
    double at = 50;
    for (const auto& step : steps) {
      clock.At(at, [&dialog, step] {
        if (dialog.IsLoaded()) step();
      });
      at += 50;
    }
    clock.At(at, [&] {
      if (!dialog.IsLoaded()) return;
      closedByStep = false;
      dialog.cmdCancel.Press();
    });
    dialog.ShowModal();
    clock.Advance(at + 50);  // what is still due runs while the dialog exists
    return closedByStep;
  }

  static bool Focused(forms::Control& c) { return QApplication::focusWidget() == c.widget(); }

  FakeClock clock;
  SettingsRecord saved;
};

TEST_F(ChangeDialog, FirstPasswordOldFieldOffOkWaitsForACharacterOtherThanASpace) {
  Settings.PwdCurrent = "";
  frmSetPwd dialog;
  const bool closed = Run(dialog, {
      [&] {
        EXPECT_EQ(dialog.widget()->windowTitle().toStdString(), "Set Password");
        EXPECT_EQ(dialog.lblPwdOld.Caption(), "&Old Password :");
        EXPECT_EQ(dialog.lblPwdNew.Caption(), "&New Passoword :");
        EXPECT_EQ(dialog.lblPwdRetype.Caption(), "&Retype New Password :");
        for (forms::TextBox* f : {&dialog.txtPwdOld, &dialog.txtPwdNew, &dialog.txtPwdRetype}) {
          auto* edit = static_cast<QLineEdit*>(f->widget());
          EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
          EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), '-');
        }
        EXPECT_FALSE(dialog.lblPwdOld.Enabled());
        EXPECT_FALSE(dialog.txtPwdOld.Enabled());
        for (forms::Control* c : std::initializer_list<forms::Control*>{
                 &dialog.lblPwdNew, &dialog.txtPwdNew, &dialog.lblPwdRetype, &dialog.txtPwdRetype})
          EXPECT_TRUE(c->Enabled());
        EXPECT_FALSE(dialog.cmdOk.Enabled());
        EXPECT_TRUE(Focused(dialog.txtPwdNew));
        EXPECT_FALSE(dialog.Cancelling);
      },
      [&] {
        dialog.txtPwdNew.SetText("   ");
        EXPECT_FALSE(dialog.cmdOk.Enabled()) << "spaces only";
        dialog.txtPwdNew.SetText("  a");
        EXPECT_TRUE(dialog.cmdOk.Enabled());
        dialog.txtPwdRetype.SetText("  a");
        PressKey(dialog.txtPwdRetype.widget(), Qt::Key_Return);
      },
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(IsVerifier(Settings.PwdCurrent)) << Settings.PwdCurrent;
  EXPECT_TRUE(MatchPassword("  a"));
  EXPECT_FALSE(MatchPassword("a")) << "the new password was trimmed";
}

TEST_F(ChangeDialog, WithAPasswordTheNewFieldsOpenOnlyWhileTheOldOneHoldsANonSpace) {
  Settings.PwdCurrent = "old pw";
  frmSetPwd dialog;
  Run(dialog, {[&] {
    EXPECT_TRUE(Focused(dialog.txtPwdOld));
    EXPECT_TRUE(dialog.cmdOk.Enabled());
    const auto newFieldsOpen = [&] {
      return dialog.lblPwdNew.Enabled() && dialog.txtPwdNew.Enabled() && dialog.lblPwdRetype.Enabled() &&
             dialog.txtPwdRetype.Enabled();
    };
    EXPECT_FALSE(newFieldsOpen());
    EXPECT_FALSE(dialog.lblPwdNew.Enabled() || dialog.lblPwdRetype.Enabled());
    dialog.txtPwdOld.SetText("x");  // not checked yet: typing alone unlocks
    EXPECT_TRUE(newFieldsOpen());
    dialog.txtPwdNew.SetText("new");
    dialog.txtPwdRetype.SetText("new");
    dialog.txtPwdOld.SetText("  ");
    EXPECT_FALSE(newFieldsOpen());
    EXPECT_EQ(dialog.txtPwdNew.Text(), "");
    EXPECT_EQ(dialog.txtPwdRetype.Text(), "");
    EXPECT_TRUE(messages.empty()) << "no check while the focus stays";
  }});
  EXPECT_EQ(Settings.PwdCurrent, "old pw");
}

struct OkCase {
  const char* name;
  std::string oldEntry, newEntry, retype;
  const char* message;  // nullptr: accepted and closed
};

// OK (or Enter) with a password set: the old one is checked first, then new
// against retype, exactly and case-sensitively.
TEST_F(ChangeDialog, OkChecksTheOldPasswordThenTheRetypeAndStoresOnlyAVerifier) {
  const std::vector<OkCase> cases = {
      {"changed", "old pw", "New 1", "New 1", nullptr},
      {"removed: both new fields empty", "old pw", "", "", nullptr},
      {"trailing spaces kept", "old pw", "ab  ", "ab  ", nullptr},
      {"wrong old", "old PW", "New 1", "New 1", kWrongOld},
      {"empty old", "", "", "", kWrongOld},
      {"old with a trailing space", "old pw ", "", "", kWrongOld},
      {"retype in another case", "old pw", "Secret", "secret", kMismatch},
      {"retype missing", "old pw", "Secret", "", kMismatch},
  };
  for (const OkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings.PwdCurrent = "old pw";
    messages.clear();
    frmSetPwd dialog;
    const bool closed = Run(dialog, {
        [&] {
          dialog.txtPwdOld.SetText(c.oldEntry);
          dialog.txtPwdNew.SetText(c.newEntry);
          dialog.txtPwdRetype.SetText(c.retype);
          dialog.cmdOk.Press();
        },
        [&] {
          if (c.message == kWrongOld) {
            EXPECT_EQ(dialog.txtPwdOld.Text(), "");
            EXPECT_TRUE(Focused(dialog.txtPwdOld));
            EXPECT_FALSE(dialog.txtPwdNew.Enabled());
            EXPECT_FALSE(dialog.txtPwdRetype.Enabled());
          } else if (c.message == kMismatch) {
            EXPECT_EQ(dialog.txtPwdNew.Text(), "");
            EXPECT_EQ(dialog.txtPwdRetype.Text(), "");
            EXPECT_TRUE(Focused(dialog.txtPwdNew));
            EXPECT_FALSE(dialog.cmdOk.Enabled());
          }
        },
    });
    EXPECT_EQ(closed, c.message == nullptr);
    if (!c.message) {
      EXPECT_TRUE(messages.empty());
      if (c.newEntry.empty()) {
        EXPECT_EQ(Settings.PwdCurrent, "");
      } else {
        EXPECT_TRUE(IsVerifier(Settings.PwdCurrent)) << "stored: " << Settings.PwdCurrent;
        EXPECT_TRUE(MatchPassword(c.newEntry));
        EXPECT_FALSE(MatchPassword("old pw"));
      }
      continue;
    }
    EXPECT_EQ(Settings.PwdCurrent, "old pw") << "stored after a failed check";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, c.message);
    EXPECT_EQ(messages[0].style, forms::kCritical);
    EXPECT_EQ(messages[0].title, c.message == kWrongOld ? "Change Password" : "MURAL");
  }
}

TEST_F(ChangeDialog, OldPasswordAsAVerifierIsMatchedLikeAtThePrompt) {
  Settings.PwdCurrent = MakeVerifier("old pw");
  frmSetPwd dialog;
  const bool closed = Run(dialog, {[&] {
    dialog.txtPwdOld.SetText("old pw");
    dialog.txtPwdNew.SetText("n");
    dialog.txtPwdRetype.SetText("n");
    dialog.cmdOk.Press();
  }});
  EXPECT_TRUE(closed);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(MatchPassword("n"));
}

struct FocusCase {
  const char* name;
  std::string oldEntry;
  bool wrong;
};

// Leaving the old field checks it: Tab on an empty or wrong field brings the
// message and the focus back; the right password lets the focus go on.
TEST_F(ChangeDialog, TabOutOfTheOldFieldChecksIt) {
  for (const FocusCase& c : {FocusCase{"empty", "", true}, FocusCase{"wrong", "old", true},
                             FocusCase{"right", "old pw", false}}) {
    SCOPED_TRACE(c.name);
    Settings.PwdCurrent = "old pw";
    messages.clear();
    frmSetPwd dialog;
    Run(dialog, {
        [&] {
          dialog.txtPwdOld.SetText(c.oldEntry);
          PressKey(dialog.txtPwdOld.widget(), Qt::Key_Tab);
        },
        [&] {
          EXPECT_EQ(messages.size(), c.wrong ? 1u : 0u);
          if (!messages.empty()) {
            EXPECT_EQ(messages[0].text, kWrongOld);
          }
          EXPECT_TRUE(Focused(c.wrong ? dialog.txtPwdOld : dialog.txtPwdNew));
          EXPECT_EQ(dialog.txtPwdOld.Text(), c.wrong ? "" : c.oldEntry);
        },
    });
    EXPECT_EQ(Settings.PwdCurrent, "old pw");
  }
}

// A press on Cancel comes before the old field hears it lost the focus, so
// leaving with a wrong old password says nothing; a press on Ok checks it.
TEST_F(ChangeDialog, PressOnCancelLeavesQuietlyPressOnOkChecks) {
  Settings.PwdCurrent = "old pw";
  {
    frmSetPwd dialog;
    const bool closed = Run(dialog, {
        [&] {
          dialog.txtPwdOld.SetText("wrong");
          Mouse(dialog.cmdCancel, QEvent::MouseButtonPress);
        },
        [&] {
          EXPECT_TRUE(dialog.Cancelling);
          EXPECT_TRUE(messages.empty());
          Mouse(dialog.cmdCancel, QEvent::MouseButtonRelease);
        },
    });
    EXPECT_TRUE(closed) << "the click on Cancel did not close the dialog";
    EXPECT_TRUE(messages.empty());
  }
  {
    frmSetPwd dialog;
    Run(dialog, {
        [&] {
          dialog.txtPwdOld.SetText("wrong");
          EXPECT_TRUE(Focused(dialog.txtPwdOld));
          Mouse(dialog.cmdOk, QEvent::MouseButtonPress);
          EXPECT_TRUE(Focused(dialog.cmdOk)) << "the press did not move the focus";
        },
        [&] {
          ASSERT_FALSE(messages.empty());
          EXPECT_EQ(messages[0].text, kWrongOld);
          EXPECT_TRUE(Focused(dialog.txtPwdOld));
          Mouse(dialog.cmdOk, QEvent::MouseButtonRelease);
        },
    });
  }
  {
    frmSetPwd dialog;
    messages.clear();
    const bool closed = Run(dialog, {[&] {
      dialog.txtPwdOld.SetText("wrong");
      PressKey(dialog.txtPwdOld.widget(), Qt::Key_Escape);
    }});
    EXPECT_TRUE(closed) << "Esc";
    EXPECT_TRUE(messages.empty());
  }
  EXPECT_EQ(Settings.PwdCurrent, "old pw");
}

// The letter after "&" takes the focus to its field, while the field is open.
TEST_F(ChangeDialog, AccessKeysMoveTheFocusToOpenFieldsOnly) {
  Settings.PwdCurrent = "old pw";
  frmSetPwd dialog;
  const auto altKey = [](char letter) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const int key = Qt::Key_A + (letter - 'a');
    qt_sendShortcutOverrideEvent(focus, 0, key, Qt::AltModifier, QString(QChar(letter)), false, 1);
  };
  Run(dialog, {
      [&] {
        altKey('n');
        EXPECT_TRUE(Focused(dialog.txtPwdOld)) << "a locked field took the focus";
        dialog.txtPwdOld.SetText("old pw");
        altKey('r');
      },
      [&] { EXPECT_TRUE(Focused(dialog.txtPwdRetype)); },
  });
  EXPECT_TRUE(messages.empty());
}

// A greyed caption is dark grey with a white etched shadow, readable on the
// grey face; an open one is black.
TEST_F(ChangeDialog, GreyedCaptionsAreEtchedDarkGrey) {
  Settings.PwdCurrent = "";
  frmSetPwd dialog;
  struct Ink {
    int darkGrey = 0, white = 0, black = 0;
  };
  const auto inkOf = [](forms::Control& label) {
    const QImage image = label.widget()->grab().toImage();
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const auto near = [&](int v) {
          return std::abs(c.red() - v) < 12 && std::abs(c.green() - v) < 12 && std::abs(c.blue() - v) < 12;
        };
        ink.darkGrey += near(128);
        ink.white += near(255);
        ink.black += near(0);
      }
    return ink;
  };
  Ink greyed, open;
  Run(dialog, {[&] {
    greyed = inkOf(dialog.lblPwdOld);
    open = inkOf(dialog.lblPwdNew);
  }});
  EXPECT_GT(greyed.darkGrey, 30);
  EXPECT_GT(greyed.white, 10);
  EXPECT_EQ(greyed.black, 0);
  EXPECT_GT(open.black, 30);
}

}  // namespace
