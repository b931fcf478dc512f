#include "platform/forms/msgbox.h"

#include "platform/forms/qt_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace forms {
namespace {
MsgBoxHook hook = nullptr;
}

void SetMsgBoxHook(MsgBoxHook h) { hook = h; }

int MsgBox(const std::string& text, int style, const std::string& title) {
  const std::string shownTitle = title.empty() ? kAppTitle : title;
  if (hook) return hook(text, style, shownTitle);

  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(ToQString(shownTitle));
  box.setText(ToQString(text));
  switch (style & 0x70) {
    case kCritical: box.setIcon(QMessageBox::Critical); break;
    case kQuestion: box.setIcon(QMessageBox::Question); break;
    case kExclamation: box.setIcon(QMessageBox::Warning); break;
    case kInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  switch (style & 0x7) {
    case kOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case kYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  box.setWindowModality(Qt::ApplicationModal);
  switch (box.exec()) {
    case QMessageBox::Cancel: return kCancel;
    case QMessageBox::Yes: return kYes;
    case QMessageBox::No: return kNo;
    default: return kOk;
  }
}

}  // namespace forms
