#pragma once
// A response as the executor captured it.

#include <cstdint>
#include <string>

#include "core/run/prepared_request.h"

namespace quorvane::run {

struct HttpResponse {
    std::uint16_t status = 0;
    std::string status_text;  // standard reason phrase, empty when none
    HeaderList headers;       // one pair per header value, as listed
    std::string body;         // octets
    std::uint64_t time_ms = 0;
    std::uint64_t size_bytes = 0;
    friend bool operator==(const HttpResponse&, const HttpResponse&) = default;
};

}  // namespace quorvane::run
