/*
 * Keeps a refresh token as one item of the user's keyring through libsecret's blocking calls. The
 * factory at the end binds a service name and a server's user name into a store, and those two
 * strings are the attributes by which the store's get, set and remove find the same item. Making a
 * store contacts nothing; the keyring is first reached when one of the three is called. Failures
 * come back as text from failure_text, while an absent item is a normal result.
 */
#include "apps/desktop/native/keyring/secret_token_store.h"

#include <libsecret/secret.h>

#include "core/text/utf8.h"

namespace quorvane::keyring {
namespace {

using server::client::TokenStore;

// Matched by its two attributes alone, so that an item stays found whatever
// schema name wrote it.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "quorvane.RefreshToken",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &kSchema;
}

// The bus or the keyring cannot be reached, or the keyring is locked: the
// storage cannot be accessed. Anything else the service reports is its own
// failure.
std::string failure_text(GError* error) {
    // Copied before g_error_free, as the message belongs to the error. The function takes
    // ownership, so a caller must not touch the error afterwards.
    const std::string description = error->message ? error->message : "";
    const bool unreachable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
                             (error->domain == SECRET_ERROR && (error->code == SECRET_ERROR_IS_LOCKED ||
                                                                error->code == SECRET_ERROR_NO_SUCH_OBJECT));
    g_error_free(error);
    return (unreachable ? "Couldn't access platform storage: " : "Platform failure: ") + description;
}

class SecretTokenStore final : public TokenStore {
  public:
    SecretTokenStore(std::string service, std::string user)
        : service_(std::move(service)), user_(std::move(user)) {}

    Result<std::optional<std::string>, std::string> get() const override {
        GError* error = nullptr;
        // The binary lookup hands over the raw bytes, so a secret that is not text can be reported
        // below. The closing nullptr ends the attribute list.
        SecretValue* value = secret_password_lookup_binary_sync(
            schema(), nullptr, &error, "service", service_.c_str(), "username", user_.c_str(), nullptr);
        if (error) return fail(failure_text(error));
        // No value and no error means that no item matches: a success holding nullopt.
        if (!value) return std::optional<std::string>();
        gsize length = 0;
        // The bytes belong to the value and are copied by length before the unref.
        const gchar* bytes = secret_value_get(value, &length);
        std::string token(bytes, length);
        secret_value_unref(value);
        if (!text::is_valid_utf8(token)) return fail(std::string("Password data is not valid UTF-8"));
        return std::optional<std::string>(std::move(token));
    }

    Status<std::string> set(std::string_view token) const override {
        const std::string secret(token);
        const std::string label = service_ + " " + user_;
        GError* error = nullptr;
        // An item with the same two attributes is replaced, so a second set leaves one item. The
        // label is for display and takes no part in matching.
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                   nullptr, &error, "service", service_.c_str(), "username", user_.c_str(),
                                   nullptr);
        if (error) return fail(failure_text(error));
        return Unit{};
    }

    Status<std::string> remove() const override {
        GError* error = nullptr;
        // False without an error when there was nothing to remove.
        secret_password_clear_sync(schema(), nullptr, &error, "service", service_.c_str(), "username",
                                   user_.c_str(), nullptr);
        if (error) return fail(failure_text(error));
        return Unit{};
    }

  private:
    const std::string service_;
    const std::string user_;
};

}  // namespace

std::shared_ptr<const TokenStore> SecretTokenStores::token_store_for_server(std::string_view base_url) const {
    return std::make_shared<SecretTokenStore>(service_, server::client::credential_user(base_url));
}

}  // namespace quorvane::keyring
