// window-watch: follows one top-level window on an X display from before it exists and
// prints, as milliseconds of the system clock, when it was created, when it became
// viewable, and when it first showed drawn content (its pixels no longer one colour).
//
// It looks at every 16th row of the window, not at the whole of it: reading a whole
// window of about 4 MB every 2 ms kept the display server busy copying, and so delayed
// the very paint being waited for (by about 50 ms in a program that is drawn as soon as
// it is mapped). A window drawn only between the rows looked at is seen at its next change.
//
//   window-watch TITLE TIMEOUT_MS
//
// The display comes from DISPLAY. Lines: "created <ms>", "viewable <ms>", "first-picture
// drawn|one-colour" (the first look at anything but an unpainted window), "painted <ms>";
// exits 0 once painted, 1 on a time-out (after printing what it saw) or a display error.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::system_clock;

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> own(T* reply) {
  return Reply<T>(reply, &std::free);
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  auto reply = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string title_of(xcb_connection_t* c, xcb_window_t w, xcb_atom_t net_wm_name, xcb_atom_t utf8) {
  auto reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, w, net_wm_name, utf8, 0, 256), nullptr));
  if (reply && xcb_get_property_value_length(reply.get()) > 0)
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
  reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr));
  if (reply && xcb_get_property_value_length(reply.get()) > 0)
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
  return {};
}

// The top-level windows titled `title`, also when a window manager has framed them.
void find_windows(xcb_connection_t* c, xcb_window_t parent, const std::string& title, xcb_atom_t net_wm_name,
                  xcb_atom_t utf8, std::vector<xcb_window_t>& found, int depth = 0) {
  auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr));
  if (!tree) return;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < count; ++i) {
    if (title_of(c, children[i], net_wm_name, utf8) == title) found.push_back(children[i]);
    else if (depth == 0) find_windows(c, children[i], title, net_wm_name, utf8, found, 1);
  }
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
  auto attrs = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
  return attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
}

constexpr int kRowStep = 16;

// What one look at the rows saw.
enum class Look { Unpainted, OneColour, Drawn };

// Whether the rows looked at hold more than one colour, one colour, or nothing but the
// black of a window its program has not painted yet. The rows are asked for at once, so a
// look costs one round trip to the display server.
Look look_at(xcb_connection_t* c, xcb_window_t w) {
  auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
  if (!geometry || geometry->width == 0 || geometry->height == 0) return Look::Unpainted;
  std::vector<xcb_get_image_cookie_t> rows;
  for (int y = 0; y < geometry->height; y += kRowStep)
    rows.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, y, geometry->width, 1, ~0u));
  std::optional<uint32_t> first;
  bool more_than_one = false;
  for (auto row : rows) {
    auto image = own(xcb_get_image_reply(c, row, nullptr));  // every reply is taken, also after the answer is known
    if (!image || more_than_one) continue;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    const int words = xcb_get_image_data_length(image.get()) / 4;
    if (words > 0 && !first) first = data[0] & 0xffffff;
    for (int i = 0; i < words && !more_than_one; ++i) more_than_one = (data[i] & 0xffffff) != *first;
  }
  if (more_than_one) return Look::Drawn;
  return first && *first != 0 ? Look::OneColour : Look::Unpainted;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window-watch TITLE TIMEOUT_MS\n");
    return 2;
  }
  const std::string title = argv[1];
  const long long deadline = now_ms() + std::atoll(argv[2]);
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "window-watch: cannot open the display\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  const xcb_window_t root = it.data->root;
  const xcb_atom_t net_wm_name = intern(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = intern(c, "UTF8_STRING");

  // A program may give the title to more than one window (a helper window of its
  // toolkit, say): the one that becomes viewable is the one followed.
  bool seen = false;
  bool first_picture = false;
  std::optional<xcb_window_t> shown;
  while (now_ms() < deadline) {
    if (xcb_connection_has_error(c)) {
      std::fprintf(stderr, "window-watch: the display went away\n");
      return 1;
    }
    if (!shown) {
      std::vector<xcb_window_t> windows;
      find_windows(c, root, title, net_wm_name, utf8, windows);
      if (!windows.empty() && !seen) {
        seen = true;
        std::printf("created %lld\n", now_ms());
      }
      for (xcb_window_t w : windows) {
        if (viewable(c, w)) {
          shown = w;
          std::printf("viewable %lld\n", now_ms());
          break;
        }
      }
    }
    const Look look = shown ? look_at(c, *shown) : Look::Unpainted;
    // The first picture the program put in its window: a page drawn, or one colour (an empty
    // page, or a window's background) that the person sees until the page's picture comes.
    if (look != Look::Unpainted && !first_picture) {
      first_picture = true;
      std::printf("first-picture %s\n", look == Look::Drawn ? "drawn" : "one-colour");
    }
    if (look == Look::Drawn) {
      std::printf("painted %lld\n", now_ms());
      std::fflush(stdout);
      return 0;
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 1;
}
