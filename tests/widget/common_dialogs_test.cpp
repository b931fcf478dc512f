// The colour and font pickers and the message box, driven as the user does:
// keys to the focused control, clicks at places on the screen. They open on
// the values they are given, give back what the user chose, and a cancel
// leaves everything as it was.
#include "fake_clock.h"
#include "platform/forms/commondialog.h"
#include "platform/forms/fonts.h"
#include "platform/forms/label.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/window.h"
#include "toolkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// As Qt's own test library does: marks an event as the window system's.
class QSpontaneKeyEvent {
 public:
  static void setSpontaneous(QEvent* event) { event->setSpontaneous(); }
};

namespace {

using testing_support::FakeClock;

QWidget* Dialog() { return QApplication::activeModalWidget(); }
// The focused control of the window on top.
QWidget* Focus() { return Dialog() ? Dialog()->focusWidget() : QApplication::focusWidget(); }

void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QWidget* target = Focus();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
}

void Type(const std::string& text) {
  for (char c : text) {
    const QChar ch = QChar::fromLatin1(c);
    Key(ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : ch.unicode(), Qt::NoModifier, QString(ch));
  }
}

void SelectAllAndType(const std::string& text) {
  auto* edit = qobject_cast<QLineEdit*>(Focus());
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  Type(text);
}

// A left click at `at` in `widget`, delivered through its window as the
// window system does, so that the focus moves as for the user's click.
void Click(QWidget* widget, QPoint at) {
  QWindow* window = widget->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  const QPointF local = widget->mapTo(widget->window(), QPointF(at));
  const QPointF global = widget->mapToGlobal(QPointF(at));
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const bool press = type == QEvent::MouseButtonPress;
    QMouseEvent event(type, local, global, Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(window, &event);
  }
}

// Enter on a focused button presses it visibly first: the click follows a
// moment later, in real time.
void LetThePressFinish() {
  QPointer<QWidget> open = Dialog();
  QElapsedTimer waited;
  waited.start();
  while (open && open->isVisible() && waited.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QPushButton* Button(const QString& caption) {
  for (QPushButton* b : Dialog()->findChildren<QPushButton*>())
    if (b->text() == caption) return b;
  ADD_FAILURE() << "no button " << caption.toStdString();
  return nullptr;
}
void ClickButton(const QString& caption) {
  if (QPushButton* b = Button(caption)) Click(b, b->rect().center());
}

// The control a caption's access key leads to.
QWidget* Buddy(const QString& caption) {
  for (QLabel* l : Dialog()->findChildren<QLabel*>())
    if (l->text() == caption) return l->buddy();
  ADD_FAILURE() << "no label " << caption.toStdString();
  return nullptr;
}
std::string FieldText(const QString& caption) {
  auto* edit = qobject_cast<QLineEdit*>(Buddy(caption));
  return edit ? edit->text().toStdString() : "";
}

// The lists of the font dialog, left to right: font, style, size.
std::vector<QListWidget*> Lists() {
  std::vector<QListWidget*> lists;
  for (QListWidget* l : Dialog()->findChildren<QListWidget*>()) lists.push_back(l);
  std::sort(lists.begin(), lists.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  return lists;
}
std::vector<std::string> Entries(QListWidget* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->item(i)->text().toStdString());
  return entries;
}

// A swatch of a colour grid by its row and column, eight to a row.
QPoint Swatch(QWidget* grid, int rows, int row, int column) {
  const int w = grid->width() / 8, h = grid->height() / rows;
  return {column * w + w / 2, row * h + h / 2};
}

struct Recorded {
  std::string text;
  int style;
  std::string title;
};
std::vector<Recorded> recorded;
int Record(const std::string& text, int style, const std::string& title) {
  recorded.push_back({text, style, title});
  return forms::kOk;
}

class CommonDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureApplication();
    forms::SetCommonDialogHook(nullptr);
    recorded.clear();
  }
  void TearDown() override { forms::SetMsgBoxHook(nullptr); }

  // Runs `steps` inside the next modal window, one every 50 ms; a window
  // that is still open after them fails the test and is closed. Steps left
  // over when the window closed early do not run in the next one.
  void During(const std::vector<std::function<void()>>& steps) {
    auto window = std::make_shared<QPointer<QWidget>>();
    auto mine = [window] {
      if (!Dialog()) return false;
      if (!*window) *window = Dialog();
      return Dialog() == window->data();
    };
    double at = 50;
    for (const auto& step : steps) {
      clock.At(at, [mine, step] {
        if (mine()) step();
      });
      at += 50;
    }
    clock.At(at, [window] {
      if (!*window || Dialog() != window->data()) return;
      ADD_FAILURE() << "the dialog is still open";
      Dialog()->close();
    });
  }

  FakeClock clock;
  struct Application {
    Application() { testing_support::EnsureApplication(); }
  } application;  // before any widget
  forms::Window owner;
  forms::CommonDialog dialog{owner};
};

