#pragma once
// The language-neutral form of one request ready to be written as a snippet,
// and the languages it can be written in. Everything is owned: the model
// outlives the project it was built from.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/record.h"
#include "core/run/prepared_request.h"

namespace quorvane::snippets {

enum class SnippetLanguage { curl, php };

// A header or URL-encoded pair, and a form field (text, or a file named by
// its local path): the same shapes the executor is handed.
using TextPair = run::HeaderPair;
using SnippetFormField = run::MultipartField;

struct SnippetBody {
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct Raw {
        std::string text;
        friend bool operator==(const Raw&, const Raw&) = default;
    };
    struct UrlEncoded {
        std::vector<TextPair> pairs;
        friend bool operator==(const UrlEncoded&, const UrlEncoded&) = default;
    };
    struct Multipart {
        std::vector<SnippetFormField> fields;
        friend bool operator==(const Multipart&, const Multipart&) = default;
    };
    std::variant<None, Raw, UrlEncoded, Multipart> variant;
    friend bool operator==(const SnippetBody&, const SnippetBody&) = default;
};

struct SnippetRequest {
    SnippetBody body;
    std::string method;  // as stored: the writers upper-case it
    std::string url;
    std::vector<TextPair> headers;  // in the order they are emitted; names may repeat
    std::optional<TextPair> basic;  // (username, password)
    bool verify_tls = true;
    friend bool operator==(const SnippetRequest&, const SnippetRequest&) = default;
};

}  // namespace quorvane::snippets

template <>
struct quorvane::json::UnitEnum<quorvane::snippets::SnippetLanguage> {
    static constexpr std::string_view typescript_name = "SnippetLanguage";
    static constexpr std::array<std::string_view, 2> names{"curl", "php"};
};
