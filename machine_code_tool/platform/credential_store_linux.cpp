// The Linux side: the environment as it is, and the Secret Service (freedesktop.org's API for
// keyrings) through libsecret on the D-Bus session bus.
//
// The lookup runs while a window is being built, so it must not hold the window up when there is
// nothing to find. Two steps keep it short: CredentialStoreAnswers decides quickly whether a
// Secret Service is there at all (no bus: no D-Bus traffic; a bus without the service: one round
// trip; a service that does not answer: the caller's bound), and only then does ReadStoredPassword
// ask libsecret, whose calls have no bound a caller could set, for the item. By then the service
// is known to answer, and the one wait left without a bound is the user's, at an unlock prompt.
#include "platform/credential_store.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace {

using Clock = std::chrono::steady_clock;

// The well-known name and object of the Secret Service.
constexpr const char* kSecretServiceName = "org.freedesktop.secrets";
constexpr const char* kSecretServicePath = "/org/freedesktop/secrets";

// The schema of the program's items. Items that secret-tool stores carry no schema name, only
// their attributes, so the name is not matched.
const SecretSchema kRelayPasswordSchema = {
    "machine-code-tool.RelayPassword",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"port", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    // libsecret's reserved members, zero as in its own schemas.
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

bool IsSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

// Where GLib would find the session bus without starting one: the address in the environment, or
// the socket of the user's bus in the runtime directory. Without either GLib would try to start a
// bus of its own (dbus-launch), which would outlive the program.
bool SessionBusIsKnown()
{
    if (IsSet(std::getenv("DBUS_SESSION_BUS_ADDRESS")))
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!IsSet(runtime))
        return false;
    struct stat status {};
    return stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The state of one connection attempt. The completion may come after the attempt was given up;
// whoever is last (the callback, or the waiter) frees it.
struct BusAttempt {
    GDBusConnection* bus = nullptr;
    bool done = false;
};

void OnSessionBus(GObject*, GAsyncResult* result, gpointer data)
{
    auto* attempt = static_cast<std::shared_ptr<BusAttempt>*>(data);
    (*attempt)->bus = g_bus_get_finish(result, nullptr);
    (*attempt)->done = true;
    delete attempt;
}

gboolean WakeUp(gpointer)
{
    return G_SOURCE_REMOVE;
}

// The process's shared session bus connection, the one libsecret uses too, or null when it cannot
// be had by `deadline`. g_bus_get_sync could wait for ever on a bus daemon that has stopped
// answering, so the connection is made asynchronously, on a main context of this call's own, and
// given up at the deadline.
GDBusConnection* SessionBusBy(Clock::time_point deadline)
{
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    auto attempt = std::make_shared<BusAttempt>();
    g_bus_get(G_BUS_TYPE_SESSION, cancellable, OnSessionBus, new std::shared_ptr<BusAttempt>(attempt));
    GSource* timer = g_timeout_source_new(static_cast<guint>(MillisecondsUntil(deadline) + 1));
    g_source_set_callback(timer, WakeUp, nullptr, nullptr);
    g_source_attach(timer, context);
    while (!attempt->done && Clock::now() < deadline)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    if (!attempt->done) {
        // The callback still comes if this context runs again; it never does, so the attempt's
        // state and the context stay behind, unused.
        g_cancellable_cancel(cancellable);
    }
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    GDBusConnection* bus = attempt->bus;
    if (bus) {
        // GLib ends the whole process when the shared session bus goes away; the tool only looked
        // up a password on it, and goes on without.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
    }
    return bus;
}

// Whether the Secret Service answers a ping within the time left. The bus starts a service that
// is installed but not running (D-Bus activation); one that is neither answers at once with an
// error.
bool SecretServiceAnswers(GDBusConnection* bus, Clock::time_point deadline)
{
    const int timeout = MillisecondsUntil(deadline);
    if (timeout == 0)
        return false;
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kSecretServiceName, kSecretServicePath, "org.freedesktop.DBus.Peer", "Ping",
                                    nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, timeout, nullptr, &error);
    if (reply)
        g_variant_unref(reply);
    if (error)
        g_error_free(error);
    return reply != nullptr;
}