// ------------------------------------------------------------- colour --

TEST_F(CommonDialogs, ColorOpensOnTheCurrentColourAndEnterKeepsIt) {
  dialog.SetColor(forms::RGB(0, 128, 128));  // a basic colour: third row, fourth column
  During({[] {
    EXPECT_EQ(Dialog()->windowTitle(), "Color");
    EXPECT_EQ(Focus(), Buddy("&Basic Colors:")) << "the basic colours have the focus";
    Key(Qt::Key_Return);
  }});
  dialog.SetAction(forms::kActionColor);
  EXPECT_EQ(dialog.GetColor(), forms::RGB(0, 128, 128));
}

TEST_F(CommonDialogs, ColorChosenByArrowKeysOrByClick) {
  dialog.SetColor(forms::RGB(0, 128, 128));
  During({[] { Key(Qt::Key_Right); }, [] { Key(Qt::Key_Down); }, [] { Key(Qt::Key_Return); }});
  dialog.SetAction(forms::kActionColor);
  EXPECT_EQ(dialog.GetColor(), forms::RGB(0, 0, 255)) << "one right and one down of the teal";

  During({[] { Click(Buddy("&Basic Colors:"), Swatch(Buddy("&Basic Colors:"), 6, 1, 0)); },
          [] { ClickButton("OK"); }});
  dialog.SetAction(forms::kActionColor);
  EXPECT_EQ(dialog.GetColor(), forms::RGB(255, 0, 0));
}

TEST_F(CommonDialogs, ColorMixedFromItsPartsIsKeptAmongTheCustomColours) {
  dialog.SetColor(forms::RGB(255, 0, 0));
  During({[] {
            const int narrow = Dialog()->width();
            ClickButton("&Define Custom Colors >>");
            EXPECT_GT(Dialog()->width(), narrow + 100) << "the mixing part opens at the right";
            EXPECT_TRUE(Buddy("&Red:")->isVisible());
            EXPECT_EQ(Focus(), Buddy("&Red:"));
            EXPECT_EQ(FieldText("&Red:"), "255");
            EXPECT_FALSE(Button("&Define Custom Colors >>")->isEnabled());
          },
          [] { SelectAllAndType("12"); },
          [] {
            Key(Qt::Key_Tab);
            SelectAllAndType("34");
            Key(Qt::Key_Tab);
            SelectAllAndType("999");  // more than there is: the most there is
          },
          [] { ClickButton("&Add to Custom Colors"); },
          [] { ClickButton("OK"); }});
  dialog.SetAction(forms::kActionColor);
  EXPECT_EQ(dialog.GetColor(), forms::RGB(12, 34, 255));

  // The next dialog lists it first among the custom colours.
  dialog.SetColor(forms::RGB(0, 0, 0));
  During({[] { Click(Buddy("&Custom Colors:"), Swatch(Buddy("&Custom Colors:"), 2, 0, 0)); },
          [] { Key(Qt::Key_Return); }});
  dialog.SetAction(forms::kActionColor);
  EXPECT_EQ(dialog.GetColor(), forms::RGB(12, 34, 255));
}

TEST_F(CommonDialogs, ColorCancelledByEscOrCancelChangesNothing) {
  struct Case {
    bool cancelError;
    std::function<void()> cancel;
  };
  for (const Case& c : {Case{true, [] { Key(Qt::Key_Escape); }}, Case{false, [] { ClickButton("Cancel"); }},
                        Case{true, [] { Dialog()->close(); }}}) {
    dialog.SetColor(forms::RGB(0, 128, 128));
    dialog.SetCancelError(c.cancelError);
    During({[] { Key(Qt::Key_Right); }, c.cancel});
    if (c.cancelError) {
      EXPECT_THROW(dialog.SetAction(forms::kActionColor), forms::Error);
    } else {
      EXPECT_NO_THROW(dialog.SetAction(forms::kActionColor));
    }
    EXPECT_EQ(dialog.GetColor(), forms::RGB(0, 128, 128));
  }
}

