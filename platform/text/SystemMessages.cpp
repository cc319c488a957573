// The system's message texts for error codes (FormatMessageA from the
// system tables), in our own wording, each ending ".\r\n" as Windows' do.
//
// Every error code this layer sets has a text here; the conformance test
// reads Win32.h and checks that each ERROR_* code defined there has one.
#include <cstring>
#include <string>

#include "Win32.h"
#include "kernel/ErrorDetail.h"
#include "kernel/ExceptionErrors.h"

namespace {

struct SystemMessage
{
    DWORD Code;
    const char* Text;
};

const SystemMessage g_messages[] = {
    {ERROR_SUCCESS, "The operation succeeded.\r\n"},
    {ERROR_INVALID_FUNCTION, "The function is not valid here.\r\n"},
    {ERROR_FILE_NOT_FOUND, "No file of that name could be found.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The path leads nowhere: a folder in it does not exist.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "No more files can be opened at this time.\r\n"},
    {ERROR_ACCESS_DENIED, "Access was refused.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is not a valid one.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to carry out this command.\r\n"},
    {ERROR_INVALID_ACCESS, "The access code is not valid.\r\n"},
    {ERROR_INVALID_DATA, "The data is not valid.\r\n"},
    {ERROR_OUTOFMEMORY, "There is not enough storage to finish the operation.\r\n"},
    {ERROR_NO_MORE_FILES, "There are no more files.\r\n"},
    {ERROR_BAD_COMMAND, "The device does not know the command.\r\n"},
    {ERROR_WRITE_FAULT, "The device could not be written to.\r\n"},
    {ERROR_READ_FAULT, "The device could not be read from.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system does not work.\r\n"},
    {ERROR_SHARING_VIOLATION, "The file is in use by another process and cannot be opened this way.\r\n"},
    {ERROR_HANDLE_EOF, "The end of the file has been reached.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_BAD_NETPATH, "The network path could not be found.\r\n"},
    {ERROR_PRINTQ_FULL, "The printer queue is full.\r\n"},
    {ERROR_PRINT_CANCELLED, "The file waiting to be printed was deleted.\r\n"},
    {ERROR_FILE_EXISTS, "A file of that name already exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid.\r\n"},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space left on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, "The file name, folder name or volume label is not well formed.\r\n"},
    {ERROR_INVALID_LEVEL, "The system call level is not correct.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The module could not be found or loaded.\r\n"},
    {ERROR_PROC_NOT_FOUND, "The procedure could not be found in the module.\r\n"},
    {ERROR_NEGATIVE_SEEK, "The file pointer cannot be moved before the start of the file.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "The folder is not empty.\r\n"},
    {ERROR_ALREADY_EXISTS, "The file cannot be created because it already exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or extension is too long.\r\n"},
    {ERROR_NO_DATA, "The pipe is being closed.\r\n"},
    {ERROR_PIPE_NOT_CONNECTED, "No process is on the other end of the pipe.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, "There are no more items.\r\n"},
    {ERROR_DIRECTORY, "The folder name is not valid.\r\n"},
    {ERROR_MR_MID_NOT_FOUND, "There is no message text for this message number.\r\n"},
    {ERROR_NO_SUCH_DEVICE, "A device which does not exist was specified.\r\n"},
    {ERROR_INVALID_FLAGS, "The flags are not valid.\r\n"},
    {ERROR_FILE_INVALID, "The file is no longer valid: it was changed or damaged.\r\n"},
    {ERROR_BADDB, "The configuration registry database is damaged.\r\n"},
    {ERROR_BADKEY, "The configuration registry key is not valid.\r\n"},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened.\r\n"},
    {ERROR_CANTREAD, "The configuration registry key could not be read.\r\n"},
    {ERROR_CANTWRITE, "The configuration registry key could not be written.\r\n"},
    {ERROR_KEY_DELETED, "The registry key has been marked for deletion and cannot be used.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION, "A character has no counterpart in the target code page.\r\n"},
    {ERROR_NOT_FOUND, "The element could not be found.\r\n"},
    {ERROR_NOT_CONTAINER, "The resource is not a container and cannot be enumerated.\r\n"},
    {ERROR_EXTENDED_ERROR, "An extended error has occurred.\r\n"},
    {ERROR_NO_NETWORK, "The network is not present or not started.\r\n"},
    {ERROR_CANCELLED, "The user cancelled the operation.\r\n"},
    {RPC_S_SERVER_UNAVAILABLE, "The server that provides this service is not available.\r\n"},
    {RPC_X_NULL_REF_POINTER, "A null pointer was passed where a reference was required.\r\n"},
    {ERROR_INVALID_USER_BUFFER, "The buffer given is not valid for this operation.\r\n"},
    {ERROR_UNKNOWN_PORT, "The port is not known.\r\n"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "The printer driver is not known.\r\n"},
    {ERROR_UNKNOWN_PRINTPROCESSOR, "The print processor is not known.\r\n"},
    {ERROR_INVALID_PRINTER_NAME, "The printer name is not valid.\r\n"},
    {ERROR_PRINTER_ALREADY_EXISTS, "A printer of that name already exists.\r\n"},
    {ERROR_INVALID_PRINTER_COMMAND, "The printer command is not valid.\r\n"},
    {ERROR_INVALID_DATATYPE, "The data type given is not valid.\r\n"},
    {ERROR_INVALID_ENVIRONMENT, "The environment given is not valid.\r\n"},
    {ERROR_RESOURCE_LANG_NOT_FOUND, "There is no message text in the language asked for.\r\n"},
    {ERROR_PRINTER_DELETED, "The printer has been deleted.\r\n"},
    {ERROR_INVALID_PRINTER_STATE, "The printer is in a state that does not allow this.\r\n"},
    {ERROR_UNKNOWN_PRINT_MONITOR, "The print monitor is not known.\r\n"},
    {ERROR_SPOOL_FILE_NOT_FOUND, "The spool file was not found.\r\n"},
    {ERROR_SPL_NO_STARTDOC, "No call to StartDoc was made.\r\n"},
    {ERROR_SPL_NO_ADDJOB, "No call to AddJob was made.\r\n"},
};

// The text for a code, or null.
const char* FindMessage(DWORD code)
{
    for (const SystemMessage& message : g_messages)
        if (message.Code == code)
            return message.Text;
    return nullptr;
}

// True for the languages our one set of texts answers: neutral, the user's
// and the system's default, and English.
bool IsKnownLanguage(DWORD languageId)
{
    switch (languageId) {
    case 0x0000:   // neutral
    case 0x0400:   // user default
    case 0x0800:   // system default
    case 0x0009:   // English
    case 0x0409:   // English (United States)
        return true;
    default:
        return false;
    }
}

} // namespace

// FormatMessageA: the system's text for messageId into buffer, from the
// system tables only (FORMAT_MESSAGE_FROM_SYSTEM; IGNORE_INSERTS is
// accepted and changes nothing, as our texts have no inserts). Of the widths
// in MAX_WIDTH_MASK only the largest (0xFF) acts: as on Windows, the text's
// closing line break becomes a blank; smaller widths change nothing, as
// every text is one short line. Returns the characters written without the
// NUL. Fails (0) with ERROR_MR_MID_NOT_FOUND for a code without text,
// ERROR_RESOURCE_LANG_NOT_FOUND for another language,
// ERROR_INSUFFICIENT_BUFFER when size (in characters, NUL included) is too
// small, ERROR_NOT_SUPPORTED for FORMAT_MESSAGE_ALLOCATE_BUFFER (there is no
// LocalFree here), and ERROR_INVALID_PARAMETER without FROM_SYSTEM, with
// FROM_STRING or FROM_HMODULE (there are no other message sources here) or
// with a null buffer. When messageId is the thread's last error and the
// call that left it knew more (ErrorDetail.h: the server that did not
// answer, say), the text ends with that after a colon.
DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                            DWORD size, void* arguments)
{
    try {
        if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) ||
            (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return 0;
        }
        if (buffer == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (!IsKnownLanguage(languageId)) {
            SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
            return 0;
        }
        const char* text = FindMessage(messageId);
        if (text == nullptr) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        // The largest width means "no line breaks": Windows turns each break
        // of the text into a blank.
        // What the failed call knew beyond the code follows the text, when
        // the code asked about is the one it left.
        std::string message(text);
        const std::string detail = ErrorDetailOf(messageId);
        if (!detail.empty()) {
            const size_t end = message.size() - 2;   // the closing "\r\n"
            const size_t stop = message[end - 1] == '.' ? end - 1 : end;
            message.replace(stop, end - stop, ": " + detail + ".");
        }
        if ((flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK)
            message.replace(message.size() - 2, 2, " ");
        const DWORD length = static_cast<DWORD>(message.size());
        if (size < length + 1) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, message.c_str(), length + 1);
        return length;
    } catch (...) {
        SetLastError(CurrentExceptionError());
        return 0;
    }
}
