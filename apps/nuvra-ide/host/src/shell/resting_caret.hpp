// WebKit blinks the caret of a focused text field for as long as the field has the keyboard, and
// every blink keeps the web view's display refresh running: about a hundredth of a core for as
// long as the window is open. GTK's own text fields stop blinking after gtk-cursor-blink-timeout
// seconds without input; the web view does the same here: after that long without a key, a click
// or a touch, its caret blinks so slowly that it rests, and the next input brings the desktop's
// blink back before the page sees it.
#pragma once

#include <gtk/gtk.h>

namespace nuvra::host::shell {

class RestingCaret {
 public:
  explicit RestingCaret(GtkWidget* view);
  ~RestingCaret();
  RestingCaret(const RestingCaret&) = delete;
  RestingCaret& operator=(const RestingCaret&) = delete;

  // A caret blink this slow is a caret at rest.
  static constexpr int kRestingBlinkTimeMs = 60 * 60 * 1000;

 private:
  static gboolean on_event(GtkWidget*, GdkEvent* event, gpointer self);
  void wake();
  void rest();

  GtkWidget* view_;
  GtkSettings* settings_;
  gulong handler_ = 0;
  guint timer_ = 0;
  int desktop_blink_time_ms_ = 0;  // while resting: the blink time to go back to
};

}  // namespace nuvra::host::shell
