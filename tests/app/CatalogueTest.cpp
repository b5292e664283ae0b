/*
 * Checks the message catalogues first as files and then in the running application. The first part
 * parses the template and each .po file and compares their keys; the rest sets a language for the
 * whole process, launches the application on a device with long and unusual data, and walks its
 * screens. The German walks gather the texts they meet and take the known German words out of
 * them; the other tests ask the toolkit which texts it cut off. The language must be set before
 * the launch and put back after the application has ended, and the walks that clear or break the
 * call store do so last.
 */
#include <gtest/gtest.h>

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/AboutViewController.h"
#include "app/DateViewController.h"
#include "app/RootViewController.h"
#include "engine/CallCsv.h"
#include "platform/Localization.h"
#include "platform/SqliteFailure.h"
#include "preferences/ExcludedPersonSelectViewController.h"
#include "preferences/ExcludedViewController.h"
#include "preferences/PeriodSelectController.h"
#include "preferences/PreferencesViewController.h"
#include "reports/CallDetailViewController.h"
#include "reports/ChartViewController.h"
#include "reports/FullPieView.h"
#include "reports/PlanComparisonViewController.h"
#include "reports/RecordViewController.h"
#include "reports/ReportViewController.h"
#include "settings/SettingsCodes.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/MailStandIn.h"
#include "tests/support/ScopedCatalogue.h"
#include "tests/support/TestDevice.h"
#include "toolkit/MFMailComposeViewController.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIButton.h"
#include "toolkit/UILabel.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UIProgressHUD.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewController.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

// Each way a read of the call store can fail that the notice tells apart,
// and (`withOther`) one it names by SQLite's own words.
std::vector<SqliteFailure> readFailures(bool withOther) {
    // Each code is paired with the English words SQLite uses for it, which the tests also use to
    // name the step in a failure message.
    std::vector<SqliteFailure> failures{{SQLITE_BUSY, "database is locked"},
                                        {SQLITE_CORRUPT, "database disk image is malformed"},
                                        {SQLITE_IOERR_READ, "disk I/O error"},
                                        {SQLITE_CANTOPEN, "unable to open database file"},
                                        {SQLITE_NOMEM, "out of memory"}};
    // This failure is shown with SQLite's own English words, so the German walk leaves it out: it
    // would be reported as untranslated. The walk that only checks for cut texts includes it.
    if (withOther) {
        failures.push_back({SQLITE_MISMATCH, "datatype mismatch"});
    }
    return failures;
}

using test::localTime;
using test::TestDevice;
using ui::UITestSupport;

// --- The catalogues -------------------------------------------------------------------

struct CatalogueEntry {
    // Empty when the catalogue has the key but no translation yet.
    std::string translation;
    // Set by a "#, fuzzy" flag line. The completeness test treats such an entry as untranslated.
    bool fuzzy = false;
};

// The entries of a .po or .pot file, by English text (the header entry left
// out). Strings may run over several lines; \n, \t, \" and \\ are unescaped.
std::map<std::string, CatalogueEntry> readCatalogue(const std::filesystem::path& path) {
    // Reads line by line and builds one entry at a time in id, text, context and fuzzy. An entry
    // is stored when the next one begins, at a blank line or at the end of the file. A file that
    // cannot be opened gives an empty map, so callers check that they got something.
    std::map<std::string, CatalogueEntry> entries;
    std::ifstream in(path);
    std::string line;
    std::string id;
    std::string text;
    std::string context;
    // The string that a following line of bare quoted text extends: id after msgid, text after
    // msgstr, and null outside an entry, where such a line is ignored.
    std::string* target = nullptr;
    bool fuzzy = false;
    bool inEntry = false;
    // Stores the entry in progress, if there is one, and resets the state for the next. The header
    // has an empty msgid and is dropped here by the test on id. Because everything is reset, a
    // caller that has already read a flag or a context for the next entry must keep it across the
    // call.
    auto finish = [&] {
        if (inEntry && !id.empty()) {
            entries[id] = {text, fuzzy};
        }
        id.clear();
        context.clear();
        text.clear();
        target = nullptr;
        fuzzy = false;
        inEntry = false;
    };
    // Takes what stands between the first and the last quote of a line, so the keyword before it
    // need not be cut off. The line must contain quotes. An escaped quote inside the text is no
    // problem, since the search for the end runs from the right.
    auto unquote = [](const std::string& quoted) {
        std::string out;
        const auto first = quoted.find('"');
        const auto last = quoted.rfind('"');
        for (auto i = first + 1; i < last; ++i) {
            if (quoted[i] == '\\' && i + 1 < last) {
                const char next = quoted[++i];
                // n and t become newline and tab; after any other backslash the next character
                // stands for itself, which covers the escaped quote and the escaped backslash.
                out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else {
                out += quoted[i];
            }
        }
        return out;
    };
    // Lines that match no branch are passed over, among them ordinary comments and obsolete
    // entries, which begin with "#~".
    while (std::getline(in, line)) {
        // The flag line stands before the msgctxt or msgid it belongs to. The blank line between
        // entries has closed the previous entry by then, so the flag cannot land on the wrong one.
        if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos) {
            fuzzy = true;
        } else if (line.rfind("msgctxt ", 0) == 0) {
            // finish() clears the flag, which was read for the entry that begins here, so it is
            // carried over. The context is set after the call for the same reason.
            const bool keepFuzzy = fuzzy;
            finish();
            fuzzy = keepFuzzy;
            context = unquote(line);
        } else if (line.rfind("msgid ", 0) == 0) {
            // Flag and context both belong to the entry that starts here, and finish() would clear
            // them while closing the one before.
            const bool keepFuzzy = fuzzy;
            const std::string keepContext = context;
            finish();
            fuzzy = keepFuzzy;
            inEntry = true;
            // A text of a context is its own entry, as gettext keeps it.
            id = keepContext.empty() ? unquote(line) : keepContext + '\004' + unquote(line);
            // A long text is written as an empty msgid followed by quoted lines: msgid "" and then
            // "Hello " and "world" add up to "Hello world". Whether the id is really empty, as in
            // the header, is known only once the entry is finished.
            target = &id;
        } else if (line.rfind("msgstr ", 0) == 0) {
            text = unquote(line);
            target = &text;
        } else if (!line.empty() && line[0] == '"' && target != nullptr) {
            *target += unquote(line);
        } else if (line.empty()) {
            finish();
        }
    }
    // The last entry has no blank line after it when the file ends with its text, so it is closed
    // here.
    finish();
    return entries;
}

std::filesystem::path catalogueFolder() {
    // The folder in the source tree, not the compiled catalogues, so the comparison of the files
    // also works where no catalogue has been built.
    return std::filesystem::path(TOLLMETER_SOURCE_RESOURCES) / "po";
}

std::vector<std::filesystem::path> translations() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(catalogueFolder())) {
        // Leaves out the template, whose extension is .pot.
        if (entry.path().extension() == ".po") {
            files.push_back(entry.path());
        }
    }
    // A directory is listed in no fixed order; sorting keeps the order of the checks and of the
    // parameterised tests the same on each machine.
    std::sort(files.begin(), files.end());
    return files;
}

