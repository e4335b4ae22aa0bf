#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qximageview/CoreExport.h"
#include "qximageview/engine/QX_ImageCommon.h"
#include "qximageview/engine/QX_ImageEffect.h"
#include "qximageview/platform/controls/Controls.h"
#include "qximageview/platform/graphics/Bitmap.h"
#include "qximageview/platform/graphics/Types.h"
#include "qximageview/view/PixelGrid.h"

namespace qx {

/// The gesture a view is in.
enum TMouseMode : uint8_t {
  mmNone = 0,      ///< None.
  mmPan = 1,       ///< A left or middle drag moving the picture.
  mmZoomBand = 2,  ///< A right drag drawing the band to zoom into.
  mmCropBand = 3,  ///< A right drag in crop mode drawing the selection.
};

/// Where a display bitmap smaller than the picture area lies along one axis.
enum TPictureAlign : uint8_t {
  paStart,   ///< At the left or top edge.
  paCenter,  ///< In the middle.
  paEnd,     ///< At the right or bottom edge.
};

/// The areas of a view: the picture area; the corner square, right of and below it, whose press
/// resets; and the silver square as the paint draws it, one pixel further up and left (over the
/// picture area's last column and row), empty without the border.
struct TViewLayout {
  TRect PictureArea;   ///< Where the display bitmap shows, in control coordinates.
  TRect CornerSquare;  ///< Right of and below the picture area; a press there resets.
  TRect CornerShape;   ///< The silver square as painted.
};

/// Shows a zoomed and panned display bitmap in a picture area framed on the right and at the
/// bottom by white border strips, with a silver corner square and position thumbs.
///
/// Coordinate spaces: "control" points are client coordinates of the control; the picture area
/// (ViewRect) is in control coordinates; ScrollPos is in display-bitmap pixels.
class QX_CORE_EXPORT TQXImageEffectView : public TGraphicControl {
 public:
  /// A view of 100 by 150 pixels showing a white display bitmap of that size, with the border;
  /// owner destroys it.
  explicit TQXImageEffectView(TComponent* owner);
  /// Frees the pictures.
  ~TQXImageEffectView() override;

  // Published properties.
  /// Whether the reset shows the original at natural size (true, the default) or fitted.
  bool AutoSize() const { return FAutoSize; }
  /// False also sets KeepAspect False and fits the picture to the picture area.
  void SetAutoSize(bool value);
  /// Whether the white border strips, the corner square and the thumbs are drawn; true by default.
  bool ShowBorder() const { return FShowBorder; }
  /// Sets ShowBorder and repaints.
  void SetShowBorder(bool value);
  /// Whether zooms keep the picture's aspect ratio; true by default.
  bool KeepAspect() const { return FKeepAspect; }
  /// Sets KeepAspect and repaints; the next zoom follows it.
  void SetKeepAspect(bool value);
  /// The engine's original picture itself, not a copy.
  TBitmap* GetBitmap() const;
  /// The original picture: GetBitmap.
  TBitmap* Bitmap() const { return GetBitmap(); }
  /// The original takes a copy (nullptr: becomes empty), then the view resets.
  void SetBitmap(const TBitmap* value);
  /// The width of the border strips in pixels; 7 by default. The zoom and pan scale against the
  /// size less this width, whether or not the border shows.
  int32_t BorderWidth() const { return FBorderWidth; }
  /// Sets BorderWidth and repaints.
  void SetBorderWidth(int32_t value);
  /// Whether a right drag selects pixels (the crop band) rather than zooming; false by default.
  bool CropMode() const { return FCropMode; }
  /// Sets CropMode; it applies from the next press.
  void SetCropMode(bool value) { FCropMode = value; }
  /// A setting kept for forms that set it (true by default); the view repaints what changes either
  /// way.
  bool ForceRepaint() const { return FForceRepaint; }
  /// Sets ForceRepaint.
  void SetForceRepaint(bool value) { FForceRepaint = value; }
  /// A setting kept for forms that set it (false by default); a double-click resets either way.
  bool DblClkEnable() const { return FDblClkEnable; }
  /// Sets DblClkEnable.
  void SetDblClkEnable(bool value) { FDblClkEnable = value; }
  /// Whether zooms resize the original (true, the default) or the last zoom's result, so that zooms
  /// compound.
  bool GetUseOriginalBitmap() const;
  /// GetUseOriginalBitmap.
  bool UseOriginalBitmap() const { return GetUseOriginalBitmap(); }
  /// Sets UseOriginalBitmap; the next zoom follows it.
  void SetUseOriginalBitmap(bool value);
  /// The version text of the view, SViewVersion by default.
  const std::string& Version() const { return FVersion; }
  /// Sets Version; a form stores it, the view ignores it.
  void SetVersion(const std::string& value) { FVersion = value; }
  /// A grid between picture pixels, lines of LineWidth, once each covers PixelGridThreshold
  /// screen pixels on both axes; off by default, so the frame is the plain one.
  bool PixelGrid() const { return FPixelGrid; }
  /// Sets PixelGrid and repaints.
  void SetPixelGrid(bool value);
  /// The screen pixels a picture pixel must cover on both axes for the grid to show; 8 by default.
  int32_t PixelGridThreshold() const { return FPixelGridThreshold; }
  /// At least 2 (a line must leave some of the pixel visible); smaller values raise
  /// EInvalidProperty and change nothing.
  void SetPixelGridThreshold(int32_t value);
  /// Off by default. On, having no picture is a state like any other: a zoom or fit of an empty
  /// display bitmap leaves it as it is and the paint leaves out the position thumbs of an empty
  /// side, where both would otherwise fail on the zero size.
  bool AllowEmptyPicture() const { return FAllowEmptyPicture; }
  /// Sets AllowEmptyPicture.
  void SetAllowEmptyPicture(bool value) { FAllowEmptyPicture = value; }
  /// Off by default: a left drag moves the scroll position as a scroll bar's thumb does (the
  /// drag scaled by the display over the picture area, a step past either end dropped). On, the
  /// picture follows the pointer one to one, the display pixel under it staying under it, and
  /// stops at the ends.
  bool GrabPan() const { return FGrabPan; }
  /// Sets GrabPan; it applies from the next press.
  void SetGrabPan(bool value) { FGrabPan = value; }
  /// 1 by default: the pixels of the frame's fine lines, those that stand for one pixel of the
  /// user's: the band's and the selection's dotted line (dots squares of that side), the pixel
  /// grid's line and the thumbs' insets (two lines). A host whose pixels are finer than the
  /// user's (device pixels at a device pixel ratio above 1) sets about the ratio. Values below
  /// 1 raise EInvalidProperty and change nothing.
  int32_t LineWidth() const { return FLineWidth; }
  /// Sets LineWidth and repaints; a band or selection on the screen is drawn again with it.
  void SetLineWidth(int32_t value);

