// keymap.cpp -- X key events to Windows virtual-key codes, scan codes and characters.
#include "host/x11/keymap.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "windows.h"

namespace x11host {
namespace {

struct KeysymEntry {
  KeySym keysym;
  unsigned vk;
  bool extended;  // Windows sets the extended-key flag for this key
};

// Keys whose virtual-key code is not a letter, digit, F-key or keypad digit.
constexpr KeysymEntry kKeysyms[] = {
    {XK_BackSpace, VK_BACK, false},
    {XK_Tab, VK_TAB, false},
    {XK_ISO_Left_Tab, VK_TAB, false},
    {XK_Return, VK_RETURN, false},
    {XK_Pause, VK_PAUSE, false},
    {XK_Scroll_Lock, VK_SCROLL, false},
    {XK_Escape, VK_ESCAPE, false},
    {XK_space, VK_SPACE, false},
    {XK_Home, VK_HOME, true},
    {XK_Left, VK_LEFT, true},
    {XK_Up, VK_UP, true},
    {XK_Right, VK_RIGHT, true},
    {XK_Down, VK_DOWN, true},
    {XK_Prior, VK_PRIOR, true},
    {XK_Next, VK_NEXT, true},
    {XK_End, VK_END, true},
    {XK_Insert, VK_INSERT, true},
    {XK_Delete, VK_DELETE, true},
    {XK_Print, VK_SNAPSHOT, true},
    {XK_Menu, VK_APPS, true},
    {XK_Num_Lock, VK_NUMLOCK, true},
    {XK_Caps_Lock, VK_CAPITAL, false},
    {XK_Shift_L, VK_SHIFT, false},
    {XK_Shift_R, VK_SHIFT, false},
    {XK_Control_L, VK_CONTROL, false},
    {XK_Control_R, VK_CONTROL, true},
    {XK_Alt_L, VK_MENU, false},
    {XK_Alt_R, VK_MENU, true},
    {XK_Meta_L, VK_MENU, false},
    {XK_Meta_R, VK_MENU, true},
    {XK_ISO_Level3_Shift, VK_MENU, true},
    {XK_Super_L, VK_LWIN, true},
    {XK_Super_R, VK_RWIN, true},
    // The keypad without NumLock: the same codes as the cursor block, but not extended.
    {XK_KP_Home, VK_HOME, false},
    {XK_KP_Left, VK_LEFT, false},
    {XK_KP_Up, VK_UP, false},
    {XK_KP_Right, VK_RIGHT, false},
    {XK_KP_Down, VK_DOWN, false},
    {XK_KP_Prior, VK_PRIOR, false},
    {XK_KP_Next, VK_NEXT, false},
    {XK_KP_End, VK_END, false},
    {XK_KP_Begin, VK_CLEAR, false},
    {XK_KP_Insert, VK_INSERT, false},
    {XK_KP_Delete, VK_DELETE, false},
    {XK_KP_Enter, VK_RETURN, true},
    {XK_KP_Multiply, VK_MULTIPLY, false},
    {XK_KP_Add, VK_ADD, false},
    {XK_KP_Separator, VK_SEPARATOR, false},
    {XK_KP_Subtract, VK_SUBTRACT, false},
    {XK_KP_Decimal, VK_DECIMAL, false},
    {XK_KP_Divide, VK_DIVIDE, true},
    // Punctuation of the US layout.
    {XK_semicolon, VK_OEM_1, false},
    {XK_equal, VK_OEM_PLUS, false},
    {XK_comma, VK_OEM_COMMA, false},
    {XK_minus, VK_OEM_MINUS, false},
    {XK_period, VK_OEM_PERIOD, false},
    {XK_slash, VK_OEM_2, false},
    {XK_grave, VK_OEM_3, false},
    {XK_bracketleft, VK_OEM_4, false},
    {XK_backslash, VK_OEM_5, false},
    {XK_bracketright, VK_OEM_6, false},
    {XK_apostrophe, VK_OEM_7, false},
    {XK_less, VK_OEM_102, false},
    // The Japanese keyboard: the keys that differ from the US ones, and the conversion keys.
    {XK_at, VK_OEM_3, false},
    {XK_colon, VK_OEM_1, false},
    {XK_asciicircum, VK_OEM_7, false},
    {XK_yen, VK_OEM_5, false},
    {XK_Henkan_Mode, VK_CONVERT, false},
    {XK_Muhenkan, VK_NONCONVERT, false},
    {XK_Hiragana_Katakana, VK_KANA, false},
    {XK_Hiragana, VK_KANA, false},
    {XK_Katakana, VK_KANA, false},
    {XK_Kanji, VK_KANJI, false},
    {XK_Zenkaku_Hankaku, VK_KANJI, false},
};

// Keys of the US layout found by position when their symbol is not one of the above (another
// layout's letters with accents, for instance): evdev code and the US virtual-key code.
struct PositionEntry {
  unsigned code;
  unsigned vk;
};
constexpr PositionEntry kPositions[] = {
    {12, VK_OEM_MINUS}, {13, VK_OEM_PLUS},   {26, VK_OEM_4}, {27, VK_OEM_6},
    {39, VK_OEM_1},     {40, VK_OEM_7},      {41, VK_OEM_3}, {43, VK_OEM_5},
    {51, VK_OEM_COMMA}, {52, VK_OEM_PERIOD}, {53, VK_OEM_2}, {86, VK_OEM_102},
};

// evdev codes above 88, where they stop being the PC scan codes, and their scan code.
constexpr PositionEntry kScanCodes[] = {
    {89, 0x73},  {92, 0x79},  {93, 0x70},  {94, 0x7B},  {96, 0x1C},  {97, 0x1D},  {98, 0x35},  {99, 0x37},
    {100, 0x38}, {102, 0x47}, {103, 0x48}, {104, 0x49}, {105, 0x4B}, {106, 0x4D}, {107, 0x4F}, {108, 0x50},
    {109, 0x51}, {110, 0x52}, {111, 0x53}, {117, 0x59}, {119, 0x45}, {121, 0x7E}, {124, 0x7D}, {125, 0x5B},
    {126, 0x5C}, {127, 0x5D}, {183, 0x64}, {184, 0x65}, {185, 0x66}, {186, 0x67}, {187, 0x68}, {188, 0x69},
    {189, 0x6A}, {190, 0x6B}, {191, 0x6C}, {192, 0x6D}, {193, 0x6E}, {194, 0x76},
};

// On evdev servers the X keycode is the kernel's key code plus 8; codes 1 to 88 are the PC
// scan codes themselves.
unsigned ScanCode(unsigned keycode) {
  if (keycode < 8) return 0;
  unsigned code = keycode - 8;
  if (code >= 1 && code <= 88) return code;
  for (const PositionEntry& entry : kScanCodes) {
    if (entry.code == code) return entry.vk;
  }
  return 0;
}

KeyInfo FromKeysym(KeySym keysym) {
  KeyInfo info;
  if (keysym >= XK_a && keysym <= XK_z) {
    info.vk = 'A' + static_cast<unsigned>(keysym - XK_a);
  } else if ((keysym >= XK_A && keysym <= XK_Z) || (keysym >= XK_0 && keysym <= XK_9)) {
    info.vk = static_cast<unsigned>(keysym);
  } else if (keysym >= XK_F1 && keysym <= XK_F24) {
    info.vk = VK_F1 + static_cast<unsigned>(keysym - XK_F1);
  } else if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
    info.vk = VK_NUMPAD0 + static_cast<unsigned>(keysym - XK_KP_0);
  } else {
    for (const KeysymEntry& entry : kKeysyms) {
      if (entry.keysym == keysym) {
        info.vk = entry.vk;
        info.extended = entry.extended;
        break;
      }
    }
  }
  return info;
}

char32_t Character(KeySym keysym, const char* text, int length) {
  if (keysym == XK_Delete || keysym == XK_KP_Delete) return 0;  // Windows types nothing for Delete
  // ASCII from XLookupString already carries Control (Ctrl+A is 1), Return, Tab and Escape.
  if (length == 1 && static_cast<unsigned char>(text[0]) < 0x80) return static_cast<unsigned char>(text[0]);
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return static_cast<char32_t>(keysym - 0x01000000);
  // Kana keysyms follow JIS X 0201, which is the half-width katakana block.
  if (keysym >= XK_kana_fullstop && keysym <= XK_semivoicedsound) {
    return 0xFF61 + static_cast<char32_t>(keysym - XK_kana_fullstop);
  }
  return 0;
}

}  // namespace

KeyInfo TranslateKey(XKeyEvent* event) {
  char text[8];
  KeySym looked = NoSymbol;
  int length = XLookupString(event, text, sizeof text, &looked, nullptr);
  KeySym base = XLookupKeysym(event, 0);
  // Only the keypad depends on the modifiers (NumLock); every other key is named by its
  // unshifted symbol, as Windows names 'A' whether Shift is down or not.
  KeySym keysym = IsKeypadKey(base) ? looked : base;
  KeyInfo info = FromKeysym(keysym);
  info.scancode = ScanCode(event->keycode);
  if (info.vk == 0 && event->keycode >= 8) {
    for (const PositionEntry& entry : kPositions) {
      if (entry.code == event->keycode - 8) info.vk = entry.vk;
    }
  }
  if (event->type == KeyPress) info.character = Character(looked, text, length);
  return info;
}

bool IsAltKey(unsigned vk) {
  return vk == VK_MENU;
}

}  // namespace x11host
