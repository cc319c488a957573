// The Win32 error of an exception caught at a Win32 call boundary.
#include "ExceptionErrors.h"

#include <new>
#include <stdexcept>

DWORD CurrentExceptionError()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (const std::length_error&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_FILE_INVALID;
    }
}
