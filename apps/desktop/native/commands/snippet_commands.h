#pragma once
// request_snippet: a stored request, or the request as edited, as a curl
// command or a PHP script for the code panel. The lock is held for the
// load only; no script runs and nothing is sent or stored.

#include <optional>
#include <string>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "core/base/result.h"
#include "core/model/request_item.h"
#include "core/snippets/snippet_request.h"
#include "core/text/uuid.h"

namespace quorvane::commands {

Result<std::string, CommandError> request_snippet(AppState& state, const text::Uuid& project_id,
                                                  const text::Uuid& request_id,
                                                  const std::optional<text::Uuid>& environment_id,
                                                  std::optional<model::RequestItem> draft,
                                                  snippets::SnippetLanguage language);

}  // namespace quorvane::commands
