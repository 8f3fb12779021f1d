/*
 * Gets the default principal and the first Kerberos context token through GSSAPI functions found
 * at run time. The first call of either public method loads the library and fills one shared
 * table; later calls reuse the outcome, so a failed load is not tried again. Both methods check
 * loadError before they call through the table, keep their GSSAPI handles in a Handles object that
 * releases them on every return, and turn status codes into text with errorText().
 */
#include "platform/KerberosClient.h"

#include "platform/DynamicLibrary.h"

// Only the types and constants of these headers are used: the functions are
// looked up in the library when single sign-on is first asked for, so a
// program that never uses it never maps the Kerberos libraries.
#include <gssapi/gssapi.h>

#include <mutex>

namespace platform {

namespace {

constexpr const char* kLibraryName = "libgssapi_krb5.so.2";

// The Kerberos mechanism and its principal name type, by value: the
// library's exported OID variables would have to be looked up as data.
gss_OID_desc kMechKrb5{9, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02")};
gss_OID_desc kNtKrb5Principal{10, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02\x01")};

// The GSSAPI entry points the client calls, resolved once.
struct Gss
{
    // decltype takes each signature from the header without linking to the function itself.
    decltype(&::gss_acquire_cred) acquireCred = nullptr;
    decltype(&::gss_inquire_cred) inquireCred = nullptr;
    decltype(&::gss_display_name) displayName = nullptr;
    decltype(&::gss_import_name) importName = nullptr;
    decltype(&::gss_init_sec_context) initSecContext = nullptr;
    decltype(&::gss_display_status) displayStatus = nullptr;
    decltype(&::gss_release_buffer) releaseBuffer = nullptr;
    decltype(&::gss_release_name) releaseName = nullptr;
    decltype(&::gss_release_cred) releaseCred = nullptr;
    decltype(&::gss_delete_sec_context) deleteSecContext = nullptr;
    std::string loadError; // empty when every entry point was found
    // Set only after a successful load and not deleted then, so the pointers above stay valid.
    DynamicLibrary* library = nullptr;
};

// Fills one table field, whose type gives the cast. Only the first missing name is recorded in
// error; the field of a missing function stays null, and the loadError check keeps callers away
// from it.
template <typename Function>
bool resolve(const DynamicLibrary& library, const char* name, Function& function, std::string& error)
{
    function = reinterpret_cast<Function>(library.symbol(name));
    if (!function && error.empty())
        error = std::string(kLibraryName) + " has no " + name + ": " + library.errorText();
    return function != nullptr;
}

const Gss& gss()
{
    static Gss table;
    static std::once_flag once;
    // Threads that arrive together wait here until the table is complete. Afterwards it is only
    // read, so callers need no lock.
    std::call_once(once, [] {
        // Kept for the life of the process: GSSAPI keeps global state and
        // registers exit handlers of its own.
        auto* library = new DynamicLibrary;
        if (!library->load(kLibraryName)) {
            // The text belongs to library, so it is copied before the delete.
            table.loadError = std::string("cannot load ") + kLibraryName + ": " + library->errorText();
            delete library;
            return;
        }
        table.library = library;
        std::string& e = table.loadError;
        resolve(*library, "gss_acquire_cred", table.acquireCred, e);
        resolve(*library, "gss_inquire_cred", table.inquireCred, e);
        resolve(*library, "gss_display_name", table.displayName, e);
        resolve(*library, "gss_import_name", table.importName, e);
        resolve(*library, "gss_init_sec_context", table.initSecContext, e);
        resolve(*library, "gss_display_status", table.displayStatus, e);
        resolve(*library, "gss_release_buffer", table.releaseBuffer, e);
        resolve(*library, "gss_release_name", table.releaseName, e);
        resolve(*library, "gss_release_cred", table.releaseCred, e);
        resolve(*library, "gss_delete_sec_context", table.deleteSecContext, e);
    });
    return table;
}

// One status can carry several messages. Each displayStatus call hands out one and updates
// context, which is 0 again after the last; messages A and B come back as "A; B". If a call fails,
// the text collected so far is returned, which may be empty.
std::string statusText(const Gss& api, OM_uint32 status, int type)
{
    std::string text;
    OM_uint32 context = 0;
    do {
        OM_uint32 minor = 0;
        gss_buffer_desc part = GSS_C_EMPTY_BUFFER;
        if (api.displayStatus(&minor, status, type, GSS_C_NO_OID, &context, &part) != GSS_S_COMPLETE)
            break;
        if (!text.empty())
            text += "; ";
        text.append(static_cast<const char*>(part.value), part.length);
        // The library allocated the message, so it also frees it, before the next round starts
        // with a new buffer.
        api.releaseBuffer(&minor, &part);
    } while (context != 0);
    return text;
}

// Joins the general GSSAPI text for major and the mechanism's own text for minor with a colon.
// Both codes must come from the same call, so use this before minor is passed to another one.
std::string errorText(const Gss& api, OM_uint32 major, OM_uint32 minor)
{
    std::string text = statusText(api, major, GSS_C_GSS_CODE);
    if (minor != 0) {
        const std::string mechanism = statusText(api, minor, GSS_C_MECH_CODE);
        if (!mechanism.empty())
            text += ": " + mechanism;
    }
    return text;
}

// Owns one GSSAPI handle of each kind for the length of a call.
struct Handles
{
    explicit Handles(const Gss& gssApi)
        : api(gssApi)
    {}
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;

    const Gss& api;
    gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
    gss_name_t name = GSS_C_NO_NAME;
    gss_name_t target = GSS_C_NO_NAME;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;

    // Releases only what was obtained: a handle still at its GSS_C_NO_ value is skipped, so a
    // return after any step is fine. The status of the releases is ignored.
    ~Handles()
    {
        OM_uint32 minor = 0;
        if (context != GSS_C_NO_CONTEXT)
            api.deleteSecContext(&minor, &context, GSS_C_NO_BUFFER);
        if (target != GSS_C_NO_NAME)
            api.releaseName(&minor, &target);
        if (name != GSS_C_NO_NAME)
            api.releaseName(&minor, &name);
        if (credentials != GSS_C_NO_CREDENTIAL)
            api.releaseCred(&minor, &credentials);
    }
};

} // namespace

// Works in three steps: acquire the default credentials, ask for their name, turn the name into
// text. A failure in any of them returns the empty string and fills error if given; on success
// error is left untouched.
std::string KerberosClient::defaultPrincipal(std::string* error)
{
    const Gss& api = gss();
    if (!api.loadError.empty()) {
        if (error)
            *error = api.loadError;
        return {};
    }
    Handles handles(api);
    OM_uint32 minor = 0;
    // No name selects the default identity, and GSS_C_INITIATE asks for credentials that start
    // contexts rather than accept them.
    OM_uint32 major = api.acquireCred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_INITIATE,
                                      &handles.credentials, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        if (error)
            *error = errorText(api, major, minor);
        return {};
    }
    major = api.inquireCred(&minor, handles.credentials, &handles.name, nullptr, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        if (error)
            *error = errorText(api, major, minor);
        return {};
    }
    gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
    major = api.displayName(&minor, handles.name, &text, nullptr);
    if (GSS_ERROR(major)) {
        if (error)
            *error = errorText(api, major, minor);
        return {};
    }
    // A GSSAPI buffer is counted and need not end in a zero byte, so the length is passed; the
    // copy must come before the release.
    std::string principal(static_cast<const char*>(text.value), text.length);
    api.releaseBuffer(&minor, &text);
    return principal;
}

KerberosClient::Result KerberosClient::initialToken(const std::string& target)
{
    Result result;
    const Gss& api = gss();
    if (!api.loadError.empty()) {
        result.error = api.loadError;
        return result;
    }
    Handles handles(api);
    OM_uint32 minor = 0;

    // Points into target without copying it, so target must stay unchanged during the import.
    gss_buffer_desc targetText{target.size(), const_cast<char*>(target.data())};
    OM_uint32 major = api.importName(&minor, &targetText, &kNtKrb5Principal, &handles.target);
    if (GSS_ERROR(major)) {
        result.error = errorText(api, major, minor);
        return result;
    }

    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    // No credential handle means the default credentials, and no input token marks the first step
    // of the negotiation. The context is deleted with handles on return, so the exchange cannot be
    // resumed from here.
    major = api.initSecContext(&minor, GSS_C_NO_CREDENTIAL, &handles.context, handles.target, &kMechKrb5,
                               GSS_C_DELEG_FLAG | GSS_C_MUTUAL_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER,
                               nullptr, &output, nullptr, nullptr);
    // GSS_ERROR tests only the error bits. GSS_S_CONTINUE_NEEDED, the usual answer when mutual
    // authentication still waits for the peer's reply, therefore takes the success branch.
    if (GSS_ERROR(major)) {
        result.error = errorText(api, major, minor);
    } else {
        // Complete or continue-needed: either way the first token is what is sent.
        result.ok = true;
        result.token.assign(static_cast<const char*>(output.value), output.length);
    }
    // Runs on both paths, since a failed call may also leave a token in output; releasing an empty
    // buffer does nothing.
    api.releaseBuffer(&minor, &output);
    return result;
}

} // namespace platform