// --------------------------------------------------------------- font --

class FontDialog : public CommonDialogs {
 protected:
  void SetUp() override {
    CommonDialogs::SetUp();
    dialog.SetFlags(forms::kFontScreenFonts | forms::kFontScalableOnly);
    dialog.SetCancelError(true);
    dialog.SetFontName("DejaVu Serif");
    dialog.SetFontSize(20);
    dialog.SetFontBold(true);
  }
};

TEST_F(FontDialog, OpensOnTheCurrentFontStyleAndSizeAndListsPlainFamilyNames) {
  During({[] {
    EXPECT_EQ(Dialog()->windowTitle(), "Font");
    EXPECT_EQ(Focus(), Buddy("&Font:"));
    EXPECT_EQ(FieldText("&Font:"), "DejaVu Serif");
    EXPECT_EQ(FieldText("Font St&yle:"), "Bold");
    EXPECT_EQ(FieldText("&Size:"), "20");
    const std::vector<QListWidget*> lists = Lists();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0]->currentItem()->text(), "DejaVu Serif");
    EXPECT_EQ(lists[1]->currentItem()->text(), "Bold");
    EXPECT_EQ(lists[2]->currentItem()->text(), "20");
    EXPECT_EQ(Entries(lists[1]), (std::vector<std::string>{"Regular", "Italic", "Bold", "Bold Italic"}));

    // Once each, in order, by plain names: the URW fonts come from two
    // foundries, which Qt's own list shows as "P052 [UKWN]" and "P052 [urw]".
    const std::vector<std::string> families = Entries(lists[0]);
    EXPECT_EQ(families, forms::FontFamilies(true));
    for (size_t i = 0; i < families.size(); ++i) {
      EXPECT_EQ(families[i].find('['), std::string::npos) << families[i];
      if (i > 0) {
        EXPECT_LT(QString::fromStdString(families[i - 1]).compare(QString::fromStdString(families[i]),
                                                                  Qt::CaseInsensitive), 0);
      }
    }
    int tagged = 0;
    for (const QString& qtFamily : QFontDatabase::families()) {
      const qsizetype tag = qtFamily.indexOf(" [");
      if (tag < 0 || !QFontDatabase::isScalable(qtFamily)) continue;
      ++tagged;
      const std::string plain = qtFamily.left(tag).toStdString();
      EXPECT_NE(std::find(families.begin(), families.end(), plain), families.end()) << plain;
    }
    EXPECT_GT(tagged, 0) << "no family in two foundries installed (scripts/install-deps adds the URW fonts)";
    Key(Qt::Key_Return);
  }});
  dialog.SetAction(forms::kActionFont);
  EXPECT_EQ(dialog.FontName(), "DejaVu Serif");
  EXPECT_EQ(dialog.FontSize(), 20);
  EXPECT_TRUE(dialog.FontBold());
  EXPECT_FALSE(dialog.FontItalic());

  // A size between the listed ones opens as it is, and OK keeps it.
  dialog.SetFontSize(10.25);
  During({[] {
    EXPECT_EQ(FieldText("&Size:"), "10.25");
    EXPECT_EQ(Lists()[2]->currentItem(), nullptr);
    Key(Qt::Key_Return);
  }});
  dialog.SetAction(forms::kActionFont);
  EXPECT_EQ(dialog.FontSize(), 10.25);
}

