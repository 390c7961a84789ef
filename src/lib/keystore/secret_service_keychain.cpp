/*
 * Stores, looks up and clears one secret through libsecret's blocking calls, with the same schema
 * and the same two attributes in all three methods. libsecret reports trouble through a GError,
 * which take_error turns into a Failure. Text read back must pass is_utf8_text before it is
 * answered.
 */
#include "lib/keystore/secret_service_keychain.h"

#include <libsecret/secret.h>

#include <string_view>

namespace tessalock::keystore {
namespace {

// With the schema's name, these two values are what finds the item; changing one leaves an item
// stored earlier unfound.
constexpr const char* service = "tessalock_desktop_bridge";
constexpr const char* account = "device-unlock";

const SecretSchema* schema() {
  // SECRET_SCHEMA_NONE makes lookups match the schema's name as well as the attributes. The entry
  // with a null name ends the attribute list.
  static const SecretSchema schema = {"tessalock.KeystoreEntry",
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Valid UTF-8 throughout; NUL bytes are text too (GLib's check stops at them).
bool is_utf8_text(std::string_view bytes) {
  // "a\0b" is checked as "a", then "b". After a final NUL, `start` equals the size, which substr
  // allows, and the empty last part passes.
  for (std::size_t start = 0;;) {
    const auto nul = bytes.find('\0', start);
    const std::string_view part =
        bytes.substr(start, nul == std::string_view::npos ? nul : nul - start);
    if (!g_utf8_validate_len(part.data(), part.size(), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    start = nul + 1;
  }
}

// Takes ownership of a GError and turns it into the command's error text.
Failure take_error(GError* error) {
  // The message belongs to the error, so it is copied before the error is freed.
  Failure failure{error->message};
  g_error_free(error);
  return failure;
}

}  // namespace

// The secret travels as bytes with its length, so no character of it (not
// even a NUL) can cut it short.
Outcome<std::optional<std::string>> SecretServiceKeychain::read() {
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service",
                                                          service, "account", account, nullptr);
  // Tested before `value`, which is null after a failure too; the other order would report a
  // failed lookup as a missing item.
  if (error) return take_error(error);
  if (!value) return std::optional<std::string>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // `bytes` points into `value`, so the copy must come before the unref.
  std::string text(bytes, length);
  secret_value_unref(value);
  if (!is_utf8_text(text)) return Failure{"the keychain item does not hold UTF-8 text"};
  return std::optional<std::string>(std::move(text));
}

Outcome<std::monostate> SecretServiceKeychain::write(const std::string& secret) {
  GError* error = nullptr;
  SecretValue* value =
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  // The label is for display; lookups do not use it. The last null ends the attribute pairs.
  secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, "Tessalock device unlock",
                                    value, nullptr, &error, "service", service, "account", account,
                                    nullptr);
  // Released ahead of the error check so that both ways out drop the reference.
  secret_value_unref(value);
  if (error) return take_error(error);
  return std::monostate{};
}

Outcome<std::monostate> SecretServiceKeychain::erase() {
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "service", service, "account", account,
                             nullptr);
  // The call's own result is false also when nothing matched, so `error` alone marks a failure.
  if (error) return take_error(error);
  return std::monostate{};
}

}  // namespace tessalock::keystore
