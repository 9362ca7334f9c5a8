// mci_errors.cpp -- mciGetErrorStringA: what each MCI error that the sequencer gives means.
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// Turns an MCI error code into a fixed English sentence in the caller's buffer. The lookup walks a
// constant table of code and text pairs, then copies the text, cut to the buffer's size. A code
// that is not in the table gives an empty string and FALSE.
struct ErrorText {
  MCIERROR code;
  const char* text;
};

// Keep each code unique: the lookup runs to the end of the table, so a later duplicate would win
// over an earlier one.
constexpr ErrorText kTexts[] = {
    {MCIERR_UNRECOGNIZED_KEYWORD, "The command contains a word that the device does not know."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The command is not an MCI command."},
    {MCIERR_INVALID_DEVICE_NAME, "The device is not open or is not known to MCI."},
    {MCIERR_OUT_OF_MEMORY, "There is not enough memory for the command."},
    {MCIERR_DEVICE_OPEN, "The device name is already in use as an alias. Open it under an alias of its own."},
    {MCIERR_MISSING_COMMAND_STRING, "The command string is empty."},
    {MCIERR_PARAM_OVERFLOW, "The answer does not fit the return buffer. Give a larger buffer."},
    {MCIERR_BAD_INTEGER, "A number in the command is not a valid number."},
    {MCIERR_MISSING_PARAMETER, "The command needs a value that was not given."},
    {MCIERR_UNSUPPORTED_FUNCTION, "The device does not carry out this command."},
    {MCIERR_FILE_NOT_FOUND, "The file cannot be found. Check the path and file name."},
    {MCIERR_CANNOT_USE_ALL, "The device name \"all\" cannot be used with this command."},
    {MCIERR_EXTENSION_NOT_FOUND, "No device type is known for this file name extension."},
    {MCIERR_OUTOFRANGE, "A position is beyond the end of the piece, or the end comes before the start."},
    {MCIERR_FLAGS_NOT_COMPATIBLE, "The command asks for two things that cannot go together."},
    {MCIERR_DUPLICATE_ALIAS, "The alias is already in use. Choose another one."},
    {MCIERR_MISSING_DEVICE_NAME, "The command needs a device name."},
    {MCIERR_NO_CLOSING_QUOTE, "A quoted word has no closing quotation mark."},
    {MCIERR_DUPLICATE_FLAGS, "A word or value is given twice in the command."},
    {MCIERR_INVALID_FILE, "The file is not a standard MIDI file the sequencer can play."},
    {MCIERR_EXTRA_CHARACTERS, "A quoted word must be followed by a blank or the end of the command."},
    {MCIERR_SEQ_PORT_INUSE, "The MIDI output is in use by another sequencer device. Stop that one first."},
    {MCIERR_SEQ_PORT_MISCERROR, "The MIDI output could not start the piece."},
    {MCIERR_SEQ_NOMIDIPRESENT,
     "There is no MIDI output: no General MIDI sound font or no audio output was found."},
    {MCIERR_FILE_READ, "The file could not be read."},
};

}  // namespace

BOOL WINAPI mciGetErrorStringA(MCIERROR mcierr, LPSTR pszText, UINT cchText) {
  const ErrorText* found = nullptr;
  for (const ErrorText& entry : kTexts)
    if (entry.code == mcierr) found = &entry;
  // A zero cchText must be kept out of here, because cchText - 1 is unsigned and would wrap to a
  // huge limit.
  if (pszText != nullptr && cchText > 0) {
    const char* text = found != nullptr ? found->text : "";
    // One byte is held back for the terminator. "The command string is empty." has 28 characters:
    // cchText 64 copies all 28, cchText 10 copies 9 and leaves "The comma".
    const size_t fits = std::min<size_t>(std::strlen(text), cchText - 1);
    std::memcpy(pszText, text, fits);
    // memcpy brought no terminator along; for an unknown code fits is 0, so this write alone makes
    // the empty string.
    pszText[fits] = '\0';
  }
  // A shortened text still returns TRUE.
  return found != nullptr && pszText != nullptr && cchText > 0;
}
