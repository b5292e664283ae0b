// tollphone bridge gnome-calls: GNOME Calls' history, written by libgom as
// GNOME Calls writes it, brought into the device's call history, once per
// call; as a pass, as a live process, and beside the daemon up to the badge.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "tests/daemon/DaemonProcess.h"
#include "tests/importers/ImportTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace tollmeter::test {

namespace {

// This is second 21909 of its UTC day, so at() can name times from 21909 seconds before it to just
// under 64491 seconds after it before the hour wraps.
constexpr std::int64_t kStart = 1772690709;  // 2026-03-05T06:05:09Z

// An ISO 8601 text of kStart plus `seconds`, as libgom stores it.
std::string at(double seconds) {
    // The cast cuts the fraction off, and the next line brings it back as microseconds. at(75.5)
    // splits into 75 and 500000 and gives 2026-03-05T06:06:24.500000Z.
    const auto whole = static_cast<std::int64_t>(seconds);
    const auto micros = static_cast<std::int64_t>((seconds - static_cast<double>(whole)) * 1e6);
    // The date in the format below is fixed text and only the time of day is worked out from this
    // sum. An offset that passes midnight therefore wraps to an early hour of the same date
    // instead of moving on a day.
    const std::int64_t total = kStart + whole;
    char text[64];
    std::snprintf(text, sizeof text, "2026-03-05T%02lld:%02lld:%02lld.%06lldZ",
                  static_cast<long long>(total / 3600 % 24),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60),
                  static_cast<long long>(micros));
    return text;
}

// Stands for the store of one device. It holds just the path and the flag, and the database comes
// into being with the first write(), so a test may start a bridge with no store there or build an
// odd one at path() by SQL.
class GnomeCalls {
public:
    // `oldLibgom`: written as libgom 0.3.3 and earlier write, a time never
    // set stored as the epoch.
    explicit GnomeCalls(const TestDevice& device, bool oldLibgom = false)
        : m_path(device.root() / "home" / ".local" / "share" / "calls" / "records.db"),
          m_oldLibgom(oldLibgom) {
        // The directory has to be there before the database, since SQLite creates a missing file
        // but not the directories above it. Making it here also serves the tests that write to
        // path() without the fixture program.
        std::filesystem::create_directories(m_path.parent_path());
    }
    const std::filesystem::path& path() const { return m_path; }

    // Runs the libgom fixture writer; its output (an id) without the line end.
    std::string write(const std::vector<std::string>& args) const {
        // The fixture program takes its arguments by position: the store first, then the optional
        // switch for the old format, then the command with its own arguments.
        std::vector<std::string> all{m_path.string()};
        if (m_oldLibgom) {
            all.emplace_back("--libgom-0.3.3");
        }
        all.insert(all.end(), args.begin(), args.end());
        const ChildProcess::Finished done =
            ChildProcess::run(ChildProcess::binary("gnome_calls_fixture"), all);
        // Throwing ends the test at the failed setup. Going on with a store that lacks the call
        // would let the checks that expect no output and no rows pass for the wrong reason.
        if (done.status != 0) {
            throw std::runtime_error("gnome_calls_fixture failed: " + done.err);
        }
        std::string out = done.out;
        // The id goes back as an argument of later commands and is pasted into SQL, so a line end
        // left on it would become part of the value.
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }
    // A whole call: started, answered (or "-"), ended.
    std::string call(const std::string& target, bool inbound, const std::string& start,
                     const std::string& answered, const std::string& end,
                     const std::string& protocol = "tel") const {
        // The times are passed on as text, which lets callers give an at() time or one relative to
        // the clock such as "now-70". The id of the new row comes back, for tests that delete it
        // or use it again.
        return write({"call", target, inbound ? "in" : "out", protocol, start, answered, end});
    }

private:
    std::filesystem::path m_path;
    bool m_oldLibgom = false;
};

// With --once the process makes one pass and ends, so its whole output and exit status can be
// checked. Calling this again on the same store shows what a further pass adds, which should be
// nothing when no call is new.
CommandOutcome bridgeOnce(const GnomeCalls& calls, bool includeVoip = false) {
    std::vector<std::string> args{"bridge", "gnome-calls", calls.path().string(), "--once"};
    if (includeVoip) {
        args.emplace_back("--include-voip");
    }
    return tollphone(args);
}