// What the picker lists, the sample and the saver's text take, by the same
// plain name ("P052", which Qt itself lists only as "P052 [UKWN]" and
// "P052 [urw]"), in any letter case; a name stored with such a tag still
// finds its family.
TEST_F(FontDialog, EveryListedFamilyIsTakenByTheControls) {
  forms::Label sample(owner);
  for (const std::string& family : forms::FontFamilies()) {
    EXPECT_NO_THROW(sample.SetFontName(family)) << family;
    EXPECT_EQ(sample.FontName(), family);
    EXPECT_NO_THROW(sample.SetFontName(QString::fromStdString(family).toUpper().toStdString())) << family;
    EXPECT_EQ(sample.FontName(), family) << "in its own spelling";
  }
  // A name stored with a foundry tag finds its family.
  for (const QString& qtFamily : QFontDatabase::families()) {
    const qsizetype tag = qtFamily.indexOf(" [");
    if (tag < 0) continue;
    sample.SetFontName(qtFamily.toStdString());
    EXPECT_EQ(sample.FontName(), qtFamily.left(tag).toStdString());
  }
  EXPECT_THROW(sample.SetFontName(" "), forms::Error);
  EXPECT_THROW(sample.SetFontName("No Such Font [UKWN]"), forms::Error);
}

TEST_F(FontDialog, ChosenByKeyboard) {
  During({[] { SelectAllAndType("dejavu sans m"); },
          [] {
            EXPECT_EQ(Lists()[0]->currentItem()->text(), "DejaVu Sans Mono") << "typing finds the entry";
            Key(Qt::Key_Up);  // the arrows move through the list from the field
            EXPECT_EQ(FieldText("&Font:"), "DejaVu Sans");
            Key(Qt::Key_Down);
            EXPECT_EQ(FieldText("&Font:"), "DejaVu Sans Mono");
          },
          [] {
            Key(Qt::Key_Tab);
            Key(Qt::Key_Up);  // from Bold to Italic
            Key(Qt::Key_Tab);
            SelectAllAndType("10.5");
          },
          [] { Key(Qt::Key_Return); }});
  dialog.SetAction(forms::kActionFont);
  EXPECT_EQ(dialog.FontName(), "DejaVu Sans Mono");
  EXPECT_EQ(dialog.FontSize(), 10.5);
  EXPECT_FALSE(dialog.FontBold());
  EXPECT_TRUE(dialog.FontItalic());
}

TEST_F(FontDialog, ChosenByClicksInTheLists) {
  auto clickEntry = [](int list, const QString& text) {
    QListWidget* l = Lists()[list];
    const QList<QListWidgetItem*> found = l->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    l->scrollToItem(found[0]);
    Click(l->viewport(), l->visualItemRect(found[0]).center());
  };
  During({[&] { clickEntry(0, "DejaVu Sans"); },
          [&] {
            EXPECT_EQ(FieldText("&Font:"), "DejaVu Sans");
            EXPECT_EQ(Focus(), Buddy("&Font:")) << "the lists take no focus";
            clickEntry(1, "Regular");
            clickEntry(2, "36");
          },
          [] { ClickButton("OK"); }});
  dialog.SetAction(forms::kActionFont);
  EXPECT_EQ(dialog.FontName(), "DejaVu Sans");
  EXPECT_EQ(dialog.FontSize(), 36);
  EXPECT_FALSE(dialog.FontBold());
}

TEST_F(FontDialog, WhatIsNotInTheListsIsRefusedWithAMessage) {
  forms::SetMsgBoxHook(Record);
  During({[] {
            SelectAllAndType("No Such Font");
            Key(Qt::Key_Return);
          },
          [] {
            ASSERT_EQ(recorded.size(), 1u);
            EXPECT_EQ(recorded[0].title, "Font");
            EXPECT_EQ(Focus(), Buddy("&Font:"));
            SelectAllAndType("DejaVu Sans");
            Key(Qt::Key_Tab);
            Key(Qt::Key_Tab);
            SelectAllAndType("0");
            Key(Qt::Key_Return);
          },
          [] {
            ASSERT_EQ(recorded.size(), 2u);
            EXPECT_EQ(Focus(), Buddy("&Size:"));
            SelectAllAndType("12");
            Key(Qt::Key_Return);
          }});
  dialog.SetAction(forms::kActionFont);
  EXPECT_EQ(dialog.FontName(), "DejaVu Sans");
  EXPECT_EQ(dialog.FontSize(), 12);
}

// The size takes the locale's decimal sign as well as the point; a comma
// where the locale has none is no number.
struct SizeCase {
  QLocale::Language language;
  const char* typed;
  double taken;  // 0: refused
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << QLocale::languageToCode(c.language).toStdString() << " " << c.typed; }

class FontSize : public FontDialog, public ::testing::WithParamInterface<SizeCase> {
 protected:
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    FontDialog::TearDown();
  }
};

