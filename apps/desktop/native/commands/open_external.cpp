/*
 * Opens a link through the host once it has parsed as a URL with one of three accepted schemes.
 */
#include "apps/desktop/native/commands/open_external.h"

#include "core/url/url.h"

namespace quorvane::commands {

Status<CommandError> open_external(CommandHost& host, std::string_view url) {
    static constexpr std::string_view kInvalid = "Only http, https and mailto links can be opened.";
    auto parsed = url::parse_url(url);
    if (!parsed) return fail(command_error_new(ErrorCode::InvalidUrl, kInvalid));
    const std::string& scheme = parsed->scheme;
    if (scheme != "http" && scheme != "https" && scheme != "mailto")
        return fail(command_error_new(ErrorCode::InvalidUrl, kInvalid));
    // The host gets the parsed URL's text, not the caller's, so the scheme checked is the one
    // opened.
    if (!host.open_link(parsed->href()))
        return fail(command_error_new(ErrorCode::OpenFailed, "Could not open the link."));
    return Unit{};
}

}  // namespace quorvane::commands
