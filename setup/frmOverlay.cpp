#include "setup/frmOverlay.h"

#include "platform/forms/classic_look.h"
#include "platform/forms/msgbox.h"
#include "platform/settings/paths.h"
#include "startup/conversions.h"
#include "startup/helpers.h"
#include "startup/settings.h"

#include <utility>

namespace {

constexpr long kScreenAndScalableFonts = forms::kFontScreenFonts | forms::kFontScalableOnly;  // 0x20001

// A number stored as text, as a colour property takes it.
forms::Color ColorFromText(const std::string& text) { return RoundHalfEven(NumberFromText(text)); }

}  // namespace

frmOverlay::frmOverlay() {
  Layout();
  Connect();
  forms::ApplyClassicLook(*this);
  SetBackColor(forms::RGB(224, 224, 224));
}

void frmOverlay::Layout() {
  SetCaption("Overlay Text");
  SetBorderStyle(forms::BorderStyle::FixedSingle);
  SetDesignFont("MS Sans Serif", 8, true);
  Move(0, 0, 5400, 5850);

  Panel3D4.Move(0, 0, 5400, 4920);
  Panel3D4.SetBevelOuter(forms::Bevel::Raised);
  Panel3D4.SetBevelWidth(2);

  Panel3D3.Move(120, 120, 5160, 600);
  Panel3D3.SetGroupStyle(forms::CaptionAlign::MiddleLeft);
  cmdFont.Move(1710, 105, 1500, 390);
  cmdColor.Move(3450, 105, 1500, 390);

  Panel3D2.Move(120, 810, 5160, 600);
  Panel3D2.SetGroupStyle(forms::CaptionAlign::MiddleLeft);
  Text1.Move(1200, 120, 3840, 360);

  Panel3D1.Move(120, 1500, 5160, 2640);
  Panel3D1.SetGroupStyle(forms::CaptionAlign::TopCenter);
  Picture1.Move(120, 300, 4920, 2220);
  Picture1.SetBackColor(forms::RGB(255, 255, 255));
  // The sample text lets the pointer through, so the picture's hint shows
  // over all of it.
  Label1.Move(60, 60, 4800, 2100);
  // The saver's own design look, for settings that cannot be applied.
  Label1.SetDesignFont("MS Sans Serif", 24);
  Label1.SetForeColor(forms::RGB(0, 255, 255));
  Label1.SetAlignment(forms::Alignment::Center);
  Label1.SetTransparent(true);
  Label1.SetWordWrap(true);
  Label1.SetIgnoresMouse(true);

  Panel3D5.Move(2070, 4230, 1260, 570);
  Panel3D5.SetBevelOuter(forms::Bevel::Raised);
  Panel3D5.SetBevelWidth(1);
  cmdOk.Move(90, 90, 1080, 390);

  Panel3D6.Move(0, 4920, 5400, 930);
  Panel3D6.SetBevelOuter(forms::Bevel::Raised);
  Panel3D6.SetBevelInner(forms::Bevel::Inset);
  Panel3D6.SetBevelWidth(1);
  Label2.Move(75, 60, 5250, 810);
  Label2.SetTransparent(true);
  Label2.SetWordWrap(true);
  Label2.SetDesignFont("MS Sans Serif", 8, false);

  SetTabOrder({&cmdFont, &cmdColor, &Text1, &cmdOk});
  SetInitialFocus(&Text1);
}

void frmOverlay::Connect() {
  Text1.Change = [this] { Text1_Change(); };
  cmdColor.Clicked = [this] { cmdColor_Click(); };
  cmdFont.Clicked = [this] { cmdFont_Click(); };
  cmdOk.Clicked = [this] { cmdOk_Click(); };

  // The status line tells what the control under the pointer is for.
  const std::pair<forms::Control*, const char*> hints[] = {
      {&cmdColor, "Sets the color for overlay text."},
      {&cmdFont, "Selects font style and size for overlay text.  Only available SCREEN fonts will be displayed."},
      {&cmdOk, "Save changes, and return to setup screen."},
      {&Picture1,
       "Sample of how your message will appear.  Image displayed here is the last file selected in the directory "
       "list box.  Large *.BMP files will be clipped here, but display full screen on playback."},
      {&Text1,
       "Enter text you want to overlay on your graphic(s).  Any length message can be entered, but may not fit on "
       "screen.  The \"Sample\" box is only an approximation of how your text will look."},
  };
  for (const auto& [control, text] : hints)
    control->MouseMove = [this, text](int, int, float, float) { Label2.SetCaption(text); };
}

void frmOverlay::Form_Load() {
  CenterForm(*this);

  // On first use the four settings are empty: the sample keeps its design
  // font and colour for whatever cannot be applied.
  forms::ResumeNext({
      [this] { Text1.SetText(Settings.OverlayText); },
      [this] { Label1.SetCaption(Settings.OverlayText); },
      [this] { Label1.SetFontName(Settings.OverlayFont); },
      [this] { Label1.SetForeColor(ColorFromText(Settings.OverlayColor)); },
      [this] { Label1.SetFontSize(NumberFromText(Settings.OverlayTextSize)); },
  });

  if (!Settings.GFile.empty()) {
    try {
      Picture1.LoadPicture(platform::JoinPath(Settings.GFileDir, Settings.GFile));
    } catch (const forms::Error&) {
      forms::MsgBox("Could not load picture file.", forms::kOkOnly | forms::kCritical);
    }
  }
}

void frmOverlay::Text1_Change() {
  Settings.OverlayText = Text1.Text();
  Label1.SetCaption(Settings.OverlayText);
}

void frmOverlay::cmdColor_Click() {
  // A cancelled or failed dialog raises, and nothing changes.
  try {
    CMDialog1.SetCancelError(true);
    CMDialog1.SetColor(Label1.ForeColor());  // opens on the sample's colour
    CMDialog1.SetAction(forms::kActionColor);
    Settings.OverlayColor = DecimalText(CMDialog1.GetColor());
    forms::ResumeNext({[this] { Label1.SetForeColor(ColorFromText(Settings.OverlayColor)); }});
  } catch (const forms::Error&) {
  }
}

void frmOverlay::cmdFont_Click() {
  // Only the face and the size are taken: bold, italic, underline and
  // strike-out picked in the dialog are not.
  try {
    CMDialog1.SetCancelError(true);
    CMDialog1.SetFlags(kScreenAndScalableFonts);
    // Opens on the sample's font and size.
    CMDialog1.SetFontName(Label1.FontName());
    CMDialog1.SetFontSize(Label1.FontSize());
    CMDialog1.SetAction(forms::kActionFont);
    Settings.OverlayFont = CMDialog1.FontName();
    Settings.OverlayTextSize = NumberText(CMDialog1.FontSize());
    forms::ResumeNext({
        [this] { Label1.SetFontName(Settings.OverlayFont); },
        [this] { Label1.SetFontSize(NumberFromText(Settings.OverlayTextSize)); },
    });
  } catch (const forms::Error&) {
  }
}

void frmOverlay::cmdOk_Click() { Unload(); }  // every change is stored already
