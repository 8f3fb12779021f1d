#pragma once

// Marks the text parsed on this thread, while the scope lives, as one that
// may hold a secret (a password, a digest, a token). libxml2 quotes the
// document in its messages ("Opening and ending tag mismatch: ..."), so the
// XML error lines written meanwhile give the position and the error's code
// only. The caller knows the secret names; this layer does not. Scopes nest:
// an inner scope that holds no secret does not lift an outer one.
class XmlSecretScope
{
public:
    explicit XmlSecretScope(bool holdsSecret);
    ~XmlSecretScope();
    XmlSecretScope(const XmlSecretScope&) = delete;
    XmlSecretScope& operator=(const XmlSecretScope&) = delete;

    // A scope that holds a secret lives on this thread.
    static bool active();

private:
    bool m_outer;
};
