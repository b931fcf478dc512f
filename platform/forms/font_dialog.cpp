/*
 * Asks the user for a font, style and size in a modal dialog with a live sample. Each of the three
 * is a ListField, which keeps a text field and its list in step and reports through Changed. A
 * change of family refills the sizes, and any change redraws the sample. What counts on OK is the
 * text in the fields, not the highlighted rows: cmdOk_Click checks it and stores choice_, which
 * Ask copies out only after the dialog was accepted.
 */
#include "platform/forms/font_dialog.h"

#include "platform/forms/button3d.h"
#include "platform/forms/fonts.h"
#include "platform/forms/label.h"
#include "platform/forms/listbox.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/panel3d.h"
#include "platform/forms/qt_support.h"
#include "platform/forms/system_dialog.h"
#include "platform/forms/textbox.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <charconv>
#include <functional>
#include <vector>

namespace forms {
namespace {

// The message in cmdOk_Click spells these limits out, so change them together.
constexpr double kMinSize = 1, kMaxSize = 2048;

// The order carries meaning: an index of 2 or more is bold and an odd index is italic, so 3 is
// "Bold Italic". Show builds the index this way, and ShowSample and cmdOk_Click take it apart
// again.
const std::vector<std::string> kStyles = {"Regular", "Italic", "Bold", "Bold Italic"};
// The sizes offered for an outline font; any other can be typed.
const std::vector<int> kOutlineSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Compared as Qt strings so that letters beyond ASCII also match in either case.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return ToQString(a).compare(ToQString(b), Qt::CaseInsensitive) == 0;
}

// The shortest text that reads back as the same size: "20", "10.5".
std::string SizeText(double points) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, points);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// A size as typed, with the point or the locale's decimal sign ("12.5", or
// "12,5" under a comma locale), or 0.
double SizeOf(const std::string& text) {
  QString typed = ToQString(text).trimmed();
  const QString localeSign = QLocale().decimalPoint();
  // Text that already has a point is left alone, so "1.234,5" under a comma locale fails to parse
  // below instead of being read as some other number.
  if (localeSign.size() == 1 && localeSign != "." && !typed.contains('.')) typed.replace(localeSign, ".");
  const std::string s = FromQString(typed);
  double value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be a number: "12pt" stops after "12" and gives 0, which lies below
  // kMinSize and is refused as a size.
  if (s.empty() || error != std::errc() || end != s.data() + s.size()) return 0;
  return value;
}

// A field over a list that is always open, as the old font dialog had them:
// the list takes no focus; typing in the field selects the first entry that
// begins with the text, the arrow and page keys in the field move through
// the list, and a click on an entry puts it in the field.
class ListField {
 public:
  explicit ListField(Control& parent) : field(parent), list(parent) {
    list.widget()->setFocusPolicy(Qt::NoFocus);
    // A long name is cut at the edge rather than costing rows to a scroll bar.
    static_cast<QListWidget*>(list.widget())->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.Click = [this] { EntryClicked(); };
    field.Change = [this] { Typed(); };
    field.KeyDown = [this](int key, int) { Key(key); };
  }

  void SetEntries(const std::vector<std::string>& entries) {
    Quietly([&] {
      list.Clear();
      for (const std::string& e : entries) list.AddItem(e);
    });
    // Selects again in the new entries what the field's text points to, and runs Changed even
    // though the text is the same.
    Typed();
  }
  std::string Text() const { return field.Text(); }
  // Puts `text` in the field, as typing it would.
  void SetText(const std::string& text) { field.SetText(text); }
  // The entry the field names exactly (letter case aside), or -1.
  int Match() const {
    for (int i = 0; i < list.ListCount(); ++i)
      if (SameIgnoringCase(list.List(i), field.Text())) return i;
    return -1;
  }
  void SelectAllText() { static_cast<QLineEdit*>(field.widget())->selectAll(); }
  void ScrollToSelection() {
    auto* view = static_cast<QListWidget*>(list.widget());
    if (QListWidgetItem* item = view->currentItem()) view->scrollToItem(item, QAbstractItemView::PositionAtCenter);
  }

  TextBox field;
  ListBox list;
  std::function<void()> Changed;

 private:
  // While quiet_ is set, EntryClicked and Typed ignore the events that the class's own changes set
  // off; without this, field and list would keep answering each other. The old value is put back,
  // not false, so that a nested call does not end the quiet of the outer one.
  void Quietly(const std::function<void()>& change) {
    const bool was = quiet_;
    quiet_ = true;
    change();
    quiet_ = was;
  }

