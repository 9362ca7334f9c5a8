// script.cpp -- the statements of a resource script: BITMAP, ICON, DIALOG and DIALOGEX with their
// optional statements and controls, and the expressions they take.
#include "script.h"

#include <strings.h>

#include <fstream>
#include <set>
#include <sstream>

#include "binary.h"
#include "constants.h"
#include "kernel/cp932.h"

#include <windows.h>

namespace rc {
namespace {

constexpr uint16_t kBitmap = 2, kIcon = 3, kDialog = 5, kGroupIcon = 14;
constexpr size_t kMaxFileBytes = 64u << 20;

// Tokens from the script or from a macro's definition.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual const Token& Peek() = 0;
  virtual Token Next() = 0;
};

class SourceCursor : public Cursor {
 public:
  explicit SourceCursor(Source& s) : s_(s) {}
  const Token& Peek() override { return s_.Peek(); }
  Token Next() override { return s_.Next(); }

 private:
  Source& s_;
};

class MacroCursor : public Cursor {
 public:
  MacroCursor(const std::vector<Token>& tokens, const Location& end) : tokens_(tokens) { end_.where = end; }
  const Token& Peek() override { return i_ < tokens_.size() ? tokens_[i_] : end_; }
  Token Next() override { return i_ < tokens_.size() ? tokens_[i_++] : end_; }

