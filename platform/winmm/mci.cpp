// mci.cpp -- mciSendStringA: MCI command strings for the sequencer (open, play, seek, stop,
// pause, resume, status, close) parsed as MCI parses them, and the table of open devices.
//
// A command string is blank-separated words; a word in double quotes may hold blanks. Command
// and keywords are matched without regard to case, device names too. Every command takes
// "notify" (MM_MCINOTIFY to the callback window when it completes) and "wait" (return only when
// it completes: it matters for play alone, the others complete at once).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dsound/mixer.h"
#include "kernel/cp932.h"
#include "kernel/paths.h"
#include "winmm/sequencer.h"

namespace {

struct Word {
  std::string text;
  bool quoted = false;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

MCIERROR Split(const char* command, std::vector<Word>* words) {
  const char* p = command;
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') return 0;
    Word word;
    if (*p == '"') {
      const char* close = std::strchr(p + 1, '"');
      if (close == nullptr) return MCIERR_NO_CLOSING_QUOTE;
      word.text.assign(p + 1, close);
      word.quoted = true;
      p = close + 1;
      if (*p != '\0' && !IsBlank(*p)) return MCIERR_EXTRA_CHARACTERS;
    } else {
      const char* start = p;
      while (*p != '\0' && !IsBlank(*p)) ++p;
      word.text.assign(start, p);
    }
    words->push_back(std::move(word));
  }
}

// Letters folded to lower case; the second byte of a double-byte character stays as it is.
std::string Fold(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (cp932::IsLeadByte(c)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// A keyword is never quoted.
bool Is(const Word& word, const char* keyword) {
  return !word.quoted && Fold(word.text) == keyword;
}

bool ParseNumber(const Word& word, DWORD* value) {
  if (word.text.empty() || word.text.size() > 10) return false;
  unsigned long long v = 0;
  for (char c : word.text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *value = static_cast<DWORD>(v);
  return true;
}

// The words after the device name, taken one by one.
class Args {
 public:
  Args(const std::vector<Word>& words, size_t at) : words_(words), at_(at) {}
  bool Done() const { return at_ >= words_.size(); }
  const Word& Take() { return words_[at_++]; }
  // The value after a keyword.
  MCIERROR TakeNumber(DWORD* value) {
    if (Done()) return MCIERR_MISSING_PARAMETER;
    return ParseNumber(Take(), value) ? 0 : MCIERR_BAD_INTEGER;
  }
  MCIERROR TakeString(std::string* value) {
    if (Done()) return MCIERR_MISSING_PARAMETER;
    *value = Take().text;
    return 0;
  }

 private:
  const std::vector<Word>& words_;
  size_t at_;
};

struct Flags {
  bool notify = false;
  bool wait = false;
};

// "notify" and "wait", which every command takes. 0 and *taken false for any other word.
MCIERROR TakeFlag(const Word& word, Flags* flags, bool* taken) {
  *taken = true;
  bool* flag = Is(word, "notify") ? &flags->notify : Is(word, "wait") ? &flags->wait : nullptr;
  if (flag == nullptr) {
    *taken = false;
    return 0;
  }
  if (*flag) return MCIERR_DUPLICATE_FLAGS;
  *flag = true;
  return 0;
}

// Commands that take nothing but the common flags.
MCIERROR OnlyFlags(Args& args, Flags* flags) {
  while (!args.Done()) {
    bool taken;
    if (MCIERROR error = TakeFlag(args.Take(), flags, &taken)) return error;
    if (!taken) return MCIERR_UNRECOGNIZED_KEYWORD;
  }
  return 0;
}

struct Entry {
  std::string key;  // the alias, or the element when opened without one, folded
  std::unique_ptr<sequencer::Device> device;
};

struct Table {
  std::mutex lock;
  std::vector<Entry> entries;
  MCIDEVICEID nextId = 1;

  Entry* Find(const std::string& name) {
    const std::string key = Fold(name);
    for (Entry& entry : entries)
      if (entry.key == key) return &entry;
    return nullptr;
  }
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: devices may still play at exit
  return *table;
}

// The text a command answers with: the device id for open, the item for status.
struct Reply {
  std::string text;
};

// The device type a file name implies, as the registry's MCI extensions would say.
MCIERROR TypeOfFile(const std::string& element) {
  size_t name = 0;
  for (size_t i = 0; i < element.size(); ++i) {
    const auto c = static_cast<unsigned char>(element[i]);
    if (cp932::IsLeadByte(c))
      ++i;
    else if (c == '\\' || c == '/' || c == ':')
      name = i + 1;
  }
  const size_t dot = element.rfind('.');
  if (dot == std::string::npos || dot < name) return MCIERR_INVALID_DEVICE_NAME;
  const std::string extension = Fold(element.substr(dot + 1));
  return extension == "mid" || extension == "rmi" ? 0 : MCIERR_EXTENSION_NOT_FOUND;
}

MCIERROR Open(Table& table, const std::vector<Word>& words, HWND callback, Reply* reply) {
  if (words.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
  std::string element = words[1].text;
  std::optional<std::string> type, alias;
  // "sequencer!file" names the type in front of the file.
  const size_t bang = element.find('!');
  if (!words[1].quoted && bang != std::string::npos) {
    type = element.substr(0, bang);
    element.erase(0, bang + 1);
  }
  Flags flags;
  Args args(words, 2);
  while (!args.Done()) {
    const Word& word = args.Take();
    bool taken;
    if (MCIERROR error = TakeFlag(word, &flags, &taken)) return error;
    if (taken) continue;
    std::optional<std::string>* value = Is(word, "type") ? &type : Is(word, "alias") ? &alias : nullptr;
    if (value == nullptr) return MCIERR_UNRECOGNIZED_KEYWORD;
    if (value->has_value()) return MCIERR_DUPLICATE_FLAGS;
    std::string text;
    if (MCIERROR error = args.TakeString(&text)) return error;
    *value = text;
  }
  if (type) {
    if (Fold(*type) != "sequencer") return MCIERR_INVALID_DEVICE_NAME;
  } else if (Fold(element) == "sequencer") {
    // The device alone, without a piece to play: not offered here.
    return MCIERR_UNSUPPORTED_FUNCTION;
  } else if (MCIERROR error = TypeOfFile(element)) {
    return error;
  }
  const std::string name = alias ? *alias : element;
  if (name.empty()) return MCIERR_MISSING_DEVICE_NAME;
  if (Fold(name) == "all") return MCIERR_CANNOT_USE_ALL;
  if (table.Find(name) != nullptr) return alias ? MCIERR_DUPLICATE_ALIAS : MCIERR_DEVICE_OPEN;
  const std::string path = paths::ToPosix(element.c_str());
  if (path.empty()) return MCIERR_FILE_NOT_FOUND;
  const MCIDEVICEID id = table.nextId;
  std::unique_ptr<sequencer::Device> device;
  if (MCIERROR error = sequencer::Device::Open(path, id, &device)) return error;
  table.nextId = id + 1 == MCI_ALL_DEVICE_ID ? 1 : id + 1;
  table.entries.push_back(Entry{Fold(name), std::move(device)});
  reply->text = std::to_string(id);
  if (flags.notify) sequencer::PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, id);
  return 0;
}

MCIERROR Close(Table& table, const std::string& name, Args& args, HWND callback) {
  Flags flags;
  if (MCIERROR error = OnlyFlags(args, &flags)) return error;
  MCIDEVICEID id = MCI_ALL_DEVICE_ID;
  if (Fold(name) == "all") {
    table.entries.clear();
  } else {
    Entry* entry = table.Find(name);
    if (entry == nullptr) return MCIERR_INVALID_DEVICE_NAME;
    id = entry->device->id();
    table.entries.erase(table.entries.begin() + (entry - table.entries.data()));
  }
  if (flags.notify) sequencer::PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, id);
  return 0;
}

MCIERROR Play(sequencer::Device& device, Args& args, HWND callback) {
  Flags flags;
  std::optional<DWORD> from, to;
  while (!args.Done()) {
    const Word& word = args.Take();
    bool taken;
    if (MCIERROR error = TakeFlag(word, &flags, &taken)) return error;
    if (taken) continue;
    std::optional<DWORD>* value = Is(word, "from") ? &from : Is(word, "to") ? &to : nullptr;
    if (value == nullptr) return MCIERR_UNRECOGNIZED_KEYWORD;
    if (value->has_value()) return MCIERR_DUPLICATE_FLAGS;
    DWORD ms;
    if (MCIERROR error = args.TakeNumber(&ms)) return error;
    *value = ms;
  }
  if (MCIERROR error = device.Play(from, to, sequencer::Notify{flags.notify, callback})) return error;
  if (flags.wait) mixer::WaitUntil([&] { return device.mode() != sequencer::Mode::Playing; });
  return 0;
}

MCIERROR Seek(sequencer::Device& device, Args& args, HWND callback) {
  Flags flags;
  std::optional<Word> to;
  while (!args.Done()) {
    const Word& word = args.Take();
    bool taken;
    if (MCIERROR error = TakeFlag(word, &flags, &taken)) return error;
    if (taken) continue;
    if (!Is(word, "to")) return MCIERR_UNRECOGNIZED_KEYWORD;
    if (to) return MCIERR_DUPLICATE_FLAGS;
    if (args.Done()) return MCIERR_MISSING_PARAMETER;
    to = args.Take();
  }
  if (!to) return MCIERR_MISSING_PARAMETER;
  if (Is(*to, "start")) {
    if (MCIERROR error = device.Seek(0)) return error;
  } else if (Is(*to, "end")) {
    device.SeekToEnd();
  } else {
    DWORD ms;
    if (!ParseNumber(*to, &ms)) return MCIERR_BAD_INTEGER;
    if (MCIERROR error = device.Seek(ms)) return error;
  }
  if (flags.notify) sequencer::PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, device.id());
  return 0;
}

const char* ModeName(sequencer::Mode mode) {
  switch (mode) {
    case sequencer::Mode::Playing:
      return "playing";
    case sequencer::Mode::Paused:
      return "paused";
    case sequencer::Mode::Stopped:
      break;
  }
  return "stopped";
}

MCIERROR Status(sequencer::Device& device, Args& args, HWND callback, Reply* reply) {
  Flags flags;
  std::optional<std::string> item;
  while (!args.Done()) {
    const Word& word = args.Take();
    bool taken;
    if (MCIERROR error = TakeFlag(word, &flags, &taken)) return error;
    if (taken) continue;
    if (!Is(word, "mode") && !Is(word, "length") && !Is(word, "position") && !Is(word, "ready"))
      return MCIERR_UNRECOGNIZED_KEYWORD;
    if (item) return MCIERR_FLAGS_NOT_COMPATIBLE;
    item = Fold(word.text);
  }
  if (!item) return MCIERR_MISSING_PARAMETER;
  if (*item == "mode")
    reply->text = ModeName(device.mode());
  else if (*item == "length")
    reply->text = std::to_string(device.LengthMs());
  else if (*item == "position")
    reply->text = std::to_string(device.PositionMs());
  else
    reply->text = "true";
  if (flags.notify) {
    device.Supersede();
    sequencer::PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, device.id());
  }
  return 0;
}

// Commands that complete at once and take only the common flags.
MCIERROR Simple(const std::string& command, sequencer::Device& device, Args& args, HWND callback) {
  Flags flags;
  if (MCIERROR error = OnlyFlags(args, &flags)) return error;
  if (command == "resume") {
    if (MCIERROR error = device.Resume(sequencer::Notify{flags.notify, callback})) return error;
    if (flags.wait) mixer::WaitUntil([&] { return device.mode() != sequencer::Mode::Playing; });
    return 0;
  }
  if (command == "stop")
    device.Stop();
  else
    device.Pause();
  if (flags.notify) sequencer::PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, device.id());
  return 0;
}

