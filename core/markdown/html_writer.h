#pragma once
// The HTML written for md4c's parse events. Every text is escaped; the
// writer decides no policy of its own: the destinations it is handed are
// already checked, and the raw HTML it sees is handed to it as text.

#include <md4c.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::markdown {

// An attribute's text with its character references decoded and NUL
// characters replaced, as the parser means it.
std::string attribute_text(const MD_ATTRIBUTE& attribute);

class HtmlWriter {
  public:
    explicit HtmlWriter(std::string& out) : out_(out) {}

    void enter_block(MD_BLOCKTYPE type, const void* detail);
    void leave_block(MD_BLOCKTYPE type, const void* detail);
    void enter_link(std::string_view destination, const MD_ATTRIBUTE& title);
    void enter_image(std::string_view destination, const MD_ATTRIBUTE& title);
    // Every span but links and images.
    void enter_span(MD_SPANTYPE type);
    void leave_span(MD_SPANTYPE type);
    void text(MD_TEXTTYPE type, std::string_view text);
    // Closes what the parser left open, so that the markup is whole.
    void finish();

  private:
    void escaped(std::string_view text);
    void escaped_url(std::string_view url);
    void close_image();

    std::string& out_;
    // Inside an image only its text is written, as the alt attribute; the
    // titles wait for the end of their image.
    std::vector<std::string> image_titles_;
};

}  // namespace quorvane::markdown
