#pragma once
// The one ordered queue from the native side to the page (main thread only).
//
// Replies and events share it: the web view does not order the answer of a
// script message against later script evaluations, so both travel the same
// way. Nothing is delivered while a document loads: the bridge of the new
// document announces itself with a fresh token, and answers that belong to
// an earlier document are dropped then (its call ids would collide).

#include <deque>
#include <optional>
#include <string>

#include "apps/desktop/native/shell/delivery.h"

namespace quorvane::shell {

class Outbox {
  public:
    void push(Delivery delivery);
    // A new document is on its way: hold everything until its bridge is ready.
    void page_loading();
    // The new document replaced the old one for good.
    void page_committed();
    // The load failed before it replaced the document: the old page stays
    // and gets what was held for it.
    void page_load_failed();
    // The bridge of the loading document announced itself. Only the first
    // announcement per load counts; later ones (say, from a frame that
    // copied the message port) are refused and return false.
    bool page_ready(const std::string& token);
    // The script for what is deliverable now up to the first delivery that
    // goes as an argument (see goes_as_argument), empty when there is none
    // before it.
    std::string take_script();
    // That delivery, once the script before it is taken; none when the next
    // deliverable one goes in a script, or nothing is deliverable.
    std::optional<Delivery> take_argument();

    const std::optional<std::string>& token() const { return token_; }

  private:
    // A delivery with how it goes, settled once as it comes in: the test
    // reads the whole of a long text.
    struct Queued {
        Delivery delivery;
        bool as_argument;
    };

    bool belongs_to_page(const Delivery& delivery) const;

    std::optional<std::string> token_;
    std::optional<std::string> previous_;
    std::deque<Queued> queue_;
};

}  // namespace quorvane::shell