// MCI commands of other devices, or of the sequencer's that are not carried out here.
constexpr const char* kUnsupported[] = {
    "set",  "info",  "capability", "sysinfo", "break",    "record",   "save",   "cue",      "load",
    "step", "spin",  "window",     "put",     "where",    "realize",  "update", "delete",   "cut",
    "copy", "paste", "configure",  "signal",  "setaudio", "setvideo", "freeze", "unfreeze",
};

MCIERROR Execute(const std::vector<Word>& words, HWND callback, Reply* reply) {
  if (words.empty()) return MCIERR_MISSING_COMMAND_STRING;
  if (words[0].quoted) return MCIERR_UNRECOGNIZED_COMMAND;
  const std::string command = Fold(words[0].text);
  Table& table = TheTable();
  if (command == "open") return Open(table, words, callback, reply);
  const bool known = command == "close" || command == "play" || command == "seek" || command == "stop" ||
                     command == "pause" || command == "resume" || command == "status";
  bool unsupported = false;
  for (const char* name : kUnsupported)
    if (command == name) unsupported = true;
  if (!known && !unsupported) return MCIERR_UNRECOGNIZED_COMMAND;
  if (words.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
  const std::string& name = words[1].text;
  Args args(words, 2);
  if (command == "close") return Close(table, name, args, callback);
  const bool all = Fold(name) == "all";
  Entry* entry = all ? nullptr : table.Find(name);
  if (!all && entry == nullptr) return MCIERR_INVALID_DEVICE_NAME;
  if (unsupported) return MCIERR_UNSUPPORTED_FUNCTION;
  if (all) return MCIERR_CANNOT_USE_ALL;
  sequencer::Device& device = *entry->device;
  if (command == "play") return Play(device, args, callback);
  if (command == "seek") return Seek(device, args, callback);
  if (command == "status") return Status(device, args, callback, reply);
  return Simple(command, device, args, callback);
}

}  // namespace

