// The controls the setup dialogs are built from, where their behaviour goes
// beyond Qt's: the directory list's tree and path form, the common dialog's
// cancel and flag rules, which changes the check box and list box report,
// and how lists and buttons look: whole rows, a focus mark, the 3-D bevel.
#include "platform/forms/button3d.h"
#include "platform/forms/classic_look.h"
#include "platform/forms/commondialog.h"
#include "platform/forms/dirlist.h"
#include "platform/forms/filelist.h"
#include "platform/forms/listbox.h"
#include "platform/forms/panel3d.h"
#include "platform/forms/window.h"
#include "setup_fixture.h"

#include <QHelpEvent>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>

namespace {

using setup_test::PressKey;

class Controls : public setup_test::DriveC {
 protected:
  void TearDown() override {
    forms::SetCommonDialogHook(nullptr);
    DriveC::TearDown();
  }
  struct Application {
    Application() { testing_support::EnsureApplication(); }
  } application;  // before any widget
  forms::Window window;
};

TEST_F(Controls, DirListShowsTheTreeDownToItsDirectoryThenTheSubdirectories) {
  forms::DirList dir(window);
  EXPECT_EQ(dir.Path(), "C:\\");  // the current directory
  int changes = 0;
  dir.Change = [&] { ++changes; };

  // Any letter case and a trailing separator: the path as it is on disk.
  dir.SetPath("c:\\PICS\\");
  EXPECT_EQ(dir.Path(), "C:\\pics");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"C:\\", "C:\\pics", "C:\\pics\\Family", "C:\\pics\\holiday"}));
  EXPECT_EQ(dir.ListIndex(), 1) << "the current directory is highlighted";
  EXPECT_EQ(changes, 1);

  dir.SetPath("C:\\pics");
  EXPECT_EQ(changes, 1) << "the same directory is no change";

  EXPECT_THROW(dir.SetPath("C:\\pics\\gone"), forms::Error);
  EXPECT_THROW(dir.SetPath("D:\\pics"), forms::Error);
  EXPECT_THROW(dir.SetPath(""), forms::Error);
  EXPECT_EQ(dir.Path(), "C:\\pics");
  EXPECT_EQ(changes, 1);

  dir.Open(3);
  EXPECT_EQ(dir.Path(), "C:\\pics\\holiday");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"C:\\", "C:\\pics", "C:\\pics\\holiday"}));
  EXPECT_EQ(changes, 2);
}

TEST_F(Controls, DirListOpensWithEnterAndOnlySelectsWithTheArrows) {
  forms::DirList dir(window);
  dir.SetPath("C:\\pics");
  int changes = 0;
  dir.Change = [&] { ++changes; };
  window.widget()->show();
  dir.SetFocus();
  PressKey(dir.widget(), Qt::Key_Up);  // to the root: selected, not opened
  EXPECT_EQ(dir.Path(), "C:\\pics");
  EXPECT_EQ(changes, 0);
  PressKey(dir.widget(), Qt::Key_Return);
  EXPECT_EQ(dir.Path(), "C:\\");
  EXPECT_EQ(changes, 1);
  window.widget()->hide();
}

TEST_F(Controls, CommonDialogCancelLeavesEveryResult) {
  forms::CommonDialog dialog(window);
  dialog.SetFontName("DejaVu Sans");
  dialog.SetFontSize(10);
  dialog.SetFlags(forms::kFontScreenFonts);
  forms::SetCommonDialogHook([](forms::CommonDialog& d, int) {
    d.SetFontName("DejaVu Serif");
    d.SetFontSize(30);
    d.SetColor(255);
    return false;
  });
  dialog.SetCancelError(true);
  EXPECT_THROW(dialog.SetAction(forms::kActionFont), forms::Error);
  dialog.SetCancelError(false);
  EXPECT_NO_THROW(dialog.SetAction(forms::kActionColor));
  EXPECT_EQ(dialog.FontName(), "DejaVu Sans");
  EXPECT_EQ(dialog.FontSize(), 10);
  EXPECT_EQ(dialog.GetColor(), 0);
}

