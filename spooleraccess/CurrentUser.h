// The user the plug-in runs as, and whether a job is that user's.
#pragma once

#include <string>

// The name of the user the plug-in runs as, in the Windows code page, as
// the spooler records it for the jobs the user prints; empty when the
// system gives none.
std::string CurrentUserName();

// True when a job owner's name as the spooler gives it (Windows code page)
// names the user: the same name but for letter case, as Windows compares
// account names. A null or empty owner, or an empty user, never matches.
bool IsSameUser(const char* owner, const std::string& user);
