// keymap.h -- X key events to Windows virtual-key codes, scan codes and characters.
#pragma once

#include <X11/Xlib.h>

namespace x11host {

struct KeyInfo {
  unsigned vk = 0;
  unsigned scancode = 0;
  bool extended = false;
  char32_t character = 0;
};

// Translates a KeyPress or KeyRelease the way a US keyboard layout on Windows reports it.
KeyInfo TranslateKey(XKeyEvent* event);

// Whether `vk` is the Alt key (VK_MENU).
bool IsAltKey(unsigned vk);

}  // namespace x11host
