/*
 * Carries one request from its stored form to a finished run record. A script-side copy passes
 * through the pre-request steps in turn, is checked for added files, turned back into a request
 * item, and prepared with variables and authentication before the send. The test steps then work
 * on the prepared request and the response. Variable scopes and the output allowance are shared by
 * all steps, which therefore run one at a time and in order. Failures become text in the record; a
 * refused file, a failed preparation or a failed send ends the run early, a script error does not.
 */
#include "core/runner/pipeline.h"

#include <algorithm>
#include <utility>

#include <boost/asio/use_awaitable.hpp>

#include "core/http/async_execute.h"
#include "core/runner/prepare_request.h"
#include "core/runner/request_rows.h"
#include "core/text/utf8.h"

namespace quorvane::runner {
namespace {

std::string folder_label(const model::Folder& folder) {
    return "folder " + folder.name;
}

// No errors gives no value rather than an empty text, so the record can tell a clean phase from a
// failed one. Two failed steps give two lines, in the order they ran.
std::optional<std::string> join_errors(const std::vector<std::string>& errors) {
    if (errors.empty()) return std::nullopt;
    std::string joined;
    for (const std::string& error : errors) {
        if (!joined.empty()) joined += '\n';
        joined += error;
    }
    return joined;
}

bool inherits(const model::Auth& auth) {
    return std::holds_alternative<model::Auth::Inherit>(auth.variant);
}

// The way back from build_script_request: the script-side body becomes a model body again, so that
// prepare_request handles edited and untouched requests alike. `given` is consulted only for the
// language of a raw body that has no content type.
model::Body effective_body(const model::RequestItem& given, const run::PreparedBody& body) {
    return std::visit(
        [&](const auto& b) -> model::Body {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, run::NoneBody>) {
                return {model::Body::None{}};
            } else if constexpr (std::is_same_v<B, run::BytesBody>) {
                model::Body::Raw raw;
                // A raw body is text in the model, so bytes from a script go through a lossy UTF-8
                // conversion here.
                raw.content = text::utf8_lossy(b.content);
                // The language decides the Content-Type sent later, so it is picked in order: the
                // script's content type, the request's own raw language, then text. A form request
                // that a script turned into bytes without a content type therefore goes out as
                // text/plain.
                if (b.content_type) {
                    raw.language = model::body_language_from_name(*b.content_type);
                } else if (const auto* own = std::get_if<model::Body::Raw>(&given.body.variant)) {
                    raw.language = own->language;
                } else {
                    raw.language = model::BodyLanguage::text;
                }
                return {std::move(raw)};
            } else if constexpr (std::is_same_v<B, run::FormBody>) {
                model::Body::UrlEncoded form;
                form.fields.reserve(b.fields.size());
                for (const auto& [key, value] : b.fields) {
                    // Only key and value come from the script; the row's other members keep the
                    // model's defaults.
                    model::KeyValue row;
                    row.key = key;
                    row.value = value;
                    form.fields.push_back(std::move(row));
                }
                return {std::move(form)};
            } else {
                return {model::Body::FormData{rows_from_script_fields(b.fields)}};
            }
        },
        body);
}

}  // namespace

// The copy the scripts may edit. Each body kind chosen here has its counterpart in effective_body,
// so a new kind must be added to both.
run::PreparedRequest build_script_request(const model::RequestItem& request) {
    run::PreparedRequest script_request;
    script_request.method = request.method;
    script_request.url = request.url;
    script_request.headers = counted_pairs(request.headers);
    script_request.body = std::visit(
        [](const auto& b) -> run::PreparedBody {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, model::Body::None>) {
                return run::NoneBody{};
            } else if constexpr (std::is_same_v<B, model::Body::Raw>) {
                // The content type travels with the bytes because the script-side body has no
                // language member; effective_body derives the language from this text again.
                return run::BytesBody{b.content, std::string(raw_body_content_type(b.language))};
            } else if constexpr (std::is_same_v<B, model::Body::UrlEncoded>) {
                return run::FormBody{counted_pairs(b.fields)};
            } else {
                return run::MultipartBody{form_data_fields(b.fields)};
            }
        },
        request.body.variant);
    return script_request;
}

// Runs from the outside in: for a request in folder B inside folder A the steps are project,
// folder A, folder B, request. The steps hold views of the script texts, so project, folders and
// request must outlive them.
std::vector<ScriptStep> pre_request_script_chain(const model::Project& project, const FolderChain& folders,
                                                 const model::RequestItem& request) {
    std::vector<ScriptStep> steps;
    // The two extra places are for the project and the request.
    steps.reserve(folders.size() + 2);
    steps.push_back({"project", project.scripts.pre_request});
    for (const model::Folder* folder : folders)
        steps.push_back({folder_label(*folder), folder->scripts.pre_request});
    steps.push_back({"request", request.scripts.pre_request});
    return steps;
}

