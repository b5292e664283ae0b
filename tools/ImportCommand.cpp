/*
 * Carries out one import: the first argument names the source, the rest is parsed, and the calls
 * end up in the device's history. An iPhone backup is handed over whole to IPhoneBackupImport. For
 * the other sources a HistoryImport is opened here, fed, reported on and committed last, so an
 * earlier return leaves it uncommitted. The GNOME records are read completely before the history
 * is opened, while the Android and CSV readers feed the import as they parse. Problems go to the
 * error stream and the closing result line to the output.
 */
#include "tools/ImportCommand.h"

#include <ostream>

#include "importers/AndroidXmlReader.h"
#include "importers/ByteSource.h"
#include "importers/CsvCallReader.h"
#include "importers/GnomeCallsReader.h"
#include "importers/HistoryImport.h"
#include "importers/IPhoneBackupImport.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "tools/Device.h"
#include "tools/OptionParser.h"

namespace tollmeter::tools {

namespace {

using importers::HistoryImport;

// Gives "1 contact", but "0 contacts" and "3 contacts". It suits only nouns whose plural takes a
// plain s.
std::string counted(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::string_view ImportCommand::summary() const {
    return "add the calls of a real phone (Android XML, CSV, iPhone backup, GNOME Calls) to the "
           "history";
}

// The source words shown here have to match those that run compares against.
std::string_view ImportCommand::usage() const {
    return "import android-xml FILE\n"
           "    Adds the calls of an Android call log exported by SMS Backup & Restore\n"
           "    (<calls><call number date duration type .../></calls>). Types 1 incoming,\n"
           "    2 outgoing, 7 answered on another device (incoming); 3 missed, 4 voicemail\n"
           "    and 5 rejected are incoming calls of length 0; 6 blocked are left out.\n"
           "import csv FILE\n"
           "    Adds the calls of a CSV file whose header row names the columns number,\n"
           "    date, duration and direction (also the application's own export).\n"
           "    Dates: YYYY-MM-DD HH:MM[:SS] (local), ISO 8601 with an offset, @SECONDS,\n"
           "    or the export's '05 Mar 2026 14:05:09 PM'; lengths: seconds, M:SS, H:MM:SS;\n"
           "    directions: incoming, outgoing, missed, rejected, blocked.\n"
           "import iphone-backup DIR\n"
           "    Adds the calls and the contacts of an unencrypted iPhone backup made with\n"
           "    idevicebackup2 (DIR is the backup, or the folder holding it).\n"
           "import gnome-calls FILE [--include-voip]\n"
           "    Adds the finished calls of GNOME Calls' history (records.db). SIP calls\n"
           "    are left out unless --include-voip is given.\n"
           "    Calls already in the history (same number, start, length and direction)\n"
           "    are skipped, so importing twice adds nothing. Each import is one\n"
           "    transaction: a file that fails halfway adds nothing.\n";
}

int ImportCommand::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        return failure(err, kExitUsage, "missing android-xml, csv, iphone-backup or gnome-calls");
    }
    const std::string& kind = args.front();
    // Help has to be caught before the check of the source word, which would refuse "--help" as an
    // unknown source.
    if (kind == "--help" || kind == "-h") {
        printUsage(out);
        return kExitOk;
    }
    if (kind != "android-xml" && kind != "csv" && kind != "iphone-backup" &&
        kind != "gnome-calls") {
        return failure(err, kExitUsage,
                       "unknown source " + quote(kind) +
                           " (android-xml, csv, iphone-backup or gnome-calls expected)");
    }
    OptionParser options;
    // The flag is registered for this source only, so the parser does not know it for the others.
    if (kind == "gnome-calls") {
        options.flag("--include-voip");
    }
    // The source word is cut off first, which makes the file or folder the first positional. A
    // returned value means the command is finished and is its exit code.
    if (std::optional<int> done = parseOptions(
            options, std::vector<std::string>(args.begin() + 1, args.end()), out, err, 1)) {
        return *done;
    }
    if (options.positionals().empty()) {
        return failure(err, kExitUsage,
                       kind + " needs " + (kind == "iphone-backup" ? "a DIR" : "a FILE"));
    }
    const std::string source = options.positionals().front();
    std::optional<Device> device = Device::open(name(), Device::Need::History, err);
    if (!device) {
        return kExitFailure;
    }
    auto problem = [&](const std::string& message) {
        return failure(err, kExitFailure, source + ": " + message);
    };
    // Uses failure only to print: its return value is dropped, so single unreadable calls do not
    // decide the exit code.
    auto report = [&](const HistoryImport::Summary& summary) {
        for (const HistoryImport::Problem& item : summary.firstProblems) {
            failure(err, kExitOk, source + ": " + item.place + ": " + item.reason);
        }
        // The list may hold fewer problems than were counted. With 12 unreadable calls and 5
        // listed, this adds "and 7 more calls that could not be read". The test also keeps the
        // unsigned subtraction from wrapping.
        if (summary.unreadable > summary.firstProblems.size()) {
            failure(err, kExitOk,
                    source + ": and " +
                        counted(summary.unreadable - summary.firstProblems.size(), "more call") +
                        " that could not be read");
        }
    };

