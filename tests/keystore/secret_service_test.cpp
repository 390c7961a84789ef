// Runs against a real Secret Service (see with_secret_service.sh).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "lib/keystore/keystore.h"
#include "lib/keystore/secret_service_keychain.h"

namespace tessalock {
namespace {

using keystore::keystore_get;
using keystore::keystore_remove;
using keystore::keystore_set;

TEST(SecretService, RoundTrip) {
  // Clears what an earlier run may have left; removing an absent item succeeds as well.
  ASSERT_FALSE(failed(keystore_remove()));
  EXPECT_EQ(std::get<nlohmann::json>(keystore_get()), nullptr);
  EXPECT_FALSE(failed(keystore_remove()));
  // Each value replaces the one before. The explicit length of 10 carries the zero byte and "tail"
  // along, which shows that values are not cut at a zero.
  for (const std::string& value :
       std::vector<std::string>{"wrapped-key", "second value replaces the first",
                                std::string("caf\xC3\xA9\0tail", 10), std::string()}) {
    ASSERT_FALSE(failed(keystore_set(value)));
    EXPECT_EQ(std::get<nlohmann::json>(keystore_get()), value);
  }
  EXPECT_FALSE(failed(keystore_remove()));
  EXPECT_FALSE(failed(keystore_remove()));
  EXPECT_EQ(std::get<nlohmann::json>(keystore_get()), nullptr);
}

// Stores through the bridge but searches with libsecret directly, so the two attribute names and
// values are fixed here: changing them would leave stored items unfound.
TEST(SecretService, TheItemIsFoundByServiceAndAccount) {
  ASSERT_FALSE(failed(keystore_set("visible")));
  GError* error = nullptr;
  // Without free functions the table just borrows the string literals, so releasing it later does
  // not touch them.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"),
                      const_cast<char*>("tessalock_desktop_bridge"));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>("device-unlock"));
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  // SECRET_SEARCH_ALL returns each match and not just the first, so the count of 1 below also
  // shows that no duplicate exists.
  GList* items =
      secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
  g_hash_table_unref(attributes);
  ASSERT_EQ(error, nullptr) << error->message;
  EXPECT_EQ(g_list_length(items), 1u);
  g_list_free_full(items, g_object_unref);
  g_object_unref(service);
  EXPECT_FALSE(failed(keystore_remove()));
}

// Locks the default collection: reaching the item then needs the user, and a
// prompt opens that nobody answers.
TEST(SecretService, ALockedKeyringIsUnansweredWithinTheBound) {
  // Has to happen while the keyring is still open. The test leaves it locked with the item inside,
  // so tests that need it open must run earlier.
  ASSERT_FALSE(failed(keystore_set("kept")));
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr) << error->message;
  // The list borrows the collection, so freeing it drops just the node and the collection is
  // released separately.
  GList* objects = g_list_append(nullptr, collection);
  secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
  ASSERT_EQ(error, nullptr) << error->message;

  // Built by hand to shorten the bound to half a second; the get must return by then although the
  // prompt stays open.
  const keystore::Keystore store(std::make_shared<keystore::SecretServiceKeychain>(),
                                 std::chrono::milliseconds(500));
  EXPECT_EQ(std::get<Failure>(store.get()).text, "the keystore did not answer");
}

}  // namespace
}  // namespace tessalock
