#include "fltk/FltkSettingsDialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DisplayConsole.h"
#include "app/RunSequence.h"
#include "app/SettingsDialogLogic.h"
#include "app/SettingsDialogTemplate.h"

namespace morvek {

namespace {

// "Small Fonts" does not exist here; DejaVu Sans (fonts-dejavu-core) stays legible at
// that size. The leading space tells FLTK the name carries no bold or italic prefix.
constexpr Fl_Font kDialogFont = FL_FREE_FONT;
constexpr char kDialogFontName[] = " DejaVu Sans";

constexpr int kCheckBoxSide = 13;  //!< pixels, the classic check box glyph
constexpr int kCheckMarkSide = 7;  //!< pixels, the tick inside it
constexpr int kFocusInset = 4;     //!< pixels between the button's edge and its focus rectangle

// The classic grey 3-D palette.
const Fl_Color kFace = fl_rgb_color(0xD4, 0xD0, 0xC8);
const Fl_Color kHighlight = fl_rgb_color(0xFF, 0xFF, 0xFF);
const Fl_Color kShadow = fl_rgb_color(0x80, 0x80, 0x80);
const Fl_Color kDarkShadow = fl_rgb_color(0x40, 0x40, 0x40);
const Fl_Color kText = fl_rgb_color(0x00, 0x00, 0x00);
const Fl_Color kWindowBackground = fl_rgb_color(0xFF, 0xFF, 0xFF);

/// The one font of the window and the dialog units it defines.
struct DialogFont {
  int size = fontPixelSize(kSettingsFontPoints);
  int height = 0;
  int descent = 0;
  int averageWidth = 0;
  DialogUnits units{1, 1};

  static DialogFont measure() {
    DialogFont font;
    Fl::set_font(kDialogFont, kDialogFontName);
    fl_font(kDialogFont, font.size);
    font.height = fl_height();
    font.descent = fl_descent();
    font.averageWidth = averageCharWidth(static_cast<int>(fl_width(kAverageWidthSample)));
    font.units = DialogUnits(font.averageWidth, font.height);
    return font;
  }
  int ascent() const { return height - descent; }
};

/// A 1-pixel frame: `topLeft` along the top and left, `bottomRight` along the others.
void drawEdge(int x, int y, int w, int h, Fl_Color topLeft, Fl_Color bottomRight) {
  fl_color(topLeft);
  fl_xyline(x, y, x + w - 1);
  fl_yxline(x, y, y + h - 1);
  fl_color(bottomRight);
  fl_xyline(x, y + h - 1, x + w - 1);
  fl_yxline(x + w - 1, y, y + h - 1);
}

/// Every other pixel of the rectangle's outline, as a keyboard focus is drawn.
void drawFocusRectangle(int x, int y, int w, int h) {
  fl_color(kText);
  for (int i = 0; i < w; i += 2) {
    fl_point(x + i, y);
    fl_point(x + i, y + h - 1);
  }
  for (int i = 0; i < h; i += 2) {
    fl_point(x, y + i);
    fl_point(x + w - 1, y + i);
  }
}

/// One control of the template, drawn from the dialog's state and feeding it the mouse.
class ControlView final : public Fl_Widget {
 public:
  ControlView(const DialogControl& control, const DialogFont& font, SettingsDialogModel& model, int x, int y, int w,
              int h)
      : Fl_Widget(x, y, w, h), control_(control), font_(font), model_(model) {
    clear_visible_focus();  // the dialog's own focus is drawn instead of FLTK's
  }

  int id() const { return control_.id; }
  void setPushed(bool pushed) {
    pushed_ = pushed;
    redraw();
  }

  int handle(int event) override {
    if (control_.kind == ControlKind::StaticText) return 0;
    switch (event) {
      case FL_PUSH:
        if (Fl::event_button() != FL_LEFT_MOUSE) return 0;
        model_.mouseDown(control_.id);
        setPushed(true);
        window()->redraw();
        return 1;
      case FL_DRAG:
        if (pushed_ != static_cast<bool>(Fl::event_inside(this))) setPushed(!pushed_);
        return 1;
      case FL_RELEASE:
        if (pushed_) {
          setPushed(false);
          model_.click(control_.id);
          window()->redraw();
        }
        return 1;
      default:
        return 0;
    }
  }

  void draw() override {
    fl_push_clip(x(), y(), w(), h());
    fl_font(kDialogFont, font_.size);
    switch (control_.kind) {
      case ControlKind::CheckBox:
        drawCheckBox();
        break;
      case ControlKind::PushButton:
        drawPushButton();
        break;
      case ControlKind::StaticText:
        drawStaticText();
        break;
    }
    fl_pop_clip();
  }

 private:
  bool focused() const { return model_.focusedControl() == control_.id; }
  int textWidth() const { return static_cast<int>(fl_width(control_.text)); }