TEST(GnomeCallsBridgeTest, EachFinishedCallIsRecordedOnceWithTheLengthSinceItWasAnswered) {
    TestDevice device("7.1");
    GnomeCalls calls(device);
    // Answered at 10 and ended at 75.5 makes 65.5 seconds, expected below as 66: the part of a
    // second is not cut off, and the 10 seconds of ringing do not count.
    calls.call("+6591234567", true, at(0), at(10), at(75.5));
    // Never answered, so its length is 0 although 30 seconds lie between start and end. The call
    // is still recorded.
    calls.call("+6591234568", false, at(100), "-", at(130));
    // Started and not ended: the first pass must pass over this row without a word, and a later
    // pass must still pick it up.
    const std::string ringing = calls.write({"start", "+6591234569", "in", "tel", at(200)});

    const CommandOutcome first = bridgeOnce(calls);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(linesWith(first.out, "Recorded ").size(), 2u) << first.out;
    // The last argument of historyRow is true for an outgoing call, the reverse of the inbound
    // flag that call() takes. Mixing up the two turns the direction round.
    const std::vector<std::string> two{historyRow("+6591234567", kStart, 66, false),
                                       historyRow("+6591234568", kStart + 100, 0, true)};
    EXPECT_EQ(historyRows(device), two);

    // Comparing the bytes of the file is stricter than comparing rows: a pass that rewrote the
    // same rows could still change the file.
    const std::string bytes = fileBytes(device.historyPath());
    const CommandOutcome again = bridgeOnce(calls);
    EXPECT_EQ(again.out, "");
    EXPECT_TRUE(fileBytes(device.historyPath()) == bytes) << "a pass with nothing new wrote";

    // Answering alone must not be enough to record the call, as its length is not known until it
    // ends. From 205 to 265 gives the 60 seconds expected below; counted from the start at 200 it
    // would be 65.
    calls.write({"answer", ringing, at(205)});
    EXPECT_EQ(bridgeOnce(calls).out, "") << "a call still going on";
    calls.write({"end", ringing, at(265)});
    const CommandOutcome ended = bridgeOnce(calls);
    EXPECT_EQ(linesWith(ended.out, "Recorded incoming call from +6591234569").size(), 1u)
        << ended.out;
    std::vector<std::string> three = two;
    three.push_back(historyRow("+6591234569", kStart + 200, 60, false));
    EXPECT_EQ(historyRows(device), three);
}

TEST(GnomeCallsBridgeTest, PruningTheHistoryDoesNotBringTheCallsBack) {
    TestDevice device;
    GnomeCalls calls(device);
    calls.call("+6591234567", true, at(0), at(1), at(61));
    bridgeOnce(calls);
    // Pruning to 0 empties the history while the call stays in the store. The next pass finds no
    // matching row in the history, so what was already brought over has to be remembered apart
    // from the history rows.
    ASSERT_EQ(tollphone({"history", "--prune", "0"}).status, 0);
    ASSERT_TRUE(historyRows(device).empty());
    EXPECT_EQ(bridgeOnce(calls).out, "");
    EXPECT_TRUE(historyRows(device).empty());
}

// An id by itself cannot tell whether a call is new. Deleted rows must not upset the next pass,
// and an id seen before must not hide a different call that now bears it.
TEST(GnomeCallsBridgeTest, RowsThatGnomeCallsDeletesOrWhoseIdItGivesAgainChangeNothing) {
    TestDevice device;
    GnomeCalls calls(device);
    calls.call("+6591234561", true, at(0), at(1), at(11));
    const std::string second = calls.call("+6591234562", true, at(100), at(101), at(111));
    const std::string third = calls.call("+6591234563", true, at(200), at(201), at(211));
    bridgeOnce(calls);
    calls.write({"delete", third});
    calls.write({"delete", second});
    EXPECT_EQ(bridgeOnce(calls).out, "");
    // A later call under an id given again (the store was restored, or its
    // counter reset): a new call all the same.
    TestDevice::exec(calls.path(),
                     "INSERT INTO calls (id, target, inbound, start, answered, "
                     "\"end\", protocol) VALUES (" +
                         second + ", '+6591234564', 0, '" + at(300) + "', '" + at(301) + "', '" +
                         at(331) + "', 'tel')");
    calls.call("+6591234565", false, at(400), at(402), at(412));
    const CommandOutcome outcome = bridgeOnce(calls);
    EXPECT_EQ(linesWith(outcome.out, "Recorded ").size(), 2u) << outcome.out;
    EXPECT_EQ(historyRows(device).size(), 5u);
    // Index 3 is the first row after the three of the first pass, the call under the reused id.
    // Answered at 301 and ended at 331, it lasts 30 seconds.
    EXPECT_EQ(historyRows(device)[3], historyRow("+6591234564", kStart + 300, 30, true));
}

