// script.cpp -- the statements of a resource script: BITMAP, ICON, DIALOG and DIALOGEX with their
// optional statements and controls, RCDATA and types the script names, and the expressions they
// take.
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

// Turns the token stream of a Source into a list of resources by recursive descent. Compile runs
// one Parser, which reads a name and a type per statement, lets the handler for that type consume
// the rest, and passes the finished bytes to Add, which refuses duplicates. Expressions are read
// through a Cursor, so the same functions evaluate script text and macro bodies. The parser
// carries state between calls: the macros being expanded, the next icon id, and whether a number
// with an L suffix was seen. The first error is thrown and ends the run.
constexpr uint16_t kBitmap = 2, kIcon = 3, kDialog = 5, kRcData = 10, kGroupIcon = 14;
// 64 MiB, or 67108864 bytes; a file of exactly that size still passes.
constexpr size_t kMaxFileBytes = 64u << 20;

// Tokens from the script or from a macro's definition.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual const Token& Peek() = 0;
  virtual Token Next() = 0;
};

// Keeps no position of its own: reading through it advances the Source itself, directives
// included.
class SourceCursor : public Cursor {
 public:
  explicit SourceCursor(Source& s) : s_(s) {}
  const Token& Peek() override { return s_.Peek(); }
  Token Next() override { return s_.Next(); }

 private:
  Source& s_;
};

// Holds the token list by reference, so the macro must stay defined while it is evaluated. That
// holds because macros change only when the Source reads on, which evaluating a macro body does
// not do. Past the last token it keeps returning end_, which carries the place where the macro was
// used.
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

// Matches bare words only, in any letter case: begin is the keyword BEGIN, but the quoted "BEGIN"
// is not.
bool Is(const Token& t, const char* keyword) {
  return t.kind == TokenKind::Identifier && strcasecmp(t.text.c_str(), keyword) == 0;
}

bool IsPunct(const Token& t, const char* p) {
  return t.kind == TokenKind::Punct && t.text == p;
}

Name Numbered(uint16_t number) {
  Name name;
  name.numeric = true;
  name.number = number;
  return name;
}

// A number and a text never match, so 5 and "5" are two names. Texts compare byte for byte, which
// suffices because Key has already upper-cased them.
bool Same(const Name& a, const Name& b) {
  return a.numeric == b.numeric && (a.numeric ? a.number == b.number : a.text == b.text);
}

