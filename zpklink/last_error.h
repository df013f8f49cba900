// zpklink/last_error.h
#pragma once
#include <cstdint>

// The last-error ring: the most recent 1,024 codes stored with the thread that
// stored them, so each thread can ask for its own last code.
namespace zpklink::last_error {

constexpr int kRecords = 1024;

void Store(std::int32_t code);
// The newest code of the calling thread, or 0 when it stored none.
std::int32_t Newest();

}  // namespace zpklink::last_error