TEST_F(Controls, CommonDialogRefusesFontDialogsWithoutAFontKindAndUnknownActions) {
  forms::CommonDialog dialog(window);
  int opened = 0;
  forms::SetCommonDialogHook([&](forms::CommonDialog&, int) { return ++opened, true; });
  dialog.SetFlags(forms::kFontScalableOnly);  // neither screen nor printer fonts
  EXPECT_THROW(dialog.SetAction(forms::kActionFont), forms::Error);
  EXPECT_THROW(dialog.SetAction(1), forms::Error);
  EXPECT_EQ(opened, 0);
  dialog.SetFlags(forms::kFontScreenFonts | forms::kFontScalableOnly);
  dialog.SetAction(forms::kActionFont);
  EXPECT_EQ(opened, 1);
}

TEST_F(Controls, CheckBoxReportsTheUsersChangesWithTheNewValue) {
  forms::SSCheck box(window, "Enabled");
  std::vector<bool> reported;
  box.Click = [&](bool value) { reported.push_back(value); };
  box.SetValue(true);  // from the program: quiet
  EXPECT_TRUE(box.Value());
  window.widget()->show();
  box.SetFocus();
  PressKey(box.widget(), Qt::Key_Space);
  box.Press();
  EXPECT_EQ(reported, (std::vector<bool>{false, true}));
  window.widget()->hide();
}

// A press of the left button on a list's entry, as the user's click.
void PressOnEntry(forms::Control& list, int row) {
  auto* view = static_cast<QListView*>(list.widget());
  const QPointF at = view->visualRect(view->model()->index(row, 0)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &release);
}

