/*
 * Gives each lane a drawer of its own, so a document opened in one lane replaces only that lane's.
 * The ids handed out carry their lane, which lets draw and close find the drawer without a table.
 */
#include "apps/desktop/native/shell/preview_renderer.h"

#include <utility>

namespace quorvane::shell {
namespace {

constexpr std::uint64_t kLanes = 2;

std::size_t lane_of(std::uint64_t id) {
    return static_cast<std::size_t>(id % kLanes);
}

}  // namespace

PreviewRenderer::PreviewRenderer() {
    lane(PreviewLane::answers);
}

PreviewRenderer::~PreviewRenderer() = default;

PreviewDrawer& PreviewRenderer::lane(PreviewLane lane) {
    const auto index = static_cast<std::size_t>(lane);
    // A description's images stand on the page's own background.
    if (!lanes_[index]) {
        // Each drawer numbers its pictures from 1, so the index keeps their paths apart: 0-1.bmp
        // and 1-1.bmp.
        lanes_[index] = std::make_unique<PreviewDrawer>(std::to_string(index) + "-", lane == PreviewLane::descriptions);
    }
    return *lanes_[index];
}

// A lane's own ids count from 1; the lane is the rest after dividing.
std::uint64_t PreviewRenderer::open(std::string html, bool remote_images, PreviewLane which) {
    // Id 3 of lane 1 becomes 7; 7 % 2 and 7 / 2 give back 1 and 3.
    return lane(which).open(std::move(html), remote_images) * kLanes + static_cast<std::uint64_t>(which);
}

void PreviewRenderer::draw(std::uint64_t id, PreviewViewport viewport, Done done) {
    if (const auto& drawer = lanes_[lane_of(id)]) {
        drawer->draw(id / kLanes, viewport, std::move(done));
        return;
    }
    // The lane has no drawer yet; done still runs, at once.
    done(fail(ShellError{"this document is no longer shown"}));
}

void PreviewRenderer::close(std::uint64_t id) {
    if (const auto& drawer = lanes_[lane_of(id)]) drawer->close(id / kLanes);
}

void PreviewRenderer::reset() {
    for (const auto& drawer : lanes_) {
        if (drawer) drawer->reset();
    }
}

GBytes* PreviewRenderer::picture(std::string_view path) const {
    for (const auto& drawer : lanes_) {
        // The reference stays the drawer's, which drops it after a few later drawings.
        if (GBytes* bytes = drawer ? drawer->picture(path) : nullptr) return bytes;
    }
    return nullptr;
}

}  // namespace quorvane::shell
