// The 3-D control kit's panel and frame: a raised (or inset) bevelled area
// with an optional caption.
#pragma once

#include "platform/forms/control.h"

namespace forms {

enum class Bevel { None, Raised, Inset };
enum class CaptionAlign { TopCenter, MiddleCenter, TopLeft, MiddleLeft };

class SSPanel : public Control {
 public:
  explicit SSPanel(Control& parent, const std::string& caption = "");

  std::string Caption() const;
  // The caption may hold line feeds; each line is aligned on its own.
  void SetCaption(const std::string& caption);
  void SetAlignment(CaptionAlign align);
  void SetBevelOuter(Bevel bevel);
  void SetBevelInner(Bevel bevel);
  void SetBevelWidth(int pixels);
  // The look of a group inside a dialog: raised outside, inset inside,
  // one-pixel bevels, the caption where `align` puts it.
  void SetGroupStyle(CaptionAlign align);
};

// A frame: an etched rectangle with an optional caption in its top edge.
class SSFrame : public Control {
 public:
  explicit SSFrame(Control& parent, const std::string& caption = "");
  void SetCaption(const std::string& caption);
};

}  // namespace forms
