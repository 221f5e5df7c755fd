/*
 * Lookups and changes on the in-memory state, with no locks, so callers must stay on one thread.
 * Users, workspaces and runs are found by scanning in insertion order; the first match wins, and a
 * miss gives null. A sign-in passes through a one-shot code, then a grant whose two tokens share
 * one record, so signing out by the refresh token also ends the access token. Changes to shared
 * items queue notices here until take_notices hands them over.
 */
#include "state.h"

#include <algorithm>

#include "core/json/record.h"
#include "document_records.h"

namespace quorvane::vendor_server {

std::string_view Workspace::role_of(const text::Uuid& user) const {
    for (const auto& m : members)
        if (m.user == user) return m.role;
    return {};
}

std::vector<text::Uuid> Workspace::member_ids() const {
    std::vector<text::Uuid> ids;
    for (const auto& m : members)
        ids.push_back(m.user);
    return ids;
}

State::State() {
    add_user(std::string(first_admin_email), "Ada", true);
}

// A clock fixed through set_clock stands still until it is set again, so two events may carry the
// same time.
text::DateTime State::now() const {
    return clock_ ? *clock_ : text::now_utc();
}

const User* State::user(const text::Uuid& id) const {
    for (const auto& u : users_)
        if (u.id == id) return &u;
    return nullptr;
}

const User* State::user_by_email(std::string_view email) const {
    for (const auto& u : users_)
        if (u.email == email) return &u;
    return nullptr;
}

// Does not look for a duplicate address; a caller that needs unique ones asks user_by_email first.
// The deque keeps references to earlier users valid as more are added.
const User& State::add_user(std::string email, std::string name, bool admin) {
    return users_.emplace_back(User{text::new_uuid_v7(), std::move(email), std::move(name), admin});
}

UserInfo State::info(const User& u) const {
    return UserInfo{u.id, u.email, u.name, "", u.admin};
}

// Signed-out and spent grants still count, since grants stay in the list, so an old text is not
// handed out again.
bool State::token_in_use(std::string_view token) const {
    return std::any_of(grants_.begin(), grants_.end(),
                       [&](const Grant& g) { return g.access_token == token || g.refresh_token == token; });
}

const Grant& State::grant(const text::Uuid& user, std::optional<std::string> access,
                          std::optional<std::string> refresh) {
    // Grants with chosen texts count too. If the first grant chose "A2", the second starts at 2,
    // finds A2 taken and gets A3, while its refresh token is R2.
    ++issued_;
    auto numbered = [&](char prefix) {
        std::uint64_t n = issued_;
        std::string token;
        while (token_in_use(token = prefix + std::to_string(n)))
            ++n;
        return token;
    };
    Grant g{user, access ? *access : numbered('A'), refresh ? *refresh : numbered('R'), false, false};
    return grants_.emplace_back(std::move(g));
}

const User* State::bearer(std::string_view access_token) const {
    for (const auto& g : grants_)
        if (g.access_token == access_token) return g.signed_out ? nullptr : user(g.user);
    return nullptr;
}

// Leaves the grant in place, so its access token keeps working. The caller issues the new grant.
std::optional<text::Uuid> State::spend_refresh_token(std::string_view refresh_token) {
    for (auto& g : grants_) {
        if (g.refresh_token != refresh_token) continue;
        if (g.refresh_spent || g.signed_out) return std::nullopt;
        g.refresh_spent = true;
        return g.user;
    }
    return std::nullopt;
}

void State::sign_out(std::string_view refresh_token) {
    for (auto& g : grants_)
        if (g.refresh_token == refresh_token) g.signed_out = true;
}

std::string State::new_code(const text::Uuid& user) {
    // The number can repeat once codes are taken: with one code outstanding the next is C2 again.
    // The UUID keeps the texts apart.
    std::string code = "C" + std::to_string(codes_.size() + 1) + "-" + text::to_string(text::new_uuid_v4());
    codes_.emplace(code, user);
    return code;
}

std::optional<text::Uuid> State::take_code(std::string_view code) {
    auto it = codes_.find(code);
    if (it == codes_.end()) return std::nullopt;
    // Copied before the erase, which would leave the iterator dangling.
    auto user = it->second;
    codes_.erase(it);
    return user;
}

// The pointer leads into a vector, so adding or removing a workspace may invalidate it.
Workspace* State::workspace(const text::Uuid& id) {
    for (auto& w : workspaces)
        if (w.id == id) return &w;
    return nullptr;
}

WorkspaceInfo State::info(const Workspace& w, const text::Uuid& viewer) const {
    return WorkspaceInfo{w.id, w.name, std::string(w.role_of(viewer)), w.created_at};
}

MemberInfo State::member_info(const Membership& m) const {
    const User* u = user(m.user);
    return MemberInfo{m.user, u ? u->email : "", u ? u->name : "", "", m.role};
}

SuiteRunRecord* State::run(const text::Uuid& id) {
    for (auto& r : runs)
        if (r.summary.id == id) return &r;
    return nullptr;
}

void State::notify(std::string_view kind, const text::Uuid& id, const Workspace& workspace,
                   const std::vector<text::Uuid>& also) {
    auto recipients = workspace.member_ids();
    // Someone who is both a member and named in also gets one entry, not two.
    for (const auto& extra : also)
        if (std::find(recipients.begin(), recipients.end(), extra) == recipients.end())
            recipients.push_back(extra);
    notices_.push_back(Notice{json::to_compact(FeedMessage{"changed", std::string(kind), id, workspace.id}),
                              std::move(recipients)});
}

std::vector<Notice> State::take_notices() {
    return std::exchange(notices_, {});
}

std::string_view kind_word(DocKind kind) {
    return kind == DocKind::project ? "project" : "environment";
}

}  // namespace quorvane::vendor_server