  /// The areas for a control of this size and border: the one layout of the paint, the
  /// gestures and every map. The corner square is what lies right of and below the picture
  /// area; without the border it is empty.
  static TViewLayout LayoutFor(int32_t width, int32_t height, bool showBorder, int32_t border);
  /// The layout for the control's size and properties now (the paint sets FViewRect from it).
  TViewLayout Layout() const;
  /// Where the display bitmap's pixel ScrollPos lies, relative to the picture area's top-left
  /// corner. The paint, the maps and the bands all place the display bitmap through it.
  /// At the start unless an alignment moves a display bitmap narrower or shorter than the
  /// picture area along that axis; such an axis then shows the whole display bitmap wherever
  /// the scroll position stands.
  TPoint DisplayOrigin() const;
  /// paStart on both axes by default: the control's top-left placement.
  TPictureAlign HorizontalAlignment() const { return FHorizontalAlignment; }
  /// Sets HorizontalAlignment and repaints.
  void SetHorizontalAlignment(TPictureAlign value);
  /// Where a display bitmap shorter than the picture area lies; paStart by default.
  TPictureAlign VerticalAlignment() const { return FVerticalAlignment; }
  /// Sets VerticalAlignment and repaints.
  void SetVerticalAlignment(TPictureAlign value);
  /// The picture area where the display bitmap does not reach; white by default, the colour a
  /// new bitmap starts with.
  TColor BackgroundColor() const { return FBackgroundColor; }
  /// Sets BackgroundColor and repaints.
  void SetBackgroundColor(TColor value);
  /// ZoomToRect of a band drawn in control coordinates, the display bitmap's offset taken off
  /// first: the band gesture's zoom, and the widget's.
  void ZoomToBand(const TRect& band);