TEST(GnomeCallsBridgeTest, ACallTheHistoryAlreadyHoldsIsNotAddedAgain) {
    TestDevice device;
    // The same call as the one in the store, with the same start and the same 60 seconds, but with
    // spaces in the number. The match must therefore not hang on how the number is written.
    device.addCall("+65 9123 4567", kStart, 60, false);
    GnomeCalls calls(device);
    calls.call("+6591234567", true, at(0), at(1), at(61));
    EXPECT_EQ(bridgeOnce(calls).out, "");
    EXPECT_EQ(historyRows(device).size(), 1u);
}

// Stores of the Librem 5 and PureOS of 2019: a time never set is the epoch.
TEST(GnomeCallsBridgeTest, TheEpochOfOldLibgomStoresIsATimeNeverSet) {
    TestDevice device;
    GnomeCalls calls(device, true);
    // The fixture stores the "-" as 1970 here. Read as a real time of answering, it would make
    // this call more than fifty years long instead of 0 seconds.
    calls.call("+6591234567", true, at(0), "-", at(30));
    calls.call("+6591234568", false, at(100), at(104), at(164));
    const std::string ringing = calls.write({"start", "+6591234569", "in", "tel", at(200)});
    // Makes sure that the store really holds the epoch as the end of the one unfinished call.
    // Without this the test could pass on a store in the new format and prove nothing about the
    // old one.
    ASSERT_EQ(TestDevice::queryInt(calls.path(),
                                   "SELECT count(*) FROM calls WHERE \"end\" LIKE "
                                   "'1970-01-01T00:00:00%'"),
              1);

    // The second pass shows that the open call stays silent and unrecorded for as long as its end
    // is the epoch, and that the two finished ones are not added twice.
    for (int pass = 0; pass < 2; ++pass) {
        const CommandOutcome outcome = bridgeOnce(calls);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "") << "pass " << pass;
    }
    EXPECT_EQ(historyRows(device),
              (std::vector<std::string>{historyRow("+6591234567", kStart, 0, false),
                                        historyRow("+6591234568", kStart + 100, 60, true)}));

    // This call ends without having been answered, so its time of answering is still the epoch and
    // its length must come out as 0, not as the 15 seconds since it started.
    calls.write({"end", ringing, at(215)});
    EXPECT_EQ(linesWith(bridgeOnce(calls).out, "Recorded incoming call from +6591234569").size(),
              1u);
    EXPECT_EQ(historyRows(device).back(), historyRow("+6591234569", kStart + 200, 0, false));
}

// Only calls of the phone network are the phone's minutes; VoIP calls are
// left out and told, and recorded when asked for.
struct ProtocolCase {
    const char* name;
    // Puts one call into the store, the same in each case: +6591234567, incoming, 600 seconds
    // long. The cases differ in how the protocol is stored, so one expected row serves them all.
    std::function<void(const GnomeCalls&)> write;
    bool recordedByDefault;
};

class GnomeCallsProtocolTest : public ::testing::TestWithParam<ProtocolCase> {};

// Two passes run over the same store, the second with --include-voip. A VoIP call left out by the
// first must not be marked as dealt with, or the second could not record it; a call recorded by
// the first must not be recorded again.
TEST_P(GnomeCallsProtocolTest, OnlyPhoneCallsAreRecordedUnlessVoipIsAskedFor) {
    const ProtocolCase& c = GetParam();
    TestDevice device;
    GnomeCalls calls(device);
    c.write(calls);
    const std::vector<std::string> recorded{historyRow("+6591234567", kStart, 600, false)};

    const CommandOutcome first = bridgeOnce(calls);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    if (c.recordedByDefault) {
        EXPECT_EQ(historyRows(device), recorded);
        EXPECT_EQ(linesWith(first.out, "Left out").size(), 0u) << first.out;
    } else {
        EXPECT_TRUE(historyRows(device).empty());
        EXPECT_EQ(linesWith(first.out, "Left out 1 VoIP call (--include-voip records them)").size(),
                  1u)
            << first.out;
    }

    const CommandOutcome withVoip = bridgeOnce(calls, true);
    EXPECT_EQ(withVoip.status, 0) << withVoip.err;
    EXPECT_EQ(linesWith(withVoip.out, "Left out").size(), 0u) << withVoip.out;
    // Both kinds of case end with the same single row: added by this pass for the VoIP ones, left
    // alone by it for the others.
    EXPECT_EQ(historyRows(device), recorded);
}