TEST_P(FontSize, TakesTheLocalesDecimalSignAndThePoint) {
  forms::SetMsgBoxHook(Record);
  QLocale::setDefault(QLocale(GetParam().language));
  const std::string typed = GetParam().typed;
  During({[&] {
            Key(Qt::Key_Tab);
            Key(Qt::Key_Tab);
            SelectAllAndType(typed);
            Key(Qt::Key_Return);
          },
          [] {
            if (Dialog()) Key(Qt::Key_Escape);
          }});
  if (GetParam().taken > 0) {
    EXPECT_NO_THROW(dialog.SetAction(forms::kActionFont));
    EXPECT_EQ(dialog.FontSize(), GetParam().taken);
    EXPECT_TRUE(recorded.empty());
  } else {
    EXPECT_THROW(dialog.SetAction(forms::kActionFont), forms::Error);
    EXPECT_EQ(recorded.size(), 1u) << "no refusal";
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, FontSize,
                         ::testing::Values(SizeCase{QLocale::German, "12,5", 12.5}, SizeCase{QLocale::German, "12.5", 12.5},
                                           SizeCase{QLocale::English, "12,5", 0}));

TEST_F(FontDialog, CancelRaisesAndChangesNothing) {
  During({[] { SelectAllAndType("DejaVu Sans Mono"); }, [] { Key(Qt::Key_Escape); }});
  EXPECT_THROW(dialog.SetAction(forms::kActionFont), forms::Error);
  EXPECT_EQ(dialog.FontName(), "DejaVu Serif");
  EXPECT_EQ(dialog.FontSize(), 20);
  EXPECT_TRUE(dialog.FontBold());
}

// -------------------------------------------------------- message box --

TEST_F(CommonDialogs, MessageBoxButtonsKeysAndTitle) {
  struct Case {
    int style;
    std::vector<QString> buttons;
    int enter, tabEnter, esc;  // 0: Esc does nothing
  };
  for (const Case& c : {Case{forms::kCritical, {"OK"}, forms::kOk, forms::kOk, forms::kOk},
                        Case{forms::kOkCancel | forms::kQuestion, {"OK", "Cancel"}, forms::kOk, forms::kCancel,
                             forms::kCancel},
                        Case{forms::kYesNo | forms::kExclamation, {"&Yes", "&No"}, forms::kYes, forms::kNo, 0}}) {
    const std::string text = "That is not correct.\n\nTry Again.  You did write it down, didn't you.";
    struct Way {
      std::vector<int> keys;
      int expected;
    };
    for (const Way& way : {Way{{Qt::Key_Return}, c.enter}, Way{{Qt::Key_Tab, Qt::Key_Return}, c.tabEnter},
                           Way{{Qt::Key_Escape}, c.esc}}) {
      if (way.expected == 0) {
        // Esc and the close box leave a question open; it must be answered.
        During({[] { Key(Qt::Key_Escape); },
                [] {
                  Dialog()->close();
                  ASSERT_NE(Dialog(), nullptr) << "still open";
                  ClickButton("&No");
                }});
        EXPECT_EQ(forms::MsgBox(text, c.style, "Change Password"), forms::kNo);
        continue;
      }
      During({[&] {
        EXPECT_EQ(Dialog()->windowTitle(), "Change Password");
        std::vector<QString> captions;
        for (QPushButton* b : Dialog()->findChildren<QPushButton*>()) captions.push_back(b->text());
        EXPECT_EQ(captions, c.buttons);
        bool shown = false;
        for (QLabel* l : Dialog()->findChildren<QLabel*>()) shown |= l->text().toStdString() == text;
        EXPECT_TRUE(shown) << "the text exactly as given";
        for (int key : way.keys) Key(key);
        LetThePressFinish();
      }});
      EXPECT_EQ(forms::MsgBox(text, c.style, "Change Password"), way.expected) << c.style;
    }
  }
}

TEST_F(CommonDialogs, MessageBoxWithoutTitleShowsTheProgramsTitle) {
  During({[] {
    EXPECT_EQ(Dialog()->windowTitle(), "MURAL");
    ClickButton("OK");
  }});
  EXPECT_EQ(forms::MsgBox("Could not load picture file."), forms::kOk);
}

}  // namespace