 private:
  const std::vector<Token>& tokens_;
  size_t i_ = 0;
  Token end_;
};

bool Is(const Token& t, const char* keyword) {
  return t.kind == TokenKind::Identifier && strcasecmp(t.text.c_str(), keyword) == 0;
}

bool IsPunct(const Token& t, const char* p) {
  return t.kind == TokenKind::Punct && t.text == p;
}

// Values are 32-bit, as the resource compiler of Windows computes them.
int64_t Wrap(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

class Parser {
 public:
  explicit Parser(Source& source) : source_(source), script_(source) {}

  std::vector<Resource> Run() {
    while (script_.Peek().kind != TokenKind::End) Statement();
    return std::move(resources_);
  }

 private:
  // --- Expressions ---------------------------------------------------------------------------

  int64_t Or(Cursor& c) {
    int64_t v = And(c);
    while (IsPunct(c.Peek(), "|")) {
      c.Next();
      v = Wrap(v | And(c));
    }
    return v;
  }

  int64_t And(Cursor& c) {
    int64_t v = Sum(c);
    while (IsPunct(c.Peek(), "&")) {
      c.Next();
      v = Wrap(v & Sum(c));
    }
    return v;
  }

  int64_t Sum(Cursor& c) {
    int64_t v = Unary(c);
    while (IsPunct(c.Peek(), "+") || IsPunct(c.Peek(), "-")) {
      bool plus = c.Next().text == "+";
      int64_t w = Unary(c);
      v = Wrap(plus ? v + w : v - w);
    }
    return v;
  }

  int64_t Unary(Cursor& c) {
    Token t = c.Next();
    if (IsPunct(t, "-")) return Wrap(-Unary(c));
    if (IsPunct(t, "~")) return Wrap(~Unary(c));
    if (IsPunct(t, "(")) {
      int64_t v = Or(c);
      Expect(c, ")", "to close '('");
      return v;
    }
    if (t.kind == TokenKind::Number) return Wrap(static_cast<int64_t>(t.number));
    if (t.kind == TokenKind::Identifier) return Named(t);
    throw Error(t.where, "expected a number, found " + Describe(t));
  }

  int64_t Named(const Token& t) {
    if (Is(t, "NOT")) throw Error(t.where, "'NOT' is only understood in a style");
    if (const std::vector<Token>* macro = source_.Macro(t.text)) {
      if (macro->empty()) throw Error(t.where, "'" + t.text + "' is defined without a value");
      if (!expanding_.insert(t.text).second)
        throw Error(t.where, "'" + t.text + "' is defined through itself");
      MacroCursor inner(*macro, t.where);
      int64_t v = Or(inner);
      if (inner.Peek().kind != TokenKind::End)
        throw Error(t.where, "the value of '" + t.text + "' does not end at " + Describe(inner.Peek()));
      expanding_.erase(t.text);
      return v;
    }
    uint32_t value;
    if (LookupConstant(t.text, &value)) return Wrap(value);
    throw Error(t.where, "unknown name '" + t.text + "'");
  }

  // Style flags joined by '|'; "NOT flag" takes a flag out of what is there so far, defaults
  // included.
  uint32_t Style(uint32_t initial) {
    uint32_t v = initial;
    for (;;) {
      if (Is(script_.Peek(), "NOT")) {
        script_.Next();
        v &= ~static_cast<uint32_t>(Unary(script_));
      } else {
        v |= static_cast<uint32_t>(And(script_));
      }
      if (!IsPunct(script_.Peek(), "|")) return v;
      script_.Next();
    }
  }

  int64_t Ranged(int64_t lo, int64_t hi, const char* what) {
    Location at = script_.Peek().where;
    int64_t v = Or(script_);
    if (v < lo || v > hi) throw Error(at, std::string(what) + " " + std::to_string(v) + " is out of range");
    return v;
  }

  int16_t Coordinate() { return static_cast<int16_t>(Ranged(-32768, 32767, "coordinate")); }

  Token Expect(Cursor& c, const char* punct, const char* why) {
    Token t = c.Next();
    if (!IsPunct(t, punct))
      throw Error(t.where, std::string("expected '") + punct + "' " + why + ", found " + Describe(t));
    return t;
  }

  void Comma(const char* after) {
    Token t = script_.Next();
    if (!IsPunct(t, ","))
      throw Error(t.where, std::string("expected ',' after ") + after + ", found " + Describe(t));
  }

  bool MaybeComma() {
    if (!IsPunct(script_.Peek(), ",")) return false;
    script_.Next();
    return true;
  }

  Token String(const char* what) {
    Token t = script_.Next();
    if (t.kind != TokenKind::String)
      throw Error(t.where, std::string("expected ") + what + ", found " + Describe(t));
    return t;
  }

  std::u16string Utf16(const Token& t) {
    std::u32string text;
    DecodeUtf8(t.text, &text);
    return ToUtf16(text);
  }

  // --- Statements ----------------------------------------------------------------------------

  void Statement() {
    Token first = script_.Next();
    for (const char* unsupported : {"LANGUAGE", "STRINGTABLE", "VERSION", "CHARACTERISTICS", "ACCELERATORS"})
      if (Is(first, unsupported)) throw Error(first.where, "unsupported statement '" + first.text + "'");
    Name name = ResourceName(first);
    Token type = script_.Next();
    if (Is(type, "BITMAP")) {
      Bitmap(name, type.where);
    } else if (Is(type, "ICON")) {
      Icon(name, type.where);
    } else if (Is(type, "DIALOG") || Is(type, "DIALOGEX")) {
      DialogStatement(name, Is(type, "DIALOGEX"));
    } else {
      throw Error(type.where, "unsupported resource type " + Describe(type));
    }
  }

  Name ResourceName(const Token& t) {
    Name name;
    if (t.kind == TokenKind::Number ||
        (t.kind == TokenKind::Identifier && source_.Macro(t.text) != nullptr)) {
      std::vector<Token> one{t};
      MacroCursor c(one, t.where);
      int64_t v = Unary(c);
      if (v < 1 || v > 0xFFFF)
        throw Error(t.where, "resource number " + std::to_string(v) + " is out of range");
      name.numeric = true;
      name.number = static_cast<uint16_t>(v);
      return name;
    }
    if (t.kind != TokenKind::Identifier && t.kind != TokenKind::String)
      throw Error(t.where, "expected a resource name, found " + Describe(t));
    if (t.text.empty()) throw Error(t.where, "empty resource name");
    std::string text = cp932::FromUtf8(t.text);
    if (cp932::ToUtf8(text) != t.text)
      throw Error(t.where, "resource name " + Describe(t) + " has characters code page 932 cannot hold");
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = text[i];
      if (cp932::IsLeadByte(c)) {
        ++i;
      } else if (c >= 'a' && c <= 'z') {
        text[i] = static_cast<char>(c - 'a' + 'A');
      }
    }
    name.text = text;
    return name;
  }

  void Add(uint16_t type, const Name& name, std::vector<uint8_t> data, const Location& at) {
    for (const Resource& r : resources_) {
      bool same = r.type == type && r.name.numeric == name.numeric &&
                  (name.numeric ? r.name.number == name.number : r.name.text == name.text);
      if (same) throw Error(at, "a second resource of this type is named " + Shown(name));
    }
    resources_.push_back({type, name, std::move(data)});
  }

  static std::string Shown(const Name& name) {
    return name.numeric ? std::to_string(name.number) : "'" + cp932::ToUtf8(name.text) + "'";
  }

  std::vector<uint8_t> ReadFile(const Token& fileName) {
    std::string path = source_.FindFile(fileName.text, fileName.where);
    source_.AddFile(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();
    if (!in) throw Error(fileName.where, "cannot read \"" + fileName.text + "\"");
    if (bytes.size() > kMaxFileBytes) throw Error(fileName.where, "\"" + fileName.text + "\" is too large");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  void Bitmap(const Name& name, const Location& at) {
    Token file = String("a quoted file name");
    Add(kBitmap, name, BitmapResource(ReadFile(file), file.text, file.where), at);
  }

  void Icon(const Name& name, const Location& at) {
    Token file = String("a quoted file name");
    IconResources icon = IconFile(ReadFile(file), nextIconId_, file.text, file.where);
    for (std::vector<uint8_t>& image : icon.images) {
      Name id;
      id.numeric = true;
      id.number = nextIconId_++;
      Add(kIcon, id, std::move(image), at);
    }
    Add(kGroupIcon, name, std::move(icon.group), at);
  }

  void DialogStatement(const Name& name, bool ex) {
    Location at = script_.Peek().where;
    Dialog d;
    d.ex = ex;
    d.x = Coordinate();
    Comma("x");
    d.y = Coordinate();
    Comma("y");
    d.cx = Coordinate();
    Comma("width");
    d.cy = Coordinate();
    if (ex && MaybeComma()) d.helpId = static_cast<uint32_t>(Or(script_));
    bool styled = false;
    Location fontAt;
    for (;;) {
      Token t = script_.Next();
      if (Is(t, "BEGIN") || IsPunct(t, "{")) break;
      if (Is(t, "STYLE")) {
        d.style = Style(0);
        styled = true;
      } else if (Is(t, "EXSTYLE")) {
        d.exStyle = Style(0);
      } else if (Is(t, "CAPTION")) {
        d.caption = Utf16(String("the caption in quotes"));
      } else if (Is(t, "FONT")) {
        fontAt = t.where;
        d.hasFont = true;
        d.pointSize = static_cast<uint16_t>(Ranged(0, 0xFFFF, "point size"));
        Comma("the point size");
        d.face = Utf16(String("the typeface in quotes"));
        // Without them the weight is 0 (the default weight), not italic, DEFAULT_CHARSET.
        d.charset = 1;
        if (ex && MaybeComma()) {
          d.weight = static_cast<uint16_t>(Ranged(0, 1000, "weight"));
          if (MaybeComma()) {
            d.italic = static_cast<uint8_t>(Ranged(0, 1, "italic flag"));
            if (MaybeComma()) d.charset = static_cast<uint8_t>(Ranged(0, 255, "character set"));
          }
        }
      } else {
        throw Error(t.where, "unexpected " + Describe(t) + " before the dialog's BEGIN");
      }
    }
    // Without STYLE a dialog is a pop-up with a border and a window menu; FONT sets DS_SETFONT.
    if (!styled) d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (d.hasFont) d.style |= DS_SETFONT;
    if ((d.style & DS_SETFONT) && !d.hasFont) throw Error(at, "DS_SETFONT without a FONT statement");
    for (;;) {
      const Token& t = script_.Peek();
      if (Is(t, "END") || IsPunct(t, "}")) {
        script_.Next();
        break;
      }
      if (t.kind == TokenKind::End) throw Error(t.where, "the dialog has no END");
      d.items.push_back(Control(ex));
    }
    if (d.items.size() > 0xFFFF) throw Error(at, "too many controls");
    Add(kDialog, name, DialogTemplate(d), at);
  }

  struct Shorthand {
    const char* keyword;
    uint16_t windowClass;
    uint32_t style;
    bool hasText;
  };

  DialogItem Control(bool ex) {
    // The styles the resource compiler of Windows gives each short form.
    static const Shorthand kShorthands[] = {
        {"DEFPUSHBUTTON", 0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, true},
        {"PUSHBUTTON", 0x0080, BS_PUSHBUTTON | WS_TABSTOP, true},
        {"GROUPBOX", 0x0080, BS_GROUPBOX, true},
        {"AUTORADIOBUTTON", 0x0080, BS_AUTORADIOBUTTON | WS_TABSTOP, true},
        {"AUTOCHECKBOX", 0x0080, BS_AUTOCHECKBOX | WS_TABSTOP, true},
        {"LTEXT", 0x0082, SS_LEFT | WS_GROUP, true},
        {"CTEXT", 0x0082, SS_CENTER | WS_GROUP, true},
        {"RTEXT", 0x0082, SS_RIGHT | WS_GROUP, true},
        {"EDITTEXT", 0x0081, ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    };
    Token keyword = script_.Next();
    DialogItem item;
    if (Is(keyword, "CONTROL")) {
      item.text = Utf16(String("the control's text in quotes"));
      Comma("the text");
      item.id = Id(ex);
      Comma("the id");
      item.windowClass = WindowClass();
      Comma("the class");
      item.style = Style(WS_CHILD | WS_VISIBLE);
      Comma("the style");
      Rectangle(&item);
      if (MaybeComma()) {
        item.exStyle = Style(0);
        if (ex && MaybeComma()) item.helpId = static_cast<uint32_t>(Or(script_));
      }
      return item;
    }
    for (const Shorthand& s : kShorthands) {
      if (!Is(keyword, s.keyword)) continue;
      if (s.hasText) {
        item.text = Utf16(String("the control's text in quotes"));
        Comma("the text");
      }
      item.id = Id(ex);
      Comma("the id");
      item.windowClass.number = s.windowClass;
      Rectangle(&item);
      item.style = WS_CHILD | WS_VISIBLE | s.style;
      if (MaybeComma()) {
        item.style = Style(item.style);
        if (MaybeComma()) {
          item.exStyle = Style(0);
          if (ex && MaybeComma()) item.helpId = static_cast<uint32_t>(Or(script_));
        }
      }
      return item;
    }
    throw Error(keyword.where, "unsupported control " + Describe(keyword));
  }

  uint32_t Id(bool ex) {
    if (ex) return static_cast<uint32_t>(Or(script_));
    return static_cast<uint16_t>(Ranged(-32768, 0xFFFF, "control id"));
  }

  void Rectangle(DialogItem* item) {
    item->x = Coordinate();
    Comma("x");
    item->y = Coordinate();
    Comma("y");
    item->cx = Coordinate();
    Comma("width");
    item->cy = Coordinate();
  }

  ClassId WindowClass() {
    static const struct {
      const char* name;
      uint16_t ordinal;
    } kClasses[] = {{"Button", 0x0080},  {"Edit", 0x0081},      {"Static", 0x0082},
                    {"ListBox", 0x0083}, {"ScrollBar", 0x0084}, {"ComboBox", 0x0085}};
    Token t = script_.Next();
    if (t.kind != TokenKind::String && t.kind != TokenKind::Identifier)
      throw Error(t.where, "expected a window class, found " + Describe(t));
    ClassId c;
    for (const auto& known : kClasses) {
      if (strcasecmp(t.text.c_str(), known.name) == 0) {
        c.number = known.ordinal;
        return c;
      }
    }
    if (t.kind == TokenKind::Identifier) throw Error(t.where, "unknown window class " + Describe(t));
    c.ordinal = false;
    c.name = Utf16(t);
    return c;
  }

  Source& source_;
  SourceCursor script_;
  std::vector<Resource> resources_;
  std::set<std::string> expanding_;
  uint16_t nextIconId_ = 1;
};

}  // namespace

std::vector<Resource> Compile(Source& source) {
  return Parser(source).Run();
}

}  // namespace rc
