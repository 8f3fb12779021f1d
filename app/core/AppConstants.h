#pragma once

// The program-wide constants. Paths use "/" and %NAME% references that
// WinUtil::DecodePath expands (%APPDATA% stands for the XDG data home).
namespace AppConstants {

// Title of the program's windows and prefix of the options dialog's title.
constexpr const char* WindowTitle = "QuorvanTavoZavudidiredo";
// The name of the single-instance lock.
constexpr const char* SingleInstanceName = "TavoV1";
// The server's port for the login attempt.
constexpr const char* ServerPort = "7778";
constexpr const char* ProductFolderName = "Quorvan Tavo Zavudidiredo";
constexpr const char* ProductShortName = "Quorvan Tavo";

constexpr const char* AppDataFolder = "%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/";
constexpr const char* DumpsFolder = "%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/dumps/";
constexpr const char* ExceptionsFolder = "%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/exceptions/";
constexpr const char* ReportsFolder = "%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/reports/";
constexpr const char* LogFileName = "VelkTavoZavudidiredo.log";
constexpr const char* LogPath = "%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/VelkTavoZavudidiredo.log";
// A second copy writes its few lines here, never into the running copy's log.
constexpr const char* HandoverLogPath = "%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/VelkTavoZavudidiredo-handover.log";
constexpr int LogRotationMiB = 30;

// The registration with the crash handler.
constexpr const char* CrashHandlerName = "QuorvanCrashHandler";
constexpr const char* CrashMailbox = "support@quorvan.example";
constexpr const char* CrashQuestion = "Quorvan Tavo experienced a problem. Do you wish to send logs to Quorvan?";
// This program's entry in the table of application codes.
constexpr int CrashAppCodeIndex = 4;
constexpr int DumpsKept = 30;
// The built-in module list.
constexpr int DumpModuleFilterMode = 1;

// The hand-over between two copies of the program.
constexpr const char* HandoverSharedMemoryKey = "LyncData";
constexpr const char* HandoverEventName = "LyncDataEvent";

// Placeholders of the start and end actions' command lines.
constexpr const char* GlobalCallIdPlaceholder = "%GlobalCallId%";
constexpr const char* CallerNumberPlaceholder = "%CallerNumber%";
constexpr const char* CallerNamePlaceholder = "%CallerName%";
constexpr const char* CalledNumberPlaceholder = "%CalledNumber%";
constexpr const char* CrmUsernamePlaceholder = "%CrmUsername%";
constexpr const char* CrmPasswordPlaceholder = "%CrmPassword%";
constexpr const char* CallIdPlaceholder = "%CallId%";
constexpr const char* CallDurationPlaceholder = "%CallDuration%";

} // namespace AppConstants