    if (kind == "iphone-backup") {
        const importers::IPhoneBackupImport::Result result = importers::IPhoneBackupImport::run(
            source, device->historyPath(), device->version(), DevicePaths::addressBook());
        // Reported before the result is checked, so the calls that could not be read are shown
        // even when the import failed as a whole.
        report(result.calls);
        if (!result.ok) {
            return problem(result.error);
        }
        out << "Imported " << result.folder
            << (result.version.empty() ? "" : " (iOS " + result.version + ")") << ": "
            << HistoryImport::describe(result.calls);
        if (result.hasAddressBook) {
            out << "; added " << counted(result.contactsAdded, "contact") << ", skipped "
                << result.contactsPresent << " already in the address book";
            if (result.contactsUnusable > 0) {
                out << " and " << result.contactsUnusable << " without a name or a phone number";
            }
        }
        out << '\n';
        return kExitOk;
    }

    std::string error;
    if (kind == "gnome-calls") {
        // Declared outside the block because it is needed later, whereas the database object
        // inside lives only until the records are read and is gone before the history is opened.
        importers::GnomeCallsReader::Outcome read;
        {
            SqliteDatabase records;
            if (!records.open(source, SqliteDatabase::Mode::ReadOnly)) {
                return problem(records.errorMessage());
            }
            read = importers::GnomeCallsReader::read(records.get(), options.has("--include-voip"));
        }
        if (!read.ok) {
            return problem(read.error + "; nothing was imported");
        }
        HistoryImport import;
        if (!import.open(device->historyPath(), device->version(), error)) {
            return failure(err, kExitFailure, "cannot write the call history: " + error);
        }
        // Rows the reader could not use and VoIP calls never reach take, so they are entered by
        // hand here to make the summary cover the whole source.
        for (const importers::GnomeCallsReader::Problem& item : read.problems) {
            import.unreadable("row " + std::to_string(item.id), item.reason);
        }
        for (std::size_t i = 0; i < read.voip.size(); ++i) {
            import.leftOut("VoIP call");
        }
        for (const importers::GnomeCallsReader::Final& final : read.finals) {
            // A false result is treated as a failed write to the history, not as a bad call, and
            // ends the import without a commit.
            if (!import.take(final.call)) {
                return failure(err, kExitFailure,
                               "cannot write the call history: " + import.writeError() +
                                   "; nothing was imported");
            }
        }
        report(import.summary());
        if (!import.commit(error)) {
            return failure(err, kExitFailure,
                           "cannot write the call history: " + error + "; nothing was imported");
        }
        out << "Imported " << source << ": " << HistoryImport::describe(import.summary()) << '\n';
        return kExitOk;
    }
    importers::FileByteSource file;
    // The source is opened before the history, so a wrong path ends the command before the history
    // is opened.
    if (!file.open(source, error)) {
        return failure(err, kExitFailure, error);
    }
    HistoryImport import;
    if (!import.open(device->historyPath(), device->version(), error)) {
        return failure(err, kExitFailure, "cannot write the call history: " + error);
    }
    // Kept back until the commit has succeeded, so a failed import prints only its error.
    std::optional<std::string> note;
    bool ok = false;
    std::string readError;
    if (kind == "android-xml") {
        const importers::AndroidXmlReader::Outcome read =
            importers::AndroidXmlReader::read(file, import);
        ok = read.ok;
        readError = read.error;
        // A wrong count is remarked on but does not stop the import: 120 declared and 118 found
        // gives "the file says it holds 120 calls but holds 118". A negative count is shown as 0,
        // since the cast to an unsigned type would make it huge.
        if (read.ok && read.declaredCount &&
            *read.declaredCount != static_cast<std::int64_t>(read.callElements)) {
            note = "the file says it holds " +
                   counted(static_cast<std::size_t>(std::max<std::int64_t>(*read.declaredCount, 0)),
                           "call") +
                   " but holds " + std::to_string(read.callElements);
        }
    } else {
        // Only csv can arrive here, as the other three sources are handled above and unknown words
        // were refused at the start.
        const importers::CsvCallReader::Outcome read = importers::CsvCallReader::read(file, import);
        ok = read.ok;
        readError = read.error;
    }
    report(import.summary());
    if (!ok) {
        // A reader also stops when the import cannot write. The import's own error is therefore
        // asked for first, so that the message blames the history and not the source file.
        if (!import.writeError().empty()) {
            return failure(
                err, kExitFailure,
                "cannot write the call history: " + import.writeError() + "; nothing was imported");
        }
        return problem(readError + "; nothing was imported");
    }
    if (!import.commit(error)) {
        return failure(err, kExitFailure,
                       "cannot write the call history: " + error + "; nothing was imported");
    }
    if (note) {
        failure(err, kExitOk, source + ": " + *note);
    }
    const HistoryImport::Summary& summary = import.summary();
    out << "Imported " << source << ": " << HistoryImport::describe(summary) << '\n';
    // Calls already present count as success, so a repeated import passes. With nothing added,
    // nothing present and 4 unreadable, the exit code is a failure; a source with only left-out
    // calls still passes.
    if (summary.added + summary.alreadyThere == 0 && summary.unreadable > 0) {
        return problem("no call of the file could be read");
    }
    return kExitOk;
}

}  // namespace tollmeter::tools
