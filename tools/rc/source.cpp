// source.cpp -- the script reader: lines, comments, directives and tokens.
#include "source.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace rc {

// Reads a script and the files it includes as one stream of tokens. Open pushes the script on a
// stack; Peek and Next draw tokens through Lex, which works on the topmost file and pops it at its
// end. LexLine goes line by line, handing lines that start with '#' to Directive and others to
// LexToken. Directives run as a side effect of reading, so macros and conditions reflect how far
// the reading has got, lookahead included. A file must close its own comments and conditions
// before it ends.
struct Source::File {
  std::string path;
  std::string dir;
  std::vector<std::string> lines;
  size_t line = 0;  // index of the line being read
  // Offset in the current line where reading resumes; it goes back to 0 whenever line advances.
  size_t pos = 0;
  bool inComment = false;
  // True until reading of the line begins; a '#' counts as a directive only while it is.
  bool atLineStart = true;
  // Number of conditions open when this file was entered; those below it belong to the including
  // files.
  size_t conditionDepth = 0;
};

namespace {

// System headers the constants come from: the compiler knows those constants itself.
const char* const kSystemHeaders[] = {"windows.h", "winres.h", "winuser.h"};

// The cast matters because isalpha is undefined for negative values, which a plain char above 0x7F
// may have.
bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A directory of the same name does not count, so a search goes on past it.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "ui/a.rc" gives "ui", "a.rc" gives ".", and "/a.rc" gives "/" rather than an empty string.
std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// One token from `line` at `pos`; false at the end of the line. Comments are skipped, and a
// block comment may carry over to the next line.
bool LexToken(const std::string& line, size_t& pos, bool& inComment, const Location& at, Token* out) {
  for (;;) {
    if (inComment) {
      size_t end = line.find("*/", pos);
      if (end == std::string::npos) {
        pos = line.size();
        return false;
      }
      pos = end + 2;
      inComment = false;
    }
    while (pos < line.size() &&
           (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r' || line[pos] == '\f'))
      ++pos;
    if (pos >= line.size()) return false;
    if (line.compare(pos, 2, "//") == 0) {
      pos = line.size();
      return false;
    }
    if (line.compare(pos, 2, "/*") == 0) {
      pos += 2;
      inComment = true;
      continue;
    }
    break;
  }
  *out = Token();
  out->where = at;
  char c = line[pos];
  if (c == '"') {
    std::string value;
    ++pos;
    for (;;) {
      if (pos >= line.size()) throw Error(at, "unterminated string");
      char d = line[pos++];
      if (d == '"') {
        // A doubled quote stands for one: "a""b" holds a"b.
        if (pos < line.size() && line[pos] == '"') {
          value += '"';
          ++pos;
          continue;
        }
        break;
      }
      if (d != '\\') {
        value += d;
        continue;
      }
      // A backslash cannot carry a string over to the next line.
      if (pos >= line.size()) throw Error(at, "unterminated string");
      char e = line[pos++];
      switch (e) {
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        case 'r':
          value += '\r';
          break;
        case 'a':
          value += '\a';
          break;
        case '\\':
          value += '\\';
          break;
        case '"':
          value += '"';
          break;
        default:
          throw Error(at, std::string("unknown escape '\\") + e + "' in a string");
      }
    }
    std::u32string decoded;
    // Checked once here, so later users of a string token can rely on valid UTF-8.
    if (!DecodeUtf8(value, &decoded)) throw Error(at, "a string is not UTF-8");
    out->kind = TokenKind::String;
    out->text = value;
    return true;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    size_t start = pos;
    uint64_t value = 0;
    bool hex = line.compare(pos, 2, "0x") == 0 || line.compare(pos, 2, "0X") == 0;
    if (hex) pos += 2;
    size_t digitsStart = pos;
    while (pos < line.size() && (hex ? std::isxdigit(static_cast<unsigned char>(line[pos]))
                                     : std::isdigit(static_cast<unsigned char>(line[pos])))) {
      int digit = std::isdigit(static_cast<unsigned char>(line[pos])) ? line[pos] - '0'
                                                                      : std::tolower(line[pos]) - 'a' + 10;
      value = value * (hex ? 16 : 10) + digit;
      // Tested after each digit, so value never exceeds 32 bits before the next multiplication and
      // the 64-bit arithmetic cannot overflow, however long the number is.
      if (value > 0xFFFFFFFFull)
        throw Error(at, "number '" + line.substr(start, pos + 1 - start) + "' is too large");
      ++pos;
    }
    // Remembered before the suffix is skipped, because the checks below count digits alone.
    size_t digitsEnd = pos;
    while (pos < line.size() && std::strchr("lLuU", line[pos]) != nullptr) ++pos;
    // Keeps the suffix: the parser looks for an L in this text to choose between WORD and DWORD.
    std::string text = line.substr(start, pos - start);
    // Makes 12ab one bad number rather than the number 12 followed by the name ab.
    if (pos < line.size() && IsIdentChar(line[pos])) {
      while (pos < line.size() && IsIdentChar(line[pos])) ++pos;
      throw Error(at, "bad number '" + line.substr(start, pos - start) + "'");
    }
    // Catches a hex prefix with nothing after it, as in 0x or 0xL.
    if (digitsEnd == digitsStart) throw Error(at, "bad number '" + text + "'");
    // C would read a leading zero as octal; a script that means that is not understood.
    if (!hex && digitsEnd - digitsStart > 1 && line[digitsStart] == '0')
      throw Error(at, "number '" + text + "' has a leading zero");
    out->kind = TokenKind::Number;
    out->number = value;
    out->text = text;
    return true;
  }
  if (IsIdentStart(c)) {
    size_t start = pos;
    while (pos < line.size() && IsIdentChar(line[pos])) ++pos;
    out->kind = TokenKind::Identifier;
    out->text = line.substr(start, pos - start);
    return true;
  }
  if (std::strchr(",|&+-~(){}", c) != nullptr) {
    out->kind = TokenKind::Punct;
    out->text = std::string(1, c);
    ++pos;
    return true;
  }
  // Control and non-ASCII bytes are shown in hex, so that the message stays readable: 0xE3 splits
  // into 14 and 3 and prints as "byte 0xE3".
  std::string shown = (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80)
                          ? "byte 0x" +
                                [](unsigned char b) {
                                  const char* digits = "0123456789ABCDEF";
                                  return std::string{digits[b >> 4], digits[b & 15]};
                                }(static_cast<unsigned char>(c))
                          : "'" + std::string(1, c) + "'";
  throw Error(at, "unexpected " + shown);
}

}  // namespace

bool DecodeUtf8(const std::string& text, std::u32string* out) {
  // Smallest code point allowed for each number of continuation bytes. It rejects overlong forms:
  // C0 AF decodes to 0x2F, which is below 0x80.
  static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
  // On failure, out keeps the characters decoded before the bad one.
  out->clear();
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    size_t extra;
    uint32_t cp;
    if (c < 0x80) {
      extra = 0, cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and its continuation bytes must all be present; i is below the size here, so
    // the subtraction cannot wrap.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char cc = text[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xC0 | 0x29, which is
      // 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Also refuses surrogates, which are not characters in their own right, and anything beyond
    // the Unicode range.
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out->push_back(cp);
    i += extra + 1;
  }
  return true;
}

std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::End:
      return "end of file";
    case TokenKind::String:
      return "\"" + token.text + "\"";
    default:
      return "'" + token.text + "'";
  }
}

