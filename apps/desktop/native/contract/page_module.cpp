/*
 * Builds two TypeScript modules as text from C++ tables. page_module walks the command table and
 * then the event table; a Writer collects each kind of output in its own string, while one
 * Declarations object gathers the record types that commands and events refer to. The strings are
 * joined only after both walks, once the declarations are known to have no faults.
 * shell_operations_module is independent and turns the shell's name table into one union type.
 */
#include "apps/desktop/native/contract/page_module.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "apps/desktop/native/commands/command_table.h"
#include "apps/desktop/native/contract/typescript.h"
#include "apps/desktop/native/shell/shell_operation_names.h"

namespace quorvane::contract {
namespace {

// Uuid is declared by hand here because Declarations answers that name for text::Uuid without
// declaring it.
constexpr std::string_view kHeader =
    "// The contract between the core and the page: the records that cross the\n"
    "// command channel, the core's commands with their error codes, and its\n"
    "// events. Written by the build (apps/desktop/native/contract) from the C++\n"
    "// declarations: change those, not this file.\n"
    "\n"
    "import { shellPort } from '../platform';\n"
    "\n"
    "export type Uuid = string;\n"
    "\n";

constexpr std::string_view kCall =
    "// One thin call per command: its name and one argument object of camelCase\n"
    "// keys. A failure rejects with what the core or the channel answered (a\n"
    "// CommandError of the command's codes, or a text). Nothing here retries.\n"
    "function call<T>(command: string, args: object): Promise<T> {\n"
    "  return shellPort().invoke(command, args) as Promise<T>;\n"
    "}\n"
    "\n";

constexpr std::string_view kListen =
    "export type Unlisten = () => void;\n"
    "\n"
    "// Resolves, once the shell has registered the listener, to its remover;\n"
    "// the handler gets the event's payload only.\n"
    "function listen<E extends EventName>(event: E, handler: (payload: EventPayloads[E]) => void): "
    "Promise<Unlisten> {\n"
    "  return shellPort().listen(event, (payload) => handler(payload as EventPayloads[E]));\n"
    "}\n"
    "\n";

// Joins the codes into a union such as 'internal' | 'store' | 'notFound'. For server_own it adds
// (string & {}) because a plain string would absorb the literals. With neither, the answer is
// never, as a type alias needs a right-hand side.
std::string codes_union(const commands::ErrorCodes& codes) {
    std::string out;
    for (std::size_t i = 0; i < codes.size; ++i)
        out += (out.empty() ? "" : " | ") + quoted(commands::error_code_text(codes.codes[i]));
    // The server's own code passes through as it is.
    if (codes.server_own) out += (out.empty() ? "" : " | ") + std::string("(string & {})");
    return out.empty() ? "never" : out;
}

std::string pascal_case(std::string_view name) {
    std::string out = camel_case(name);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// Output gathered while the tables are walked. Each string holds one section, so a single visit to
// a command can feed several places of the module.
struct Writer {
    Declarations declarations;
    std::string commands;
    std::string error_codes;
    std::string argument_keys;
    std::string events;
    std::string payloads;
    std::string event_names;
    std::vector<commands::ErrorCode> every_code;

    // Appends one command to its sections. Argument types are walked before the answer type, which
    // fixes the order in which newly met records are declared.
    template <class D>
    void command(const D& declared) {
        using A = typename D::args;
        using R = typename D::answer;
        const std::string_view name = declared.command.name;
        std::string params;
        std::string object;
        std::string keys;
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        using M = typename std::remove_cvref_t<decltype(f)>::member_type;
                        // params becomes the arrow function's typed parameters and object its
                        // shorthand literal, so f.key serves as both parameter name and wire key:
                        // id gives (id: Uuid) and { id }.
                        params += (params.empty() ? "" : ", ") + std::string(f.key) + ": " +
                                  declarations.type<M>();
                        object += (object.empty() ? "" : ", ") + std::string(f.key);
                        keys += (keys.empty() ? "" : ", ") + quoted(f.key);
                    }(),
                    ...);
            },
            json::Record<A>::fields);
        const std::string answer = declarations.type<R>();
        const std::string codes = pascal_case(name) + "ErrorCode";
        commands += "// " + std::string(name) + ": fails with " + codes + ".\n";
        // A command without arguments gets () and {}, so call still receives an object.
        commands += "export const " + camel_case(name) + " = (" + params + "): Promise<" + answer + "> =>\n  call('" +
                    std::string(name) + "', {" + (object.empty() ? "" : " " + object + " ") + "});\n";
        error_codes += "export type " + codes + " = " + codes_union(declared.errors) + ";\n";
        argument_keys += "  " + std::string(name) + ": [" + keys + "],\n";
        // Keeps each code once, in order of first use; server_own adds nothing to this list.
        for (std::size_t i = 0; i < declared.errors.size; ++i)
            if (std::find(every_code.begin(), every_code.end(), declared.errors.codes[i]) == every_code.end())
                every_code.push_back(declared.errors.codes[i]);
    }

    template <class E>
    void event(const E& e) {
        const std::string payload = declarations.type<typename E::payload>();
        payloads += "  " + quoted(e.name) + ": " + payload + ";\n";
        event_names += (event_names.empty() ? "" : ", ") + quoted(e.name);
        events += "export const on" + pascal_case(e.name) + " = (handler: (payload: " + payload +
                  ") => void): Promise<Unlisten> =>\n  listen(" + quoted(e.name) + ", handler);\n";
    }
};

}  // namespace