// The focus passing through a list picks nothing (Qt makes the first entry
// current when a list gets the focus); a key that moves the selection, or a
// mouse press on an entry, is one click each.
TEST_F(Controls, ListsAreClickedByTheUserNotByTheFocus) {
  forms::SSCommand before(window, "before");
  forms::ListBox types(window);
  types.AddItem("one");
  types.AddItem("two");
  forms::FileList files(window);
  files.SetPath("C:\\pics");
  forms::DirList dirs(window);
  dirs.SetPath("C:\\pics");
  forms::SSCommand after(window, "after");
  struct List {
    const char* name;
    forms::Control& control;
    std::function<int()> index;
    forms::Handler& click;
  } lists[] = {
      {"list box", types, [&] { return types.ListIndex(); }, types.Click},
      {"file list", files, [&] { return files.ListIndex(); }, files.Click},
      {"directory list", dirs, [&] { return dirs.ListIndex(); }, dirs.Click},
  };
  window.widget()->show();
  window.widget()->activateWindow();
  QApplication::processEvents();
  for (List& list : lists) {
    window.SetTabOrder({&before, &list.control, &after});
    int clicks = 0;
    list.click = [&] { ++clicks; };
    const int start = list.index();
    before.SetFocus();
    PressKey(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list.control.HasFocus()) << list.name;
    PressKey(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(after.HasFocus()) << list.name;
    EXPECT_EQ(clicks, 0) << list.name;
    EXPECT_EQ(list.index(), start) << list.name;

    PressKey(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    PressKey(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(clicks, 1) << list.name;
    EXPECT_EQ(list.index(), start + 1) << list.name;
    auto* view = static_cast<QListView*>(list.control.widget());
    EXPECT_TRUE(view->selectionModel()->isRowSelected(start + 1)) << list.name << ": the selection shows";
    PressKey(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(clicks, 2) << list.name;
    EXPECT_EQ(list.index(), view->model()->rowCount() - 1) << list.name;
    PressOnEntry(list.control, 0);
    EXPECT_EQ(clicks, 3) << list.name;
    EXPECT_EQ(list.index(), 0) << list.name;
    list.click = nullptr;
  }
  window.widget()->hide();
}

TEST_F(Controls, ListBoxReportsEveryNewSelection) {
  forms::ListBox list(window);
  list.AddItem("one");
  list.AddItem("two");
  int clicks = 0;
  list.Click = [&] { ++clicks; };
  EXPECT_EQ(list.ListIndex(), -1);
  list.SetListIndex(1);
  list.SetListIndex(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_THROW(list.SetListIndex(2), forms::Error);
  EXPECT_EQ(list.ListIndex(), 1);
}

// Rows at the bottom of a list are never cut: the list is as high as a
// whole number of rows, whatever height it was given and whenever its
// entries came.
TEST_F(Controls, ListsShowWholeRowsOnly) {
  forms::ListBox types(window);
  forms::FileList files(window);
  forms::DirList dirs(window);
  for (forms::Control* list : {static_cast<forms::Control*>(&types), static_cast<forms::Control*>(&files),
                               static_cast<forms::Control*>(&dirs)})
    list->Move(0, 0, 2190, 1920);  // 146 by 128 pixels: no whole number of rows
  window.widget()->show();
  QApplication::processEvents();
  for (int i = 0; i < 12; ++i) types.AddItem("entry " + std::to_string(i));  // after the show
  files.SetPath("C:\\pics");
  dirs.SetPath("C:\\pics");
  QApplication::processEvents();
  for (forms::Control* list : {static_cast<forms::Control*>(&types), static_cast<forms::Control*>(&files),
                               static_cast<forms::Control*>(&dirs)}) {
    auto* view = static_cast<QListView*>(list->widget());
    const int row = view->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    EXPECT_EQ(view->viewport()->height() % row, 0) << "a cut row: " << view->viewport()->height() << " / " << row;
    EXPECT_LE(view->height(), 128) << "grew past the height it was given";
    EXPECT_GT(view->height(), 128 - row) << "shrank by more than a row";
  }
  window.widget()->hide();
}

// With the focus and no entry current, the first row shows the focus mark.
TEST_F(Controls, AFocusedListWithNoCurrentEntryMarksItsFirstRow) {
  forms::SSCommand before(window, "before");
  forms::FileList files(window);
  files.SetPath("C:\\pics");
  files.Move(0, 600, 2190, 1920);
  window.SetTabOrder({&before, &files});
  forms::ApplyClassicLook(window);
  window.widget()->show();
  window.widget()->activateWindow();
  QApplication::processEvents();
  auto* view = static_cast<QListView*>(files.widget());
  ASSERT_FALSE(view->currentIndex().isValid());
  const QRect firstRow(0, 0, view->viewport()->width(), view->sizeHintForRow(0));
  auto marks = [&] {
    const QImage shot = view->viewport()->grab().toImage();
    long dark = 0;
    for (int x = firstRow.left(); x <= firstRow.right(); ++x)
      if (qGray(shot.pixel(x, firstRow.top())) < 128) ++dark;  // the row's top line
    return dark;
  };
  before.SetFocus();
  QApplication::processEvents();
  EXPECT_EQ(marks(), 0) << "a mark without the focus";
  PressKey(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(files.HasFocus());
  EXPECT_GT(marks(), firstRow.width() / 3) << "no focus mark on the first row";
  EXPECT_FALSE(view->currentIndex().isValid()) << "the focus made an entry current";
  window.widget()->hide();
}

// A name too long for the list shows whole in a tooltip; a short one has none.
TEST_F(Controls, AListEntryCutShortShowsWholeInATooltip) {
  forms::ListBox fonts(window);
  fonts.Move(0, 0, 1200, 1500);
  const std::string longName = "Liberation Sans Narrow Condensed Extra";
  fonts.AddItem("Sans");
  fonts.AddItem(longName);
  window.widget()->show();
  QApplication::processEvents();
  auto* view = static_cast<QListWidget*>(fonts.widget());
  auto tipAt = [&](int row) {
    QToolTip::hideText();
    const QPoint at = view->visualItemRect(view->item(row)).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  EXPECT_EQ(tipAt(0), "");
  EXPECT_EQ(tipAt(1), longName);
  QToolTip::hideText();
  window.widget()->hide();
}

// Every button has the 3-D bevel: a black line round it, white light at the
// top and left, grey shadow at the bottom and right. The button Enter would
// press has a second black line inside the first: the default button while
// no other button has the focus, else the focused one.
TEST_F(Controls, ButtonsHaveTheBevelAndTheDefaultTheDarkOutline) {
  forms::CommandButton plain(window, "Ok");
  forms::SSCommand kit(window, "Other");
  plain.Move(0, 0, 1215, 405);
  kit.Move(0, 600, 1215, 405);
  window.SetDefaultButton(&plain);
  window.SetTabOrder({&plain, &kit});
  window.widget()->show();
  window.widget()->activateWindow();
  QApplication::processEvents();
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), grey = qRgb(128, 128, 128);
  struct Look {
    QRgb outer, inner, light, shadow;
  };
  // Across the middle of the button: the outline, the pixel inside it
  // (black for the second line, else the light), the light and the shadow
  // (inside the second line, if there is one).
  auto look = [](forms::Control& button) {
    const QImage shot = button.widget()->grab().toImage();
    const int w = shot.width(), y = shot.height() / 2;
    return Look{shot.pixel(0, y), shot.pixel(1, y), shot.pixel(2, y), shot.pixel(w - 3, y)};
  };
  kit.SetFocus();
  QApplication::processEvents();
  EXPECT_EQ(look(plain).inner, white) << "the default keeps its dark outline while another button has the focus";
  EXPECT_EQ(look(kit).inner, black) << "the focused button has no dark outline";
  plain.SetFocus();
  QApplication::processEvents();
  for (const Look& l : {look(plain), look(kit)}) {
    EXPECT_EQ(l.outer, black);
    EXPECT_EQ(l.light, white);
    EXPECT_EQ(l.shadow, grey);
  }
  EXPECT_EQ(look(plain).inner, black) << "the default button has no dark outline";
  EXPECT_EQ(look(kit).inner, white) << "a button Enter does not press has the dark outline";
  window.widget()->hide();
}

// A panel's bevel is on its outermost pixels all round, and its fill stays
// inside it: the colour picker's mixed swatch (an inset panel filled with
// the colour) spilled a pixel past its bevel at the right and bottom.
TEST_F(Controls, APanelsFillStaysInsideItsBevel) {
  const QRgb white = qRgb(255, 255, 255), grey = qRgb(128, 128, 128), red = qRgb(255, 0, 0);
  struct Case {
    forms::Bevel bevel;
    int width;
    QRgb topLeft, bottomRight;
  } cases[] = {{forms::Bevel::Inset, 1, grey, white}, {forms::Bevel::Raised, 2, white, grey}};
  for (const Case& c : cases) {
    forms::SSPanel panel(window);
    panel.Move(0, 0, 2580, 1440);
    panel.SetBevelOuter(c.bevel);
    panel.SetBevelWidth(c.width);
    panel.SetBackColor(forms::RGB(255, 0, 0));
    const QImage shot = panel.widget()->grab().toImage();
    const int w = shot.width(), h = shot.height();
    for (int i = 0; i < c.width; ++i) {
      SCOPED_TRACE("bevel line " + std::to_string(i));
      EXPECT_EQ(shot.pixel(i, h / 2), c.topLeft);
      EXPECT_EQ(shot.pixel(w / 2, i), c.topLeft);
      EXPECT_EQ(shot.pixel(w - 1 - i, h / 2), c.bottomRight);
      EXPECT_EQ(shot.pixel(w / 2, h - 1 - i), c.bottomRight);
    }
    EXPECT_EQ(shot.pixel(c.width, h / 2), red);
    EXPECT_EQ(shot.pixel(w - 1 - c.width, h - 1 - c.width), red);
  }
}

}  // namespace