// Frees a password from libsecret, which overwrites it first.
struct PasswordFree {
    void operator()(gchar* password) const { secret_password_free(password); }
};

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// The attributes of `key` as libsecret takes them; the strings stay `attributes`' own.
std::unique_ptr<GHashTable, HashTableUnref> AttributeTable(
    const std::vector<std::pair<std::string, std::string>>& attributes)
{
    std::unique_ptr<GHashTable, HashTableUnref> table(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [name, value] : attributes)
        g_hash_table_insert(table.get(), const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
    return table;
}

// The GError's message, freed; `otherwise` when there is none.
std::string TakeError(GError* error, const char* otherwise)
{
    if (!error)
        return otherwise;
    std::string text = error->message != nullptr ? error->message : otherwise;
    g_error_free(error);
    return text;
}

}  // namespace

bool ReadSecretVariable(const char* name, const SecretSink& sink)
{
    const char* value = std::getenv(name);
    if (!IsSet(value))
        return false;
    sink(reinterpret_cast<const unsigned char*>(value), std::strlen(value), SecretEncoding::Utf8);
    return true;
}

bool CredentialStoreAnswers(std::chrono::milliseconds bound)
{
    if (!SessionBusIsKnown())
        return false;
    const Clock::time_point deadline = Clock::now() + bound;
    GDBusConnection* bus = SessionBusBy(deadline);
    if (!bus)
        return false;
    const bool answers = SecretServiceAnswers(bus, deadline);
    g_object_unref(bus);
    return answers;
}

bool ReadStoredPassword(const CredentialKey& key, const SecretSink& sink, std::string* failure)
{
    const std::vector<std::pair<std::string, std::string>> attributes = SecretServiceAttributes(key);
    const std::unique_ptr<GHashTable, HashTableUnref> table = AttributeTable(attributes);
    GError* error = nullptr;
    const std::unique_ptr<gchar, PasswordFree> password(
        secret_password_lookupv_sync(&kRelayPasswordSchema, table.get(), nullptr, &error));
    if (error) {
        // No item is no error; a dismissed unlock prompt, a locked collection or a bus that broke
        // off are ("Cannot autolaunch D-Bus...", "Prompt dismissed", ...).
        if (failure)
            *failure = error->message != nullptr && *error->message != '\0' ? error->message : "an unexplained error";
        g_error_free(error);
        return false;
    }
    if (!password || *password == '\0')
        return false;
    sink(reinterpret_cast<const unsigned char*>(password.get()), std::strlen(password.get()), SecretEncoding::Utf8);
    return true;
}

bool StorePassword(const CredentialKey& key, const char* utf8, std::size_t size, std::string& reason)
{
    const std::vector<std::pair<std::string, std::string>> attributes = SecretServiceAttributes(key);
    const std::unique_ptr<GHashTable, HashTableUnref> table = AttributeTable(attributes);
    GError* error = nullptr;
    // What secret-tool stored carries no schema name, and would stay beside the new item: the
    // lookup could then find either.
    secret_password_clearv_sync(&kRelayPasswordSchema, table.get(), nullptr, &error);
    if (error) {
        reason = TakeError(error, "");
        return false;
    }
    // libsecret keeps the copy in memory that it wipes when it frees it.
    const std::unique_ptr<SecretValue, SecretValueUnref> value(
        secret_value_new(utf8, static_cast<gssize>(size), "text/plain"));
    const std::string label = "Machine Code Tool relay password (" + key.user + " on " + key.host + ")";
    const gboolean stored = secret_password_storev_binary_sync(
        &kRelayPasswordSchema, table.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &error);
    if (!stored) {
        reason = TakeError(error, "the keyring did not store it (locked, or its prompt was dismissed)");
        return false;
    }
    if (error)
        g_error_free(error);
    return true;
}

RemovalResult RemoveStoredPassword(const CredentialKey& key, std::string& reason)
{
    const std::vector<std::pair<std::string, std::string>> attributes = SecretServiceAttributes(key);
    const std::unique_ptr<GHashTable, HashTableUnref> table = AttributeTable(attributes);
    GError* error = nullptr;
    const gboolean removed = secret_password_clearv_sync(&kRelayPasswordSchema, table.get(), nullptr, &error);
    if (error) {
        reason = TakeError(error, "");
        return RemovalResult::Failed;
    }
    return removed ? RemovalResult::Removed : RemovalResult::NothingStored;
}

void ForgetSecretVariable(const char* name)
{
    unsetenv(name);
}

std::string DescribeCredentialLocation(const CredentialKey& key)
{
    std::string text = "the Secret Service (the desktop's keyring), item with";
    for (const auto& [name, value] : SecretServiceAttributes(key))
        text.append(" ").append(name).append("=").append(value);
    return text;
}
