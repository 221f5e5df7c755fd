#pragma once
// Everything the server knows, in memory: users and their tokens, the
// sign-in codes, workspaces with their members, invitations, shared
// documents, suites and their runs, and the update feed's answer. Routes
// read and change it; every change other users should hear of leaves a
// notice for the change feed.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"
#include "people_records.h"
#include "suite_records.h"

namespace quorvane::vendor_server {

inline constexpr std::string_view first_admin_email = "ada@example.test";

struct User {
    text::Uuid id;
    std::string email;
    std::string name;
    bool admin = false;
};

// One sign-in or refresh: the access token stays usable until sign-out;
// the refresh token is spent by the next refresh.
struct Grant {
    text::Uuid user;
    std::string access_token;
    std::string refresh_token;
    bool refresh_spent = false;
    bool signed_out = false;
};

struct Membership {
    text::Uuid user;
    std::string role;  // "owner", "editor" or "viewer"
};

struct Workspace {
    text::Uuid id;
    std::string name;
    text::DateTime created_at;
    std::vector<Membership> members;

    // The user's role, or empty when the user is no member.
    std::string_view role_of(const text::Uuid& user) const;
    std::vector<text::Uuid> member_ids() const;
};

struct Invite {
    std::string email;
    std::optional<text::Uuid> invited_by;
    text::DateTime created_at;
    std::optional<text::DateTime> accepted_at;
};

enum class DocKind { project, environment };

struct Document {
    text::Uuid id;
    text::Uuid workspace;
    std::int64_t version = 1;
    json::Value doc;
    text::DateTime updated_at;
    std::uint64_t order = 0;  // creation order, for listings
};

struct Suite {
    text::Uuid id;
    text::Uuid workspace;
    text::Uuid project;
    SuiteInput input;
    std::int64_t version = 1;
    text::Uuid updated_by;
    text::DateTime updated_at;
    std::uint64_t order = 0;
};

// A text for the change feed and who is to get it.
struct Notice {
    std::string text;
    std::vector<text::Uuid> recipients;
};

class State {
  public:
    State();

    text::DateTime now() const;
    void set_clock(std::optional<text::DateTime> fixed) { clock_ = fixed; }
    std::uint64_t next_order() { return ++order_; }

    // People.
    const User* user(const text::Uuid& id) const;
    const User* user_by_email(std::string_view email) const;
    const User& add_user(std::string email, std::string name, bool admin);
    const std::deque<User>& users() const { return users_; }
    UserInfo info(const User& user) const;

    // Tokens. Chosen token texts must not be in use; otherwise the texts are
    // "A<n>" and "R<n>", numbered in the order of issue.
    const Grant& grant(const text::Uuid& user, std::optional<std::string> access = std::nullopt,
                       std::optional<std::string> refresh = std::nullopt);
    bool token_in_use(std::string_view token) const;
    const User* bearer(std::string_view access_token) const;
    // Spends a refresh token: its user, or nothing when it is unknown or spent.
    std::optional<text::Uuid> spend_refresh_token(std::string_view refresh_token);
    void sign_out(std::string_view refresh_token);

    // Browser sign-in: who the next one signs in as, and one-shot codes.
    std::string sign_in_email{first_admin_email};
    std::string new_code(const text::Uuid& user);
    std::optional<text::Uuid> take_code(std::string_view code);

    // Workspaces, in creation order.
    std::vector<Workspace> workspaces;
    Workspace* workspace(const text::Uuid& id);
    WorkspaceInfo info(const Workspace& w, const text::Uuid& viewer) const;
    MemberInfo member_info(const Membership& m) const;

    std::vector<Invite> invites;

    // Shared documents of each kind by id.
    std::map<text::Uuid, Document>& documents(DocKind kind) {
        return kind == DocKind::project ? projects_ : environments_;
    }

    std::map<text::Uuid, Suite> suites;
    std::vector<SuiteRunRecord> runs;  // in the order they started
    SuiteRunRecord* run(const text::Uuid& id);
    // How many runs a page of a suite's runs holds, and how many times a
    // schedule preview lists; a test may ask for long ones.
    std::size_t runs_per_page = 20;
    std::size_t preview_times = 5;

    // What latest.json answers: the version, or else an error status.
    std::string latest_version = "0.2.12";
    std::optional<unsigned> latest_status;

    // The change feed's {"type":"changed",...} about one item, for its
    // workspace's members and whoever else is named.
    void notify(std::string_view kind, const text::Uuid& id, const Workspace& workspace,
                const std::vector<text::Uuid>& also = {});
    std::vector<Notice> take_notices();

  private:
    std::optional<text::DateTime> clock_;
    std::uint64_t order_ = 0;
    std::uint64_t issued_ = 0;
    std::deque<User> users_;
    std::deque<Grant> grants_;
    std::map<std::string, text::Uuid, std::less<>> codes_;
    std::map<text::Uuid, Document> projects_;
    std::map<text::Uuid, Document> environments_;
    std::vector<Notice> notices_;
};

std::string_view kind_word(DocKind kind);  // "project" or "environment"

}  // namespace quorvane::vendor_server
