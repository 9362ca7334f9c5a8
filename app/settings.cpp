// settings.cpp -- the five settings, their 12-byte file beside the program, and the dialog
// that edits them.
#include <windows.h>

#include <crt.h>
#include <cstring>

#include "app/app.h"
#include "system/zo_system.h"

SettingsRecord Settings = {};
int LightCount = 0;

namespace {

const char SettingsFileName[] = "\\Quillamo.dat";
// The new record is written here first and then put in the file's place, so that a save that
// fails half way leaves the old settings whole.
const char NewSettingsFileName[] = "\\Quillamo.new";
const char MakerAddress[] = "https://quillamorvestane.example.org/";

void CheckGroup(int firstId, int code) {
  for (int i = 0; i < 3; ++i) zoDialog::SetCheck(firstId + i, code == i ? 1 : 0);
}

// The code of the checked button of a group, or `code` when none is checked.
int ReadGroup(int firstId, int code) {
  for (int i = 0; i < 3; ++i)
    if (zoDialog::GetCheck(firstId + i) != 0) code = i;
  return code;
}

// The word's value when it is "/name:digit" (or "-name:digit", any case) with a digit up to
// `highest`, else -1.
int SettingWord(const char* word, size_t length, const char* name, int highest) {
  size_t nameLength = std::strlen(name);
  if (length != nameLength + 3 || (word[0] != '/' && word[0] != '-') || word[nameLength + 1] != ':')
    return -1;
  for (size_t i = 0; i < nameLength; ++i) {
    char c = word[i + 1];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return -1;
  }
  int value = word[nameLength + 2] - '0';
  return value >= 0 && value <= highest ? value : -1;
}

// Settings given after the run-mode switch ("/s /lights:2 /fps:1": a host's own settings, passed
// on by the Linux launcher) hold for this run over the file's; other words are not settings.
void ApplyCommandLineSettings() {
  const char* line = zoSystem::GetCommandLine();
  while (*line != '\0') {
    while (*line == ' ' || *line == '\t') ++line;
    size_t length = 0;
    while (line[length] != '\0' && line[length] != ' ' && line[length] != '\t') ++length;
    int value;
    if ((value = SettingWord(line, length, "lights", 2)) >= 0) Settings.LightCountCode = value;
    if ((value = SettingWord(line, length, "speed", 2)) >= 0) Settings.LightSpeed = value;
    if ((value = SettingWord(line, length, "logo", 1)) >= 0) Settings.ShowLogo = static_cast<BYTE>(value);
    if ((value = SettingWord(line, length, "fps", 1)) >= 0) Settings.ShowFps = static_cast<BYTE>(value);
    if ((value = SettingWord(line, length, "flicker", 1)) >= 0) Settings.Flicker = static_cast<BYTE>(value);
    line += length;
  }
}

}  // namespace

void ReadSettings() {
  char path[256];
  // A path that does not fit is not read cut short: that would be another file.
  FILE* file = zoSystem::BuildPath(path, sizeof path, 0, SettingsFileName) ? crt::fopen(path, "rb") : nullptr;
  if (file != nullptr) {
    crt::fread(&Settings, 1, sizeof Settings, file);
    crt::fclose(file);
  } else {
    Settings.LightCountCode = 1;
    Settings.LightSpeed = 1;
    Settings.ShowFps = 0;
    Settings.ShowLogo = 1;
    Settings.Flicker = 1;
  }
  ApplyCommandLineSettings();
  switch (Settings.LightCountCode) {
    case 0:
      LightCount = 30;
      break;
    case 1:
      LightCount = 50;
      break;
    case 2:
      LightCount = 70;
      break;
  }
}

// A save that fails is reported: the user's choice would otherwise be lost without a word.
void WriteSettings() {
  char path[256], newPath[256];
  int saved = 0;
  if (zoSystem::BuildPath(path, sizeof path, 0, SettingsFileName) &&
      zoSystem::BuildPath(newPath, sizeof newPath, 0, NewSettingsFileName)) {
    FILE* file = crt::fopen(newPath, "wb");
    if (file != nullptr) {
      saved = crt::fwrite(&Settings, 1, sizeof Settings, file) == sizeof Settings;
      if (crt::fclose(file) != 0) saved = 0;
      if (saved) saved = MoveFileExA(newPath, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      if (!saved) crt::remove(newPath);
    }
  }
  if (!saved) ReportError("WriteSettings", "設定ファイルを保存できません");
}

void FillSettingsDialog() {
  CheckGroup(IDC_FEW, Settings.LightCountCode);
  CheckGroup(IDC_SLOW, Settings.LightSpeed);
  zoDialog::SetCheck(IDC_SHOWFPS, Settings.ShowFps);
  zoDialog::SetCheck(IDC_SHOWLOGO, Settings.ShowLogo);
  zoDialog::SetCheck(IDC_FLICKER, Settings.Flicker);
  zoDialog::SetText(IDC_ADDRESS, MakerAddress);
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      // The dialog has no close box; Alt+F4 ends the configuration run as Cancel does.
      zoDialog::Close();
      zoSystem::End();
      return TRUE;
    case WM_NCDESTROY:
      DialogOpen = 0;
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != 0) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        zoDialog::Close();
        Settings.LightCountCode = ReadGroup(IDC_FEW, Settings.LightCountCode);
        Settings.LightSpeed = ReadGroup(IDC_SLOW, Settings.LightSpeed);
        Settings.ShowFps = zoDialog::GetCheck(IDC_SHOWFPS) != 0 ? 1 : 0;
        Settings.ShowLogo = zoDialog::GetCheck(IDC_SHOWLOGO) != 0 ? 1 : 0;
        Settings.Flicker = zoDialog::GetCheck(IDC_FLICKER) != 0 ? 1 : 0;
        WriteSettings();
        zoSystem::End();
      } else if (LOWORD(wParam) == IDCANCEL) {
        zoDialog::Close();
        zoSystem::End();
      }
      return FALSE;
  }
  return FALSE;
}