// Every text of the template is translated in every catalogue, and no
// catalogue has texts the template lacks.
TEST(CatalogueTest, EveryCatalogueTranslatesEveryTextOfTheTemplate) {
    const auto keys = readCatalogue(catalogueFolder() / "tollmeter.pot");
    // A template that was not found or was misread would give no keys, and the loops below would
    // then pass without checking anything.
    ASSERT_GT(keys.size(), 50u);
    const auto files = translations();
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // The two loops look in opposite directions: the first finds template texts that an entry
        // lacks or only has as a fuzzy one, the second finds leftovers in the catalogue that the
        // template no longer has.
        const auto entries = readCatalogue(file);
        for (const auto& [english, entry] : keys) {
            const auto found = entries.find(english);
            if (found == entries.end()) {
                ADD_FAILURE() << "no entry for \"" << english << "\"";
            } else if (found->second.translation.empty() || found->second.fuzzy) {
                ADD_FAILURE() << "no translation of \"" << english << "\"";
            }
        }
        for (const auto& [english, entry] : entries) {
            EXPECT_TRUE(keys.count(english) == 1)
                << "\"" << english << "\" is not in tollmeter.pot";
        }
    }
}

// --- The screens in German -------------------------------------------------------------

// Texts that are the same in every language.
const char* const kSameInEveryLanguage[] = {
    "Voxtally",  // the product's name, never looked up
    "hrs",       // part of the fixed form of a weekly window ("Mo 0900 hrs")
    "m", "s",    // minutes and seconds of the charts' times ("75m 30s")
};

// The process in a catalogue's language ("en": the system's own English
// texts), whether or not the machine has its locale: the catalogue of the
// build, the language's usual country for ICU's default locale and the
// locale variables (de_DE for "de").
class LanguageEnvironment {
public:
    // Sets two separate things, since gettext goes by the environment variables and ICU by its own
    // default locale. LC_ALL outranks the other locale variables, and LANGUAGE names the
    // catalogue. The old ICU locale is saved before it is replaced, so environments that overlap
    // must end in the reverse order of their making.
    explicit LanguageEnvironment(const std::string& language)
        : m_catalogue({{"LC_MESSAGES", std::nullopt},
                       {"LC_ALL", localeName(language) + ".UTF-8"},
                       {"LANGUAGE", language}}) {
        m_savedIcu = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(localeName(language).c_str()), status);
    }
    ~LanguageEnvironment() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_savedIcu, status);
    }
    LanguageEnvironment(const LanguageEnvironment&) = delete;
    LanguageEnvironment& operator=(const LanguageEnvironment&) = delete;

    // "de_DE" for "de", "en_US" for "en".
    static std::string localeName(const std::string& language) {
        // ICU completes a bare language with its most likely script and country: "de" becomes
        // de_Latn_DE, of which only DE is used. The argument has to be the language alone, because
        // the country is always appended.
        icu::Locale locale(language.c_str());
        UErrorCode status = U_ZERO_ERROR;
        locale.addLikelySubtags(status);
        return language + '_' + locale.getCountry();
    }
    // The system's own English needs no catalogue.
    static bool catalogueBuilt(const std::string& language) {
        // English is the language of the texts in the program itself, so it can run even where no
        // catalogue was compiled.
        return language == "en" || test::ScopedCatalogue::built(language);
    }

private:
    test::ScopedCatalogue m_catalogue;
    icu::Locale m_savedIcu;
};

// The process in German.
class GermanEnvironment : public LanguageEnvironment {
public:
    GermanEnvironment() : LanguageEnvironment("de") {}
    static bool catalogueBuilt() { return LanguageEnvironment::catalogueBuilt("de"); }
};

