// The text a stand-in host holds for a named language message.
#pragma once

#include <string>

#include "LanguageMessages.h"

template <typename HostType>
std::string TextOf(const HostType& host, Msg message)
{
    return host.Text(MessageNumber(message));
}
