#pragma once

#include <string>
#include <string_view>

namespace qorvex::shell {

// Whether an OpenGL renderer string names a rasteriser that runs on the processor
// (Mesa's llvmpipe, softpipe or swrast), as in a virtual machine or a remote session.
bool is_software_gl_renderer(std::string_view renderer);

// Whether a space-separated list of extension names (as GLX and OpenGL give them) holds
// `name` as a whole entry.
bool lists_extension(std::string_view extensions, std::string_view name);

// Chooses how the windows' scenes (the web views' surfaces) are drawn; call after the
// application object exists and before the first window. Where OpenGL is drawn by the
// processor, the web engine composes its pages in software anyway and hands over each
// frame as an image: drawing it once more through that OpenGL only adds shader
// compilation and copies on the main thread, and a window's first show waits for its
// OpenGL surface. The software scene draws the image directly. A QT_QUICK_BACKEND given
// in the environment is left alone. Returns a line for the log, or "" when nothing was
// changed.
std::string choose_scene_backend();

}  // namespace qorvex::shell
