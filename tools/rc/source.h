// source.h -- reading a resource script: files, #include, #define and #ifdef, comments, tokens.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

struct Location {
  std::string file;
  int line = 0;
};

// Everything the compiler refuses ends up here: "file:line: message".
struct Error : std::runtime_error {
  Error(const Location& at, const std::string& message)
      : std::runtime_error(at.file + ":" + std::to_string(at.line) + ": " + message) {}
};

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;     // as written (a string's text is its decoded UTF-8 contents)
  uint64_t number = 0;  // numbers
  Location where;
};

// False for anything that is not well-formed UTF-8.
bool DecodeUtf8(const std::string& text, std::u32string* out);

// How a token is named in messages: 'BEGIN', "text", end of file.
std::string Describe(const Token& token);

class Source {
 public:
  explicit Source(std::vector<std::string> includeDirs);
  ~Source();

  // Starts reading the script.
  void Open(const std::string& path);
  const Token& Peek();
  Token Next();

  // A #define'd name's tokens, or null.
  const std::vector<Token>* Macro(const std::string& name) const;
  // A file that the script names, looked for beside the file naming it and then in the include
  // directories.
  std::string FindFile(const std::string& name, const Location& at) const;
  // Every file read or named so far, for the build's dependencies.
  const std::vector<std::string>& Files() const { return files_; }
  void AddFile(const std::string& path) { files_.push_back(path); }

 private:
  struct File;
  struct Condition {
    bool active;
    bool parentActive;
    bool elseSeen;
    Location where;
  };

  void Push(const std::string& path, const Location* from);
  bool Active() const;
  Token Lex();
  bool LexLine(File& f, Token* out);
  void Directive(File& f, const std::string& rest, const Location& at);
  std::vector<Token> TokensOf(const std::string& text, const Location& at);

  std::vector<std::string> includeDirs_;
  std::vector<std::unique_ptr<File>> stack_;
  std::vector<Condition> conditions_;
  std::map<std::string, std::vector<Token>> macros_;
  std::vector<std::string> files_;
  Token peeked_;
  bool havePeeked_ = false;
  Location last_;
};

}  // namespace rc