  /// The maps between control points and the picture: the original, or the zoom source the
  /// display bitmap's chain of resizes starts from. Through the nearest-neighbour rule of every
  /// resize since the last reset, compounded or not.
  ///
  /// The picture pixel drawn at a control pixel; (-1, -1) where none is drawn (outside the
  /// picture area, under the corner's silver square, or past the display bitmap's edge).
  TPoint PicturePixelAt(TPoint control) const;
  /// Continuous coordinates, pixel (i, j) covering [i, i+1) x [j, j+1) on both sides: the
  /// display's scale per axis. At the centre of a control pixel after one zoom, the floor of the
  /// result is PicturePixelAt. False (and nothing set) without a picture.
  bool MapToPicture(long double x, long double y, long double& px, long double& py) const;
  /// The inverse of MapToPicture: the control point of a picture point; false (and nothing set)
  /// without a picture.
  bool MapFromPicture(long double px, long double py, long double& x, long double& y) const;
  /// The picture's pixels under the crop selection (right and bottom exclusive), clipped to the
  /// picture area and the display bitmap; empty when nothing of the picture is selected.
  TRect SelectionInPicture() const;
  /// How many resets the view has made (DblClick, from any cause); the widget signals each.
  uint64_t ResetCount() const { return FResetCount; }
  /// Off by default. On, a zoom below 100 % on an axis averages the source area each display
  /// pixel covers, in linear light, along that axis (TQXImageEffect::ReduceImage); sizes,
  /// scroll, thumbs and errors are those of the nearest-neighbour zoom, only pixel values differ.
  bool SmoothZoomOut() const { return FSmoothZoomOut; }
  /// Sets SmoothZoomOut; the next zoom follows it.
  void SetSmoothZoomOut(bool value) { FSmoothZoomOut = value; }

  /// A smooth zoom-out made ahead, on any thread, from the picture alone: Source reduced by
  /// TQXImageEffect::ReduceBitmap at the two percentages the zoom arithmetic gives for a zoom of
  /// Source to Display's size (ZoomPercent). None offered by default.
  struct TPreparedZoom {
    float XPercent = 0;  ///< the zoom's horizontal percentage
    float YPercent = 0;  ///< the zoom's vertical percentage
    TBitmap Display;     ///< the display bitmap the zoom gives; empty when none was made
    TBitmap Source;      ///< shares the pixels it was made from
  };
  /// The percentage ZoomToSize zooms a source side to the display side with.
  static float ZoomPercent(int32_t displaySide, int32_t sourceSide);
  /// Makes into the reduction of source that a smooth zoom to width x height gives; any thread.
  /// Nothing is made for an empty source or a side below 1.
  static void PrepareZoom(const TBitmap& source, int32_t width, int32_t height,
                          TPreparedZoom& into);
  /// Offers a reduction prepared from the original picture (one made from other pixels is
  /// ignored): a smooth zoom of the original at exactly its percentages takes it as the display
  /// bitmap instead of computing it again (the same pixels: the reduction is a pure function of
  /// the two). SetBitmap drops the offer.
  void OfferZoom(const TPreparedZoom& zoom);
  /// The display bitmap offered, shared; empty when none is.
  const TBitmap& OfferedZoom() const { return FOffered.Display; }

  /// The reset: the original at natural size from its top-left pixel, or fitted when AutoSize
  /// is False. Fires no event.
  void DblClick() override;
  /// Maps the whole display bitmap onto the picture area.
  void FitToView();
  /// Makes the display bitmap a resized copy such that R (control coordinates, not necessarily
  /// normalised) fills the picture area. Does not invalidate.
  void ZoomToRect(const TRect& R);
  /// Zooms the display bitmap by factor on both axes, through the same resize as ZoomToRect, so
  /// that the picture pixel under anchor (control coordinates) stays under it; the scroll stays
  /// within the pan range. Zooming out stops at the scale at which the whole picture fits the
  /// picture area. A failure leaves the view as it was. Does not invalidate.
  void ZoomAt(double factor, TPoint anchor);
  /// The display bitmap as the zoom's source resized to width x height, scrolled to scroll: an
  /// earlier zoom again. Does not invalidate.
  void ZoomToSize(int32_t width, int32_t height, TPoint scroll);
  /// Moves the scroll position by display pixels with the pan step's rule (a step that would
  /// leave the range is dropped, each axis on its own) and its repaint.
  void ScrollBy(int64_t dx, int64_t dy);
  /// Moves the scroll position to (x, y) held within the pan range on each axis (0 up to the
  /// display bitmap's side less the picture area's), with the pan step's repaint.
  void ScrollTo(int64_t x, int64_t y);
  /// The same without the repaint: does not invalidate.
  void SetScrollPos(int64_t x, int64_t y);
  /// Ends a zoom or crop band without zooming or selecting, and erases it.
  void CancelBand();
  /// The bitmap the next zoom resizes: the original, or the last zoom's result.
  const TBitmap& ZoomSource() const;

  /// Draws the picture area, the border, the corner square, the thumbs, the pixel grid and a band
  /// in progress.
  void Paint() override;