QString fromIcu(const icu::UnicodeString& text) {
    // Both sides hold UTF-16, so the units are taken as they are. The length is passed because an
    // ICU buffer need not end in a null, and QString makes its own copy.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Every visible one-line label under a view.
void collectLabels(ui::UIView* view, std::vector<ui::UILabel*>& out) {
    // Goes down depth first and appends to out. A hidden view is skipped with everything below it,
    // while an empty label is only left out itself and its subviews are still visited.
    for (const auto& child : view->subviews()) {
        if (child->isHidden()) {
            continue;
        }
        if (auto* label = dynamic_cast<ui::UILabel*>(child.get())) {
            if (!label->text().isEmpty()) {
                out.push_back(label);
            }
        }
        collectLabels(child.get(), out);
    }
}

// A device worth showing: a contact with a long name, a bare number, a call
// whose number the phone did not know, an excluded period and number, a
// quota, and calls long enough to give minutes and seconds.
class ScreenTextTest : public test::LaunchedAppTest {
protected:
    ScreenTextTest() : LaunchedAppTest("Europe/Berlin") {}

    void SetUp() override {
        LaunchedAppTest::SetUp();
        device.addContact("J\u00fcrgen", "Wei\u00df", std::nullopt, {"+49301234567"});
        // The contact and the settings are in place before the launch reads them. The excluded
        // number 5550009 belongs to none of the calls below, so it fills the exclusion list
        // without dropping a call by its number.
        device.seed();
        device.writeSettings({{"callquota", "<integer>200</integer>"},
                              {"eperiodcount", "<integer>1</integer>"},
                              {"eperiod0", "<string>0 9 0 4 17 30</string>"},
                              {"epersoncountNA", "<integer>1</integer>"},
                              {"epersonNA0", "<string>5550009</string>"}});
        // 7505 s is 125 minutes and 5 seconds, so this call has both parts in its shown time. The
        // call with an empty number is the one that appears as unknown.
        device.addCall("+49301234567", localTime(2026, 3, 7, 20), 7505, true);
        device.addCall("5550002", localTime(2026, 3, 8, 20), 300, false);
        device.addCall("", localTime(2026, 3, 9, 20), 20, false);
    }
};

class GermanScreensTest : public ScreenTextTest {
protected:
    void SetUp() override {
        // The check comes before the environment is made. A skip here keeps the test body from
        // running, but GoogleTest still calls TearDown, where german is then null and its reset
        // does nothing.
        if (!GermanEnvironment::catalogueBuilt()) {
            GTEST_SKIP() << "the German catalogue is not built (target `translations`, msgfmt)";
        }
        // German is set before the base SetUp and the later launch, so no screen can be built with
        // texts of another language.
        german = std::make_unique<GermanEnvironment>();
        ScreenTextTest::SetUp();
    }
    void TearDown() override {
        // The base is taken down first, while the process is still German; only then does the old
        // language come back.
        ScreenTextTest::TearDown();
        german.reset();
    }

    // Everything a person reads on the screen now: the labels of the window
    // (alerts and sheets included), the bar's title and back button, and
    // the texts of the alert or sheet on top.
    void collect(const QString& where) {
        // Lets layouts and queued screens settle before the texts are read. The title, the back
        // button, the alert, the sheet and the progress display are asked separately, as each has
        // its own accessor. A text may be noted twice, since the check at the end looks at each
        // distinct text once.
        UITestSupport::processEvents();
        QStringList texts = UITestSupport::labelTexts(delegate.window());
        texts << UITestSupport::navigationTitle(navigation)
              << UITestSupport::backButtonTitle(navigation);
        if (ui::UIAlertView* alert = UITestSupport::currentAlert()) {
            texts << alert->title() << alert->message() << alert->buttonTitles();
        }
        if (ui::UIActionSheet* sheet = UITestSupport::currentActionSheet()) {
            texts << sheet->title() << sheet->buttonTitles();
        }
        if (ui::UIProgressHUD* hud = UITestSupport::currentHUD()) {
            texts << hud->text();
        }
        for (const QString& text : texts) {
            if (!text.isEmpty()) {
                shown.emplace_back(where, text);
            }
        }
    }

    // Expects the main screen to be open and returns to it, so the steps of a walk can follow in
    // any order. An ASSERT inside open leaves only that function: the failure is recorded,
    // whatever screen is then on top is collected, and the walk goes on.
    void openAndCollect(const QString& where, const std::function<void()>& open) {
        open();
        UITestSupport::processEvents();
        collect(where);
        navigation->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
    }

    // The words a German screen may show: the German catalogue's texts, ICU's
    // German month and day names, the device's names and the build's own
    // texts, and what is the same in every language.
    std::vector<QString> germanWords() const {
        // Builds the word list from the source catalogue, so a new translation is accepted without
        // a change here. The result is sorted for untranslatedPart, which depends on that order.
        std::vector<QString> words;
        for (const auto& [english, entry] : readCatalogue(catalogueFolder() / "de.po")) {
            const QString translation = QString::fromStdString(entry.translation);
            words.push_back(translation);
            // A format's words around its placeholders, as they are shown.
            if (translation.contains(QLatin1Char('%'))) {
                // A shown text has values where the format has placeholders, so the whole format
                // would never match. Split at them, a format like "%@ am %d." gives the pieces
                // "am" and ".", which are taken out one by one.
                for (const QString& piece :
                     translation.split(QRegularExpression(QStringLiteral("%[d@]")))) {
                    if (!piece.trimmed().isEmpty()) {
                        words.push_back(piece.trimmed());
                    }
                }
            }
        }
        for (const char* same : kSameInEveryLanguage) {
            words.push_back(QString::fromUtf8(same));
        }
        // Data of the device and fixed texts of the build appear on the screens in the same form
        // in each language.
        words.push_back(QStringLiteral("J\u00fcrgen Wei\u00df"));
        words.push_back(QString::fromStdString(CallCsv::exportPath().string()));
        words.push_back(AboutViewController::ownerNotice());
        UErrorCode status = U_ZERO_ERROR;
        icu::DateFormatSymbols symbols(icu::Locale("de_DE"), status);
        // German can write a name differently in a date and on its own, and shorten it differently
        // too, so all four combinations of context and width are taken.
        for (const auto context :
             {icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE}) {
            for (const auto width :
                 {icu::DateFormatSymbols::WIDE, icu::DateFormatSymbols::ABBREVIATED}) {
                int count = 0;
                const icu::UnicodeString* months = symbols.getMonths(count, context, width);
                for (int i = 0; i < count; ++i) {
                    words.push_back(fromIcu(months[i]));
                }
                // ICU counts weekdays from 1 and leaves element 0 empty, so an empty string gets
                // into the list; untranslatedPart skips it.
                const icu::UnicodeString* days = symbols.getWeekdays(count, context, width);
                for (int i = 0; i < count; ++i) {
                    words.push_back(fromIcu(days[i]));
                }
            }
        }
        int markers = 0;
        const icu::UnicodeString* amPm = symbols.getAmPmStrings(markers);
        for (int i = 0; i < markers; ++i) {
            words.push_back(fromIcu(amPm[i]));
        }
        std::sort(words.begin(), words.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return words;
    }

    // What of a shown text is no German word: the text with every German
    // word taken out, when letters remain.
    static QString untranslatedPart(QString text, const std::vector<QString>& words) {
        for (const QString& word : words) {
            // An empty pattern would match between all the characters and fill the text with
            // spaces.
            if (word.isEmpty()) {
                continue;
            }
            // Matches only where no letter stands directly before or after, so "Info" is not cut
            // out of "Information", which stays whole and is reported. The word is escaped because
            // translations contain characters such as "." and "(" that mean something in a
            // pattern.
            const QRegularExpression whole(QStringLiteral("(?<!\\p{L})") +
                                           QRegularExpression::escape(word) +
                                           QStringLiteral("(?!\\p{L})"));
            // A space takes the word's place, so the neighbours on both sides do not run together
            // into a new word.
            text.replace(whole, QStringLiteral(" "));
        }
        // Digits, signs and spaces belong to no language. "Details: 3" with "Details" taken out
        // leaves ": 3", which has no letter, and the result is empty.
        const bool letters =
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
        return letters ? text.simplified() : QString();
    }

    std::unique_ptr<GermanEnvironment> german;
    std::vector<std::pair<QString, QString>> shown;  // where, text
};

// Walks every screen and every message of the application in German: a
// text shown in English (or any text that is not German) fails, unless it is
// the same in every language.
TEST_F(GermanScreensTest, EveryShownTextIsTranslated) {
    launch();
    // The main screen's table is the hub of the walk: sections 0, 1 and 2 lead to the dates, the
    // filters and the call list.
    ui::UITableView* table = rv->filterTableView();
    collect(QStringLiteral("main screen"));

    ASSERT_TRUE(UITestSupport::tapRow(table, 1, 0));
    collect(QStringLiteral("call type menu"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(3));

    openAndCollect(QStringLiteral("contact screen"),
                   [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 1, 1)); });
    // The call without a number chosen as the filter: "UNKNOWN" on the main
    // screen.
    ASSERT_EQ(rv->state().personArray.size(), 3u);
    // The state is changed directly and not by a tap, so the table has to be told to refresh. The
    // call without a number is the last in the list.
    rv->state().selectedPerson = rv->state().personArray.back();
    rv->refreshFilterTable();
    collect(QStringLiteral("main screen, filtered"));

    openAndCollect(QStringLiteral("date screen"),
                   [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 0, 0)); });
    openAndCollect(QStringLiteral("about screen"),
                   [&] { ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation)); });
    openAndCollect(QStringLiteral("preferences"),
                   [&] { ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation)); });
    openAndCollect(QStringLiteral("exclusions"),
                   [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 1, 2)); });
    openAndCollect(QStringLiteral("call list"),
                   [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 2, 0)); });
    {
        // No mail program is installed while this object lives, so the export has to show its
        // notice. The block ends that condition before the walk goes on.
        test::MailStandIn noMailProgram({.installMailProgram = false});
        ASSERT_TRUE(UITestSupport::tapRow(table, 2, 0));
        UITestSupport::processEvents();
        ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
        collect(QStringLiteral("export without a mail program"));
        ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
        navigation->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
    }
    // Every contact again, so that the call list has calls to tap.
    rv->state().selectedPerson = std::nullopt;
    // The filter was reset in the state alone; this brings the count and the calls behind the list
    // in line with it.
    rv->updateMessageCount();
    openAndCollect(QStringLiteral("call detail"), [&] {
        ASSERT_TRUE(UITestSupport::tapRow(table, 2, 0));
        UITestSupport::processEvents();
        auto* list = dynamic_cast<ui::UITableViewController*>(navigation->topViewController());
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(UITestSupport::tapRow(list->tableView(), 0, 0));
        UITestSupport::processEvents();
        auto* detail = dynamic_cast<CallDetailViewController*>(navigation->topViewController());
        ASSERT_NE(detail, nullptr);
        // Reads the screen's own sections besides its labels, so rows that are scrolled out of
        // sight are checked too.
        for (const auto& section : detail->sections()) {
            for (const auto& row : section.rows) {
                shown.emplace_back(QStringLiteral("call detail"), row.caption);
                shown.emplace_back(QStringLiteral("call detail"), row.value);
            }
            shown.emplace_back(QStringLiteral("call detail"), section.title);
        }
        // Its rules in words, and the reasons that drop a call.
        for (std::int32_t plan = 0; plan < 13; ++plan) {
            // The wording is asked for each of the 13 plans, without choosing one. A call of 61 s
            // lies just over a minute, so that rounding up shows in the words.
            shown.emplace_back(QStringLiteral("call detail, rule"),
                               CallDetailViewController::ruleText(plan, 61));
        }
        // The weekly window goes first, so that the calls meet the exclusions by number added
        // below. One entry applies only in a single minute of the week, the other at any time.
        rv->state().periodArray.clear();
        Person entry;
        entry.setName("5550002");
        entry.setRecordID(Person::kNoRecord);
        entry.addNumber("5550002");
        entry.setPeriod(Period(DayTime(0, 0, 0), DayTime(0, 0, 1)));
        rv->state().excludedPersonArray.push_back(entry);
        // The list already has its own copy of the first entry, so the same object can be changed
        // and added again as the second.
        entry.setPeriod(std::nullopt);
        rv->state().excludedPersonArray.push_back(entry);
        // Puts one call after another into the open screen instead of going back to the list each
        // time. Each screenshot has the same file name, so the picture of the last call remains.
        for (const auto& record : rv->tmpData()) {
            detail->setRecord(record);
            detail->reload();
            UITestSupport::processEvents();
            collect(QStringLiteral("call detail"));
            EXPECT_TRUE(UITestSupport::saveScreenshot(
                delegate.window(),
                QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                    .filePath(QStringLiteral("CallDetailViewController-de.png"))));
            // The totals are read from the last section of the screen.
            for (const auto& row : detail->sections().back().rows) {
                shown.emplace_back(QStringLiteral("call detail, totals"), row.value);
            }
        }
    });
    openAndCollect(QStringLiteral("plans"), [&] {
        ASSERT_TRUE(UITestSupport::tap(rv->btnReport()));
        // The report is made in a delayed call, after its progress display has appeared. Until
        // that has run there is no report screen whose right bar button could open the plans.
        UITestSupport::runDelayedCalls();
        ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
        UITestSupport::processEvents();
        auto* plans = dynamic_cast<PlanComparisonViewController*>(navigation->topViewController());
        ASSERT_NE(plans, nullptr);
        collect(QStringLiteral("plans"));
        EXPECT_TRUE(UITestSupport::saveScreenshot(
            delegate.window(),
            QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                .filePath(QStringLiteral("PlanComparisonViewController-de.png"))));
        // The window has labels only for rows in sight, so each of the 13 plans is scrolled to
        // before collecting.
        for (int row = 0; row < 13; ++row) {
            plans->tableView()->scrollToRowAtIndexPath({0, row},
                                                       ui::UITableViewScrollPosition::None, false);
            collect(QStringLiteral("plans"));
        }
        shown.emplace_back(QStringLiteral("plans"),
                           UITestSupport::headerTitle(plans->tableView(), 0));
        shown.emplace_back(QStringLiteral("plans"),
                           UITestSupport::footerTitle(plans->tableView(), 0));
        // The quota's other lines.
        for (const std::int32_t quota : {0, 1, 130, 1000}) {
            // Each value brings out another form of the lines: 0 is no quota at all, and the
            // others lie below, near and far above the length of the device's calls, which last
            // 7505 + 300 + 20 = 7825 s, about 130 minutes.
            rv->state().callquota = quota;
            plans->reload();
            shown.emplace_back(QStringLiteral("plans, quota"), plans->quotaLabel()->text());
            shown.emplace_back(QStringLiteral("plans, quota"), plans->perDayLabel()->text());
            shown.emplace_back(QStringLiteral("plans, quota"), plans->runOutLabel()->text());
        }
        // The value SetUp wrote, put back for the rest of the walk.
        rv->state().callquota = 200;
    });
    openAndCollect(QStringLiteral("chart"), [&] {
        ASSERT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
        // The progress display is there only between the tap and the delayed call that builds the
        // chart, so it is collected before runDelayedCalls.
        collect(QStringLiteral("chart's progress display"));
        UITestSupport::runDelayedCalls();
        ASSERT_NE(rv->cvController(), nullptr);
        FullPieView* pie = rv->cvController()->pieView();
        ASSERT_NE(pie, nullptr);
        // The first slice lifted: its caption below the pie.
        ASSERT_TRUE(UITestSupport::touch(pie, {150, 141}, ui::UITouchPhase::Began));
        collect(QStringLiteral("chart"));
        ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
        UITestSupport::processEvents();
        collect(QStringLiteral("bar chart"));
    });
    openAndCollect(QStringLiteral("report"), [&] {
        ASSERT_TRUE(UITestSupport::tap(rv->btnReport()));
        collect(QStringLiteral("report's progress display"));
        UITestSupport::runDelayedCalls();
    });

    // In this confirmation button 1 clears and button 0 cancels. From here on the walk destroys
    // its own data, so anything that needs calls has to come earlier.
    rv->confirmClearDB();
    collect(QStringLiteral("clear confirmation"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(1));
    collect(QStringLiteral("after the clear"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));

    // With the history gone the next sync fails, and loadUpContent shows the error.
    std::filesystem::remove(device.historyPath());
    rv->loadUpContent();
    collect(QStringLiteral("sync error"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));

    // Clearing cannot succeed without the table, which brings up the notice of a failed clear.
    TestDevice::exec(device.storePath(), "DROP TABLE call");
    rv->confirmClearDB();
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(1));
    collect(QStringLiteral("failed clear"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));

    // Calls the notice directly, as these failures are hard to bring about in a real store.
    for (const SqliteFailure& failure : readFailures(false)) {
        rv->showReadFailure(failure);
        collect(QStringLiteral("the call store cannot be read: ") +
                QString::fromStdString(failure.message));
        ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    }

    // Built only now, after the walk, and used for all the collected texts at once.
    const std::vector<QString> words = germanWords();
    std::set<QString> seen;
    for (const auto& [where, text] : shown) {
        // The same caption turns up on many screens. It is checked once and reported with the
        // first place it was seen.
        if (!seen.insert(text).second) {
            continue;
        }
        const QString rest = untranslatedPart(text, words);
        EXPECT_TRUE(rest.isEmpty()) << where.toStdString() << ": \"" << text.toStdString()
                                    << "\" (not German: \"" << rest.toStdString() << "\")";
    }
    // The walk saw the screens it meant to.
    for (const char* expected : {"Filtern nach",
                                 "Anrufart",
                                 "Person ausw\u00e4hlen",
                                 "Info",
                                 "Einstellungen",
                                 "Details",
                                 "Bericht wird erstellt. Bitte warten.",
                                 "Eingang (Anz.)",
                                 "Diagramm wird erstellt. Bitte warten.",
                                 "Tortengrafik",
                                 "Balkengrafik",
                                 "UNBEKANNT",
                                 "Aktion best\u00e4tigen",
                                 "FEHLER!",
                                 "Es sind Probleme aufgetreten.\nDB leeren war nicht "
                                 "erfolgreich",
                                 "Tarife",
                                 "Abgerechnete Zeit je Tarif",
                                 "Anruf",
                                 "Abrechnung",
                                 "Zählt",
                                 "Kein Anrufkontingent"}) {
        // A screen that never opened adds no texts and so no failures above. Asking for one or
        // more captions of the important screens catches a walk that missed them.
        EXPECT_TRUE(seen.count(QString::fromUtf8(expected)) == 1) << expected;
    }
    // Only the beginning of this message is compared, because it goes on after this sentence.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& text) {
        return text.startsWith(QStringLiteral("Kein E-Mail-Programm kann die Anrufe senden."));
    })) << "the export without a mail program";
}

