// A reason is moved in: most are built for the call.
#include "pc/status.hpp"

#include <utility>

int status_failed(std::string& reason, std::string text)
{
    reason = std::move(text);
    return STATUS_FAILED;
}
