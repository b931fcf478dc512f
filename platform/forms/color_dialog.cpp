#include "platform/forms/color_dialog.h"

#include "platform/forms/button3d.h"
#include "platform/forms/label.h"
#include "platform/forms/panel3d.h"
#include "platform/forms/qt_support.h"
#include "platform/forms/swatches.h"
#include "platform/forms/system_dialog.h"
#include "platform/forms/textbox.h"

#include <QLineEdit>
#include <QWidget>

#include <array>
#include <charconv>
#include <string>

namespace forms {
namespace {

// Rows of eight, from the light tints down to the dark shades and greys.
const std::vector<Color> kBasicColors = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 64, 64),    RGB(255, 255, 255),
};

// The custom colours outlive each dialog, as the system keeps them.
std::vector<Color>& CustomColors() {
  static std::vector<Color> colors(16, RGB(255, 255, 255));
  return colors;
}

// A colour part as typed: its digits, at most 255; anything else counts 0.
int ColorPart(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return 0;
  return std::min(value, 255);
}

class ColorWindow : public SystemDialog {
 public:
  explicit ColorWindow(Color initial) : SystemDialog("Color"), color_(initial) {
    Layout();
    Connect();
    FinishLayout();
    Show(initial);
  }

  bool Ask(Window& owner, Color& color) {
    if (!Run(&owner)) return false;
    color = color_;
    return true;
  }

  // Controls.
  Label lblBasic{*this, "&Basic Colors:"};
  Swatches basic{*this, 8, 6};
  Label lblCustom{*this, "&Custom Colors:"};
  Swatches custom{*this, 8, 2};
  SSCommand cmdDefine{*this, "&Define Custom Colors >>"};
  SSCommand cmdOk{*this, "OK"};
  SSCommand cmdCancel{*this, "Cancel"};
  // The part that mixes a colour, shown by cmdDefine.
  SSPanel picMixed{*this};
  Label lblSolid{*this, "Color|Solid"};
  Label lblRed{*this, "&Red:"};
  TextBox txtRed{*this};
  Label lblGreen{*this, "&Green:"};
  TextBox txtGreen{*this};
  Label lblBlue{*this, "Bl&ue:"};
  TextBox txtBlue{*this};
  SSCommand cmdAdd{*this, "&Add to Custom Colors"};

 private:
  static constexpr int kNarrow = 236, kWide = 424, kHeight = 320;  // pixels

  void Layout() {
    Move(0, 0, Px(kNarrow), Px(kHeight));
    lblBasic.Move(Px(8), Px(8), Px(216), Px(16));
    basic.Move(Px(8), Px(26), Px(216), Px(138));
    lblCustom.Move(Px(8), Px(172), Px(216), Px(16));
    custom.Move(Px(8), Px(190), Px(216), Px(46));
    cmdDefine.Move(Px(8), Px(246), Px(216), Px(26));
    cmdOk.Move(Px(8), Px(284), Px(100), Px(26));
    cmdCancel.Move(Px(124), Px(284), Px(100), Px(26));

    picMixed.Move(Px(244), Px(26), Px(172), Px(96));
    picMixed.SetBevelOuter(Bevel::Inset);
    lblSolid.Move(Px(244), Px(126), Px(172), Px(16));
    lblSolid.SetAlignment(Alignment::Center);
    int top = 160;
    for (auto [label, field] : {std::pair{&lblRed, &txtRed}, {&lblGreen, &txtGreen}, {&lblBlue, &txtBlue}}) {
      label->Move(Px(268), Px(top + 3), Px(60), Px(18));
      label->SetAccessKeyTarget(*field);
      field->Move(Px(332), Px(top), Px(52), Px(24));
      field->SetMaxLength(3);
      top += 32;
    }
    cmdAdd.Move(Px(244), Px(284), Px(172), Px(26));
    for (Control* c : MixingPart()) c->SetVisible(false);

    basic.SetColors(kBasicColors);
    custom.SetColors(CustomColors());
    lblBasic.SetAccessKeyTarget(basic);
    lblCustom.SetAccessKeyTarget(custom);
    SetDefaultButton(&cmdOk);
    SetCancelButton(&cmdCancel);
    SetTabOrder({&basic, &custom, &cmdDefine, &cmdOk, &cmdCancel, &txtRed, &txtGreen, &txtBlue, &cmdAdd});
    SetInitialFocus(&basic);
  }

  std::vector<Control*> MixingPart() {
    return {&picMixed, &lblSolid, &lblRed, &txtRed, &lblGreen, &txtGreen, &lblBlue, &txtBlue, &cmdAdd};
  }

  void Connect() {
    basic.Pick = [this](int i) { Picked(basic, custom, i); };
    custom.Pick = [this](int i) { Picked(custom, basic, i); };
    cmdDefine.Clicked = [this] { OpenMixingPart(); };
    cmdAdd.Clicked = [this] { AddToCustomColors(); };
    cmdOk.Clicked = [this] { Accept(); };
    cmdCancel.Clicked = [this] { Reject(); };
    for (TextBox* field : {&txtRed, &txtGreen, &txtBlue}) field->Change = [this] { PartTyped(); };
  }

  // Shows a colour everywhere: the grids (where it is one of theirs), the
  // mixed swatch and the three parts.
  void Show(Color color) {
    color_ = color;
    const int inBasic = basic.Find(color);
    basic.Select(inBasic);
    custom.Select(inBasic >= 0 ? -1 : custom.Find(color));
    ShowMixed();
    ShowParts();
  }

  void ShowMixed() { picMixed.SetBackColor(color_); }

  void ShowParts() {
    showingParts_ = true;
    const QColor parts = ToQColor(color_);
    txtRed.SetText(std::to_string(parts.red()));
    txtGreen.SetText(std::to_string(parts.green()));
    txtBlue.SetText(std::to_string(parts.blue()));
    showingParts_ = false;
  }

  void Picked(Swatches& grid, Swatches& other, int index) {
    other.Select(-1);
    color_ = grid.ColorAt(index);
    ShowMixed();
    ShowParts();
  }

  void PartTyped() {
    if (showingParts_) return;
    color_ = RGB(ColorPart(txtRed.Text()), ColorPart(txtGreen.Text()), ColorPart(txtBlue.Text()));
    ShowMixed();
    // A selected custom swatch stays selected: it is where Add puts the mix.
    basic.Select(custom.Selected() >= 0 ? -1 : basic.Find(color_));
  }

  void OpenMixingPart() {
    // The window is fixed at its size: fixed again, wider.
    widget()->setFixedSize(kWide, widget()->height());
    for (Control* c : MixingPart()) c->SetVisible(true);
    cmdDefine.SetEnabled(false);
    txtRed.SetFocus();
    static_cast<QLineEdit*>(txtRed.widget())->selectAll();
  }

  // Into the selected custom swatch, or else the next one in turn.
  void AddToCustomColors() {
    int slot = custom.Selected();
    if (slot < 0) {
      slot = nextCustom_;
      nextCustom_ = (nextCustom_ + 1) % custom.Count();
    }
    CustomColors()[slot] = color_;
    custom.SetColors(CustomColors());
    basic.Select(-1);
    custom.Select(slot);
  }

  Color color_;
  bool showingParts_ = false;
  static inline int nextCustom_ = 0;
};

}  // namespace

bool ChooseColor(Window& owner, Color& color) {
  ColorWindow dialog(color);
  return dialog.Ask(owner, color);
}

}  // namespace forms
