// How the web view draws, chosen before it exists.
#pragma once

namespace nuvra::host::platform {

// On a machine without a usable GPU render node the web view's DMA-BUF renderer only adds a
// slow software path and memory, so it is turned off there; machines with a GPU keep it.
// Gives whether a GPU is there.
bool choose_web_renderer();

}  // namespace nuvra::host::platform