  /// The box sits at the right and at the top; the text ends half a character before it.
  void drawCheckBox() {
    const int side = kCheckBoxSide;
    const int boxX = x() + w() - side;
    const int boxY = h() >= side ? y() : y() + (h() - side) / 2;
    drawEdge(boxX, boxY, side, side, kShadow, kHighlight);
    drawEdge(boxX + 1, boxY + 1, side - 2, side - 2, kDarkShadow, kFace);
    fl_rectf(boxX + 2, boxY + 2, side - 4, side - 4, pushed_ ? kFace : kWindowBackground);
    if (model_.isChecked(control_.id)) drawCheckMark(boxX + (side - kCheckMarkSide) / 2, boxY + (side - kCheckMarkSide) / 2);

    const int textRight = boxX - font_.averageWidth / 2;
    const int textLeft = textRight - textWidth();
    fl_color(kText);
    fl_push_clip(x(), y(), textRight - x(), h());
    fl_draw(control_.text, textLeft, y() + font_.ascent());
    fl_pop_clip();
    if (focused()) drawFocusRectangle(textLeft - 1, y(), textWidth() + 2, std::min(font_.height + 1, h()));
  }

  /// The classic tick: seven columns of three pixels, stepping down then up.
  static void drawCheckMark(int left, int top) {
    constexpr int kColumnTop[kCheckMarkSide] = {2, 3, 4, 3, 2, 1, 0};
    fl_color(kText);
    for (int column = 0; column < kCheckMarkSide; ++column) {
      fl_yxline(left + column, top + kColumnTop[column], top + kColumnTop[column] + 2);
    }
  }

  /// A thin sunken edge around an ordinary raised button; it is not drawn as the default.
  void drawPushButton() {
    fl_rectf(x(), y(), w(), h(), kFace);
    drawEdge(x(), y(), w(), h(), kShadow, kHighlight);
    const int bx = x() + 1;
    const int by = y() + 1;
    const int bw = w() - 2;
    const int bh = h() - 2;
    if (pushed_) {
      drawEdge(bx, by, bw, bh, kDarkShadow, kHighlight);
      drawEdge(bx + 1, by + 1, bw - 2, bh - 2, kShadow, kFace);
    } else {
      drawEdge(bx, by, bw, bh, kHighlight, kDarkShadow);
      drawEdge(bx + 1, by + 1, bw - 2, bh - 2, kFace, kShadow);
    }
    const int shift = pushed_ ? 1 : 0;
    fl_color(kText);
    fl_draw(control_.text, bx + (bw - textWidth()) / 2 + shift, by + (bh - font_.height) / 2 + font_.ascent() + shift);
    if (focused()) drawFocusRectangle(bx + kFocusInset - 1, by + kFocusInset - 1, bw - 2 * (kFocusInset - 1), bh - 2 * (kFocusInset - 1));
  }

  void drawStaticText() {
    fl_color(kText);
    fl_draw(control_.text, x() + (w() - textWidth()) / 2, y() + font_.ascent());
  }

  const DialogControl& control_;
  const DialogFont& font_;
  SettingsDialogModel& model_;
  bool pushed_ = false;  //!< held down by the mouse or by Space
};

std::optional<DialogKey> dialogKey(int flKey, bool shift) {
  switch (flKey) {
    case FL_Tab:
      return shift ? DialogKey::ShiftTab : DialogKey::Tab;
    case FL_Left:
      return DialogKey::Left;
    case FL_Right:
      return DialogKey::Right;
    case FL_Up:
      return DialogKey::Up;
    case FL_Down:
      return DialogKey::Down;
    case FL_Enter:
    case FL_KP_Enter:
      return DialogKey::Enter;
    case FL_Escape:
      return DialogKey::Escape;
    default:
      return std::nullopt;
  }
}

constexpr int kIsoLeftTab = 0xFE20;  //!< the keysym Shift+Tab gives on most X keyboards

/// The window and its controls; keys go to the dialog, not to FLTK's own navigation.
class SettingsWindow final : public Fl_Double_Window {
 public:
  SettingsWindow(SettingsDialogModel& model, const DialogFont& font, const std::optional<FltkSettingsDialog::Place>& place)
      : Fl_Double_Window(font.units.x(kSettingsClientRect.width), font.units.y(kSettingsClientRect.height),
                         kSettingsCaption),
        model_(model) {
    color(kFace);
    box(FL_FLAT_BOX);
    for (const DialogControl& control : kSettingsControls) {
      const DialogRect r = font.units.pixels(control.rect);
      controls_.push_back(new ControlView(control, font, model, r.x, r.y, r.width, r.height));  // owned by the window
    }
    end();
    set_modal();
    size_range(w(), h(), w(), h());
    xclass("morvek");
    callback([](Fl_Widget*, void* data) { static_cast<SettingsDialogModel*>(data)->closeRequest(); }, &model_);

    int screenX, screenY, screenW, screenH;
    Fl::screen_work_area(screenX, screenY, screenW, screenH, 0);
    if (place) {
      screenX = place->x;
      screenY = place->y;
      screenW = place->width;
      screenH = place->height;
    }
    position(screenX + (screenW - w()) / 2, screenY + (screenH - h()) / 2);
  }