// The mirror image of the pre-request chain: for the same request the steps are request, folder B,
// folder A, project.
std::vector<ScriptStep> test_script_chain(const model::Project& project, const FolderChain& folders,
                                          const model::RequestItem& request) {
    std::vector<ScriptStep> steps;
    steps.reserve(folders.size() + 2);
    steps.push_back({"request", request.scripts.test});
    // The chain is stored outermost first, so it is walked backwards to start at the innermost
    // folder.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        steps.push_back({folder_label(**it), (*it)->scripts.test});
    steps.push_back({"project", project.scripts.test});
    return steps;
}

// Takes the outcome by value so that its lines and tests can be moved into the record. They are
// kept for a failed step too, since the error is handled apart from them.
void merge_script_outcome(run::RequestRun& record, std::vector<std::string>& phase_errors,
                          std::string_view label, scripting::ScriptOutcome outcome) {
    record.console.insert(record.console.end(), std::make_move_iterator(outcome.console.begin()),
                          std::make_move_iterator(outcome.console.end()));
    record.tests.insert(record.tests.end(), std::make_move_iterator(outcome.tests.begin()),
                        std::make_move_iterator(outcome.tests.end()));
    if (outcome.error) {
        std::string item(label);
        item += ": ";
        item += *outcome.error;
        phase_errors.push_back(std::move(item));
    }
}

// Looks at the script-side body after the pre-request steps. Scripts may drop or repeat the
// request's own files, but a path must match one of them exactly as text: "./a.txt" does not pass
// for "a.txt".
std::optional<std::string> check_script_form_files(const model::RequestItem& given,
                                                   const run::PreparedRequest& script_request) {
    const auto* multipart = std::get_if<run::MultipartBody>(&script_request.body);
    if (!multipart) return std::nullopt;
    // Stays empty when the request's own body is not form data; any file a script adds is then
    // refused.
    std::vector<std::string> allowed;
    if (const auto* own = std::get_if<model::Body::FormData>(&given.body.variant))
        allowed = form_data_file_paths(own->fields);
    for (const run::MultipartField& field : multipart->fields) {
        const auto* file = std::get_if<run::MultipartFile>(&field);
        if (file && std::find(allowed.begin(), allowed.end(), file->src) == allowed.end()) return file->src;
    }
    return std::nullopt;
}

std::string refused_file_text(std::string_view src) {
    std::string text = "A pre-request script cannot add the file `";
    text += src;
    text += "` to the form data; choose files in the request's Body tab.";
    return text;
}

// Method, URL, headers and body come from the scripts' copy, the rest from the given request. The
// item's own scripts are not carried over; the chains read them from the given request.
model::RequestItem build_effective_request(const model::RequestItem& given,
                                           const run::PreparedRequest& script_request) {
    model::RequestItem effective;
    effective.id = given.id;
    effective.name = given.name;
    effective.method = script_request.method;
    effective.url = script_request.url;
    effective.headers.reserve(script_request.headers.size());
    for (const auto& [key, value] : script_request.headers) {
        model::KeyValue row;
        row.key = key;
        row.value = value;
        effective.headers.push_back(std::move(row));
    }
    effective.body = effective_body(given, script_request.body);
    effective.auth = model::clone_auth(given.auth);
    effective.tls_verification = given.tls_verification;
    return effective;
}

InheritedAuth inherited_setting(const model::Project& project, const FolderChain& folders,
                                const model::RequestItem& request) {
    // A request with its own setting never looks at folders or project.
    if (!inherits(request.auth)) return {model::clone_auth(request.auth), {AuthSource::Kind::Request, {}}};
    // Innermost first: if folder B inherits and the folder A around it has a bearer token, the
    // result is A's token with A's name as source.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (!inherits((*it)->auth))
            return {model::clone_auth((*it)->auth), {AuthSource::Kind::Folder, (*it)->name}};
    }
    if (!inherits(project.auth)) return {model::clone_auth(project.auth), {AuthSource::Kind::Project, {}}};
    // When every level inherits, the source is still reported as the project, with no
    // authentication to apply.
    return {model::Auth{model::Auth::NoAuth{}}, {AuthSource::Kind::Project, {}}};
}

bool verify_certificates(model::TlsVerification setting,
                         const std::optional<model::Environment>& environment) {
    // The request's own on or off wins over the environment: with on, certificates are verified
    // even where the environment has verify_tls false.
    switch (setting) {
        case model::TlsVerification::on:
            return true;
        case model::TlsVerification::off:
            return false;
        case model::TlsVerification::inherit:
            break;
    }
    return environment ? environment->verify_tls : true;
}

