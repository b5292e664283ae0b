#pragma once

namespace tollmeter::tollwatch {

// The seeding of the data folder, logging each attempted copy to the system
// log: "successful in copying" or "copy error!!! <reason>".
void copyIfNeeded();

// The call event: syncs the call store from the system call history, stores
// the watermarks, sets the application's badge from the settings file (on
// the dock too) and sends the quota alert that is due.
// Prints "handling call event" and, at its end, "done with CTCall Event\n".
void CTCallEvent();

// SIGINT: prints "\nInterrupted.\n" and ends the process with status 0.
void signalHandler(int signal);

}  // namespace tollmeter::tollwatch
