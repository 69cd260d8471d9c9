// The texts that only a person at a terminal sees: the notes on the files
// the terminal keeps (the lasting history, the recovery file, the settings
// file), the end of the start-up display, and what the line editor prints.
// The catalogue of messages (docs/messages.md) lists them under "At the
// terminal".
#pragma once

#include <string_view>

#include "store/message_template.h"

namespace msg {

// At a terminal, after Ctrl-C at the prompt (the line typed so far is dropped).
inline constexpr std::string_view kInterruptEcho = "^C";

// Notes on standard error, at most one of each at start-up: the file and
// the system's reason (or the reason of the program's own below).
inline constexpr Template<2> kHistoryNote =
    "dbms: {}: not usable as the history file, so the lines of this run are not kept: {}";
inline constexpr Template<1> kNoHomeFolder =
    "dbms: no home folder for the lasting history (DBMS_HISTORY may name a file): {}";
inline constexpr Template<2> kRecoveryNote =
    "dbms: {}: no recovery file for this session (unsaved work is lost if the terminal closes): {}";
// Once in a session, when an append fails (a full disk): the file, the
// system's reason. What the file held before stays whole.
inline constexpr Template<2> kHistoryWrite =
    "dbms: {}: could not be written, so lines typed from now on may be missing from the history: "
    "{}";
inline constexpr Template<2> kRecoveryWrite =
    "dbms: {}: could not be written, so the work from here on is not kept for recovery (SAVE it): "
    "{}";
// Reasons of the notes above when the system reports no error: a file or
// folder that could be used against the person is not used at all.
inline constexpr std::string_view kUnsafeNotFile = "it is not a regular file";
inline constexpr std::string_view kUnsafeNotFolder = "it is not a folder";
inline constexpr std::string_view kUnsafeOwner = "it belongs to another user";
inline constexpr std::string_view kUnsafeOthersWrite = "other users may write it";
inline constexpr std::string_view kUnsafeFolderOthersWrite = "other users may write its folder";
inline constexpr std::string_view kUnsafeLink =
    "it is a symbolic link that another user made or that leads to no file";
// Before the first prompt: the file and the name OPEN loads it by; or, when
// white space in the path keeps OPEN from naming the file, the file alone.
// With older files, then kRecoveryOlder and their count.
inline constexpr Template<2> kRecoveryFound =
    "Unsaved work of a session that did not end cleanly is in {}; to load it: OPEN {} ;";
inline constexpr Template<1> kRecoveryCopy =
    "Unsaved work of a session that did not end cleanly is in {}; OPEN cannot name it (its path "
    "holds a blank): copy it to a name without blanks and OPEN that";
inline constexpr Template<1> kRecoveryOlder = " Files of older sessions in the same folder: {}";
// The settings file (~/.dbmsrc): the file and the system's reason; or the
// file, the line's number and the line.
inline constexpr Template<2> kSettingsUnreadable = "dbms: {}: the settings in it are not read: {}";
// The reason for a settings file larger than any settings file needs to be.
inline constexpr std::string_view kSettingsTooLarge = "it is larger than 1 MiB";
inline constexpr Template<3> kSettingsNotASetting =
    "dbms: {}, line {}: not a setting (.mode table|columns, .traces on|off, .notes on|off, "
    ".algebra course|spec), left out: {}";

// The last line of the start-up display (without line editing, Tab does not
// complete, and the second half is left out).
inline constexpr std::string_view kWelcome = "Type .help for help; Tab completes.";
inline constexpr std::string_view kWelcomePlain = "Type .help for help.";

// A second Tab lists the candidates; past the first hundreds, how many more.
inline constexpr Template<1> kMoreCandidates = "{} more candidates not shown";
}  // namespace msg