boost::asio::awaitable<run::RequestRun> execute_request_pipeline(const variables::RunContext& context,
                                                                 const FolderChain& folders,
                                                                 const model::RequestItem& request,
                                                                 variables::VariableScopes& scopes,
                                                                 const http::HttpExecutor& executor) {
    // Awaited here rather than handed on: the other overload takes its arguments by reference, and
    // a runner made within this expression lives until the await is over.
    co_return co_await execute_request_pipeline(context, folders, request, scopes, executor,
                                                sandbox_script_runner());
}

boost::asio::awaitable<run::RequestRun> execute_request_pipeline(
    const variables::RunContext& context, const FolderChain& folders, const model::RequestItem& request,
    variables::VariableScopes& scopes, const http::HttpExecutor& executor, const ScriptRunner& scripts) {
    const model::Project& project = context.project;
    run::RequestRun record;
    // Filled in first, so that each early return below still says which request it belongs to.
    record.request_id = request.id;
    record.request_name = request.name;

    // One working copy for the whole phase: each step starts from what the step before it left.
    run::PreparedRequest script_request = build_script_request(request);
    // One allowance for what every step of both phases hands back: the
    // record holds all of it at once, however many folders enclose the
    // request.
    scripting::ScriptOutput output;
    std::vector<std::string> errors;
    // Each step is awaited before the next starts, because they share the request copy, the scopes
    // and the output allowance. Blank scripts are handed to the runner as well.
    for (const ScriptStep& step : pre_request_script_chain(project, folders, request)) {
        scripting::ScriptOutcome outcome = co_await scripts(
            ScriptCall{kPipelineScriptLimits, step.script, scripting::ScriptPhase::PreRequest, script_request,
                       scopes, output, executor, nullptr});
        merge_script_outcome(record, errors, step.label, std::move(outcome));
    }
    // Recorded only: a failing pre-request script never stops the send.
    record.pre_script_error = join_errors(errors);

    // Comes after all pre-request steps, since any of them may have changed the body, and before
    // preparation, so a refused request never reaches the executor.
    if (std::optional<std::string> src = check_script_form_files(request, script_request)) {
        record.error = refused_file_text(*src);
        // No prepared request exists yet, so the record shows the scripts' copy, with its
        // placeholders unsubstituted.
        record.prepared = std::move(script_request);
        co_return record;
    }

    const model::RequestItem effective = build_effective_request(request, script_request);
    const InheritedAuth auth = inherited_setting(project, folders, request);
    // Must follow the scripts: `scopes` now holds the variables they set, and the substitution
    // reads them from there.
    auto prepared = prepare_request(effective, auth.auth, scopes);
    if (!prepared.ok()) {
        record.error = prepared.error().text();
        record.prepared = std::move(script_request);
        co_return record;
    }
    // A copy, because the send below moves the prepared request away while the record and the test
    // steps still need it.
    record.prepared = *prepared;

    const bool verify = verify_certificates(effective.tls_verification, context.environment);
    // With no test step to hand over, what is left is short: the caller may
    // go on where a small exchange ended. Test steps start from the runtime,
    // as before.
    const std::vector<ScriptStep> tests = test_script_chain(project, folders, request);
    // Only a script of length zero counts as absent; one of blanks alone is still a test step.
    const bool tests_follow = std::any_of(tests.begin(), tests.end(),
                                          [](const ScriptStep& step) { return !step.script.empty(); });
    const http::Resume resume =
        tests_follow ? http::Resume::on_handler_executor : http::Resume::in_place_when_small;
    http::ExecuteResult sent = co_await http::async_execute(executor, std::move(*prepared), verify, resume,
                                                            boost::asio::use_awaitable);
    // Without a response there is nothing to test, so the test steps are skipped. The record keeps
    // the prepared request and the output of the pre-request scripts.
    if (!sent.ok()) {
        record.error = sent.error().text();
        co_return record;
    }
    // Refers into `sent`, which must stay untouched until the last test step is done.
    const run::HttpResponse& response = *sent;

    // The list is reused; without this the pre-request errors, already joined above, would appear
    // again as test errors.
    errors.clear();
    for (const ScriptStep& step : tests) {
        // The test phase sees what was sent; the runner never hands a
        // request back in this phase, so the record's copy serves.
        scripting::ScriptOutcome outcome =
            co_await scripts(ScriptCall{kPipelineScriptLimits, step.script, scripting::ScriptPhase::Test,
                                        record.prepared, scopes, output, executor, &response});
        merge_script_outcome(record, errors, step.label, std::move(outcome));
    }
    record.test_script_error = join_errors(errors);
    // Moved only now, as the test steps read the response through the reference above.
    record.response = std::move(*sent);
    co_return record;
}

}  // namespace quorvane::runner
