// The file list read as the saver reads its hidden one: the directory as it
// was when the path was set, the names right after any change, and rows on
// screen that match them once the list shows, whenever it was changed.
#include "platform/forms/dirlist.h"
#include "platform/forms/filelist.h"
#include "platform/forms/window.h"
#include "setup_fixture.h"

#include <QApplication>
#include <QListWidget>

namespace {

std::vector<std::string> Names(const forms::FileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.ListCount(); ++i) names.push_back(list.List(i));
  return names;
}

std::vector<std::string> Rows(const forms::FileList& list) {
  auto* view = static_cast<QListWidget*>(list.widget());
  std::vector<std::string> rows;
  for (int i = 0; i < view->count(); ++i) rows.push_back(view->item(i)->text().toStdString());
  return rows;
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
