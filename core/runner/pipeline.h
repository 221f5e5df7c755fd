#pragma once
// One request through its script chains: pre-request scripts of the
// project, the enclosing folders and the request, then the send, then the
// test scripts in the opposite order. The one road every stored or edited
// request takes to the executor, for send_request and for project runs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/http/executor.h"
#include "core/model/auth.h"
#include "core/model/item.h"
#include "core/model/project.h"
#include "core/model/request_item.h"
#include "core/run/prepared_request.h"
#include "core/run/request_run.h"
#include "core/runner/script_runner.h"
#include "core/variables/run_context.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::runner {

// Enclosing folders, outermost first, as the item-tree walks give them.
using FolderChain = std::vector<const model::Folder*>;

// One script of a chain: "project", "folder " + name as stored, "request".
struct ScriptStep {
    std::string label;
    std::string_view script;  // borrowed from the document
};

// The request as scripts see it: rows counted, texts as stored, no variable
// substituted, no authentication applied.
run::PreparedRequest build_script_request(const model::RequestItem& request);

// Always 2 + folders steps; blank scripts stay in the chain.
std::vector<ScriptStep> pre_request_script_chain(const model::Project& project, const FolderChain& folders,
                                                 const model::RequestItem& request);
std::vector<ScriptStep> test_script_chain(const model::Project& project, const FolderChain& folders,
                                          const model::RequestItem& request);

// Appends the outcome's tests and console lines to the record and, when the
// step failed, "label: error" to the phase's error list.
void merge_script_outcome(run::RequestRun& record, std::vector<std::string>& phase_errors,
                          std::string_view label, scripting::ScriptOutcome outcome);

// The src of the first multipart file the scripts put in that the request's
// own enabled, keyed file rows do not name, or none. Scripts run user code
// that must not pick files off the disk on its own.
std::optional<std::string> check_script_form_files(const model::RequestItem& given,
                                                   const run::PreparedRequest& script_request);

// "A pre-request script cannot add the file `{src}` to the form data; ..."
std::string refused_file_text(std::string_view src);

// The request as the scripts left it, with the given request's identity,
// auth and TLS setting.
model::RequestItem build_effective_request(const model::RequestItem& given,
                                           const run::PreparedRequest& script_request);

struct AuthSource {
    enum class Kind { Request, Folder, Project };
    Kind kind = Kind::Project;
    std::string folder_name;  // Folder only
    friend bool operator==(const AuthSource&, const AuthSource&) = default;
};

struct InheritedAuth {
    model::Auth auth;
    AuthSource source;
};

// The request's own auth unless it inherits; else the innermost folder that
// does not inherit; else the project's; else noAuth. noAuth ends the search
// like any other kind.
InheritedAuth inherited_setting(const model::Project& project, const FolderChain& folders,
                                const model::RequestItem& request);

// on verifies, off does not; inherit follows the environment and verifies
// when none is chosen.
bool verify_certificates(model::TlsVerification setting,
                         const std::optional<model::Environment>& environment);

// Never fails as a whole: every failure is text inside the record. `scopes`
// holds on return every value the scripts set. Everything is borrowed until
// the awaitable completes. After a small exchange with no test step after
// it, the caller goes on on the HTTP engine's I/O thread (see
// http::Resume::in_place_when_small): whatever may wait or take long, it
// first hands back to its executor. Test steps start from the runtime.
boost::asio::awaitable<run::RequestRun> execute_request_pipeline(const variables::RunContext& context,
                                                                 const FolderChain& folders,
                                                                 const model::RequestItem& request,
                                                                 variables::VariableScopes& scopes,
                                                                 const http::HttpExecutor& executor);
// The same with the script steps run by `scripts` (tests isolate the
// pipeline from the sandbox this way).
boost::asio::awaitable<run::RequestRun> execute_request_pipeline(
    const variables::RunContext& context, const FolderChain& folders, const model::RequestItem& request,
    variables::VariableScopes& scopes, const http::HttpExecutor& executor, const ScriptRunner& scripts);

}  // namespace quorvane::runner
