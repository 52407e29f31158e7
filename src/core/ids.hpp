#pragma once
// Record ids: version-4 UUIDs from the operating system's random source.

#include <cstddef>
#include <string>

namespace nubo {

// 36 lower-case characters with hyphens.
std::string new_id();

// Fills `size` bytes from the kernel's random source; throws FatalError when it cannot.
void secure_random_bytes(unsigned char* out, std::size_t size);

// `bytes` random bytes as lower-case hex: an unguessable name or secret.
std::string random_hex(std::size_t bytes);

}  // namespace nubo
