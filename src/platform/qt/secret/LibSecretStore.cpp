/*
 * Keeps secrets in the desktop's secret service through libsecret, one item for each key. Each
 * operation first asks Available, which looks for the service on the session bus once and
 * remembers the answer; without it the result is Unavailable. Otherwise the blocking libsecret
 * calls run, and their errors become Failed.
 */
#include "platform/qt/secret/LibSecretStore.h"

#include <libsecret/secret.h>

namespace {

const char* const ServiceName = "org.freedesktop.secrets";

const SecretSchema* Schema()
{
    // Items are found by this schema's name and their "key" attribute, so a change to either
    // leaves stored secrets unfound. The entry with the null name ends the attribute list.
    static const SecretSchema schema = {
        "org.corvantide5.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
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

// Whether the session bus has the secret service, running or to be started on demand.
bool ServiceOnBus()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    bool found = false;
    // A running service answers the first question; one that the bus can start on demand appears
    // only in the second. A failed call moves on to the next, and each may take up to 2000
    // milliseconds.
    for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
        const bool owner = g_str_equal(method, "NameHasOwner");
        GVariant* reply =
            g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        method, owner ? g_variant_new("(s)", ServiceName) : nullptr, nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        if (!reply) {
            g_clear_error(&error);
            continue;
        }
        if (owner) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            found = has != FALSE;
        } else {
            GVariantIter* names = nullptr;
            const gchar* name = nullptr;
            // "&s" lends names that belong to the reply, so the reply is released only after the
            // comparison.
            g_variant_get(reply, "(as)", &names);
            while (!found && g_variant_iter_loop(names, "&s", &name)) found = g_str_equal(name, ServiceName);
            g_variant_iter_free(names);
        }
        g_variant_unref(reply);
        if (found) break;
    }
    // Gives back this function's reference only; GLib shares the session connection.
    g_object_unref(bus);
    return found;
}

class TLibSecretBackend : public SecretStore::TBackend {
public:
    TResult Store(const std::string& Key, const std::string& Value, std::string& Error) override
    {
        if (!Available()) return Unavailable;
        GError* error = nullptr;
        const std::string label = "Corvantide5 " + Key;
        // The attributes are name and value pairs ended by a null. An item with the same key is
        // replaced.
        if (secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), Value.c_str(), nullptr,
                                       &error, "key", Key.c_str(), nullptr))
            return Done;
        Error = error ? error->message : "The secret service did not store the secret";
        g_clear_error(&error);
        return Failed;
    }

    TResult Load(const std::string& Key, std::string& Value) override
    {
        if (!Available()) return Unavailable;
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "key", Key.c_str(), nullptr);
        // A null secret comes back both for an error and for a missing item, so the error is
        // looked at first.
        if (error) {
            g_clear_error(&error);
            return Failed;
        }
        if (!secret) return NotFound;
        Value = secret;
        // Needs libsecret's own function, which also wipes the memory; Value holds a copy by now.
        secret_password_free(secret);
        return Done;
    }

    TResult Remove(const std::string& Key) override
    {
        if (!Available()) return Unavailable;
        GError* error = nullptr;
        const bool removed = secret_password_clear_sync(Schema(), nullptr, &error, "key", Key.c_str(), nullptr);
        if (error) {
            g_clear_error(&error);
            return Failed;
        }
        // False without an error means that no item had this key.
        return removed ? Done : NotFound;
    }

private:
    // Asked once: a service that is not there does not come while the program runs.
    bool Available()
    {
        if (FAvailable < 0) FAvailable = ServiceOnBus() ? 1 : 0;
        return FAvailable == 1;
    }
    // -1 before the first question, then 0 for absent or 1 for present.
    int FAvailable = -1;
};

} // namespace

std::unique_ptr<SecretStore::TBackend> NewLibSecretBackend() { return std::make_unique<TLibSecretBackend>(); }
