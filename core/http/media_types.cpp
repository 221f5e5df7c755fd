/*
 * Looks up a media type for a file name extension in a fixed table that is built at compile time.
 * The extension is folded to ASCII lower case, searched for by bisection, and answered with the
 * type paired with it or with a general fallback. The rows are views of string literals, so a
 * result stays valid for the whole run of the program and has no owner to free it. Nothing here is
 * written after compilation, so concurrent calls share no mutable state.
 */
#include "core/http/media_types.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/text/unicode.h"

namespace quorvane::http {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Sorted by extension for the binary search below.
constexpr std::array kTypes{
    Entry{"7z", "application/x-7z-compressed"},
    Entry{"aac", "audio/aac"},
    Entry{"apng", "image/apng"},
    Entry{"avi", "video/x-msvideo"},
    Entry{"avif", "image/avif"},
    Entry{"bin", "application/octet-stream"},
    Entry{"bmp", "image/bmp"},
    Entry{"bz2", "application/x-bzip2"},
    Entry{"c", "text/x-c"},
    Entry{"cjs", "application/node"},
    Entry{"css", "text/css"},
    Entry{"csv", "text/csv"},
    Entry{"doc", "application/msword"},
    Entry{"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    Entry{"eml", "message/rfc822"},
    Entry{"eot", "application/vnd.ms-fontobject"},
    Entry{"epub", "application/epub+zip"},
    Entry{"exe", "application/x-msdownload"},
    Entry{"flac", "audio/flac"},
    Entry{"gif", "image/gif"},
    Entry{"gz", "application/gzip"},
    Entry{"h", "text/x-c"},
    Entry{"heic", "image/heic"},
    Entry{"htm", "text/html"},
    Entry{"html", "text/html"},
    Entry{"ico", "image/x-icon"},
    Entry{"ics", "text/calendar"},
    Entry{"jar", "application/java-archive"},
    Entry{"java", "text/x-java-source"},
    Entry{"jpeg", "image/jpeg"},
    Entry{"jpg", "image/jpeg"},
    Entry{"js", "text/javascript"},
    Entry{"json", "application/json"},
    Entry{"jsonld", "application/ld+json"},
    Entry{"log", "text/plain"},
    Entry{"m4a", "audio/mp4"},
    Entry{"md", "text/markdown"},
    Entry{"mid", "audio/midi"},
    Entry{"midi", "audio/midi"},
    Entry{"mjs", "text/javascript"},
    Entry{"mkv", "video/x-matroska"},
    Entry{"mov", "video/quicktime"},
    Entry{"mp3", "audio/mpeg"},
    Entry{"mp4", "video/mp4"},
    Entry{"mpeg", "video/mpeg"},
    Entry{"odp", "application/vnd.oasis.opendocument.presentation"},
    Entry{"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    Entry{"odt", "application/vnd.oasis.opendocument.text"},
    Entry{"oga", "audio/ogg"},
    Entry{"ogg", "audio/ogg"},
    Entry{"ogv", "video/ogg"},
    Entry{"otf", "font/otf"},
    Entry{"pdf", "application/pdf"},
    Entry{"php", "application/x-httpd-php"},
    Entry{"png", "image/png"},
    Entry{"ppt", "application/vnd.ms-powerpoint"},
    Entry{"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    Entry{"py", "text/x-python"},
    Entry{"rar", "application/vnd.rar"},
    Entry{"rtf", "application/rtf"},
    Entry{"sh", "application/x-sh"},
    Entry{"svg", "image/svg+xml"},
    Entry{"tar", "application/x-tar"},
    Entry{"tif", "image/tiff"},
    Entry{"tiff", "image/tiff"},
    Entry{"toml", "application/toml"},
    Entry{"ts", "video/mp2t"},
    Entry{"tsv", "text/tab-separated-values"},
    Entry{"ttf", "font/ttf"},
    Entry{"txt", "text/plain"},
    Entry{"wasm", "application/wasm"},
    Entry{"wav", "audio/wav"},
    Entry{"weba", "audio/webm"},
    Entry{"webm", "video/webm"},
    Entry{"webp", "image/webp"},
    Entry{"woff", "font/woff"},
    Entry{"woff2", "font/woff2"},
    Entry{"xhtml", "application/xhtml+xml"},
    Entry{"xls", "application/vnd.ms-excel"},
    Entry{"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    Entry{"xml", "text/xml"},
    Entry{"yaml", "text/yaml"},
    Entry{"yml", "text/yaml"},
    Entry{"zip", "application/zip"},
};

}  // namespace

// An empty extension, as from a name that ends in a dot, needs no test of its own: it sorts before
// "7z", the search stops at that first row, the keys differ and the fallback is returned. An
// extension passed with its dot matches no row either.
std::string_view media_type_for_extension(std::string_view extension) {
    // A row added out of order stops the build here instead of making the search miss rows at run
    // time. The order is by character value, so "7z" comes before the letters and "htm" before
    // "html". Write new rows in lower case, because only the key is lowered, not the table.
    static_assert(std::is_sorted(kTypes.begin(), kTypes.end(),
                                 [](const Entry& a, const Entry& b) { return a.first < b.first; }));
    // The result never points into this local string, only into the table, so returning a view is
    // sound.
    const std::string key = text::to_lower_ascii(extension);
    auto it = std::lower_bound(kTypes.begin(), kTypes.end(), key,
                               [](const Entry& e, const std::string& k) { return e.first < k; });
    // The end test has to come before the comparison: "zst" sorts after "zip", so the search gives
    // end(), which must not be dereferenced. The comparison is needed as well, since "jpe" stops
    // at "jpeg", the first row not less than it.
    return it != kTypes.end() && it->first == key ? it->second : std::string_view("application/octet-stream");
}

}  // namespace quorvane::http
