#pragma once

namespace PopupNtf {

// A handler of pop-up commands; the pop-ups keep one but nothing calls it.
class INotificationCmdHandler
{
protected:
    virtual ~INotificationCmdHandler() = default;
};

} // namespace PopupNtf
