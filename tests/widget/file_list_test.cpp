// The file list read as the saver reads its hidden one: the directory as it
// was when the path was set, the names right after any change, and rows on
// screen that match them once the list shows, whenever it was changed.
#include "platform/forms/dirlist.h"
#include "platform/forms/filelist.h"
#include "platform/forms/window.h"
#include "setup_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

std::vector<std::string> Names(const forms::FileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.ListCount(); ++i) names.push_back(list.List(i));
  return names;
}

std::vector<std::string> Rows(const forms::FileList& list) {
  const QAbstractItemModel* rows = static_cast<QListView*>(list.widget())->model();
  std::vector<std::string> shown;
  for (int i = 0; i < rows->rowCount(); ++i) shown.push_back(rows->index(i, 0).data().toString().toStdString());
  return shown;
}

class FileListTest : public setup_test::DriveC {
 protected:
  struct Application {
    Application() { testing_support::EnsureApplication(); }
  } application;  // before any widget
  forms::Window window;
};

TEST_F(FileListTest, HiddenListHoldsTheDirectoryAsItWasWhenThePathWasSet) {
  forms::FileList files(window);
  files.SetVisible(false);
  files.SetPattern("*.bmp");
  files.SetPath("C:\\pics");
  Write("pics/e.bmp", "x");  // after the path was set: not seen
  EXPECT_EQ(Names(files), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  EXPECT_EQ(files.FileName(), "");

  // Another pattern is read afresh.
  files.SetPattern("*.*");
  EXPECT_EQ(Names(files), (std::vector<std::string>{"a.bmp", "b.bmp", "c.wmf", "e.bmp", "notes.txt"}));
  EXPECT_THROW(files.List(5), forms::Error);
}

TEST_F(FileListTest, RowsOnScreenMatchTheNamesWhenItShowsAndAfterEachChange) {
  forms::FileList files(window);
  files.SetPattern("*.wmf");
  files.SetPath("C:\\pics");
  files.SetPattern("*.bmp");  // changed while not on screen yet
  window.widget()->show();
  QApplication::processEvents();
  EXPECT_EQ(Rows(files), (std::vector<std::string>{"a.bmp", "b.bmp"}));

  files.SetPattern("*.wmf");
  EXPECT_EQ(Rows(files), (std::vector<std::string>{"c.wmf"}));
  files.SetPath("C:\\pics\\holiday");
  EXPECT_EQ(Rows(files), std::vector<std::string>{});
  files.SetPattern("*.*");
  EXPECT_EQ(Rows(files), (std::vector<std::string>{"d.bmp"}));
  files.SetListIndex(0);
  EXPECT_EQ(files.FileName(), "d.bmp");
  EXPECT_EQ(files.ListIndex(), 0);
  window.widget()->hide();
}

// The files a directory list read when it opened its directory serve the
// file list once: a file list given the directory list's directory again
// reads it afresh.
TEST_F(FileListTest, TheDirectoryListsReadServesTheFileListOnce) {
  forms::DirList dirs(window);
  forms::FileList files(window);
  dirs.SetPath("C:\\pics");
  Write("pics/e.bmp", "x");  // after the directory list read the directory
  files.SetPattern("*.bmp");
  files.SetPath(dirs);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  files.SetPath(dirs);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"a.bmp", "b.bmp", "e.bmp"}));
}

// A directory of many more files than the list has rows for: every name is
// there in order for code that asks and for the user, who reaches the last
// one with End or the scroll bar, and the first one of a letter by typing it.
TEST_F(FileListTest, AListLongerThanTheScreenKeepsItsOrderAndItsLastName) {
  std::vector<std::string> sorted;
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, i % 2 ? "%c%03d.BMP" : "%c%03d.bmp", 'a' + i % 26, i);
    Write(std::string("pics/many/") + name, "x");
    sorted.push_back(name);
  }
  std::ranges::sort(sorted, [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  forms::FileList files(window);
  files.Move(0, 0, 2190, 1920);
  files.SetPath("C:\\pics\\many");
  window.widget()->show();
  QApplication::processEvents();
  EXPECT_EQ(Names(files), sorted);
  EXPECT_EQ(Rows(files), sorted);

  auto* view = static_cast<QListView*>(files.widget());
  const auto lastShown = [&] {
    const QModelIndex bottom = view->indexAt(QPoint(4, view->viewport()->height() - 2));
    return bottom.data().toString().toStdString();
  };
  files.SetFocus();
  setup_test::PressKey(view, Qt::Key_Down);  // the first key makes the first name current
  setup_test::PressKey(view, Qt::Key_End);
  EXPECT_EQ(files.FileName(), sorted.back());
  EXPECT_EQ(lastShown(), sorted.back());

  setup_test::PressKey(view, Qt::Key_Home);
  EXPECT_NE(lastShown(), sorted.back());
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  EXPECT_EQ(lastShown(), sorted.back());

  QKeyEvent m(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, "m");
  QApplication::sendEvent(view, &m);
  EXPECT_EQ(files.FileName(), *std::ranges::find_if(sorted, [](const std::string& n) { return n[0] == 'm'; }));
  window.widget()->hide();
}

TEST_F(FileListTest, SelectingInAHiddenListSelectsTheEntry) {
  forms::FileList files(window);
  files.SetVisible(false);
  files.SetPath("C:\\sounds");
  EXPECT_EQ(files.ListIndex(), -1);
  files.SetListIndex(1);
  EXPECT_EQ(files.FileName(), "chime.WAV");
  EXPECT_THROW(files.SetListIndex(9), forms::Error);
}

}  // namespace
