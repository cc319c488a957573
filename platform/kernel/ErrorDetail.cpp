// What a failed call knew beyond its error code (ErrorDetail.h).
#include "ErrorDetail.h"

#include <utility>

namespace {

thread_local DWORD t_detailCode = ERROR_SUCCESS;
thread_local std::string t_detail;

} // namespace

void SetErrorDetail(DWORD code, std::string detail)
{
    t_detailCode = code;
    t_detail = std::move(detail);
}

void ClearErrorDetail()
{
    if (!t_detail.empty())
        t_detail.clear();
}

std::string ErrorDetailOf(DWORD code)
{
    if (t_detail.empty() || code != t_detailCode || GetLastError() != code)
        return std::string();
    return t_detail;
}