  /// The gestures: pan, zoom band, crop band, and the reset from the corner square.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  /// A pan step, or the band following the pointer.
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  /// Ends the gesture: a zoom band zooms, a crop band keeps the selection.
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  // Read-only views of the state.
  /// The picture as shown: the zoom's resized copy, of which the picture area shows the part from
  /// ScrollPos on.
  const TBitmap& DisplayBitmap() const { return *FDisplayBitmap; }
  /// The display bitmap's bounds (0, 0, width, height) as the last reset left them.
  TRect ImageRect() const { return FImageRect; }
  /// The picture area as the last paint laid it out, in control coordinates.
  TRect ViewRect() const { return FViewRect; }
  /// The display pixel at the picture area's top-left corner (for an aligned axis, see
  /// DisplayOrigin).
  TPoint ScrollPos() const { return FScrollPos; }
  /// The crop band kept or being drawn, in control coordinates; see SelectionPresent.
  TRect SelectRect() const { return FSelectRect; }
  /// The gesture in progress.
  TMouseMode MouseMode() const { return FMouseMode; }
  /// Where the gesture's press was, in control coordinates.
  TPoint StartPos() const { return FStartPos; }
  /// Where the pointer last was during the gesture, in control coordinates.
  TPoint LastPos() const { return FLastPos; }
  /// The engine holding the original and the working picture.
  const TQXImageEffect& Effect() const { return *FEffect; }

 private:
  // The band: the normalised rectangle of the press point and the pointer.
  void DrawBand(TPoint corner);
  void PanStep(int32_t x, int32_t y);
  static TRect CornerSquareOf(const TRect& pictureArea, int32_t width, int32_t height);
  // The continuous map's scale (picture pixels per display pixel) and the control point where
  // display point (0, 0) lies; false without a picture.
  bool LinearMap(long double& sx, long double& sy, int64_t& ox, int64_t& oy) const;
  // The display pixel at a control point; false where the picture area shows none.
  bool DisplayPixelAt(TPoint control, int64_t& x, int64_t& y) const;
  // The display bitmap becomes the zoom source resized by the percentages.
  void ResizeDisplay(float xPercent, float yPercent);
  // Whether a smooth zoom of source at these percentages is the one offered.
  bool TakesOffer(const TBitmap& source, float xPercent, float yPercent) const;
  // One shape of the frame's border, drawn with the default pen and the brush given.
  struct TFrameShape {
    TRect Bounds;
    TColor Brush;
  };
  // The frame drawn straight onto the control's canvas, or composed in a buffer that is then
  // drawn onto it in one transfer, where drawing straight would not give the same bytes.
  void ComposeOnSurface(const std::vector<TFrameShape>& shapes);
  void ComposeInBuffer(const TRect& source, const std::vector<TFrameShape>& shapes);
  // What a paint copies the display bitmap's pixels from: the display bitmap itself, or, while
  // it is an enlargement held as its source's pixels and small enough, its 32-bit copy.
  TBitmap& PaintSource();
  // The sides the zoom and the pan scale against: the border is subtracted whether or not it is
  // shown.
  int64_t VisibleWidth() const { return int64_t{Width()} - FBorderWidth; }
  int64_t VisibleHeight() const { return int64_t{Height()} - FBorderWidth; }

  // The defaults of a new view; the constructor gives the control and the display bitmap their
  // size.
  std::unique_ptr<TBitmap> FDisplayBitmap = std::make_unique<TBitmap>();
  TRect FImageRect;
  TRect FViewRect;
  TPoint FScrollPos;
  TRect FSelectRect;
  bool FAutoSize = true;
  bool FCropMode = false;
  bool FShowBorder = true;
  int32_t FBorderWidth = 7;
  bool FForceRepaint = true;
  TMouseMode FMouseMode = mmNone;
  bool FKeepAspect = true;
  bool FDblClkEnable = false;
  TPoint FStartPos;
  TPoint FLastPos;
  std::string FVersion = SViewVersion;
  std::unique_ptr<TQXImageEffect> FEffect = std::make_unique<TQXImageEffect>();
  bool FAllowEmptyPicture = false;
  bool FSmoothZoomOut = false;
  TPreparedZoom FOffered;  // shares the offered pixels and those they were made from
  TPictureAlign FHorizontalAlignment = paStart;
  TPictureAlign FVerticalAlignment = paStart;
  TColor FBackgroundColor = clWhite;
  bool FPixelGrid = false;
  int32_t FPixelGridThreshold = 8;
  int32_t FLineWidth = 1;
  // Which picture pixel each display pixel shows, followed through every reset and zoom.
  TPixelGrid FGrid;
  bool FGrabPan = false;
  TPoint FPanStart;  // the scroll position at the pan's press
  uint64_t FResetCount = 0;
  // The display bitmap as it was when FShownCopy was made from it (sharing its pixels, so that
  // any change to them, which gives the display bitmap pixels of its own, tells), and that copy:
  // empty where the paint reads the display bitmap itself.
  TBitmap FShownFrom;
  TBitmap FShownCopy;
};

/// Whether SelectRect holds a selection (a crop band kept, or drawn on the screen): any rectangle
/// but one of no extent on both axes.
QX_CORE_EXPORT bool SelectionPresent(const TRect& selectRect);

}  // namespace qx
