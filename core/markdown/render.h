#pragma once
// Markdown descriptions as HTML for the interface to show as markup.

#include <string>
#include <string_view>

namespace quorvane::markdown {

// CommonMark with tables, strikethrough and task lists. Raw HTML of the
// source, blocks and inline alike, is written as escaped text; link and
// image destinations go through sanitize_link_url. Linear in the input's
// length (it runs on the interface thread). Never fails.
std::string render_markdown_html(std::string_view source);

}  // namespace quorvane::markdown