  int handle(int event) override {
    switch (event) {
      case FL_KEYBOARD:
      case FL_SHORTCUT:
        return keyDown();
      case FL_KEYUP:
        return keyUp();
      default:
        return Fl_Double_Window::handle(event);
    }
  }

 private:
  int keyDown() {
    const int key = Fl::event_key();
    if (key == ' ') {
      // Like a real button, the control acts when Space comes up, once however long it is held.
      spaceHeld_ = true;
      if (ControlView* focused = focusedView()) focused->setPushed(true);
      return 1;
    }
    const std::optional<DialogKey> dialog = dialogKey(key == kIsoLeftTab ? FL_Tab : key,
                                                      key == kIsoLeftTab || (Fl::event_state() & FL_SHIFT) != 0);
    if (!dialog) return 0;
    model_.press(*dialog);
    redraw();
    return 1;
  }

  int keyUp() {
    if (Fl::event_key() != ' ' || !spaceHeld_) return 0;
    // A server without detectable auto-repeat sends a release before every repeated
    // press; the key is still down then, and only the real release counts.
    if (Fl::get_key(' ')) return 1;
    spaceHeld_ = false;
    if (ControlView* focused = focusedView()) focused->setPushed(false);
    model_.press(DialogKey::Space);
    redraw();
    return 1;
  }

  ControlView* focusedView() {
    for (ControlView* view : controls_) {
      if (view->id() == model_.focusedControl() && view->id() != kNoControlId) return view;
    }
    return nullptr;
  }

  SettingsDialogModel& model_;
  std::vector<ControlView*> controls_;  //!< children of the window, which deletes them
  bool spaceHeld_ = false;
};

/// Asks the window manager for a title and a border only: no close box and no menu.
void requestTitleOnly(Fl_Window& window) {
  constexpr unsigned long kFunctionsAndDecorations = 1 | 2;
  constexpr unsigned long kMoveOnly = 4;
  constexpr unsigned long kBorderAndTitle = 2 | 8;
  const unsigned long hints[5] = {kFunctionsAndDecorations, kMoveOnly, kBorderAndTitle, 0, 0};
  const Atom motifHints = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(fl_display, fl_xid(&window), motifHints, motifHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

int reportXError(Display* display, XErrorEvent* error) {
  char text[256];
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "morvek: settings window: X error: %s\n", text);
  return 0;
}

[[noreturn]] int lostXDisplay(Display*) {
  // Xlib does not let this return; the show cannot go on without its display either.
  std::fprintf(stderr, "morvek: settings window: lost the connection to the X display\n");
  std::_Exit(kExitFailed);
}

/// Xlib's error handlers for the window's lifetime; Xlib's own would exit with code 1,
/// which means cancel. The ones before are restored for the show.
class XErrorHandlers {
 public:
  XErrorHandlers() : error_(XSetErrorHandler(reportXError)), io_(XSetIOErrorHandler(lostXDisplay)) {}
  ~XErrorHandlers() {
    XSetErrorHandler(error_);
    XSetIOErrorHandler(io_);
  }
  XErrorHandlers(const XErrorHandlers&) = delete;
  XErrorHandlers& operator=(const XErrorHandlers&) = delete;

 private:
  XErrorHandler error_;
  XIOErrorHandler io_;
};

/// FLTK's connection to the X server, closed (with everything FLTK made on it) at the end.
class FltkDisplay {
 public:
  explicit FltkDisplay(Display* display) {
    fl_open_display(display);
    // A held key repeats as presses alone, without X's release before each one, so
    // Space acts once when it really comes up, as on Windows.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(fl_display, True, &detectable);
  }
  ~FltkDisplay() {
    Fl::flush();
    XSync(fl_display, False);
    fl_close_display();
    fl_display = nullptr;
  }
  FltkDisplay(const FltkDisplay&) = delete;
  FltkDisplay& operator=(const FltkDisplay&) = delete;
};

Display* connectToX() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    throw DynamicError("cannot show the settings window: no X display (DISPLAY is not set)");
  }
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    throw DynamicError(std::string("cannot show the settings window: cannot open the X display \"") + name + "\"");
  }
  return display;
}

bool shownInThisProcess = false;  //!< FLTK's fonts stay tied to the first connection

}  // namespace

int FltkSettingsDialog::run(RunSettings& settings) {
  if (shownInThisProcess) throw DynamicError("the settings window can be shown only once per run");
  Display* connection = connectToX();
  shownInThisProcess = true;

  const XErrorHandlers handlers;
  const FltkDisplay display(connection);
  const DialogFont font = DialogFont::measure();
  SettingsDialogModel model(settings);
  {
    SettingsWindow window(model, font, place_);
    window.show();
    requestTitleOnly(window);
    Fl::focus(&window);
    while (!model.result() && window.shown()) Fl::wait();
    window.hide();
  }
  // A window that went away without OK or cancel was closed: that is a cancel too.
  return model.result().value_or(0);
}

}  // namespace morvek