// Commands are carried out one at a time, the table locked throughout (a "play ... wait" too).
MCIERROR WINAPI mciSendStringA(LPCSTR lpstrCommand, LPSTR lpstrReturnString, UINT uReturnLength,
                               HWND hwndCallback) {
  const bool answers = lpstrReturnString != nullptr && uReturnLength > 0;
  if (answers) lpstrReturnString[0] = '\0';
  if (lpstrCommand == nullptr) return MCIERR_MISSING_COMMAND_STRING;
  try {
    std::vector<Word> words;
    if (MCIERROR error = Split(lpstrCommand, &words)) return error;
    Reply reply;
    MCIERROR result;
    {
      std::lock_guard<std::mutex> guard(TheTable().lock);
      result = Execute(words, hwndCallback, &reply);
    }
    if (result != 0 || !answers) return result;
    // An answer too long for the buffer is cut, and said to be.
    const size_t fits = std::min<size_t>(reply.text.size(), uReturnLength - 1);
    std::memcpy(lpstrReturnString, reply.text.data(), fits);
    lpstrReturnString[fits] = '\0';
    return fits < reply.text.size() ? MCIERR_PARAM_OVERFLOW : 0;
  } catch (const std::bad_alloc&) {
    return MCIERR_OUT_OF_MEMORY;
  }
}
