#pragma once

#include <cstddef>
#include <string>

// The pieces of a document that is small on the wire and huge once its
// entity is expanded: a document type that declares the entity "e" of
// entityBytes letters, and references to it.
inline std::string entityDeclaration(const std::string& root, size_t entityBytes)
{
    return "<!DOCTYPE " + root + " [<!ENTITY e \"" + std::string(entityBytes, 'x') + "\">]>";
}

inline std::string entityReferences(size_t count)
{
    std::string references;
    references.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
        references += "&e;";
    return references;
}
