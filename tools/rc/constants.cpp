// constants.cpp -- the Windows constants a resource script may name, taken from the platform's
// own headers so the two can never disagree.
#include "constants.h"

#include <windows.h>

#include <cstring>

namespace rc {
namespace {

// Maps the names of Windows constants to their 32-bit values for the script parser's expressions.
// The table is built from the names alone, so a new constant needs one more K entry and nothing
// else. LookupConstant scans it from the top and copies out the value of the entry whose name
// matches. The table is constant, so lookups need no set-up and may come in any order.
struct Constant {
  const char* name;
  uint32_t value;
};

// The # operator takes the argument unexpanded, so K(WS_POPUP) stores the text "WS_POPUP" while
// the cast sees the header's 0x80000000. The cast brings each value to uint32_t whatever integer
// type the header gives it.
#define K(name) \
  { #name, static_cast < uint32_t>(name) }

// Names are unique here but values are not: WS_GROUP and WS_MINIMIZEBOX are both 0x00020000. A
// value therefore cannot be turned back into one name.
const Constant kConstants[] = {
    // Window styles
    K(WS_OVERLAPPED),
    K(WS_POPUP),
    K(WS_CHILD),
    K(WS_MINIMIZE),
    K(WS_VISIBLE),
    K(WS_DISABLED),
    K(WS_CLIPSIBLINGS),
    K(WS_CLIPCHILDREN),
    K(WS_MAXIMIZE),
    K(WS_CAPTION),
    K(WS_BORDER),
    K(WS_DLGFRAME),
    K(WS_VSCROLL),
    K(WS_HSCROLL),
    K(WS_SYSMENU),
    K(WS_THICKFRAME),
    K(WS_GROUP),
    K(WS_TABSTOP),
    K(WS_MINIMIZEBOX),
    K(WS_MAXIMIZEBOX),
    K(WS_OVERLAPPEDWINDOW),
    K(WS_POPUPWINDOW),
    K(WS_EX_DLGMODALFRAME),
    K(WS_EX_TOPMOST),
    K(WS_EX_TOOLWINDOW),
    K(WS_EX_WINDOWEDGE),
    K(WS_EX_CLIENTEDGE),
    K(WS_EX_CONTROLPARENT),
    // Dialog styles
    K(DS_ABSALIGN),
    K(DS_SYSMODAL),
    K(DS_3DLOOK),
    K(DS_FIXEDSYS),
    K(DS_NOFAILCREATE),
    K(DS_LOCALEDIT),
    K(DS_SETFONT),
    K(DS_MODALFRAME),
    K(DS_NOIDLEMSG),
    K(DS_SETFOREGROUND),
    K(DS_CONTROL),
    K(DS_CENTER),
    K(DS_CENTERMOUSE),
    K(DS_CONTEXTHELP),
    K(DS_SHELLFONT),
    // Button styles
    K(BS_PUSHBUTTON),
    K(BS_DEFPUSHBUTTON),
    K(BS_CHECKBOX),
    K(BS_AUTOCHECKBOX),
    K(BS_RADIOBUTTON),
    K(BS_3STATE),
    K(BS_AUTO3STATE),
    K(BS_GROUPBOX),
    K(BS_USERBUTTON),
    K(BS_AUTORADIOBUTTON),
    K(BS_PUSHBOX),
    K(BS_OWNERDRAW),
    K(BS_TYPEMASK),
    K(BS_LEFTTEXT),
    K(BS_TEXT),
    K(BS_ICON),
    K(BS_BITMAP),
    K(BS_LEFT),
    K(BS_RIGHT),
    K(BS_CENTER),
    K(BS_TOP),
    K(BS_BOTTOM),
    K(BS_VCENTER),
    K(BS_PUSHLIKE),
    K(BS_MULTILINE),
    K(BS_NOTIFY),
    K(BS_FLAT),
    K(BS_RIGHTBUTTON),
    // Edit styles
    K(ES_LEFT),
    K(ES_CENTER),
    K(ES_RIGHT),
    K(ES_MULTILINE),
    K(ES_UPPERCASE),
    K(ES_LOWERCASE),
    K(ES_PASSWORD),
    K(ES_AUTOVSCROLL),
    K(ES_AUTOHSCROLL),
    K(ES_NOHIDESEL),
    K(ES_OEMCONVERT),
    K(ES_READONLY),
    K(ES_WANTRETURN),
    K(ES_NUMBER),
    // Static styles
    K(SS_LEFT),
    K(SS_CENTER),
    K(SS_RIGHT),
    K(SS_ICON),
    K(SS_BLACKRECT),
    K(SS_GRAYRECT),
    K(SS_WHITERECT),
    K(SS_BLACKFRAME),
    K(SS_GRAYFRAME),
    K(SS_WHITEFRAME),
    K(SS_SIMPLE),
    K(SS_LEFTNOWORDWRAP),
    K(SS_OWNERDRAW),
    K(SS_BITMAP),
    K(SS_ETCHEDHORZ),
    K(SS_ETCHEDVERT),
    K(SS_ETCHEDFRAME),
    K(SS_TYPEMASK),
    K(SS_NOPREFIX),
    K(SS_NOTIFY),
    K(SS_CENTERIMAGE),
    K(SS_RIGHTJUST),
    K(SS_REALSIZEIMAGE),
    K(SS_SUNKEN),
    // Dialog box command ids
    K(IDOK),
    K(IDCANCEL),
    K(IDABORT),
    K(IDRETRY),
    K(IDIGNORE),
    K(IDYES),
    K(IDNO),
};

#undef K

}  // namespace

// The match is exact, letter case included, whereas script keywords ignore case. *value is written
// only on a match, so a caller must test the result before using it.
bool LookupConstant(const std::string& name, uint32_t* value) {
  for (const Constant& c : kConstants) {
    if (name == c.name) {
      *value = c.value;
      return true;
    }
  }
  return false;
}

}  // namespace rc