Source::Source(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {
  // Defined without a value, so #ifdef RC_INVOKED holds, while using the name as a number is an
  // error.
  macros_["RC_INVOKED"] = {};
}

// Defined here because File is complete only in this file, and destroying the stack's unique_ptrs
// needs the complete type.
Source::~Source() = default;

void Source::Open(const std::string& path) {
  Push(path, nullptr);
}

void Source::Push(const std::string& path, const Location* from) {
  // Stops a file that includes itself, once 32 files are open at the same time.
  if (stack_.size() >= 32) throw Error(*from, "#include nested too deeply at '" + path + "'");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (from == nullptr) throw Error(Location{path, 0}, "cannot open the script");
    throw Error(*from, "cannot open '" + path + "'");
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  // Drops a UTF-8 byte order mark, which would otherwise be an unexpected byte on the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  // Held by pointer so that the File stays at one address when the stack grows; Lex and LexLine
  // keep references to it while an #include pushes another.
  auto file = std::make_unique<File>();
  file->path = path;
  file->dir = DirOf(path);
  std::string line;
  std::istringstream lines(text);
  while (std::getline(lines, line)) file->lines.push_back(line);
  file->conditionDepth = conditions_.size();
  files_.push_back(path);
  stack_.push_back(std::move(file));
}

// The innermost condition is enough, because its active flag already takes in those around it.
bool Source::Active() const {
  return conditions_.empty() || conditions_.back().active;
}

const Token& Source::Peek() {
  if (!havePeeked_) {
    // Looking ahead may run directives that follow the last token, such as a #define on the next
    // line.
    peeked_ = Lex();
    havePeeked_ = true;
  }
  return peeked_;
}

Token Source::Next() {
  Peek();
  havePeeked_ = false;
  // Returned by value, so the caller's token outlives the next read, unlike the reference from
  // Peek.
  return peeked_;
}

Token Source::Lex() {
  while (!stack_.empty()) {
    File& f = *stack_.back();
    Token token;
    if (LexLine(f, &token)) return token;
    // After a directive, either an #include has put a new file on top or this file has lines left.
    // If neither holds, the file is finished and the checks below apply.
    if (stack_.back().get() != &f || f.line < f.lines.size()) continue;  // after a directive
    if (f.inComment) throw Error(Location{f.path, static_cast<int>(f.lines.size())}, "unterminated comment");
    if (conditions_.size() != f.conditionDepth)
      throw Error(conditions_.back().where, "#ifdef or #ifndef without #endif");
    // Kept so that the end token can point at the last line of the file that finished last. Once
    // the stack is empty, further calls return an end token again.
    last_ = Location{f.path, static_cast<int>(f.lines.size())};
    stack_.pop_back();
  }
  Token end;
  end.where = last_;
  return end;
}

// The next token of the current file; false when a directive ran or the file is done.
bool Source::LexLine(File& f, Token* out) {
  while (f.line < f.lines.size()) {
    const std::string& line = f.lines[f.line];
    Location at{f.path, static_cast<int>(f.line) + 1};
    // A '#' inside a block comment begun on an earlier line is not a directive.
    if (f.atLineStart && !f.inComment) {
      size_t p = line.find_first_not_of(" \t\r\f");
      if (p != std::string::npos && line[p] == '#') {
        // Advanced before the directive runs: after an #include, reading must resume on the
        // following line, not on the #include again.
        ++f.line;
        f.pos = 0;
        Directive(f, line.substr(p + 1), at);
        return false;
      }
    }
    f.atLineStart = false;
    if (Active()) {
      if (LexToken(line, f.pos, f.inComment, at, out)) return true;
    } else if (!f.inComment) {
      // Skipped lines still open and close comments, so that directives are found correctly.
      while (f.pos < line.size()) {
        size_t slash = line.find_first_of("/\"", f.pos);
        if (slash == std::string::npos) break;
        if (line[slash] == '"') {
          size_t close = line.find('"', slash + 1);
          f.pos = close == std::string::npos ? line.size() : close + 1;
        } else if (line.compare(slash, 2, "//") == 0) {
          break;
        } else if (line.compare(slash, 2, "/*") == 0) {
          size_t end = line.find("*/", slash + 2);
          if (end == std::string::npos) {
            f.inComment = true;
            break;
          }
          f.pos = end + 2;
        } else {
          f.pos = slash + 1;
        }
      }
    } else {
      size_t end = line.find("*/", f.pos);
      if (end != std::string::npos) {
        f.inComment = false;
        f.pos = end + 2;
        // Scans the rest of the same line, which may open another comment.
        continue;
      }
    }
    ++f.line;
    f.pos = 0;
    f.atLineStart = true;
  }
  return false;
}

// Works on one line with its own comment state, so a block comment must close within the
// directive.
std::vector<Token> Source::TokensOf(const std::string& text, const Location& at) {
  std::vector<Token> tokens;
  size_t pos = 0;
  bool inComment = false;
  Token t;
  while (LexToken(text, pos, inComment, at, &t)) tokens.push_back(t);
  if (inComment) throw Error(at, "comment in a directive runs past the line");
  return tokens;
}

void Source::Directive(File& f, const std::string& rest, const Location& at) {
  size_t p = rest.find_first_not_of(" \t");
  // For "# define X 1" the rest is " define X 1": p is 1, q is 7, the name is "define" and the
  // body " X 1".
  size_t q =
      p == std::string::npos ? std::string::npos : rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz_", p);
  std::string name = p == std::string::npos ? "" : rest.substr(p, q == std::string::npos ? q : q - p);
  std::string body = q == std::string::npos ? "" : rest.substr(q);

  // Handled even in a skipped block, since nested conditions must be counted to find the matching
  // #endif.
  if (name == "ifdef" || name == "ifndef" || name == "else" || name == "endif") {
    if (name == "else" || name == "endif") {
      if (!TokensOf(body, at).empty()) throw Error(at, "unexpected text after #" + name);
      // Keeps an included file from closing or switching a condition that its includer opened.
      if (conditions_.size() <= f.conditionDepth) throw Error(at, "#" + name + " without #ifdef");
      Condition& c = conditions_.back();
      if (name == "endif") {
        conditions_.pop_back();
      } else {
        if (c.elseSeen) throw Error(at, "second #else");
        c.elseSeen = true;
        // Inside a skipped block parentActive is false, so neither half of the nested condition
        // becomes active.
        c.active = c.parentActive && !c.active;
      }
      return;
    }
    std::vector<Token> tokens = TokensOf(body, at);
    if (tokens.size() != 1 || tokens[0].kind != TokenKind::Identifier)
      throw Error(at, "#" + name + " needs one name");
    // Looks at macros only: #ifdef WS_POPUP is false unless the script defines that name itself.
    bool defined = macros_.count(tokens[0].text) != 0;
    bool parent = Active();
    conditions_.push_back({parent && (name == "ifdef" ? defined : !defined), parent, false, at});
    return;
  }
  if (!Active()) return;  // anything else in a skipped block is not looked at
  if (name == "include") {
    size_t open = body.find_first_not_of(" \t");
    // Handled before tokenising, because '<' is not a character LexToken accepts.
    if (open != std::string::npos && body[open] == '<') {
      size_t close = body.find('>', open);
      if (close == std::string::npos) throw Error(at, "#include <...> is not closed");
      std::string header = body.substr(open + 1, close - open - 1);
      for (const char* known : kSystemHeaders)
        if (header == known) return;
      throw Error(at, "unknown system header '<" + header + ">'");
    }
    std::vector<Token> tokens = TokensOf(body, at);
    if (tokens.size() != 1 || tokens[0].kind != TokenKind::String)
      throw Error(at, "#include needs a file name");
    Push(FindFile(tokens[0].text, at), &at);
    return;
  }
  std::vector<Token> tokens = TokensOf(body, at);
  if (name == "define") {
    if (tokens.empty() || tokens[0].kind != TokenKind::Identifier) throw Error(at, "#define needs a name");
    // A function-like macro would have '(' right after the name.
    size_t afterName = body.find(tokens[0].text) + tokens[0].text.size();
    // The blank decides: A(x) is refused, while A (1) defines A as the tokens (1).
    if (afterName < body.size() && body[afterName] == '(')
      throw Error(at, "macro '" + tokens[0].text + "' with parameters is not understood");
    // Stored unevaluated, so a value may name a macro that is defined later, as long as it exists
    // when used.
    std::vector<Token> value(tokens.begin() + 1, tokens.end());
    auto it = macros_.find(tokens[0].text);
    if (it != macros_.end()) {
      bool same = it->second.size() == value.size();
      // Compares spelling, not value: repeating 16 is fine, but 0x10 after 16 counts as different.
      for (size_t i = 0; same && i < value.size(); ++i) same = it->second[i].text == value[i].text;
      if (!same) throw Error(at, "'" + tokens[0].text + "' is defined again differently");
    }
    macros_[tokens[0].text] = value;
    return;
  }
  if (name == "undef") {
    if (tokens.size() != 1 || tokens[0].kind != TokenKind::Identifier)
      throw Error(at, "#undef needs one name");
    macros_.erase(tokens[0].text);
    return;
  }
  if (name == "pragma") {
    // The script is UTF-8; a pragma saying so is fine, any other is not understood.
    if (tokens.size() == 4 && tokens[0].text == "code_page" && tokens[1].text == "(" &&
        tokens[2].kind == TokenKind::Number && tokens[2].number == 65001 && tokens[3].text == ")")
      return;
    throw Error(at, "unsupported #pragma" + body);
  }
  throw Error(at, "unsupported directive '#" + name + "'");
}

// Null means not defined; an empty list means defined without a value. The pointer holds until the
// macro is removed or redefined.
const std::vector<Token>* Source::Macro(const std::string& name) const {
  auto it = macros_.find(name);
  return it == macros_.end() ? nullptr : &it->second;
}

std::string Source::FindFile(const std::string& name, const Location& at) const {
  if (name.empty()) throw Error(at, "empty file name");
  if (name.find('\\') != std::string::npos)
    throw Error(at, "file name \"" + name + "\": use '/' between folders");
  // An absolute path is taken as it stands, without trying the include directories.
  if (name[0] == '/') {
    if (Exists(name)) return name;
    throw Error(at, "cannot find \"" + name + "\"");
  }
  // A name in "ui/main.rc" is tried under "ui/" first; then the include directories follow in the
  // order given, and the first hit wins.
  std::string here = DirOf(at.file) + "/" + name;
  if (Exists(here)) return here;
  for (const std::string& dir : includeDirs_) {
    std::string there = dir + "/" + name;
    if (Exists(there)) return there;
  }
  throw Error(at, "cannot find \"" + name + "\"");
}

}  // namespace rc