// The preferences and exclusion screens in German: every row, picker row,
// alert and editor. The pickers' rows are drawn, not labels: their titles
// are asked of the screens.
TEST_F(GermanScreensTest, EveryPreferencesAndExclusionTextIsTranslated) {
    launch();
    ui::UITableView* table = rv->filterTableView();

    ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation));
    UITestSupport::processEvents();
    auto* preferences = dynamic_cast<PreferencesViewController*>(navigation->topViewController());
    ASSERT_NE(preferences, nullptr);
    collect(QStringLiteral("preferences"));
    // Goes through the codes 0 to 6. The type is set in the shared state and on the open screen,
    // so that both agree when the labels are read.
    for (int type = 0; type <= 6; ++type) {
        rv->state().badgeType = SettingsCodes::badgeType(type);
        preferences->setBadgeType(SettingsCodes::badgeType(type));
        collect(QStringLiteral("preferences, badge type %1").arg(type));
    }
    for (int day = 0; day < PreferencesViewController::kDayRows; ++day) {
        rv->state().cycleDay = day;
        // Changing the state does not redraw the screen, so each day needs a reload before its
        // texts are collected.
        preferences->reload();
        collect(QStringLiteral("preferences, billing day %1").arg(day));
        shown.emplace_back(QStringLiteral("day picker"),
                           preferences->titleForRow(preferences->daySelector(), day, 0).value());
    }
    for (int row = 0; row < PreferencesViewController::kBadgeRows; ++row) {
        shown.emplace_back(QStringLiteral("badge picker"),
                           preferences->titleForRow(preferences->badgeSelector(), row, 0).value());
    }
    ASSERT_TRUE(UITestSupport::tapRow(preferences->tableView(), 0, 2));
    // A quota of 0 has to be set before the pick: choosing a badge type that needs a quota then
    // brings up the reminder.
    rv->state().callquota = 0;
    UITestSupport::pickRow(preferences->badgeSelector(), 1, 0);
    collect(QStringLiteral("quota reminder"));
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(),
        QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
            .filePath(QStringLiteral("PreferencesViewController-de-reminder.png"))));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    ASSERT_TRUE(UITestSupport::tapRow(preferences->tableView(), 0, 1));
    UITestSupport::processEvents();
    for (int row = 0; row < 13; ++row) {
        navigation->topViewController()->view();
        auto* plans = dynamic_cast<ui::UITableViewController*>(navigation->topViewController());
        ASSERT_NE(plans, nullptr);
        // Only rows in sight have labels, so the list is scrolled through row by row.
        plans->tableView()->scrollToRowAtIndexPath({0, row}, ui::UITableViewScrollPosition::None,
                                                   false);
        collect(QStringLiteral("plan list"));
    }
    navigation->popToRootViewControllerAnimated(false);
    UITestSupport::processEvents();

    ASSERT_TRUE(UITestSupport::tapRow(table, 1, 2));
    UITestSupport::processEvents();
    auto* exclusions = dynamic_cast<ExcludedViewController*>(navigation->topViewController());
    ASSERT_NE(exclusions, nullptr);
    collect(QStringLiteral("exclusions"));
    exclusions->enterEditAction();
    collect(QStringLiteral("exclusions, editing"));
    // Emptied behind the screen's back, so the table is reloaded before the empty lists are read,
    // first in editing mode and then outside it.
    rv->state().periodArray.clear();
    rv->state().excludedPersonArray.clear();
    exclusions->tableView()->reloadData();
    collect(QStringLiteral("exclusions, editing, empty"));
    exclusions->leaveEditAction();
    collect(QStringLiteral("exclusions, empty"));
    exclusions->addPeriod();
    UITestSupport::processEvents();
    collect(QStringLiteral("period editor"));
    for (int day = 0; day < 7; ++day) {
        shown.emplace_back(
            QStringLiteral("weekday wheel"),
            PeriodSelectController::rowTitle(day, PeriodSelectController::kDayWheel));
    }
    // Goes back one step, to the exclusions, since the number editor is opened from there.
    navigation->popViewControllerAnimated(false);
    exclusions->addNumber();
    UITestSupport::processEvents();
    collect(QStringLiteral("number editor"));

    const std::vector<QString> words = germanWords();
    std::set<QString> seen;
    for (const auto& [where, text] : shown) {
        if (!seen.insert(text).second) {
            continue;
        }
        const QString rest = untranslatedPart(text, words);
        EXPECT_TRUE(rest.isEmpty()) << where.toStdString() << ": \"" << text.toStdString()
                                    << "\" (not German: \"" << rest.toStdString() << "\")";
    }
    for (const char* expected :
         {"Einstellungen", "Tarif ausw\u00e4hlen", "Ausgenommene Zeitr\u00e4ume",
          "Zeitraum hinzuf\u00fcgen", "Anrufzeitraum", "Nr.", "13.",
          "Abrechnungstag                13."}) {
        EXPECT_TRUE(seen.count(QString::fromUtf8(expected)) == 1) << expected;
    }
}

