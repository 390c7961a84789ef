// The sixteen application commands: names, where they run, arguments in
// extraction order (managed state first, then the JSON keys), and bodies.
#include <array>

#include "clip/clipboard.h"
#include "commands/dispatcher.h"
#include "lib/documents/office.h"
#include "lib/documents/open_document.h"
#include "lib/documents/read_side.h"
#include "lib/documents/saved_documents.h"
#include "lib/downloads/save_download.h"
#include "lib/keystore/keystore.h"
#include "native/browser_manifests.h"
#include "native/pending_answers.h"
#include "store/store.h"
#include "typing/previous.h"
#include "typing/type_into_previous.h"

namespace tessalock {
namespace {

using documents::SavedDocuments;

// A raw-body command called with JSON arguments has no bytes to work on.
const shell::RawBody* raw_body(Call& call) {
  // Rejects the call itself when there are no bytes, so a caller that gets null must return
  // without answering again.
  const shell::RawBody* raw = call.invocation().raw();
  if (raw == nullptr) call.reject(Failure{"bad_request"});
  return raw;
}

void store_get(Call& call) {
  // The state is asked for before the arguments, so a missing store ends the command before the
  // keys are looked at. The bare return below sends nothing itself: the answer for a failed lookup
  // or a bad argument is left to `state` and `take`.
  auto store = call.state<store::Store>("store");
  std::vector<std::string> keys;
  if (!store || !call.take(call.args().strings("keys"), keys)) return;
  call.answer(Outcome<nlohmann::json>(store->get(keys)));
}

void store_set(Call& call) {
  auto store = call.state<store::Store>("store");
  nlohmann::json items;
  if (!store || !call.take(call.args().object("items"), items)) return;
  // `get` to `object_t` throws on any other kind of JSON, so it must come after the `take` that
  // asks for an object. The copy is a map sorted by key, so the order in which the items were sent
  // is lost here.
  call.answer(store->set(items.get<nlohmann::json::object_t>()));
}

void store_remove(Call& call) {
  auto store = call.state<store::Store>("store");
  std::vector<std::string> keys;
  if (!store || !call.take(call.args().strings("keys"), keys)) return;
  call.answer(store->remove(keys));
}

void clip_copy(Call& call) {
  auto clipboard = call.state<clip::ClipboardState>("clipboard");
  std::string value;
  std::uint64_t clear_after_ms = 0;
  // The operands run from left to right and stop at the first failure: with both arguments bad,
  // only `value` is dealt with. A delay of 0 is passed on as it is.
  if (!clipboard || !call.take(call.args().string("value"), value) ||
      !call.take(call.args().unsigned_integer("clearAfterMs"), clear_after_ms))
    return;
  call.answer(clip::clip_copy(*clipboard, value, clear_after_ms));
}

void keystore_get(Call& call) { call.answer_blocking<nlohmann::json>(keystore::keystore_get); }

void keystore_set(Call& call) {
  std::string value;
  if (!call.take(call.args().string("value"), value)) return;
  // The work owns the value by move, so it needs nothing from this stack frame once the command
  // body has returned.
  call.answer_blocking<std::monostate>(
      [value = std::move(value)] { return keystore::keystore_set(value); });
}

void keystore_remove(Call& call) {
  call.answer_blocking<std::monostate>(keystore::keystore_remove);
}

void type_into_previous(Call& call) {
  auto previous = call.state<typing::Previous>("previous");
  std::string value;
  if (!previous || !call.take(call.args().string("value"), value)) return;
  call.answer(typing::type_into_previous(*previous, value));
}

void save_download(Call& call) {
  auto saved = call.state<SavedDocuments>("saved");
  // `raw_body` is skipped when the state is missing, so that path does not add a "bad_request" to
  // a call that has already failed. Both failures then meet in the single null test below.
  const shell::RawBody* raw = saved ? raw_body(call) : nullptr;
  if (raw == nullptr) return;
  call.answer(downloads::save_download(*saved, raw->bytes, raw->header("x-name")));
}

void open_document(Call& call) {
  const shell::RawBody* raw = raw_body(call);
  if (raw == nullptr) return;
  // The editor may stay open for hours: the work owns a copy of the body.
  call.answer_blocking<nlohmann::ordered_json>(
      [bytes = raw->bytes, with = raw->header("x-with"), name = raw->header("x-name")] {
        return documents::open_document(bytes, with, name);
      });
}

// The document commands' arguments: `path`, then the saved documents.
bool document_arguments(Call& call, std::string& path, std::shared_ptr<SavedDocuments>& saved) {
  // Unlike the other commands, the path is taken before the state is looked up, so a bad path is
  // what a call lacking both fails on. After false the caller must return without answering.
  if (!call.take(call.args().string("path"), path)) return false;
  saved = call.state<SavedDocuments>("saved");
  return saved != nullptr;
}

void read_document(Call& call) {
  std::string path;
  std::shared_ptr<SavedDocuments> saved;
  if (!document_arguments(call, path, saved)) return;
  // The lambda copies the path and the shared pointer, which keeps the saved documents alive until
  // the work is done, however long the read takes.
  call.answer_blocking<Bytes>([path, saved] { return documents::read_document(path, *saved); });
}

void stat_document(Call& call) {
  std::string path;
  std::shared_ptr<SavedDocuments> saved;
  if (!document_arguments(call, path, saved)) return;
  // Answered directly on the task, where its two sibling commands hand their file work to
  // `answer_blocking`.
  call.answer(documents::stat_document(path, *saved));
}

void discard_document(Call& call) {
  std::string path;
  std::shared_ptr<SavedDocuments> saved;
  if (!document_arguments(call, path, saved)) return;
  call.answer_blocking<std::monostate>(
      [path, saved] { return documents::discard_document(path, *saved); });
}

void native_setup(Call& call) {
  bool on = false;
  if (!call.take(call.args().boolean("on"), on)) return;
  call.answer(native::native_setup(on));
}

void native_answer(Call& call) {
  auto waiting = call.state<native::PendingAnswers>("waiting");
  std::uint64_t id = 0;
  nlohmann::json answer;
  if (!waiting || !call.take(call.args().unsigned_integer("id"), id) ||
      !call.take(call.args().any("answer"), answer))
    return;
  call.answer(native::native_answer(*waiting, id, std::move(answer)));
}

void plumewick_available(Call& call) {
  // A companion that is not found is the successful answer false, not a failure.
  call.answer(Outcome<nlohmann::json>(documents::plumewick_available()));
}

// Names are matched exactly and the first match wins, so a second row with the same name would
// never run. Each body that uses `answer_blocking` is listed as Task; keep that when adding rows,
// because a MainThread body gets a Call on the stack of `invoke_handler`, gone as soon as the body
// returns.
constexpr std::array commands{
    Command{"store_get", Runs::MainThread, store_get},
    Command{"store_set", Runs::MainThread, store_set},
    Command{"store_remove", Runs::MainThread, store_remove},
    Command{"clip_copy", Runs::MainThread, clip_copy},
    Command{"keystore_get", Runs::Task, keystore_get},
    Command{"keystore_set", Runs::Task, keystore_set},
    Command{"keystore_remove", Runs::Task, keystore_remove},
    Command{"type_into_previous", Runs::Task, type_into_previous},
    Command{"save_download", Runs::Task, save_download},
    Command{"open_document", Runs::Task, open_document},
    Command{"read_document", Runs::Task, read_document},
    Command{"stat_document", Runs::Task, stat_document},
    Command{"discard_document", Runs::Task, discard_document},
    Command{"native_setup", Runs::MainThread, native_setup},
    Command{"native_answer", Runs::MainThread, native_answer},
    Command{"plumewick_available", Runs::MainThread, plumewick_available},
};

}  // namespace

// The span views an array with static storage, so it and pointers to its rows stay valid for the
// whole run.
std::span<const Command> command_table() { return commands; }

}  // namespace tessalock