  void EntryClicked() {
    if (quiet_ || list.ListIndex() < 0) return;
    // Done quietly because Typed would search for the first entry beginning with this text, which
    // may be an earlier one than the entry clicked.
    Quietly([&] { field.SetText(list.List(list.ListIndex())); });
    SelectAllText();
    field.SetFocus();
    if (Changed) Changed();
  }

  // Highlights by prefix: with the outline sizes, typing "1" selects "10". This is only a hint to
  // the user, since Match wants the full text. With an empty field or no such entry the selection
  // is cleared.
  void Typed() {
    if (quiet_) return;
    const QString typed = ToQString(field.Text());
    int found = -1;
    if (!typed.isEmpty())
      for (int i = 0; i < list.ListCount() && found < 0; ++i)
        if (ToQString(list.List(i)).startsWith(typed, Qt::CaseInsensitive)) found = i;
    Quietly([&] { list.SetListIndex(found); });
    ScrollToSelection();
    if (Changed) Changed();
  }

  void Key(int key) {
    const int page = 8;
    int step = 0;
    switch (key) {
      case Qt::Key_Up: step = -1; break;
      case Qt::Key_Down: step = 1; break;
      case Qt::Key_PageUp: step = -page; break;
      case Qt::Key_PageDown: step = page; break;
      default: return;
    }
    // With no entries the upper bound of the clamp would be -1, below its lower bound, which
    // std::clamp does not allow.
    if (list.ListCount() == 0) return;
    // With nothing selected the move starts just outside the list: Down goes from -1 to the first
    // entry, Up from the count to the last, and Page Down from -1 to index 7. The clamp stops
    // longer steps at the ends.
    const int from = list.ListIndex() < 0 ? (step > 0 ? -1 : list.ListCount()) : list.ListIndex();
    const int to = std::clamp(from + step, 0, list.ListCount() - 1);
    Quietly([&] {
      list.SetListIndex(to);
      field.SetText(list.List(to));
    });
    SelectAllText();
    ScrollToSelection();
    if (Changed) Changed();
  }

  bool quiet_ = false;
};

class FontWindow : public SystemDialog {
 public:
  // Connect must come before Show, which relies on the Changed callbacks to fill the sizes and
  // draw the sample.
  FontWindow(const FontChoice& initial, bool scalableOnly) : SystemDialog("Font"), scalableOnly_(scalableOnly) {
    Layout();
    Connect();
    FinishLayout();
    Show(initial);
  }

  bool Ask(Window& owner, FontChoice& font) {
    if (!Run(&owner)) return false;
    font = choice_;
    return true;
  }

  Label lblFont{*this, "&Font:"};
  ListField font{*this};
  Label lblStyle{*this, "Font St&yle:"};
  ListField style{*this};
  Label lblSize{*this, "&Size:"};
  ListField size{*this};
  SSCommand cmdOk{*this, "OK"};
  SSCommand cmdCancel{*this, "Cancel"};
  SSFrame fraSample{*this, "Sample"};
  // Members are built in the order declared, so the frame has to stand above the label that lives
  // in it.
  Label lblSample{fraSample, "AaBbYyZz"};

 protected:
  void Form_Shown() override {
    for (ListField* f : {&font, &style, &size}) f->ScrollToSelection();
    font.SelectAllText();
  }

 private:
  // Sizes are in pixels with gaps of 8: the columns end at 172, 292 and 356, the buttons start at
  // 364 and end at 438, and 8 more give the width of 446.
  void Layout() {
    Move(0, 0, Px(446), Px(262));
    struct Column {
      Label* label;
      ListField* field;
      int left, width;
    };
    for (const Column& c : {Column{&lblFont, &font, 8, 164}, Column{&lblStyle, &style, 180, 112},
                            Column{&lblSize, &size, 300, 56}}) {
      c.label->Move(Px(c.left), Px(8), Px(c.width), Px(16));
      // The access key leads to the text field, as the list takes no focus.
      c.label->SetAccessKeyTarget(c.field->field);
      c.field->field.Move(Px(c.left), Px(26), Px(c.width), Px(24));
      c.field->list.Move(Px(c.left), Px(52), Px(c.width), Px(112));
    }
    cmdOk.Move(Px(364), Px(26), Px(74), Px(26));
    cmdCancel.Move(Px(364), Px(60), Px(74), Px(26));
    fraSample.Move(Px(8), Px(172), Px(430), Px(82));
    lblSample.Move(Px(8), Px(20), Px(414), Px(56));
    auto* sample = static_cast<QLabel*>(lblSample.widget());
    sample->setAlignment(Qt::AlignCenter);

    SetDefaultButton(&cmdOk);
    SetCancelButton(&cmdCancel);
    SetTabOrder({&font.field, &style.field, &size.field, &cmdOk, &cmdCancel});
    SetInitialFocus(&font.field);
  }

