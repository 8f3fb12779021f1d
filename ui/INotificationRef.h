#pragma once

namespace PopupNtf {

// Reference counting shared by the two faces of a notice. A notice is freed
// by its last release(), never deleted directly: the window that shows it
// holds a reference of its own.
class INotificationRef
{
public:
    virtual void addRef() = 0;
    // The new count; the object is gone when it reaches 0.
    virtual int release() = 0;

protected:
    virtual ~INotificationRef() = default;
};

// For boost::intrusive_ptr.
inline void intrusive_ptr_add_ref(INotificationRef* ref)
{
    ref->addRef();
}

inline void intrusive_ptr_release(INotificationRef* ref)
{
    ref->release();
}

} // namespace PopupNtf
