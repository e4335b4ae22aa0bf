#include "demo/Test_View.h"

#include <QWidget>

#include "demo/Icon.h"
#include "demo/StoredPicture.h"
#include "qximageview/engine/QX_ImageCommon.h"

namespace qx {

TForm2* Form2 = nullptr;

namespace {

const char* const kImeName = "한국어(한글) (MS-IME98)";

const char* const kEffects[] = {
    "Gaussian Blur", "SplitBlur",      "Add Color-Noise", "Add Mono-Noise", "AntiAlias",
    "Contrast",      "FishEye",        "Lightness",       "Darkness",       "Saturation",
    "Mosaic",        "Twist",          "SplitLight",      "Tile",           "SpotLight",
    "Trace",         "Emboss",         "Solarize",        "Posterize",      "Grayscale",
    "Invert",        "FlipHorizontal", "FlipVertical",    "Rotate",         "Zoom",
    "Crop",          "Blur",           "Sharpen",         "Rotate"};

template <class T>
T* Place(TForm2* form, const char* name, int32_t left, int32_t top, int32_t width, int32_t height) {
  T* control = new T(form);
  control->SetName(name);
  control->SetParent(form);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

TForm2::TForm2(TComponent* owner) : TForm(owner) {
  SetName("Form2");
  SetBounds(463, 219, 592, 401);
  SetCaption("Form2");
  SetColor(clBtnFace);
  TFont font;
  font.Charset = DEFAULT_CHARSET;
  font.Color = clWindowText;
  font.Height = -11;
  font.Name = "MS Sans Serif";
  SetFont(font);
  SetOldCreateOrder(false);
  OnCreate = [this](TComponent* sender) { FormCreate(sender); };
  SetPixelsPerInch(96);
  SetTextHeight(13);
  Widget()->setWindowIcon(demo::DemoIcon());

  QXImageEffectView1 = Place<TQXImageEffectView>(this, "QXImageEffectView1", 368, 16, 201, 305);
  // The picture goes straight into the original, as a stored picture is loaded: no reset, so
  // the view keeps showing its blank display bitmap until the first reset or zoom.
  QXImageEffectView1->GetBitmap()->ReadData(demo::StoredPictureData());
  QXImageEffectView1->SetVersion(SViewVersion);

  Label1 = Place<TLabel>(this, "Label1", 24, 128, 27, 13);
  Label1->SetCaption("버전:");

  lblVersion = Place<TLabel>(this, "lblVersion", 56, 128, 45, 13);
  lblVersion->SetCaption("lblVersion");

  Label2 = Place<TLabel>(this, "Label2", 16, 8, 329, 24);
  Label2->SetAutoSize(false);
  TFont titleFont = font;
  titleFont.Height = -13;
  Label2->SetFont(titleFont);
  Label2->SetCaption("QXImageEffectView 예제 프로그램");

  chkAutoSize = Place<TCheckBox>(this, "chkAutoSize", 24, 72, 97, 17);
  chkAutoSize->SetCaption("AutoSize");
  chkAutoSize->SetTabOrder(0);

  chkKeepAspect = Place<TCheckBox>(this, "chkKeepAspect", 24, 96, 97, 17);
  chkKeepAspect->SetCaption("KeepAspect");
  chkKeepAspect->SetTabOrder(1);

  lstEffects = Place<TListBox>(this, "lstEffects", 200, 64, 153, 257);
  lstEffects->SetImeName(kImeName);
  lstEffects->SetItemHeight(13);
  for (const char* item : kEffects) lstEffects->AddItem(item);
  lstEffects->SetTabOrder(2);

  chkAuto = Place<TCheckBox>(this, "chkAuto", 96, 160, 49, 17);
  chkAuto->SetCaption("Auto");
  chkAuto->SetTabOrder(3);

  btnApply = Place<TBitBtn>(this, "btnApply", 8, 160, 75, 25);
  btnApply->SetCaption("적용");
  btnApply->SetTabOrder(4);

  edtTrack = Place<TEdit>(this, "edtTrack", 104, 302, 73, 21);
  edtTrack->SetImeName(kImeName);
  edtTrack->SetReadOnly(true);
  edtTrack->SetText("0");
  edtTrack->SetTabOrder(5);

  TrackBar = Place<TTrackBar>(this, "TrackBar", 12, 330, 557, 25);
  TrackBar->SetMax(100);
  TrackBar->SetPageSize(10);
  TrackBar->SetPosition(1);
  TrackBar->SetTabOrder(6);

  rdgRotate = Place<TRadioGroup>(this, "rdgRotate", 8, 202, 177, 41);
  rdgRotate->SetCaption("Rotation");
  rdgRotate->SetColumns(4);
  rdgRotate->SetItems({"0", "90", "180", "270"});
  rdgRotate->SetItemIndex(0);
  rdgRotate->SetTabOrder(7);

  chkAntiAlias = Place<TCheckBox>(this, "chkAntiAlias", 8, 250, 73, 17);
  chkAntiAlias->SetCaption("AntiAlias");
  chkAntiAlias->SetTabOrder(8);

  Button1 = Place<TButton>(this, "Button1", 16, 40, 75, 25);
  Button1->SetCaption("이미지로딩");
  Button1->SetTabOrder(9);
}

void TForm2::FormCreate(TComponent* /*Sender*/) {
  chkAutoSize->SetChecked(QXImageEffectView1->AutoSize());
  chkKeepAspect->SetChecked(QXImageEffectView1->KeepAspect());
  lblVersion->SetCaption(QXImageEffectView1->Version());
}

}  // namespace qx