// Every label of the main screen shows its whole text, in English and in
// German, on a device whose texts run long.
class MainScreenFitTest : public ScreenTextTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The parameter is true for German. English needs no environment, so german stays null in
        // that case.
        if (GetParam()) {
            if (!GermanEnvironment::catalogueBuilt()) {
                GTEST_SKIP() << "the German catalogue is not built";
            }
            german = std::make_unique<GermanEnvironment>();
        }
        ScreenTextTest::SetUp();
    }
    void TearDown() override {
        ScreenTextTest::TearDown();
        german.reset();
    }
    std::unique_ptr<GermanEnvironment> german;
};

TEST_P(MainScreenFitTest, NoLabelIsCutOff) {
    launch();
    // The contact with the long name as the filter.
    for (const Person& person : rv->state().personArray) {
        // Of the callers only the contact has a record in the address book; the others carry
        // kNoRecord. Its long name is what strains the filter row.
        if (person.recordID() != Person::kNoRecord) {
            rv->state().selectedPerson = person;
        }
    }
    ASSERT_TRUE(rv->state().selectedPerson.has_value());
    rv->refreshFilterTable();
    rv->updateMessageCount();
    UITestSupport::processEvents();

    std::vector<ui::UILabel*> labels;
    collectLabels(rv->filterTableView(), labels);
    // A lower bound, so that a table without its rows cannot pass by having no labels to check.
    ASSERT_GE(labels.size(), 12u);
    for (const ui::UILabel* label : labels) {
        EXPECT_FALSE(label->isTruncated())
            << '"' << label->text().toStdString() << "\" in " << label->frame().width << " points";
    }
    // Each language saves its picture under its own name, so one run does not overwrite the
    // other's.
    const QString name = GetParam() ? QStringLiteral("RootViewController-de.png")
                                    : QStringLiteral("RootViewController-long.png");
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(), QDir(QStringLiteral(TOLLMETER_SCREENS_DIR)).filePath(name)));
}