  void Connect() {
    font.Changed = [this] { FamilyChanged(); };
    style.Changed = [this] { ShowSample(); };
    size.Changed = [this] { ShowSample(); };
    cmdOk.Clicked = [this] { cmdOk_Click(); };
    cmdCancel.Clicked = [this] { Reject(); };
  }

  // Entries go in before the text, so that setting the text finds its row in the list.
  void Show(const FontChoice& initial) {
    families_ = FontFamilies(scalableOnly_);
    font.SetEntries(families_);
    style.SetEntries(kStyles);
    // A name that is not installed opens on the family the system shows for it.
    std::string name = FindListed(initial.name);
    if (name.empty() && !initial.name.empty())
      name = FindListed(FromQString(QFontInfo(QFont(ToQString(initial.name))).family()));
    font.SetText(name);
    style.SetText(kStyles[(initial.bold ? 2 : 0) + (initial.italic ? 1 : 0)]);
    // A size of 0 or less leaves the field empty, and OK then asks for a number.
    size.SetText(initial.size > 0 ? SizeText(initial.size) : "");
  }

  std::string FindListed(const std::string& name) const {
    for (const std::string& f : families_)
      if (SameIgnoringCase(f, name)) return f;
    return "";
  }

  // Outline fonts come in any size; a bitmap font offers the sizes it has.
  void FamilyChanged() {
    std::vector<std::string> sizes;
    const int listed = font.Match();
    const QString family = listed >= 0 ? ToQString(families_[listed]) : QString();
    // A name that is not listed, such as one half typed, gets the outline sizes too.
    if (listed < 0 || QFontDatabase::isScalable(family)) {
      for (int s : kOutlineSizes) sizes.push_back(std::to_string(s));
    } else {
      for (int s : QFontDatabase::pointSizes(family)) sizes.push_back(std::to_string(s));
    }
    // The size stays as typed even if the new font does not list it.
    const std::string typed = size.Text();
    size.SetEntries(sizes);
    size.SetText(typed);
    ShowSample();
  }

  // More lenient than cmdOk_Click, as it runs while the user is still typing: an unknown style
  // shows as Regular and an unusable size leaves the font's default size. Only an unknown family
  // hides the sample.
  void ShowSample() {
    const int listed = font.Match();
    if (listed < 0) {
      lblSample.SetVisible(false);
      return;
    }
    QFont f(ToQString(families_[listed]));
    const int styleIndex = std::max(0, style.Match());
    f.setBold(styleIndex >= 2);
    f.setItalic(styleIndex % 2 == 1);
    const double points = SizeOf(size.Text());
    if (points >= kMinSize && points <= kMaxSize) f.setPointSizeF(points);
    lblSample.widget()->setFont(f);
    lblSample.SetVisible(true);
  }

  // Checks family, style and size in that order and stops at the first one refused, leaving the
  // dialog open and choice_ as it was. The family is stored as listed, whatever letter case was
  // typed.
  void cmdOk_Click() {
    const int listed = font.Match();
    if (listed < 0) {
      Refuse(font, "There is no font with that name.\nChoose a font from the list of fonts.");
      return;
    }
    const int styleIndex = style.Match();
    if (styleIndex < 0) {
      Refuse(style, "There is no style with that name.\nChoose a style from the list of styles.");
      return;
    }
    const double points = SizeOf(size.Text());
    // Written as a negated range because from_chars also reads "nan", for which both comparisons
    // are false; testing for too small or too large would let it through.
    if (!(points >= kMinSize && points <= kMaxSize)) {
      Refuse(size, "Size must be a number between 1 and 2048 points.");
      return;
    }
    choice_ = {families_[listed], points, styleIndex >= 2, styleIndex % 2 == 1};
    Accept();
  }

  // The text is selected so that the next key typed replaces the refused entry.
  void Refuse(ListField& field, const std::string& message) {
    MsgBox(message, kExclamation | kOkOnly, "Font");
    field.field.SetFocus();
    field.SelectAllText();
  }

  bool scalableOnly_;
  std::vector<std::string> families_;
  FontChoice choice_;
};

}  // namespace

// `font` supplies the opening choice and receives the result; on Cancel it is left unchanged and
// false is returned.
bool ChooseFont(Window& owner, FontChoice& font, bool scalableOnly) {
  FontWindow dialog(font, scalableOnly);
  return dialog.Ask(owner, font);
}

}  // namespace forms