std::function<void(const GnomeCalls&)> ofProtocol(std::string protocol) {
    // The protocol is captured by value because the returned function runs long after the
    // parameter is gone. Answered at 5 and ended at 605 gives the 600 seconds that the test
    // expects.
    return [protocol](const GnomeCalls& calls) {
        calls.call("+6591234567", true, at(0), at(5), at(605), protocol);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, GnomeCallsProtocolTest,
    ::testing::Values(ProtocolCase{"Tel", ofProtocol("tel"), true},
                      ProtocolCase{"Sip", ofProtocol("sip"), false},
                      ProtocolCase{"Sips", ofProtocol("sips"), false},
                      ProtocolCase{"NoneSet",
                                   [](const GnomeCalls& calls) {
                                       // The call is stored as sip first and its protocol taken
                                       // away afterwards, so the expected recording can only come
                                       // from the empty value: no protocol counts as a phone call.
                                       ofProtocol("sip")(calls);
                                       TestDevice::exec(calls.path(),
                                                        "UPDATE calls SET protocol = NULL");
                                   },
                                   true},
                      ProtocolCase{"AStoreWithoutTheColumn",
                                   [](const GnomeCalls& calls) {
                                       // The table is made by hand without a protocol column. Such
                                       // a store must be read as one of phone calls and not
                                       // refused, unlike a store that lacks the column end.
                                       TestDevice::exec(
                                           calls.path(),
                                           "CREATE TABLE 'calls' ('id' INTEGER PRIMARY KEY "
                                           "AUTOINCREMENT, 'target' TEXT, 'inbound' INTEGER, "
                                           "'start' BLOB, 'answered' BLOB, 'end' BLOB);"
                                           "INSERT INTO calls (target, inbound, start, answered, "
                                           "\"end\") VALUES ('+6591234567', 1, '" +
                                               at(0) + "', '" + at(5) + "', '" + at(605) + "')");
                                   },
                                   true}),
    CaseName());

// The same store imported at once: what was left out is in the report line,
// and a second import adds what was asked for only.
TEST(GnomeCallsImportTest, AddsThePhoneCallsOnceAndTellsTheVoipCallsLeftOut) {
    TestDevice device;
    GnomeCalls calls(device, true);
    calls.call("+6591234567", true, at(0), "-", at(30));
    calls.call("sip:alice@example.org", true, at(100), at(101), at(701), "sip");
    calls.call("+6591234568", false, at(800), at(804), at(864));
    // A call still going on appears in none of the numbers of the report: of the four rows two are
    // added, one is left out and this one is passed over in silence.
    calls.write({"start", "+6591234569", "in", "tel", at(900)});
    const std::string file = calls.path().string();

    const CommandOutcome first = tollphone({"import", "gnome-calls", file});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, "Imported " + file +
                             ": added 2 calls, skipped 0 already in the history, could not read "
                             "0; left out 1 VoIP call\n");
    EXPECT_EQ(historyRows(device),
              (std::vector<std::string>{historyRow("+6591234567", kStart, 0, false),
                                        historyRow("+6591234568", kStart + 800, 60, true)}));

    // The two phone calls of the first import are now counted as skipped and the VoIP call is
    // added. With nothing left out, the part of the line after the semicolon goes away too.
    const CommandOutcome withVoip = tollphone({"import", "gnome-calls", file, "--include-voip"});
    EXPECT_EQ(withVoip.status, 0) << withVoip.err;
    EXPECT_EQ(withVoip.out,
              "Imported " + file +
                  ": added 1 call, skipped 2 already in the history, could not read 0\n");
    EXPECT_EQ(historyRows(device).size(), 3u);
}

TEST(GnomeCallsBridgeTest, SipAddressesAndWithheldCallersAreRecordedAsTheyAre) {
    TestDevice device("6.1");
    GnomeCalls calls(device);
    calls.call("sip:bob@example.org", false, at(0), at(2), at(32), "sip");
    // An empty target is a caller who withheld the number. The row keeps the empty number and is
    // not treated as one that cannot be read.
    calls.call("", true, at(100), at(101), at(111));
    bridgeOnce(calls, true);
    EXPECT_EQ(historyRows(device),
              (std::vector<std::string>{historyRow("sip:bob@example.org", kStart, 30, true, "6.1"),
                                        historyRow("", kStart + 100, 10, false, "6.1")}));
}

TEST(GnomeCallsBridgeTest, AStoreGnomeCallsHasOnlyJustMadeHoldsNoCallYet) {
    TestDevice device;
    GnomeCalls calls(device);
    // There is a database but no table calls in it yet, which must pass as an empty store, with
    // status 0 and no message. The damage case AnotherTable is the counterpart: there a foreign
    // table makes the missing calls an error.
    TestDevice::exec(calls.path(), "CREATE TABLE _gom_version (version INTEGER)");
    const CommandOutcome outcome = bridgeOnce(calls);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "");
}

