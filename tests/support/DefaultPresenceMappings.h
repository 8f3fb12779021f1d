#pragma once

#include <QString>

// The presence mappings a new user starts with, as the settings store keeps
// them: chat client to phone system, and back.
inline const QString DefaultLyncToVelk = QStringLiteral(
    "3500|Free|0=Available;6500|Busy|0=NotAvaliable;9500|DoNotDisturb|0=Busy;12500|BeRightBack|0=BeRightBack;"
    "15500|off-work|0=InAMeeting;5000|Inactive|0=AtLunch;15500|Away|0=AppearOffline;");
inline const QString DefaultVelkToLync = QStringLiteral(
    "3500|Free|0=Available;6500|Busy|0=NotAvaliable;9500|DoNotDisturb|0=Busy;12500|BeRightBack|0=BeRightBack;"
    "15500|off-work|0=InAMeeting;5000|Inactive|0=AtLunch;15500|Away|0=AppearOffline;6500|Busy|0=OnThePhone;"
    "6500|Busy|0=WrapUp;");