INSTANTIATE_TEST_SUITE_P(Languages, MainScreenFitTest, ::testing::Bool(), [](const auto& caseInfo) {
    return std::string(caseInfo.param ? "German" : "English");
});

// --- Whole texts on every screen ---------------------------------------------------------

// The languages of the catalogues: the system's own English and every .po.
std::vector<std::string> catalogueLanguages() {
    // Called while the tests are being registered, before any of them runs. The name of a .po file
    // without its extension is the language, so adding a catalogue adds a run of the walk without
    // a change here.
    std::vector<std::string> languages = {"en"};
    for (const auto& file : translations()) {
        languages.push_back(file.stem().string());
    }
    return languages;
}

// Every screen of the application, in every state a person can bring it to
// (each row scrolled into sight, each wheel row, editing mode, the pickers,
// the alerts and sheets, the progress displays), drawn in a catalogue's
// language: the toolkit never had to cut a text off.
class WholeTextsTest : public ScreenTextTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        if (!LanguageEnvironment::catalogueBuilt(GetParam())) {
            GTEST_SKIP() << "the catalogue of " << GetParam() << " is not built";
        }
        // As in the German tests, the language comes before the device and the launch, and goes
        // after them in TearDown.
        language = std::make_unique<LanguageEnvironment>(GetParam());
        ScreenTextTest::SetUp();
        // A second contact and enough calls to fill the lists and charts.
        device.addContact("Anna", "Schmidt", std::nullopt, {"+49891234567"});
        device.addCall("+49891234567", localTime(2026, 3, 10, 8), 4000, false);
        device.addCall("+49891234567", localTime(2026, 2, 10, 8), 600, true);
    }
    void TearDown() override {
        ScreenTextTest::TearDown();
        language.reset();
    }

    ui::UIViewController* top() const { return navigation->topViewController(); }

    // Draws the window now; what the toolkit cut off is noted with where.
    void show(const QString& where) {
        // Recording has to be switched on before the window is drawn, because the toolkit notes a
        // shortened text while it paints. The set keeps one entry for each pair of place and text,
        // however often it is drawn.
        UITestSupport::recordElidedTexts();
        UITestSupport::render(delegate.window());
        for (const QString& text : UITestSupport::elidedTexts()) {
            cut.emplace(where, text);
        }
    }
    // Every scroll view of the window gone through by half its height, so
    // that each row is once wholly in sight; every picker's every row
    // turned to (the endless wheels' rows as their users count them).
    void showAll(const QString& where) {
        // Collects the views first and moves them afterwards. Each scroll position and wheel row
        // is put back, so the walk can go on as if the screen had only been looked at.
        show(where);
        std::vector<ui::UIScrollView*> scrolls;
        std::vector<ui::UIPickerView*> pickers;
        find(delegate.window(), scrolls, pickers);
        for (ui::UIScrollView* scroll : scrolls) {
            // At least 20 points, so that the loop moves on even when a view has no height.
            const double step = std::max(20.0, scroll->bounds().height / 2);
            const ui::CGPoint start = scroll->contentOffset();
            for (double y = 0;; y += step) {
                // The last step is cut to the end of the content. A view 400 points high with 500
                // points to scroll is drawn at 0, 200, 400 and 500, and the loop stops once y has
                // reached 600. Content that fits is drawn once.
                scroll->setContentOffset({0, std::min(y, scroll->maximumContentOffset().y)});
                show(where);
                if (y >= scroll->maximumContentOffset().y) {
                    break;
                }
            }
            scroll->setContentOffset(start);
        }
        for (ui::UIPickerView* picker : pickers) {
            for (int wheel = 0; wheel < picker->numberOfComponents(); ++wheel) {
                const int rows = picker->numberOfRowsInComponent(wheel);
                if (rows > 100) {
                    continue;  // a year wheel: numbers only
                }
                const int start = picker->selectedRowInComponent(wheel);
                for (int row = 0; row < rows; ++row) {
                    picker->selectRow(row, wheel, false);
                    show(where + QStringLiteral(", wheel %1").arg(wheel));
                }
                picker->selectRow(start, wheel, false);
            }
        }
        show(where);
    }
    // Gathers the visible scroll views and pickers below a view, depth first. It goes on into
    // scroll views, so nested ones are found too, but not into pickers: their wheels are turned by
    // row in showAll and need no scrolling from outside.
    static void find(ui::UIView* view, std::vector<ui::UIScrollView*>& scrolls,
                     std::vector<ui::UIPickerView*>& pickers) {
        for (const auto& child : view->subviews()) {
            if (child->isHidden()) {
                continue;
            }
            if (auto* scroll = dynamic_cast<ui::UIScrollView*>(child.get())) {
                scrolls.push_back(scroll);
            }
            if (auto* picker = dynamic_cast<ui::UIPickerView*>(child.get())) {
                pickers.push_back(picker);
                continue;
            }
            find(child.get(), scrolls, pickers);
        }
    }
    void toMainScreen() {
        navigation->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
    }
    // The window drawn into the screens folder, named with the language.
    void saveScreen(const QString& name) {
        // The language is part of the name, so each run leaves its own picture, such as
        // RecordViewController-whole-de.png.
        EXPECT_TRUE(UITestSupport::saveScreenshot(
            delegate.window(), QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                                   .filePath(QStringLiteral("%1-whole-%2.png")
                                                 .arg(name, QString::fromStdString(GetParam())))));
    }
    template <typename Screen>
    Screen* topAs() const {
        // Null when another screen is on top, which the callers assert against: a tap that opened
        // the wrong screen then fails at that point.
        return dynamic_cast<Screen*>(top());
    }

    std::unique_ptr<LanguageEnvironment> language;
    std::set<std::pair<QString, QString>> cut;  // where, text
};