TEST(GnomeCallsBridgeTest, AStoreInUtf16IsReadToo) {
    TestDevice device;
    GnomeCalls calls(device);
    TestDevice::exec(calls.path(),
                     "PRAGMA encoding = 'UTF-16le';"
                     "CREATE TABLE 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT, 'target' "
                     "TEXT, 'inbound' INTEGER, 'start' BLOB, 'answered' BLOB, 'end' BLOB, "
                     "'protocol' TEXT);"
                     "INSERT INTO calls (target, inbound, start, answered, \"end\", protocol) "
                     "VALUES ('+65 9123 4567', 1, '" +
                         at(0) + "', '" + at(1) + "', '" + at(61) + "', 'tel')");
    const CommandOutcome outcome = bridgeOnce(calls);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(historyRows(device),
              std::vector<std::string>{historyRow("+65 9123 4567", kStart, 60, false)});
}

// Damaged stores: one clear line and the history as it was.
struct BridgeDamageCase {
    const char* name;
    std::function<void(const GnomeCalls&)> damage;
    int status;  // 1: the store cannot be read; 0: a row cannot
    // A piece of the error line, which must be found in exactly one line of the error output.
    const char* message;
};

// The seed is fixed, so each run gets the same bytes and a failure can be repeated. Unsigned
// arithmetic wraps by definition, and the byte is taken from bit 16 up because the low bits of
// such a generator repeat in short cycles.
std::string garbage(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned seed = 3;
    for (char& c : bytes) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Starts from a sound call, answered at 1 and ended at 61, and spoils what the case names, so one
// cause stands behind the message. The text goes into the SQL as it is: it needs its own quotes,
// and end needs double ones. The store has one row, hence the "row 1" in the messages.
std::function<void(const GnomeCalls&)> changed(std::string set) {
    return [set](const GnomeCalls& calls) {
        calls.call("+6591234567", true, at(0), at(1), at(61));
        TestDevice::exec(calls.path(), "UPDATE calls SET " + set);
    };
}

class GnomeCallsDamageTest : public ::testing::TestWithParam<BridgeDamageCase> {};

TEST_P(GnomeCallsDamageTest, EndsWithAClearLineAndTheHistoryUnchanged) {
    const BridgeDamageCase& c = GetParam();
    TestDevice device;
    // The history needs a call of its own beforehand, so that there is a file whose bytes can be
    // compared and not merely an absent one.
    device.addCall("+6590000000", kStart - 1000, 42, true);
    const std::string before = fileBytes(device.historyPath());
    GnomeCalls calls(device);
    c.damage(calls);
    const CommandOutcome outcome = bridgeOnce(calls);
    EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
    EXPECT_EQ(linesWith(outcome.err, c.message).size(), 1u) << outcome.err;
    EXPECT_TRUE(onlyToolLines(outcome.err)) << outcome.err;
    // Keeps a message from repeating a stored value in full; the case with a target of 100 million
    // characters would fail here.
    EXPECT_LT(outcome.err.size(), 400u) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(fileBytes(device.historyPath()) == before) << "the history changed";
}

// In the cases of bad times the other columns are chosen so that the wanted check is the one that
// speaks. A start in 2100 needs its end moved there as well, or the call would end before it
// starts. An end of 05:00 lies before both the start and the answering, and the message must name
// the start.
INSTANTIATE_TEST_SUITE_P(
    Damage, GnomeCallsDamageTest,
    ::testing::Values(
        BridgeDamageCase{"GarbageBytes",
                         [](const GnomeCalls& calls) {
                             std::ofstream(calls.path(), std::ios::binary) << garbage(8192);
                         },
                         1, "records.db: not an SQLite database"},
        BridgeDamageCase{
            "CutOff",
            [](const GnomeCalls& calls) {
                std::string sql =
                    "CREATE TABLE calls (id INTEGER PRIMARY KEY, target TEXT, inbound "
                    "INTEGER, start BLOB, answered BLOB, \"end\" BLOB, protocol TEXT);";
                // The 3000 rows make the file span many pages, so that cutting it in half takes
                // whole pages of data away. From i = 645 on the times wrap past midnight under the
                // same date, which does not matter, as the store cannot be read anyway.
                for (int i = 0; i < 3000; ++i) {
                    sql +=
                        "INSERT INTO calls (target, inbound, start, answered, "
                        "\"end\") VALUES ('+6591234567', 1, '" +
                        at(i * 100) + "', '" + at(i * 100 + 1) + "', '" + at(i * 100 + 61) + "');";
                }
                // One transaction around the inserts saves a commit for every row.
                TestDevice::exec(calls.path(), "BEGIN;" + sql + "COMMIT;");
                // The first half keeps the file header, so SQLite still takes it for a database
                // and reports it as malformed. That is a different message from the one for
                // garbage bytes.
                std::filesystem::resize_file(calls.path(),
                                             std::filesystem::file_size(calls.path()) / 2);
            },
            1, "records.db: damaged (database disk image is malformed)"},
        BridgeDamageCase{"AnotherTable",
                         [](const GnomeCalls& calls) {
                             TestDevice::exec(calls.path(), "CREATE TABLE contacts (id INTEGER)");
                         },
                         1, "no table calls: not a call history of GNOME Calls"},
        BridgeDamageCase{
            "AnEndlessViewNamedCalls",
            [](const GnomeCalls& calls) {
                // The view has the right name and columns, but its recursion has no end, so
                // reading it to the last row would never finish. What kind of object calls is must
                // be looked up before any row is asked for.
                TestDevice::exec(calls.path(),
                                 "CREATE VIEW calls (id, target, inbound, start, answered, "
                                 "\"end\", protocol) AS WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                                 "ALL SELECT i + 1 FROM n) SELECT i, '+6591234567', 1, "
                                 "'2026-03-05T06:05:09Z', NULL, '2026-03-05T06:06:09Z', 'tel' "
                                 "FROM n");
            },
            1, "records.db: calls is a view, no table: not a call history of GNOME Calls"},
        BridgeDamageCase{"NoEndColumn",
                         [](const GnomeCalls& calls) {
                             // Without the end a finished call cannot be told from one going on,
                             // so the whole store is refused with status 1, not row by row.
                             TestDevice::exec(calls.path(),
                                              "CREATE TABLE calls (id INTEGER, target "
                                              "TEXT, inbound INTEGER, start TEXT, "
                                              "answered TEXT)");
                         },
                         1, "table calls has no column end"},
        BridgeDamageCase{"StartNotATime", changed("start = 'yesterday'"), 0,
                         "row 1: start 'yesterday' is not an ISO 8601 time with its offset"},
        BridgeDamageCase{"StartWithoutOffset", changed("start = '2026-03-05T06:05:09'"), 0,
                         "row 1: start '2026-03-05T06:05:09' is not an ISO 8601 time"},
        BridgeDamageCase{"EndNotATime", changed("\"end\" = 42"), 0,
                         "row 1: end '42' is not an ISO 8601 time with its offset"},
        BridgeDamageCase{"AnsweredAfterTheEnd", changed("answered = '2026-03-05T07:00:00Z'"), 0,
                         "row 1: the call ends before it was answered"},
        BridgeDamageCase{"EndBeforeTheStart", changed("\"end\" = '2026-03-05T05:00:00Z'"), 0,
                         "row 1: the call ends before it starts"},
        BridgeDamageCase{"StartBefore1970",
                         changed("start = '1969-12-31T23:59:59Z', answered = NULL"), 0,
                         "row 1: date 1969-12-31 23:59:59 UTC is before 1970"},
        BridgeDamageCase{"StartFarInTheFuture",
                         changed("start = '2100-01-01T00:00:00Z', answered = NULL, \"end\" = "
                                 "'2100-01-01T00:01:00Z'"),
                         0, "is after 2038-01-19 03:14:07 UTC"},
        BridgeDamageCase{"InboundNotANumber", changed("inbound = 'yes'"), 0,
                         "row 1: inbound 'yes' is not 0 or 1"},
        BridgeDamageCase{"TargetNotUtf8", changed("target = X'2b36359a'"), 0, "is not UTF-8 text"},
        BridgeDamageCase{"ATargetOf100MB",
                         changed("target = replace(hex(zeroblob(50000000)), '0', '7')"), 0,
                         "row 1: a number longer than the 256 bytes the history keeps"}),
    CaseName());

