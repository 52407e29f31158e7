#pragma once
// Operating-system error texts in the form "<message> (os error N)".

#include <string>
#include <system_error>

namespace nubo {

// "No such file or directory (os error 2)" for errno 2.
std::string os_error_text(int error_number);

// The same text for a std::error_code from std::filesystem or a system call.
std::string os_error_text(const std::error_code& code);

}  // namespace nubo