std::string camel_case(std::string_view name) {
    std::string out;
    bool upper = false;
    for (char c : name) {
        if (c == '_' || c == ':' || c == '/') {
            // A leading separator does not raise the first letter; pascal_case raises it
            // afterwards.
            upper = !out.empty();
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

Result<std::string, std::vector<std::string>> page_module() {
    Writer w;
    // The comma folds run left to right, so output follows table order, and records met in
    // commands are declared before those met only in events.
    std::apply([&](const auto&... declared) { (w.command(declared), ...); }, commands::kCommands);
    std::apply([&](const auto&... e) { (w.event(e), ...); }, commands::kEvents);
    // Tested after both walks, so name clashes from commands and events are reported together and
    // no module text is returned.
    if (!w.declarations.faults().empty()) return fail(w.declarations.faults());

    std::string out(kHeader);
    out += "// ---------------------------------------------------------------- records\n\n";
    out += w.declarations.text();
    out += "// ---------------------------------------------------------------- error codes\n\n";
    out += "// Every code a command fails with, beside the server's own.\n";
    std::string every;
    for (commands::ErrorCode code : w.every_code)
        every += "\n  | " + quoted(commands::error_code_text(code));
    out += "export type ErrorCode =" + every + ";\n\n";
    out += w.error_codes;
    out += "\n// ---------------------------------------------------------------- commands\n\n";
    out += kCall;
    out += w.commands;
    out += "\n// The argument keys of every command, in the order the core reads them.\n";
    // Emitted as a const object so that CommandName can be taken from its keys and needs no list
    // of its own.
    out += "export const commandArguments = {\n" + w.argument_keys + "} as const;\n";
    out += "export type CommandName = keyof typeof commandArguments;\n";
    out += "\n// ---------------------------------------------------------------- events\n\n";
    out += "export interface EventPayloads {\n" + w.payloads + "}\n";
    out += "export type EventName = keyof EventPayloads;\n";
    out += "export const eventNames: readonly EventName[] = [" + w.event_names + "];\n\n";
    out += kListen;
    out += w.events;
    return out;
}

std::string shell_operations_module() {
    std::string out =
        "// The shell's own operations that the page calls by name through its port\n"
        "// (the menus go through the bridge's menu calls). Written by the build\n"
        "// (apps/desktop/native/contract) from the shell's table: change that, not\n"
        "// this file.\n"
        "\n"
        "export type ShellOperation =";
    // Entries without by_name are left out of the union.
    for (const shell::ShellOperationName& op : shell::kShellOperationNames)
        if (op.by_name) out += "\n  | " + quoted(op.name);
    return out + ";\n";
}

}  // namespace quorvane::contract
