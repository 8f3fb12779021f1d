#include "platform/KerberosClient.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

namespace platform {

namespace {

std::string statusText(OM_uint32 status, int type)
{
    std::string text;
    OM_uint32 context = 0;
    do {
        OM_uint32 minor = 0;
        gss_buffer_desc part = GSS_C_EMPTY_BUFFER;
        if (gss_display_status(&minor, status, type, GSS_C_NO_OID, &context, &part) != GSS_S_COMPLETE)
            break;
        if (!text.empty())
            text += "; ";
        text.append(static_cast<const char*>(part.value), part.length);
        gss_release_buffer(&minor, &part);
    } while (context != 0);
    return text;
}

std::string errorText(OM_uint32 major, OM_uint32 minor)
{
    std::string text = statusText(major, GSS_C_GSS_CODE);
    if (minor != 0) {
        const std::string mechanism = statusText(minor, GSS_C_MECH_CODE);
        if (!mechanism.empty())
            text += ": " + mechanism;
    }
    return text;
}

// Owns one GSSAPI handle of each kind for the length of a call.
struct Handles
{
    gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
    gss_name_t name = GSS_C_NO_NAME;
    gss_name_t target = GSS_C_NO_NAME;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;

    ~Handles()
    {
        OM_uint32 minor = 0;
        if (context != GSS_C_NO_CONTEXT)
            gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
        if (target != GSS_C_NO_NAME)
            gss_release_name(&minor, &target);
        if (name != GSS_C_NO_NAME)
            gss_release_name(&minor, &name);
        if (credentials != GSS_C_NO_CREDENTIAL)
            gss_release_cred(&minor, &credentials);
    }
};

} // namespace

std::string KerberosClient::defaultPrincipal(std::string* error)
{
    Handles handles;
    OM_uint32 minor = 0;
    OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_INITIATE,
                                       &handles.credentials, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        if (error)
            *error = errorText(major, minor);
        return {};
    }
    major = gss_inquire_cred(&minor, handles.credentials, &handles.name, nullptr, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        if (error)
            *error = errorText(major, minor);
        return {};
    }
    gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
    major = gss_display_name(&minor, handles.name, &text, nullptr);
    if (GSS_ERROR(major)) {
        if (error)
            *error = errorText(major, minor);
        return {};
    }
    std::string principal(static_cast<const char*>(text.value), text.length);
    gss_release_buffer(&minor, &text);
    return principal;
}

KerberosClient::Result KerberosClient::initialToken(const std::string& target)
{
    Result result;
    Handles handles;
    OM_uint32 minor = 0;

    gss_buffer_desc targetText{target.size(), const_cast<char*>(target.data())};
    OM_uint32 major = gss_import_name(&minor, &targetText, GSS_KRB5_NT_PRINCIPAL_NAME, &handles.target);
    if (GSS_ERROR(major)) {
        result.error = errorText(major, minor);
        return result;
    }

    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    major = gss_init_sec_context(&minor, GSS_C_NO_CREDENTIAL, &handles.context, handles.target,
                                 const_cast<gss_OID>(gss_mech_krb5), GSS_C_DELEG_FLAG | GSS_C_MUTUAL_FLAG, 0,
                                 GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER, nullptr, &output, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        result.error = errorText(major, minor);
    } else {
        // Complete or continue-needed: either way the first token is what is sent.
        result.ok = true;
        result.token.assign(static_cast<const char*>(output.value), output.length);
    }
    gss_release_buffer(&minor, &output);
    return result;
}

} // namespace platform