// Values are 32-bit, as the resource compiler of Windows computes them.
int64_t Wrap(int64_t v) {
  // Keeps the low 32 bits and reads them as signed: 0xFFFFFFFF becomes -1 and 0x80000000 becomes
  // -2147483648. Operands kept in this range cannot overflow the 64-bit sums and negations done on
  // them.
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

class Parser {
 public:
  explicit Parser(Source& source) : source_(source), script_(source) {}

  // Good for one call, since it moves the collected resources out of the parser.
  std::vector<Resource> Run() {
    while (script_.Peek().kind != TokenKind::End) Statement();
    return std::move(resources_);
  }

 private:
  // --- Expressions ---------------------------------------------------------------------------

  int64_t Or(Cursor& c) {
    // '|' binds loosest, then '&', then '+' and '-', then the unary operators. 1 | 6 & 3 is 1 | 2,
    // which is 3.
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

  // Groups from the left: 10 - 3 - 2 is 7 - 2, which is 5. The result is wrapped after each step,
  // so 0xFFFFFFFF + 1 is -1 + 1, which is 0.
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
    // The sign takes only the next operand, so -2 + 5 is 3. Negating -2147483648 wraps back to the
    // same value.
    if (IsPunct(t, "-")) return Wrap(-Unary(c));
    if (IsPunct(t, "~")) return Wrap(~Unary(c));
    // Parentheses restart at the loosest operator, so any expression may stand inside them.
    if (IsPunct(t, "(")) {
      int64_t v = Or(c);
      Expect(c, ")", "to close '('");
      return v;
    }
    if (t.kind == TokenKind::Number) {
      // The only letters a number can hold are its hex digits, 'x' and the suffixes.
      if (t.text.find_first_of("lL") != std::string::npos) longSeen_ = true;
      return Wrap(static_cast<int64_t>(t.number));
    }
    if (t.kind == TokenKind::Identifier) return Named(t);
    throw Error(t.where, "expected a number, found " + Describe(t));
  }

  // Resolves a name to a value, looking at the script's macros before the built-in constants, so a
  // #define of a constant's name takes precedence.
  int64_t Named(const Token& t) {
    if (Is(t, "NOT")) throw Error(t.where, "'NOT' is only understood in a style");
    if (const std::vector<Token>* macro = source_.Macro(t.text)) {
      // A macro such as RC_INVOKED exists for #ifdef and has no tokens to evaluate.
      if (macro->empty()) throw Error(t.where, "'" + t.text + "' is defined without a value");
      // expanding_ holds the macros now being evaluated. With A defined as B and B as A,
      // evaluating A enters A, then B, then meets A again and stops here instead of recursing
      // without end.
      if (!expanding_.insert(t.text).second)
        throw Error(t.where, "'" + t.text + "' is defined through itself");
      // The body is evaluated as a whole, as if in parentheses: with SUM defined as 1 + 2, -SUM is
      // -3. Plain text substitution would give 1.
      MacroCursor inner(*macro, t.where);
      int64_t v = Or(inner);
      // Tokens left over mean the body is not one expression, as in a macro defined as 1 2.
      if (inner.Peek().kind != TokenKind::End)
        throw Error(t.where, "the value of '" + t.text + "' does not end at " + Describe(inner.Peek()));
      // Leaving the name in the set would make a second use, as in A + A, look like a circular
      // definition.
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
    // Terms apply from left to right. Starting from WS_CHILD | WS_VISIBLE (0x50000000), "NOT
    // WS_VISIBLE | WS_BORDER" first gives 0x40000000 and then 0x40800000.
    uint32_t v = initial;
    for (;;) {
      if (Is(script_.Peek(), "NOT")) {
        script_.Next();
        v &= ~static_cast<uint32_t>(Unary(script_));
      } else {
        // Reads with And rather than Or, so that the '|' is left for this loop and a NOT may
        // follow it.
        v |= static_cast<uint32_t>(And(script_));
      }
      if (!IsPunct(script_.Peek(), "|")) return v;
      script_.Next();
    }
  }

  int64_t Ranged(int64_t lo, int64_t hi, const char* what) {
    // Taken before the expression is read, so that an error points at its start rather than past
    // its end. Both bounds are inclusive.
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

  // Once the comma is consumed the optional field is no longer optional: the caller goes on to
  // read a value and fails if there is none.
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

  // The result of DecodeUtf8 needs no check, because the tokens passed here are strings and the
  // lexer has already refused any that are not UTF-8.
  std::u16string Utf16(const Token& t) {
    std::u32string text;
    DecodeUtf8(t.text, &text);
    return ToUtf16(text);
  }

  // --- Statements ----------------------------------------------------------------------------

  void Statement() {
    Token first = script_.Next();
    // These statements start with their keyword and have no name before it, so they must be caught
    // before Key takes the keyword for a resource name.
    for (const char* unsupported : {"LANGUAGE", "STRINGTABLE", "VERSION", "CHARACTERISTICS", "ACCELERATORS"})
      if (Is(first, unsupported)) throw Error(first.where, "unsupported statement '" + first.text + "'");
    Name name = Key(first, "name");
    Token type = script_.Next();
    // A quoted type is not a keyword: "BITMAP" in quotes falls through to the last branch and
    // stores raw data under a text type of that name.
    if (Is(type, "BITMAP")) {
      Bitmap(name, type.where);
    } else if (Is(type, "ICON")) {
      Icon(name, type.where);
    } else if (Is(type, "DIALOG") || Is(type, "DIALOGEX")) {
      DialogStatement(name, Is(type, "DIALOGEX"));
    } else if (Is(type, "RCDATA")) {
      Data(Numbered(kRcData), name, type.where);
    } else {
      Data(UserType(type), name, type.where);
    }
  }

  // Any other word is a type the script names, except the resource statements of Windows that
  // are not understood here: those would otherwise become raw data of a type of that name.
  Name UserType(const Token& t) {
    static const char* const kUnsupported[] = {"ACCELERATORS", "ANICURSOR",    "ANIICON",  "CHARACTERISTICS",
                                               "CURSOR",       "DLGINCLUDE",   "DLGINIT",  "FONT",
                                               "FONTDIR",      "HTML",         "LANGUAGE", "MENU",
                                               "MENUEX",       "MESSAGETABLE", "PLUGPLAY", "STRINGTABLE",
                                               "TEXTINCLUDE",  "TOOLBAR",      "VERSION",  "VERSIONINFO",
                                               "VXD"};
    // Quoting a word skips these checks and makes it an ordinary type name.
    if (t.kind == TokenKind::Identifier) {
      for (const char* keyword : kUnsupported)
        if (Is(t, keyword)) throw Error(t.where, "unsupported resource type " + Describe(t));
      if (Is(t, "BEGIN") || Is(t, "END"))
        throw Error(t.where, "expected a resource type, found " + Describe(t));
    }
    return Key(t, "type");
  }

  // A resource's name or type (`what`): a number, a #define'd number, or a word or quoted text.
  Name Key(const Token& t, const std::string& what) {
    // With IDB_LOGO defined as 101, IDB_LOGO names resource number 101; without the #define it
    // becomes the text "IDB_LOGO".
    Name name;
    if (t.kind == TokenKind::Number ||
        (t.kind == TokenKind::Identifier && source_.Macro(t.text) != nullptr)) {
      // A list holding just this token keeps Unary from reading on into the script, where the
      // resource type or its data comes next.
      std::vector<Token> one{t};
      MacroCursor c(one, t.where);
      int64_t v = Unary(c);
      // Zero is refused too: numeric names run from 1 to 65535.
      if (v < 1 || v > 0xFFFF)
        throw Error(t.where, std::string(what == "name" ? "resource number " : "resource type number ") +
                                 std::to_string(v) + " is out of range");
      name.numeric = true;
      name.number = static_cast<uint16_t>(v);
      return name;
    }
    if (t.kind != TokenKind::Identifier && t.kind != TokenKind::String)
      throw Error(t.where, "expected a resource " + what + ", found " + Describe(t));
    if (t.text.empty()) throw Error(t.where, "empty resource " + what);
    std::string text = Cp932(t, "resource " + what + " ");
    // Upper-cases ASCII letters only. The second byte of a double-byte character can have the
    // value of a lower-case letter, so it is stepped over: 0x83 0x61 stays as it is, where
    // changing 0x61 to 0x41 would give another character.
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

  // A string's text in code page 932; `what` starts the message when it cannot be.
  std::string Cp932(const Token& t, const std::string& what) {
    // Converts to code page 932 and back; text that does not return unchanged would have lost
    // something.
    std::string text = cp932::FromUtf8(t.text);
    if (cp932::ToUtf8(text) != t.text)
      throw Error(t.where, what + Describe(t) + " has characters code page 932 cannot hold");
    return text;
  }

  // Uniqueness is by type and name together, so bitmap 1 and dialog 1 can coexist. Resources keep
  // the order in which they were added.
  void Add(const Name& type, const Name& name, std::vector<uint8_t> data, const Location& at) {
    for (const Resource& r : resources_)
      if (Same(r.type, type) && Same(r.name, name))
        throw Error(at, "a second resource of this type is named " + Shown(name));
    resources_.push_back({type, name, std::move(data)});
  }

  static std::string Shown(const Name& name) {
    return name.numeric ? std::to_string(name.number) : "'" + cp932::ToUtf8(name.text) + "'";
  }

  std::vector<uint8_t> ReadFile(const Token& fileName) {
    // The search starts beside the file that holds this token, which may be an included file
    // rather than the main script.
    std::string path = source_.FindFile(fileName.text, fileName.where);
    source_.AddFile(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();
    // An empty file passes and gives an empty vector: copying no characters sets the failure flag
    // on buffer, not on in.
    if (!in) throw Error(fileName.where, "cannot read \"" + fileName.text + "\"");
    if (bytes.size() > kMaxFileBytes) throw Error(fileName.where, "\"" + fileName.text + "\" is too large");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  void Bitmap(const Name& name, const Location& at) {
    // Faults in the file are reported at its quoted name, and a duplicate resource at the type
    // keyword.
    Token file = String("a quoted file name");
    Add(Numbered(kBitmap), name, BitmapResource(ReadFile(file), file.text, file.where), at);
  }

  void Icon(const Name& name, const Location& at) {
    Token file = String("a quoted file name");
    // The group is built with ids counting up from nextIconId_, so the loop below must give the
    // images the same ids in the same order. Icons of three and two images, in that order, take
    // ids 1 to 3 and 4 to 5.
    IconResources icon = IconFile(ReadFile(file), nextIconId_, file.text, file.where);
    for (std::vector<uint8_t>& image : icon.images)
      Add(Numbered(kIcon), Numbered(nextIconId_++), std::move(image), at);
    Add(Numbered(kGroupIcon), name, std::move(icon.group), at);
  }

  // A file's bytes as they are, or items between BEGIN and END: a number is a WORD, or a DWORD
  // when it is written with L; a string gives its code page 932 bytes with no terminator.
  void Data(const Name& type, const Name& name, const Location& at) {
    Token open = script_.Next();
    if (open.kind == TokenKind::String) {
      Add(type, name, ReadFile(open), at);
      return;
    }
    if (!Is(open, "BEGIN") && !IsPunct(open, "{"))
      throw Error(open.where, "expected a quoted file name or BEGIN, found " + Describe(open));
    std::vector<uint8_t> data;
    for (bool first = true;; first = false) {
      // This refers to the Source's lookahead slot, which Comma and Item overwrite, so it must not
      // be used once they have run.
      const Token& t = script_.Peek();
      // Tested before the comma, so an empty block is allowed and gives a resource of no bytes.
      if (Is(t, "END") || IsPunct(t, "}")) {
        script_.Next();
        break;
      }
      if (t.kind == TokenKind::End) throw Error(t.where, "the data has no END");
      if (!first) Comma("an item");
      Item(&data);
    }
    Add(type, name, std::move(data), at);
  }

  void Item(std::vector<uint8_t>* data) {
    Token t = script_.Peek();
    if (t.kind == TokenKind::String) {
      script_.Next();
      std::string text = Cp932(t, "string ");
      data->insert(data->end(), text.begin(), text.end());
      return;
    }
    // Reached with END when the list has a trailing comma.
    if (Is(t, "END") || IsPunct(t, "}") || t.kind == TokenKind::End)
      throw Error(t.where, "expected a number or a string after ',', found " + Describe(t));
    // L"..." reaches here as the name L and a string.
    if (t.kind == TokenKind::Identifier && t.text == "L" && source_.Macro(t.text) == nullptr)
      throw Error(t.where, "wide strings (L\"...\") are not understood");
    // Cleared for each item, then set by any L suffix met in the expression, including one inside
    // a macro: 1 + 2L is a DWORD as a whole.
    longSeen_ = false;
    int64_t v = Or(script_);
    uint32_t bits = static_cast<uint32_t>(v);
    // A WORD may be written signed or unsigned, so -1 and 65535 both give the bytes FF FF.
    if (!longSeen_ && (v < -32768 || v > 0xFFFF))
      throw Error(t.where, "number " + std::to_string(v) + " does not fit in a WORD (add L for a DWORD)");
    // Low byte first: 258 gives 02 01, and 70000L gives 70 11 01 00.
    for (int i = 0; i < (longSeen_ ? 4 : 2); ++i) data->push_back(static_cast<uint8_t>(bits >> (8 * i)));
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
    // Only DIALOGEX has a help id; after DIALOG a comma here is left for the loop below, which
    // rejects it.
    if (ex && MaybeComma()) d.helpId = static_cast<uint32_t>(Or(script_));
    // Tells an explicit STYLE 0, which is kept, from no STYLE at all, which takes the default.
    bool styled = false;
    Location fontAt;
    // The optional statements may come in any order, and a repeated STYLE, EXSTYLE or CAPTION
    // replaces the earlier one.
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
        // Each field can be given only if the one before it is: a character set needs both weight
        // and italic flag.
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
    // With no STYLE the value is 0x80880000 before this line, and a FONT makes it 0x80880040.
    if (d.hasFont) d.style |= DS_SETFONT;
    // DS_SETFONT tells Windows that font fields follow the title in the template, so the bit and
    // the font must come together. DS_SHELLFONT contains the same bit and is caught as well.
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
    // The template header stores the number of controls in a WORD.
    if (d.items.size() > 0xFFFF) throw Error(at, "too many controls");
    Add(Numbered(kDialog), name, DialogTemplate(d), at);
  }

  struct Shorthand {
    const char* keyword;
    uint16_t windowClass;
    uint32_t style;
    bool hasText;
  };

  // Reads one control. CONTROL spells out its class and puts the style before the rectangle; the
  // short forms imply a class and take an optional style after the rectangle.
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
      // Set before the optional style is read, so that NOT can remove a default: PUSHBUTTON starts
      // at 0x50010000, and NOT WS_TABSTOP leaves 0x50000000.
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
    // A negative id is stored as its low 16 bits, so -1 becomes 65535.
    return static_cast<uint16_t>(Ranged(-32768, 0xFFFF, "control id"));
  }

  void Rectangle(DialogItem* item) {
    item->x = Coordinate();
    Comma("x");
    item->y = Coordinate();
    Comma("y");
    item->cx = Coordinate();
    Comma("width");
    // Leaves any comma after the height unread, since the two control forms continue differently.
    item->cy = Coordinate();
  }

  // Known classes match in any letter case, quoted or bare. Another class must be quoted and is
  // then stored by name; an unknown bare word is refused.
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
  // Runs on across all ICON statements of the script, because their images share one type and need
  // distinct numbers.
  uint16_t nextIconId_ = 1;
  bool longSeen_ = false;  // a number with an L suffix since Item began
};

}  // namespace

std::vector<Resource> Compile(Source& source) {
  return Parser(source).Run();
}

}  // namespace rc
