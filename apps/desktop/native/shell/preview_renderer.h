#pragma once
// Where the page's documents are drawn apart from it (see preview_drawer.h),
// in two lanes that never take each other's place: the answers' pages and
// SVG images, and the images by address of descriptions. Each lane draws
// one document at a time in a process of its own. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "apps/desktop/native/shell/preview_drawer.h"

namespace quorvane::shell {

enum class PreviewLane { answers, descriptions };

class PreviewRenderer {
  public:
    using Done = PreviewDrawer::Done;

    PreviewRenderer();
    ~PreviewRenderer();
    PreviewRenderer(const PreviewRenderer&) = delete;
    PreviewRenderer& operator=(const PreviewRenderer&) = delete;

    // The document to draw in that lane from now on, in place of the one
    // before in it. Answers its id, which names the lane too.
    std::uint64_t open(std::string html, bool remote_images, PreviewLane lane);
    void draw(std::uint64_t id, PreviewViewport viewport, Done done);
    void close(std::uint64_t id);
    // Ends whatever is open in either lane: the page that opened it is gone.
    void reset();
    GBytes* picture(std::string_view path) const;

  private:
    PreviewDrawer& lane(PreviewLane lane);

    // The descriptions' lane is made when first used.
    std::array<std::unique_ptr<PreviewDrawer>, 2> lanes_;
};

}  // namespace quorvane::shell