// The bridge as the systemd unit runs it: a process that waits for the
// store, records calls as they end and stops on SIGTERM.
TEST(GnomeCallsBridgeProcessTest, RecordsCallsAsTheyEndAndStopsOnSigterm) {
    TestDevice device;
    GnomeCalls calls(device);
    // The bridge starts while the store does not exist yet; GnomeCalls has made just its
    // directory. Without --once it stays running and has to notice the file when it appears.
    ChildProcess bridge(ChildProcess::binary("tollphone"),
                        {"bridge", "gnome-calls", calls.path().string()});
    ASSERT_TRUE(bridge.waitFor([&] {
        return bridge.output().find("Waiting for ") != std::string::npos;
    })) << bridge.output()
        << bridge.errors();
    // Times relative to the clock give 60 seconds from the answer to the end. The call must wait
    // until the bridge has said that it is waiting, or the store might be there at its start and
    // the waiting go untested.
    calls.call("+6591234567", true, "now-70", "now-65", "now-5");
    ASSERT_TRUE(bridge.waitFor([&] { return historyRows(device).size() == 1; }))
        << bridge.output() << bridge.errors();
    const std::string started = calls.write({"start", "+6591234568", "out", "tel", "now"});
    calls.write({"end", started, "now"});
    ASSERT_TRUE(bridge.waitFor([&] { return historyRows(device).size() == 2; }))
        << bridge.output() << bridge.errors();
    // The row in the history and the line in the output are separate writes, so seeing the second
    // row does not mean that its line has arrived. It gets a wait of its own.
    EXPECT_TRUE(bridge.waitFor([&] { return linesWith(bridge.output(), "Recorded ").size() == 2; }))
        << bridge.output();
    bridge.signal(SIGTERM);
    EXPECT_EQ(bridge.waitForExit(), 0);
    EXPECT_NE(bridge.output().find("Stopped.\n"), std::string::npos) << bridge.output();
    EXPECT_EQ(bridge.errors(), "");
}

