#pragma once
// The database log's checkpoint, run after a call has been answered rather
// than inside the write that made it due: a large save or import answers
// without waiting for its pages to be copied a second time.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "apps/desktop/native/commands/app_state.h"

namespace quorvane::commands {

// When the log is due a checkpoint, hands one to the runtime: it takes the
// database lock as any command does and does nothing once no longer due, or
// once the state has gone. Any thread; cheap when nothing is due.
void checkpoint_when_due(const std::shared_ptr<AppState>& state, const boost::asio::any_io_executor& runtime);

}  // namespace quorvane::commands
