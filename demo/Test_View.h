#pragma once

#include "qximageview/platform/qt/Forms.h"
#include "qximageview/platform/qt/StdCtrls.h"
#include "qximageview/view/QX_ImageEffectView.h"

namespace qx {

// The demo form: one image view and a set of standard controls that show their own state only.
class TForm2 : public TForm {
 public:
  explicit TForm2(TComponent* owner);

  TQXImageEffectView* QXImageEffectView1 = nullptr;
  TCheckBox* chkAutoSize = nullptr;
  TCheckBox* chkKeepAspect = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* lblVersion = nullptr;
  TLabel* Label2 = nullptr;
  TListBox* lstEffects = nullptr;
  TCheckBox* chkAuto = nullptr;
  TBitBtn* btnApply = nullptr;
  TEdit* edtTrack = nullptr;
  TTrackBar* TrackBar = nullptr;
  TRadioGroup* rdgRotate = nullptr;
  TCheckBox* chkAntiAlias = nullptr;
  TButton* Button1 = nullptr;

  void FormCreate(TComponent* Sender);
};

extern TForm2* Form2;

}  // namespace qx