// A live bridge tells each VoIP call it leaves out once, not on every pass.
TEST(GnomeCallsBridgeProcessTest, EachVoipCallLeftOutIsToldOnce) {
    TestDevice device;
    GnomeCalls calls(device);
    calls.call("sip:alice@example.org", true, "now-700", "now-695", "now-95", "sip");
    ChildProcess bridge(ChildProcess::binary("tollphone"),
                        {"bridge", "gnome-calls", calls.path().string()});
    ASSERT_TRUE(bridge.waitFor([&] {
        return linesWith(bridge.output(), "Left out 1 VoIP call").size() == 1;
    })) << bridge.output()
        << bridge.errors();
    // A phone call makes the bridge read the store again while the VoIP row is still in it. Its
    // arrival in the history shows that such a pass took place.
    calls.call("+6591234567", true, "now-70", "now-65", "now-5");
    ASSERT_TRUE(bridge.waitFor([&] { return historyRows(device).size() == 1; }))
        << bridge.output() << bridge.errors();
    // The second VoIP call must be told with a count of 1 again: the line counts the calls newly
    // left out, not those left out so far.
    calls.call("sips:bob@example.org", false, "now-40", "now-38", "now-8", "sips");
    EXPECT_TRUE(bridge.waitFor([&] {
        return linesWith(bridge.output(), "Left out 1 VoIP call").size() == 2;
    })) << bridge.output();
    bridge.signal(SIGTERM);
    EXPECT_EQ(bridge.waitForExit(), 0);
    // Counted after the process has ended, when no further line can come, so a repeat that arrived
    // late is caught too.
    EXPECT_EQ(linesWith(bridge.output(), "Left out ").size(), 2u) << bridge.output();
    EXPECT_EQ(historyRows(device).size(), 1u);
    EXPECT_EQ(bridge.errors(), "");
}

// A store in rollback mode (libgom makes it so before it turns it to WAL) is
// read once it has not changed for a while, not while it may be being made.
TEST(GnomeCallsBridgeProcessTest, AStoreNotInWalModeIsReadOnceItHasSettled) {
    TestDevice device;
    GnomeCalls calls(device);
    ChildProcess bridge(ChildProcess::binary("tollphone"),
                        {"bridge", "gnome-calls", calls.path().string()});
    ASSERT_TRUE(bridge.waitFor([&] {
        return bridge.output().find("Waiting for ") != std::string::npos;
    })) << bridge.errors();
    // Nothing touches the store after this. The bridge must come back to it by itself once it has
    // settled, as no later change will prompt it.
    TestDevice::exec(calls.path(),
                     "CREATE TABLE 'calls' ('id' INTEGER PRIMARY KEY AUTOINCREMENT, 'target' "
                     "TEXT, 'inbound' INTEGER, 'start' BLOB, 'answered' BLOB, 'end' BLOB, "
                     "'protocol' TEXT);"
                     "INSERT INTO calls (target, inbound, start, answered, \"end\", protocol) "
                     "VALUES ('+6591234567', 1, '" +
                         at(0) + "', '" + at(1) + "', '" + at(61) + "', 'tel')");
    EXPECT_TRUE(bridge.waitFor([&] { return historyRows(device).size() == 1; }))
        << bridge.output() << bridge.errors();
    EXPECT_EQ(bridge.errors(), "");
}

