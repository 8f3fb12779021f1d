/*
 * Each scope saves the thread's flag and restores it on exit, so scopes must end in reverse order.
 */
#include "protocol/xml/XmlSecretScope.h"

namespace {

thread_local bool t_holdsSecret = false;

} // namespace

XmlSecretScope::XmlSecretScope(bool holdsSecret)
    : m_outer(t_holdsSecret)
{
    t_holdsSecret = m_outer || holdsSecret;
}

XmlSecretScope::~XmlSecretScope()
{
    t_holdsSecret = m_outer;
}

bool XmlSecretScope::active()
{
    return t_holdsSecret;
}