TEST_P(WholeTextsTest, NoScreenCutsATextOff) {
    launch();
    // The longest form of a weekly window first, then the stored one.
    rv->state().periodArray.insert(rv->state().periodArray.begin(),
                                   Period(DayTime(3, 23, 59), DayTime(3, 23, 58)));
    ui::UITableView* table = rv->filterTableView();
    showAll(QStringLiteral("main screen"));

    ASSERT_TRUE(UITestSupport::tapRow(table, 1, 0));
    show(QStringLiteral("call type menu"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(3));

    // Every call type, and every contact as the filter (the call without a
    // number among them: "UNKNOWN"), each with the call list it gives.
    for (const int type : {1, 2, 0}) {
        ASSERT_TRUE(UITestSupport::tapRow(table, 1, 0));
        // The buttons 0 to 2 choose a call type, and button 3 above closes the menu. Type 0 comes
        // last and so stays chosen for the rest of the walk.
        ASSERT_TRUE(UITestSupport::pressButtonAtIndex(type));
        showAll(QStringLiteral("main screen, call type %1").arg(type));
        ASSERT_TRUE(UITestSupport::tapRow(table, 2, 0));
        showAll(QStringLiteral("call list, call type %1").arg(type));
        toMainScreen();
    }
    ASSERT_TRUE(UITestSupport::tapRow(table, 1, 1));
    UITestSupport::processEvents();
    auto* people = topAs<ui::UITableViewController>();
    ASSERT_NE(people, nullptr);
    showAll(QStringLiteral("contact screen"));
    const int contacts = people->tableView()->numberOfRowsInSection(0);
    // The "All" row and at least three callers: a contact, the bare number and the call without a
    // number.
    ASSERT_GE(contacts, 4);
    // Runs from the last row up to row 0, so the final choice is "All" and the later lists are not
    // filtered. Choosing a row ends the visit, so the screen is opened again for each row but the
    // last.
    for (int row = contacts - 1; row >= 0; --row) {
        ASSERT_TRUE(UITestSupport::tapRow(people->tableView(), 0, row));
        toMainScreen();
        showAll(QStringLiteral("main screen, contact %1").arg(row));
        if (row > 0) {
            ASSERT_TRUE(UITestSupport::tapRow(table, 1, 1));
            UITestSupport::processEvents();
        }
    }

    ASSERT_TRUE(UITestSupport::tapRow(table, 0, 0));
    UITestSupport::processEvents();
    auto* dates = topAs<DateViewController>();
    ASSERT_NE(dates, nullptr);
    showAll(QStringLiteral("date screen, start"));
    // Selects the end of the range, whose wheels then stand on another date than those of the
    // start.
    ASSERT_TRUE(UITestSupport::tapRow(dates->tableView(), 0, 1));
    showAll(QStringLiteral("date screen, end"));
    toMainScreen();

    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    showAll(QStringLiteral("about screen"));
    toMainScreen();

    // The preferences: every badge type and billing day, both pickers, the
    // quota reminder, the clear confirmation, the plan list.
    ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation));
    UITestSupport::processEvents();
    auto* preferences = topAs<PreferencesViewController>();
    ASSERT_NE(preferences, nullptr);
    showAll(QStringLiteral("preferences"));
    for (int type = 0; type <= 6; ++type) {
        // Set in both places, as the screen and the shared state each have the type.
        rv->state().badgeType = SettingsCodes::badgeType(type);
        preferences->setBadgeType(SettingsCodes::badgeType(type));
        show(QStringLiteral("preferences, badge type %1").arg(type));
    }
    for (int day = 0; day < PreferencesViewController::kDayRows; ++day) {
        rv->state().cycleDay = day;
        preferences->reload();
        show(QStringLiteral("preferences, billing day %1").arg(day));
    }
    ASSERT_TRUE(
        UITestSupport::tapRow(preferences->tableView(), 0, PreferencesViewController::kBadgeRow));
    showAll(QStringLiteral("preferences, badge picker"));
    ASSERT_TRUE(UITestSupport::tapRow(preferences->tableView(), 0,
                                      PreferencesViewController::kBillingDayRow));
    showAll(QStringLiteral("preferences, day picker"));
    ASSERT_TRUE(
        UITestSupport::tapRow(preferences->tableView(), 0, PreferencesViewController::kQuotaRow));
    show(QStringLiteral("preferences, quota editing"));
    ASSERT_TRUE(
        UITestSupport::tapRow(preferences->tableView(), 0, PreferencesViewController::kBadgeRow));
    // The reminder appears only when a badge type that needs a quota is picked while there is
    // none; the quota is put back after the notice is closed.
    rv->state().callquota = 0;
    UITestSupport::pickRow(preferences->badgeSelector(), 1, 0);
    show(QStringLiteral("quota reminder"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    rv->state().callquota = 200;
    ASSERT_TRUE(
        UITestSupport::tapRow(preferences->tableView(), 0, PreferencesViewController::kClearRow));
    show(QStringLiteral("clear confirmation"));
    // Cancels, because the calls are still needed for the lists and charts below.
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    ASSERT_TRUE(
        UITestSupport::tapRow(preferences->tableView(), 0, PreferencesViewController::kPlanRow));
    UITestSupport::processEvents();
    showAll(QStringLiteral("plan list"));
    toMainScreen();

    // The exclusion list, its editing mode and empty lists, its add menu,
    // the period editor on either end and the number editor.
    ASSERT_TRUE(UITestSupport::tapRow(table, 1, 2));
    UITestSupport::processEvents();
    auto* exclusions = topAs<ExcludedViewController>();
    ASSERT_NE(exclusions, nullptr);
    showAll(QStringLiteral("exclusions"));
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    showAll(QStringLiteral("exclusions, editing"));
    saveScreen(QStringLiteral("ExcludedViewController-editing"));
    // The first tap on the control asks whether to delete and the second takes the question back.
    // The entry stays, and it is needed again for the number editor below.
    ASSERT_TRUE(UITestSupport::tapEditingControl(exclusions->tableView(), 0, 0));
    show(QStringLiteral("exclusions, deleting"));
    saveScreen(QStringLiteral("ExcludedViewController-deleting"));
    ASSERT_TRUE(UITestSupport::tapEditingControl(exclusions->tableView(), 0, 0));
    exclusions->addButtonAction();
    show(QStringLiteral("exclusions, add menu"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(2));
    // In editing mode a tap on a row opens its editor. The first row is the long window put in at
    // the start.
    ASSERT_TRUE(UITestSupport::tapRow(exclusions->tableView(), 0, 0));
    UITestSupport::processEvents();
    auto* period = topAs<PeriodSelectController>();
    ASSERT_NE(period, nullptr);
    showAll(QStringLiteral("period editor, start"));
    ASSERT_TRUE(UITestSupport::tapRow(period->tableView(), 0, PeriodSelectController::kToRow));
    show(QStringLiteral("period editor, end"));
    ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation));
    UITestSupport::processEvents();
    // The number editor on the entry, then with the longest period.
    ASSERT_TRUE(UITestSupport::tapRow(exclusions->tableView(), 1, 0));
    UITestSupport::processEvents();
    auto* number = topAs<ExcludedPersonSelectViewController>();
    ASSERT_NE(number, nullptr);
    showAll(QStringLiteral("number editor"));
    // The first entry still has the longest written form of a window, the worst case for this row.
    number->setPeriod(rv->state().periodArray.front());
    number->tableView()->reloadData();
    showAll(QStringLiteral("number editor, with a period"));
    saveScreen(QStringLiteral("ExcludedPersonSelectView"));
    ASSERT_TRUE(UITestSupport::tapBackButton(navigation));
    UITestSupport::processEvents();
    // The lists are emptied only after both editors have been opened from their entries.
    rv->state().periodArray.clear();
    rv->state().excludedPersonArray.clear();
    exclusions->tableView()->reloadData();
    showAll(QStringLiteral("exclusions, editing, empty"));
    // The same button that started editing ends it.
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    showAll(QStringLiteral("exclusions, empty"));
    toMainScreen();

    // The call list, its failed export, and the detail of every call.
    ASSERT_TRUE(UITestSupport::tapRow(table, 2, 0));
    UITestSupport::processEvents();
    auto* calls = topAs<RecordViewController>();
    ASSERT_NE(calls, nullptr);
    showAll(QStringLiteral("call list"));
    saveScreen(QStringLiteral("RecordViewController"));
    // Reports a failed mail directly to the screen, so no mail program has to run and fail.
    calls->mailComposeController(nullptr, ui::MFMailComposeResultFailed, QString());
    show(QStringLiteral("failed export"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    // The detail of every call: under every plan's rule, and dropped by
    // each kind of exclusion.
    Person excluded;
    excluded.setName("5550002");
    excluded.setRecordID(Person::kNoRecord);
    excluded.addNumber("5550002");
    excluded.setPeriod(Period(DayTime(0, 0, 0), DayTime(0, 0, 1)));
    rv->state().excludedPersonArray.push_back(excluded);
    // The entry already added is a copy, so clearing the period here makes a second entry that
    // holds at any time.
    excluded.setPeriod(std::nullopt);
    rv->state().excludedPersonArray.push_back(excluded);
    // Covers the week from its first minute to its last, so that each call is also dropped by a
    // window and its detail shows the reason.
    rv->state().periodArray.emplace_back(DayTime(0, 0, 0), DayTime(6, 23, 59));
    const int callCount = calls->tableView()->numberOfRowsInSection(0);
    ASSERT_GT(callCount, 0);
    for (int row = 0; row < callCount; ++row) {
        ASSERT_TRUE(UITestSupport::tapRow(calls->tableView(), 0, row));
        UITestSupport::processEvents();
        auto* detail = topAs<CallDetailViewController>();
        ASSERT_NE(detail, nullptr);
        showAll(QStringLiteral("call detail %1").arg(row));
        // The rules differ by plan and not by call, so one call is enough for the 13 plans; each
        // of them is a full pass through the screen. Plan 12 stays set for the rest of the walk.
        if (row == 0) {
            for (std::int32_t plan = 0; plan < 13; ++plan) {
                rv->state().billingPlan = plan;
                detail->reload();
                showAll(QStringLiteral("call detail, plan %1").arg(plan));
            }
        }
        ASSERT_TRUE(UITestSupport::tapBackButton(navigation));
        UITestSupport::processEvents();
    }
    // Takes out the window over the whole week, which is the only entry since the list was cleared
    // above. Left in, it would drop the calls from the report and the charts.
    rv->state().periodArray.pop_back();
    rv->state().excludedPersonArray.clear();
    toMainScreen();

    // The report behind its progress display, and its plan comparison at
    // every quota line.
    ASSERT_TRUE(UITestSupport::tap(rv->btnReport()));
    // Must be drawn before the delayed call runs, as that puts the report in its place.
    show(QStringLiteral("report's progress display"));
    UITestSupport::runDelayedCalls();
    showAll(QStringLiteral("report"));
    saveScreen(QStringLiteral("ReportViewController"));
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    UITestSupport::processEvents();
    auto* plans = topAs<PlanComparisonViewController>();
    ASSERT_NE(plans, nullptr);
    // From no quota to one far above the calls' length; 200, the device's own value, comes last so
    // that it stays set.
    for (const std::int32_t quota : {0, 1, 130, 1000, 200}) {
        rv->state().callquota = quota;
        plans->reload();
        showAll(QStringLiteral("plans, quota %1").arg(quota));
    }
    toMainScreen();

    // The pie chart with each slice lifted, and the bar chart.
    ASSERT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
    show(QStringLiteral("chart's progress display"));
    UITestSupport::runDelayedCalls();
    ASSERT_NE(rv->cvController(), nullptr);
    FullPieView* pie = rv->cvController()->pieView();
    ASSERT_NE(pie, nullptr);
    show(QStringLiteral("pie chart"));
    saveScreen(QStringLiteral("ChartViewController"));
    // A lifted slice shows its caption below the pie, so each slice is lifted once and each
    // caption drawn.
    for (const auto& slice : pie->pieViews()) {
        pie->selectSlice(slice.get());
        show(QStringLiteral("pie chart, a slice lifted"));
    }
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    UITestSupport::processEvents();
    showAll(QStringLiteral("bar chart"));
    toMainScreen();

    // The main screen's messages.
    rv->confirmClearDB();
    show(QStringLiteral("clear confirmation"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(1));
    show(QStringLiteral("after the clear"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    // The history is removed and the table dropped only now, with the screens done, since neither
    // comes back during this test.
    std::filesystem::remove(device.historyPath());
    rv->loadUpContent();
    show(QStringLiteral("sync error"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    TestDevice::exec(device.storePath(), "DROP TABLE call");
    rv->confirmClearDB();
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(1));
    show(QStringLiteral("failed clear"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    // Each way a read of the call store can fail, in the owner's words.
    for (const SqliteFailure& failure : readFailures(true)) {
        // Includes the failure that is named in SQLite's own words: here only the length of the
        // text matters, not its language.
        rv->showReadFailure(failure);
        show(QStringLiteral("the call store cannot be read: ") +
             QString::fromStdString(failure.message));
        ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    }

    // Failures are added for the whole list at the end, so one run names each cut text with its
    // place instead of stopping at the first.
    for (const auto& [where, text] : cut) {
        ADD_FAILURE() << where.toStdString() << ": \"" << text.toStdString() << "\" is cut off";
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, WholeTextsTest, ::testing::ValuesIn(catalogueLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             // The language code serves as the name of the run, so it may hold
                             // only characters GoogleTest accepts in a test name: letters, digits
                             // and underscores.
                             return param.param;
                         });

}  // namespace
}  // namespace tollmeter