TEST(GnomeCallsBridgeProcessTest, AFinishedCallReachesTheBadgeThroughTheDaemon) {
    TestDevice device;
    GnomeCalls calls(device);
    DaemonProcess daemon(device.root(), "Asia/Singapore");
    // The daemon has to be watching before the call reaches the history, so that the badge shows a
    // change it noticed and not what it found when it started.
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    ChildProcess bridge(ChildProcess::binary("tollphone"),
                        {"bridge", "gnome-calls", calls.path().string()});
    ASSERT_TRUE(bridge.waitFor([&] {
        return bridge.output().find("Bridging ") != std::string::npos;
    })) << bridge.errors();
    // Answered 125 and ended 5 seconds ago makes the 120 seconds that the badge must show; the 5
    // seconds of ringing are not counted.
    calls.call("+6591234567", false, "now-130", "now-125", "now-5");
    EXPECT_TRUE(badgeBecomes(daemon, minutesUsed(120))) << bridge.output() << bridge.errors();
}

// The calls GNOME Calls kept while the bridge was not running, 3 to 5 days
// old, brought into the history of a device whose daemon copied a call of
// today: the daemon copies each into the call store once.
TEST(GnomeCallsBridgeProcessTest, ABacklogOfCallsDaysOldReachesTheStoreThroughTheDaemonOnce) {
    TestDevice device;
    GnomeCalls calls(device);
    DaemonProcess daemon(device.root(), "UTC");
    ASSERT_TRUE(daemon.waitUntilWaiting()) << daemon.output();
    // A call of each direction today.
    for (const char* direction : {"--incoming", "--outgoing"}) {
        const ChildProcess::Finished today =
            ChildProcess::run(ChildProcess::binary("tollphone"),
                              {"call", "+6591234500", "--duration", "30", direction});
        ASSERT_EQ(today.status, 0) << today.err;
    }
    ASSERT_TRUE(daemon.waitFor([&] { return device.storeRows().size() == 2; })) << daemon.output();
    ASSERT_TRUE(daemon.waitUntilIdle());

    constexpr int kDay = 24 * 60 * 60;
    for (int days = 5; days >= 3; --days) {
        for (int i = 0; i < 2; ++i) {
            // Two calls a day, the second an hour later. With days = 5 they start 432000 and
            // 428400 seconds ago, have numbers ending in 50 and 51, and last (start - 5) - (start
            // - 65 - 5) = 65 seconds. The lengths are 65, 64 and 63 by day, and the numbers all
            // differ, so a mixed-up or doubled row shows.
            const int start = days * kDay - i * 3600;
            calls.call("+65912345" + std::to_string(10 * days + i), i == 0,
                       "now-" + std::to_string(start), "now-" + std::to_string(start - 5),
                       "now-" + std::to_string(start - 65 - days));
        }
    }
    const ChildProcess::Finished bridged =
        ChildProcess::run(ChildProcess::binary("tollphone"),
                          {"bridge", "gnome-calls", calls.path().string(), "--once"});
    ASSERT_EQ(bridged.status, 0) << bridged.err;

    // What the history now holds is what the store must hold, once.
    std::vector<std::string> expected;
    // The "now" times are resolved in the fixture process, so the test does not know the exact
    // starts. It takes them from the history instead, whose rows hold number, start, length and
    // direction between bars, and writes each in the form of the store.
    for (const std::string& row : historyRows(device)) {
        std::vector<std::string> fields;
        std::stringstream in(row);
        for (std::string field; std::getline(in, field, '|');) {
            fields.push_back(field);
        }
        expected.push_back(
            storeRow(fields[0], std::stoll(fields[1]), std::stoll(fields[2]), fields[3] != "0"));
    }
    // Two calls of today and six of the backlog. This keeps a short history from making the
    // comparison below pass with calls missing.
    ASSERT_EQ(expected.size(), 8u);
    // At least as many, not exactly as many: extra copies end the wait as well and are then
    // reported by the comparison of the rows.
    EXPECT_TRUE(daemon.waitFor([&] { return device.storeRows().size() >= expected.size(); }))
        << device.storeRows().size() << " of " << expected.size() << " calls copied";
    ASSERT_TRUE(daemon.waitUntilIdle());
    // Both sides are sorted because the backlog was copied after the calls of today, so the order
    // of the rows is not what is tested.
    EXPECT_EQ(sorted(device.storeRows()), sorted(expected));
    // The count must be taken before the history is touched. Taken afterwards it could already
    // include that event, and the wait for one more would not be met.
    const std::size_t done = daemon.eventsDone();
    touchHistory(device.historyPath());
    ASSERT_TRUE(daemon.waitForEventsDone(done + 1));
    ASSERT_TRUE(daemon.waitUntilIdle());
    // The daemon has now handled another event with no new call behind it, and the same eight rows
    // must still be there once each.
    EXPECT_EQ(sorted(device.storeRows()), sorted(expected));
}

}  // namespace

}  // namespace tollmeter::test
