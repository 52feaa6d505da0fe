#include "platform/secret_service.h"

#include <sys/stat.h>

#include <QFile>
#include <memory>

// GLib's headers use "signals" as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace vantrel {

namespace {

constexpr char kServiceName[] = "org.freedesktop.secrets";
constexpr char kKeyAttribute[] = "key";
// Asking the bus daemon itself is local and quick; a daemon that takes longer than this is
// not one to hand passwords to.
constexpr int kBusTimeoutMs = 2000;

const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "org.vantrel.Secret",
        SECRET_SCHEMA_NONE,
        {{kKeyAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &kSchema;
}

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct GObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
struct GVariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
struct SecretValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using VariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// Takes ownership of `raw` and reports its message; false when there was no error.
bool failed(GError* raw, QString* error) {
    const ErrorPtr owned(raw);
    if (!owned) return false;
    fail(error, QString::fromUtf8(owned->message));
    return true;
}

// GLib, like libdbus, starts a private bus through dbus-launch when the session has no bus
// address, which can hang or leave a stray daemon behind; so only a known address is used.
bool sessionBusKnown() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return false;
    struct stat st {};
    return ::stat(QFile::encodeName(runtime + QStringLiteral("/bus")).constData(), &st) == 0 &&
           S_ISSOCK(st.st_mode);
}

VariantPtr callBus(GDBusConnection* bus, const char* method, GVariant* parameters,
                   const char* replyType, QString* error) {
    GError* raw = nullptr;
    VariantPtr reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &raw));
    if (failed(raw, error)) return nullptr;
    if (!reply || qstrcmp(g_variant_get_type_string(reply.get()), replyType) != 0) {
        fail(error, QStringLiteral("unexpected reply from the session bus"));
        return nullptr;
    }
    return reply;
}

// Whether the service runs now or the bus would start it on the first call.
bool serviceOnBus(GDBusConnection* bus, QString* error) {
    const VariantPtr owner =
        callBus(bus, "NameHasOwner", g_variant_new("(s)", kServiceName), "(b)", error);
    if (!owner) return false;
    gboolean running = FALSE;
    g_variant_get(owner.get(), "(b)", &running);
    if (running) return true;

    const VariantPtr activatable = callBus(bus, "ListActivatableNames", nullptr, "(as)", error);
    if (!activatable) return false;
    const VariantPtr names(g_variant_get_child_value(activatable.get(), 0));
    for (gsize i = 0, n = g_variant_n_children(names.get()); i < n; ++i) {
        const char* name = nullptr;
        g_variant_get_child(names.get(), i, "&s", &name);
        if (qstrcmp(name, kServiceName) == 0) return true;
    }
    return fail(error, QStringLiteral("no Secret Service on the session bus"));
}

bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Secrets go to the default keyring. Without one the service would ask the user to create
// it, and a locked one makes it ask for the keyring's password: prompts that need a display,
// so a session without one (a remote shell on a machine that has a keyring) could never
// store a secret.
bool defaultCollectionUsable(QString* error) {
    GError* raw = nullptr;
    // libsecret's own SecretService, not this file's class.
    const std::unique_ptr<::SecretService, GObjectUnref> service(
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
    if (failed(raw, error)) return false;
    const std::unique_ptr<SecretCollection, GObjectUnref> collection(
        secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                         SECRET_COLLECTION_NONE, nullptr, &raw));
    if (failed(raw, error)) return false;
    if (!collection)
        return fail(error, QStringLiteral("the Secret Service has no default keyring"));
    if (secret_collection_get_locked(collection.get()) && !displayAvailable())
        return fail(error, QStringLiteral("the default keyring is locked and there is no display "
                                          "to ask for its password"));
    return true;
}

}  // namespace

bool SecretService::answers(QString* error) {
    if (!sessionBusKnown()) return fail(error, QStringLiteral("no session bus"));
    GError* raw = nullptr;
    const std::unique_ptr<GDBusConnection, GObjectUnref> bus(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (failed(raw, error)) return false;
    return serviceOnBus(bus.get(), error) && defaultCollectionUsable(error);
}

bool SecretService::lookup(const QString& key, std::optional<QString>* secret,
                           QString* error) const {
    GError* raw = nullptr;
    const std::unique_ptr<SecretValue, SecretValueUnref> value(secret_password_lookup_binary_sync(
        schema(), nullptr, &raw, kKeyAttribute, key.toUtf8().constData(), nullptr));
    if (failed(raw, error)) return false;
    secret->reset();
    if (value) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        *secret = QString::fromUtf8(bytes, static_cast<qsizetype>(length));
    }
    return true;
}

bool SecretService::store(const QString& key, const QString& secret, QString* error) const {
    const QByteArray keyText = key.toUtf8();
    const QByteArray label = QStringLiteral("Vantrel: %1").arg(key).toUtf8();
    // The binary call takes the length, so a secret is stored whole whatever it contains.
    const QByteArray bytes = secret.toUtf8();
    const std::unique_ptr<SecretValue, SecretValueUnref> value(
        secret_value_new(bytes.constData(), bytes.size(), "text/plain"));
    GError* raw = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value.get(), nullptr, &raw,
        kKeyAttribute, keyText.constData(), nullptr);
    if (failed(raw, error)) return false;
    return stored || fail(error, QStringLiteral("the Secret Service did not store the secret"));
}

bool SecretService::clear(const QString& key, QString* error) const {
    GError* raw = nullptr;
    // FALSE without an error only means that nothing matched.
    secret_password_clear_sync(schema(), nullptr, &raw, kKeyAttribute, key.toUtf8().constData(),
                               nullptr);
    return !failed(raw, error);
}

}  // namespace vantrel
